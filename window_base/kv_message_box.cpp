/*
 * Builds the message box from a skin on each Show: Measure sizes the body from the text, Bind
 * fills the skin's named controls and wires its buttons, and the tree is then pushed on the
 * overlay stack. Measure must run before Bind, because it reads the body area's skin height and
 * Bind then overwrites that height with bodyHeight_. The button handlers are plain functions that
 * close whatever dialog is on top, so nothing shown keeps a pointer to the box and the push
 * carries no state. The overlay's close result is mapped back to a MessageBoxResult for the
 * caller.
 */
#include "window_base/kv_message_box.h"

#include <algorithm>

#include "foundation/task/main_thread.h"
#include "toolkit/controls/basic/button.h"
#include "toolkit/controls/basic/label.h"
#include "toolkit/core/base/delegate.h"
#include "toolkit/core/control/notify.h"
#include "toolkit/core/window_manager/window_manager.h"
#include "window_base/text_height.h"

namespace {

constexpr int kBoxWidth = 360;
// The box less its 24 + 24 side padding.
constexpr int kTextWidth = 312;
constexpr int kMaxHeight = 600;
// Everything of the column but the body area: 24 + 24 + 12 + 32 + 48 + 24.
constexpr int kFixedHeight = 164;
// The most the body area may take before the buttons would leave the box.
constexpr int kMaxBodyHeight = kMaxHeight - kFixedHeight;
constexpr int kTextFont = 114000;
// Used both to measure the text and to lay out the text label, so the measured height matches what
// is drawn.
constexpr SIZE kLineSpacing = {22, 18};

// Each button closes the top dialog, which is its own box while it can be clicked.
bool closeOn(void* param, OverlayResult result) {
    const auto* msg = static_cast<Weft::NotifyMessage*>(param);
    // Only clicks close; any other notification from the control passes without effect.
    if (msg->sType == L"click") OverlayDialogManager::GetInstance().CloseTop(result);
    return true;
}
bool onOk(void* param) {
    return closeOn(param, kOverlayConfirm);
}
bool onCancel(void* param) {
    return closeOn(param, kOverlayCancel);
}
bool onCloseBox(void* param) {
    return closeOn(param, kOverlayCloseBox);
}

}  // namespace

// Built with new because the constructor is private, which std::make_shared could not reach.
std::shared_ptr<KvMessageBox> KvMessageBox::Create() {
    return std::shared_ptr<KvMessageBox>(new KvMessageBox);
}

void KvMessageBox::Show(bool escClosable, std::function<void(MessageBoxResult result)> callback) {
    CHECK_ON_MAIN_THREAD();
    OverlayDialogManager& overlay = OverlayDialogManager::GetInstance();
    Weft::CControlUI* root = overlay.BuildSkin(L"messageboxex.xml");
    // Without a window, or when the skin fails to build, nothing shows and the callback is dropped
    // uncalled.
    if (root == nullptr) return;
    // Reads the body area before Bind overwrites its height; a missing area counts as height 0.
    Measure(overlay.GetPaintManager()->FindSubControlByName(root, L"mb_content"));
    root->SetFixedWidthRaw(width_);
    root->SetFixedHeightRaw(height_);
    Bind(root);
    // If the push fails, the tree is deleted and this lambda, with the caller's callback, is
    // destroyed uncalled.
    overlay.Push(
        root, escClosable,
        [callback = std::move(callback)](OverlayResult result) {
            if (!callback) return;
            // Every other result, Escape's cancel and program dismissals included, reports
            // kMessageBoxCancel.
            callback(result == kOverlayConfirm    ? kMessageBoxOk
                     : result == kOverlayCloseBox ? kMessageBoxClose
                                                  : kMessageBoxCancel);
        },
        nullptr);
}

void KvMessageBox::Measure(const Weft::CControlUI* body) {
    contentHeight_ = MeasureTextHeight(OverlayDialogManager::GetInstance().GetPaintManager(), text_, kTextFont,
                                       kLineSpacing, kTextWidth, kMaxHeight);
    // The box holds its whole column: an empty body keeps the skin's area, and a long text
    // is cut rather than pushing the buttons out of the box.
    const int skinBody = body != nullptr ? ToSkinUnits(body->GetFixedHeight()) : 0;
    // For example, a text measuring 80 gives a body of 80 and a box of 244; one measuring 600 is
    // cut to 436, making the box exactly 600; an empty text takes the skin's body height, also
    // capped at 436.
    bodyHeight_ = std::min(kMaxBodyHeight, contentHeight_ > 0 ? contentHeight_ : skinBody);
    width_ = kBoxWidth;
    height_ = kFixedHeight + bodyHeight_;
}

void KvMessageBox::Bind(Weft::CControlUI* root) const {
    Weft::CWindowManagerUI* manager = OverlayDialogManager::GetInstance().GetPaintManager();
    const auto find = [&](const wchar_t* name) { return manager->FindSubControlByName(root, name); };
    if (Weft::CControlUI* title = find(L"mb_title"); title != nullptr && !title_.empty())
        title->SetText(title_.c_str());
    if (auto* text = static_cast<Weft::CLabelUI*>(find(L"mb_text"))) {
        text->SetMultiLine(true);
        text->SetLineSpacing(kLineSpacing);
        if (!text_.empty()) text->SetText(text_.c_str());
    }
    if (Weft::CControlUI* content = find(L"mb_content")) content->SetFixedHeightRaw(bodyHeight_);
    Weft::CControlUI* ok = find(L"mb_ok");
    Weft::CControlUI* cancel = find(L"mb_cancel");
    if (ok != nullptr) {
        if (!okText_.empty()) ok->SetText(okText_.c_str());
        ok->OnNotify.AddStatic(&onOk);
        ok->SetVisible((buttons_ & kOkButton) != 0);
    }
    if (cancel != nullptr) {
        if (!cancelText_.empty()) cancel->SetText(cancelText_.c_str());
        cancel->OnNotify.AddStatic(&onCancel);
        cancel->SetVisible((buttons_ & kCancelButton) != 0);
    }
    if (Weft::CControlUI* closeBox = find(L"mb_close")) {
        // The close box shows whatever the mask, so with a mask of 0 it is the only button left.
        closeBox->OnNotify.AddStatic(&onCloseBox);
        closeBox->SetVisible(true);
    }
    // A button counts as shown only when the skin has it and its bit is set.
    const bool okShown = ok != nullptr && (buttons_ & kOkButton) != 0;
    const bool cancelShown = cancel != nullptr && (buttons_ & kCancelButton) != 0;
    Weft::CControlUI* spacer = find(L"mb_spacer");
    if (okShown && cancelShown) {
        if (spacer != nullptr) spacer->SetVisible(true);
    } else {
        if (spacer != nullptr) spacer->SetVisible(false);
        // A single visible button spans the full text width of 312; with neither shown, nothing is
        // resized.
        if (Weft::CControlUI* lone = okShown ? ok : cancelShown ? cancel : nullptr) lone->SetFixedWidthRaw(kTextWidth);
    }
    if (Weft::CControlUI* bottom = find(L"mb_bottom")) {
        // Hidden and set to zero height, so it adds nothing beyond the fixed column the box was
        // sized for.
        bottom->SetVisible(false);
        bottom->SetFixedHeightRaw(0);
    }
}
