#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

#include "account/user_info.h"
#include "api/records/business_records.h"
#include "foundation/net/rest_task_manager.h"
#include "foundation/task/callback_lifetime_gate.h"
#include "foundation/task/main_thread.h"
#include "foundation/task/named_listeners.h"

namespace Tarnvex {

// The logged-in user and the account of the business API. It keeps the users in the
// encrypted state file "userinfo.data" (the most recently saved first), logs the
// stored user in again with the stored token, fetches the account after every login,
// repeats the login on a timer and tells named listeners, in ascending name order and
// always through tasks posted to the UI thread.
//
// UI thread only, except GetMemberState. Answers of the user centre are moved to the
// UI thread before they are handled, so one thread merges the users and writes the file.
class UserInfoModel {
public:
    using LoginListener = std::function<void(bool loggedIn)>;
    using AccountListener = std::function<void(const korvane::AccountInfoVo& account)>;
    using UserInfoListener = std::function<void(const UserInfo& user)>;
    using LoginRequiredListener = std::function<void()>;

    static constexpr std::chrono::milliseconds kRefreshInterval{12 * 60 * 60 * 1000};

    // The program's store, made on first use. It lives until the process ends by
    // design: the timer and the tasks it posts may run until the message loop ends.
    static UserInfoModel& GetInstance();

    // Reads the stored user and starts the login refresh; it does not log in by itself.
    explicit UserInfoModel(std::chrono::milliseconds refreshInterval = kRefreshInterval);
    ~UserInfoModel();
    UserInfoModel(const UserInfoModel&) = delete;
    UserInfoModel& operator=(const UserInfoModel&) = delete;

    // The file's first user becomes the stored user; false (and no stored user) for a
    // missing, empty or unreadable file.
    bool Load();
    // Puts the user (a JSON object) first in the file's list, replacing the entry of
    // the same id; false when nothing was written. A file that is there but cannot be
    // read now (another program holds it) is never written over.
    bool Save(const std::string& userJson);
    // Makes the user (a JSON object) the current and the stored user and saves it;
    // false, changing nothing, for data that cannot be read as a user.
    bool ApplyUserJson(const std::string& userJson);
    // Logs the stored user in again when it has a uid and a token.
    void AutoLogin();
    // AutoLogin when possible, else asks the login-required listeners for a login.
    void EnsureLoggedIn();
    // Hands the current user to the business client and fetches the account.
    void RefreshAccount();
    // Logout: no users, an empty file, a default account.
    void ClearUserInfo();
    // Empty or unchanged values change nothing.
    void UpdateProfile(const std::wstring& nickname, const std::wstring& portraitUrl);

    // A name holds one listener of each kind; adding under it again replaces it. An
    // empty function is kept and skipped.
    void AddListener(const std::wstring& name, LoginListener listener);
    void RemoveListener(const std::wstring& name);
    // Also called once with the account when one has arrived.
    void AddAccountListener(const std::wstring& name, AccountListener listener);
    void RemoveAccountListener(const std::wstring& name);
    // Called after profile changes, and once with the current user when logged in.
    void AddUserInfoListener(const std::wstring& name, UserInfoListener listener);
    void RemoveUserInfoListener(const std::wstring& name);
    void AddLoginRequiredListener(const std::wstring& name, LoginRequiredListener listener);
    void RemoveLoginRequiredListener(const std::wstring& name);

    // Posts each login listener with the outcome of a login made elsewhere (the login page).
    void NotifyLoginResult(bool loggedIn);

    // A non-empty uid means logged in.
    const UserInfo& GetCurrentUser() const;
    // Any thread: a copy of the current user (the web pages' configuration is built off
    // the UI thread too).
    UserInfo CopyCurrentUser() const;
    // The user read from the file, which the login restores.
    const UserInfo& GetStoredUser() const;
    const korvane::AccountInfoVo& GetAccountInfo() const;
    bool IsAccountLoaded() const;
    // Any thread: the account's membership state, which the acceleration reports carry.
    int32_t GetMemberState() const { return memberState_.load(); }

private:
    void OnAutoLoginReply(const utility::RESTTaskResult& result);
    void SetAccount(const korvane::AccountInfoVo& account);
    void NotifyAccountChanged(const korvane::AccountInfoVo& account);
    void NotifyUserInfoChanged(const UserInfo& user);
    // The UI thread writes the current user only here, so that its reads need no lock.
    void SetCurrentUser(UserInfo user);

    UserInfo currentUser_;
    UserInfo storedUser_;
    korvane::AccountInfoVo accountInfo_;
    bool accountLoaded_ = false;
    std::atomic<int32_t> memberState_{0};
    mutable std::mutex currentUserMutex_;  // guards writes of currentUser_ and reads off the UI thread

    utility::NamedListeners<LoginListener> loginListeners_;
    utility::NamedListeners<AccountListener> accountListeners_;
    utility::NamedListeners<UserInfoListener> userInfoListeners_;
    utility::NamedListeners<LoginRequiredListener> loginRequiredListeners_;

    utility::MainThreadTimerKey refreshTimer_;
    CallbackLifetimeGate gate_;
};

}  // namespace Tarnvex
