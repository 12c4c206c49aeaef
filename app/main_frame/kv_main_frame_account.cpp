// The account area of the title bar and the notices of update results.
#include <memory>

#include "app/main_frame/kv_main_frame.h"
#include "app/main_frame/main_frame_dialogs.h"
#include "foundation/log/log.h"
#include "foundation/task/main_thread.h"
#include "toolkit/core/control/control.h"
#include "toolkit/core/image/picture_budget.h"

namespace {

// The first image is shown when the user has no uid. The second is shown when there is no portrait
// URL, or when its download fails.
constexpr wchar_t kNotLoggedInImage[] = L"img/not_login.png";
constexpr wchar_t kDefaultPortrait[] = L"img/default_head_normal.png";
constexpr wchar_t kLoginTip[] = L"点击登录";

// Each entry maps one update result to a message box title and text.
struct Notice {
    UpdateCheckResult result;
    const wchar_t* title;
    const wchar_t* content;
};

constexpr Notice kNotices[] = {
    {UpdateCheckResult::UpToDate, L"检查更新", L"已是最新版本"},
    {UpdateCheckResult::UpdateFound, L"检查更新", L"发现新版本，正在下载更新文件..."},
    {UpdateCheckResult::CheckFailed, L"检查更新", L"检查更新失败，请稍后重试"},
    {UpdateCheckResult::LaunchFailed, L"启动更新失败", L"启动更新程序失败，请稍后重试"},
};

}  // namespace

// Shows the current user at once, then registers four listeners under kListenerName, each checking
// the gate first. The login listener ignores its flag and reads the current user again; the
// account listener only logs.
void KvMainFrame::InitAccountCallbacks() {
    UpdateBaseAccountInfo(services_->GetCurrentUser());
    const CallbackLifetimeGate gate = lifetimeGate_;
    services_->AddLoginListener(kListenerName, [this, gate](bool) {
        const CallbackLifetimeGate::Guard inside = gate.TryEnter();
        if (inside) UpdateBaseAccountInfo(services_->GetCurrentUser());
    });
    services_->AddAccountListener(kListenerName, [gate](const korvane::AccountInfoVo& account) {
        const CallbackLifetimeGate::Guard inside = gate.TryEnter();
        if (!inside) return;
        ULOG(L"KvMainFrame: AccountInfo updated: memberState=%d planType=%d", account.memberState, account.planType);
    });
    services_->AddUserInfoListener(kListenerName, [this, gate](const UserInfo& user) {
        const CallbackLifetimeGate::Guard inside = gate.TryEnter();
        if (!inside) return;
        ULOG(L"KvMainFrame: UserInfo updated: nickname=%s, portraiturl=%s", user.nickname.c_str(),
             user.portraiturl.c_str());
        UpdateBaseAccountInfo(user);
    });
    services_->AddLoginRequiredListener(kListenerName, [gate] {
        const CallbackLifetimeGate::Guard inside = gate.TryEnter();
        if (inside) MainFrameDialogs::Registered().ShowLogin();
    });
}

void KvMainFrame::UpdateBaseAccountInfo(const UserInfo& user) {
    // Cancelling first stops an older portrait download from overwriting this user's image.
    CancelPortraitDownload();
    if (userLogo_ == nullptr) return;
    if (user.uid.empty()) {
        userLogo_->SetBkImage(kNotLoggedInImage);
        userLogo_->SetToolTip(kLoginTip);
        return;
    }
    userLogo_->SetToolTip(user.nickname.c_str());
    if (user.portraiturl.empty()) {
        userLogo_->SetBkImage(kDefaultPortrait);
        return;
    }
    // The answer counts only while its request is still the one in the slot.
    auto request = std::make_shared<uint64_t>(0);
    const uint64_t id =
        services_->StartDownload(user.portraiturl, [this, gate = lifetimeGate_, request, url = user.portraiturl](
                                                       bool ok, const std::wstring& path, const std::string& error) {
            const CallbackLifetimeGate::Guard inside = gate.TryEnter();
            // A later call replaces portraitDownload_, so an answer for an older request fails the
            // comparison and is ignored.
            if (!inside || portraitDownload_ == 0 || portraitDownload_ != *request) return;
            if (ok) {
                // The title bar's portrait button, 32 x 32.
                Weft::PictureBudget::Allow(path, 32, 32);
                if (userLogo_ != nullptr) userLogo_->SetBkImage(path.c_str());
                return;
            }
            // A failed download falls back to the default portrait and logs the url with the
            // narrow error text.
            if (userLogo_ != nullptr) userLogo_->SetBkImage(kDefaultPortrait);
            ULOG(L"KvMainFrame::UpdateBaseAccountInfo - failed to download user logo %s: %S", url.c_str(),
                 error.c_str());
        });
    *request = id;
    portraitDownload_ = id;
}

void KvMainFrame::InitUpdateNotices() {
    // Update results are posted to the main thread, and the gate is checked on both sides of the
    // hop.
    services_->AddUpdateListener(kListenerName,
                                 [this, gate = lifetimeGate_](UpdateCheckResult result, const UpdateInfo& info) {
                                     const CallbackLifetimeGate::Guard inside = gate.TryEnter();
                                     if (!inside) return;
                                     utility::postToMainThread([this, gate, result, info] {
                                         const CallbackLifetimeGate::Guard again = gate.TryEnter();
                                         if (again) ShowUpdateNotice(result, info);
                                     });
                                 });
}

void KvMainFrame::ShowUpdateNotice(UpdateCheckResult result, const UpdateInfo& info) {
    // UpdateReady opens the update dialog with its info. Other results are looked up in kNotices,
    // and a result with no entry shows nothing.
    if (result == UpdateCheckResult::UpdateReady) {
        MainFrameDialogs::Registered().ShowUpdate(info);
        return;
    }
    for (const Notice& notice : kNotices) {
        if (notice.result != result) continue;
        MainFrameDialogs::Registered().ShowMessageBox({notice.title, notice.content, kPromptOk, L""}, nullptr);
        return;
    }
}
