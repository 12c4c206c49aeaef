#include "web/overlay_web_dialog.h"

#include "foundation/task/main_thread.h"
#include "toolkit/core/window_manager/window_manager.h"
#include "window_base/overlay_dialog_manager.h"

namespace {

Weft::CControlUI* FindBelow(Weft::CControlUI* root, const wchar_t* name) {
    Weft::CWindowManagerUI* manager = OverlayDialogManager::GetInstance().GetPaintManager();
    if (root == nullptr || manager == nullptr) return nullptr;
    return manager->FindSubControlByName(root, name);
}

}  // namespace

Weft::CControlUI* OverlayWebDialog::Find(const wchar_t* name) const {
    return FindBelow(root_, name);
}

WeftEx::KvWebView* OverlayWebDialog::FindWebView(const wchar_t* name) const {
    return FindWebViewBelow(root_, name);
}

WeftEx::KvWebView* OverlayWebDialog::FindWebViewBelow(Weft::CControlUI* root, const wchar_t* name) {
    return dynamic_cast<WeftEx::KvWebView*>(FindBelow(root, name));
}

WeftEx::WebEventHandler OverlayWebDialog::CloseWindowHandler(std::weak_ptr<OverlayWebDialog> dialog) {
    return [dialog = std::move(dialog)](const std::wstring&) {
        // Never inside the browser's own event: the view goes with the dialog.
        utility::postToMainThread([dialog] {
            const std::shared_ptr<OverlayWebDialog> open = dialog.lock();
            if (open != nullptr && open->root_ != nullptr)
                OverlayDialogManager::GetInstance().Close(open->root_, kOverlayCancel);
        });
    };
}
