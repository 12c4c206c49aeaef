#include "web/my_message_dialog.h"

#include <memory>

#include <nlohmann/json.hpp>

#include "foundation/json/bounded_json.h"
#include "foundation/strings/strings.h"
#include "foundation/task/main_thread.h"
#include "toolkit/core/base/delegate.h"
#include "toolkit/core/control/notify.h"
#include "web/web_page_setup.h"
#include "window_base/overlay_dialog_manager.h"

namespace {

// The open dialog. Its entry holds it; Init's emptying of the stack releases it too, so
// nothing can leave the centre marked open without a dialog.
std::weak_ptr<MyMessageDialog>& OpenDialog() {
    static std::weak_ptr<MyMessageDialog> open;
    return open;
}

bool closeOnClick(void* param) {
    if (static_cast<Weft::NotifyMessage*>(param)->sType == L"click")
        OverlayDialogManager::GetInstance().CloseTop(kOverlayCancel);
    return true;
}

}  // namespace

bool MyMessageDialog::IsOpen() {
    return !OpenDialog().expired();
}

void MyMessageDialog::Show(std::function<void()> completion) {
    CHECK_ON_MAIN_THREAD();
    if (IsOpen()) return;
    auto dialog = std::make_shared<MyMessageDialog>();
    OpenDialog() = dialog;
    dialog->root_ = OverlayDialogManager::GetInstance().ShowFromXml(
        L"mymessage.xml",
        [completion = std::move(completion)](OverlayResult) {
            OpenDialog().reset();
            if (completion) completion();
        },
        true, dialog);
    if (dialog->root_ == nullptr) {
        OpenDialog().reset();
        return;
    }
    if (Weft::CControlUI* close = dialog->Find(L"close_mymessage")) close->OnNotify.AddStatic(&closeOnClick);
    dialog->view_ = dialog->FindWebView(L"webview_message");
    // The button goes with the tree, before the entry lets the dialog go.
    if (Weft::CControlUI* markAll = dialog->Find(L"make_all_read_btn"))
        markAll->OnNotify.Add(
            Weft::CDelegate<MyMessageDialog, MyMessageDialog>(dialog.get(), &MyMessageDialog::OnMarkAllRead));
    if (dialog->view_ == nullptr) return;
    const std::weak_ptr<MyMessageDialog> weak = dialog;
    WeftEx::WebPageSetup page;
    page.path = L"/message-manage";
    page.events.emplace_back(L"closeWindow", CloseWindowHandler(dialog));
    page.events.emplace_back(L"msgReadStatus", [weak](const std::wstring& data) {
        utility::postToMainThread([weak, data] {
            // The dialog may have gone with its tree since the page spoke.
            if (const std::shared_ptr<MyMessageDialog> open = weak.lock()) open->OnReadStatus(data);
        });
    });
    WeftEx::SetUpWebPage(*dialog->view_, page);
}

void MyMessageDialog::OnReadStatus(const std::wstring& data) const {
    const nlohmann::json status = utility::parseBoundedJsonOrDiscarded(utility::wideToUtf8(data));
    if (!status.is_object()) return;
    const auto unread = status.find("hasUnreadMsg");
    if (unread != status.end() && !unread->is_boolean()) return;
    const bool show = unread != status.end() && unread->get<bool>();
    if (Weft::CControlUI* markAll = Find(L"make_all_read_btn")) markAll->SetVisible(show);
}

bool MyMessageDialog::OnMarkAllRead(void* param) {
    if (view_ == nullptr || static_cast<Weft::NotifyMessage*>(param)->sType != L"click") return true;
    const nlohmann::json message = {{"event", "msgAllReadClicked"}, {"data", nlohmann::json::object()}};
    view_->PostWebMessage(utility::utf8ToWide(message.dump()));
    return true;
}
