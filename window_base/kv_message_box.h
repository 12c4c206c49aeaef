#pragma once

#include <functional>
#include <memory>
#include <string>

#include "window_base/overlay_dialog_manager.h"

namespace Weft {
class CControlUI;
}

// What closed a message box: 1 the OK button, 2 the Cancel button or Escape (and any
// dismissal by the program), 8 the close box.
enum MessageBoxResult : int {
    kMessageBoxOk = 1,
    kMessageBoxCancel = 2,
    kMessageBoxClose = 8,
};

// The program's question and notice box: a title, a text, up to two buttons and a close
// box, built from "messageboxex.xml" on the overlay stack at every show and sized to its
// text. The caller holds the box; the stack holds only the controls. UI thread only.
class KvMessageBox {
public:
    // Bits of the button mask.
    static constexpr int kOkButton = 1;
    static constexpr int kCancelButton = 2;

    static std::shared_ptr<KvMessageBox> Create();

    // Each takes effect at the next show.
    void SetTitle(const std::wstring& title) { title_ = title; }
    void SetText(const std::wstring& text) { text_ = text; }
    void SetButtons(int mask) { buttons_ = mask; }
    // Empty keeps the skin's "确定".
    void SetOkText(const std::wstring& text) { okText_ = text; }
    // Empty keeps the skin's "取消".
    void SetCancelText(const std::wstring& text) { cancelText_ = text; }

    // Builds, sizes and pushes the box; the callback runs once when it closes. Without an
    // overlay (or a skin) nothing shows and the callback is dropped uncalled.
    void Show(bool escClosable, std::function<void(MessageBoxResult result)> callback);

private:
    KvMessageBox() = default;
    // `body` is the skin's body area, whose height an empty text keeps.
    void Measure(const Weft::CControlUI* body);
    void Bind(Weft::CControlUI* root) const;

    std::wstring title_;
    std::wstring text_;
    int buttons_ = kOkButton;
    std::wstring okText_;
    std::wstring cancelText_;
    int width_ = 0;
    int height_ = 0;
    int contentHeight_ = 0;
    int bodyHeight_ = 0;
};
