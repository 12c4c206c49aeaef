#pragma once
// What the web dialogs on the overlay stack share: their own entry's root, which a page's
// request to close reaches only while the dialog is still open. UI thread only.

#include <memory>
#include <string>

#include "web/kv_web_view.h"

namespace Weft {
class CControlUI;
}

class OverlayWebDialog {
public:
    virtual ~OverlayWebDialog() = default;

    // The web view of that name below the dialog's root; null when the skin has none.
    WeftEx::KvWebView* FindWebView(const wchar_t* name) const;
    // Looks a control up below the dialog's root.
    Weft::CControlUI* Find(const wchar_t* name) const;
    // The web view of that name below `root` (null: none) in the overlay stack's window.
    static WeftEx::KvWebView* FindWebViewBelow(Weft::CControlUI* root, const wchar_t* name);

    // For "closeWindow": a task posted after the page's message closes the dialog's own
    // entry with 2, wherever it lies on the stack. Whatever was pushed meanwhile stays, and
    // a dialog gone by then (Escape, the program) closes nothing.
    static WeftEx::WebEventHandler CloseWindowHandler(std::weak_ptr<OverlayWebDialog> dialog);

protected:
    // Set once the stack holds the dialog.
    Weft::CControlUI* root_ = nullptr;
};
