#include "account/user_info_model.h"

#include <windows.h>

#include <optional>
#include <utility>

#include <nlohmann/json.hpp>

#include "account/user_center_client.h"
#include "api/biz_helper.h"
#include "api/records/reading_rules.h"
#include "foundation/files/app_paths.h"
#include "foundation/files/encrypted_data_file.h"
#include "foundation/files/ufile.h"
#include "foundation/json/bounded_json.h"
#include "foundation/log/log.h"
#include "foundation/strings/strings.h"

namespace Tarnvex {
namespace {

using json = nlohmann::json;

constexpr wchar_t kFileName[] = L"userinfo.data";
constexpr int32_t kNoCode = -1;
constexpr int kMaxSetAsideCopies = 10;

// Listeners hear from the store on the UI thread.
const auto postToUi = [](auto task) { utility::postToMainThread(std::move(task)); };

// A file that exists but does not decrypt (written under another passphrase, or damaged)
// still holds every stored user: it is moved beside itself, never overwritten. Earlier
// copies are kept too; false when it could not be moved.
bool SetAsideUnreadableFile() {
    const std::wstring path = AppPaths::GetDataFilePath(kFileName);
    if (!utility::ufile::exists(path)) return true;
    for (int copy = 0; copy < kMaxSetAsideCopies; ++copy) {
        const std::wstring aside = path + L".unreadable" + (copy == 0 ? L"" : L"." + std::to_wstring(copy));
        if (utility::ufile::exists(aside)) continue;
        if (!utility::ufile::moveFile(path, aside, MOVEFILE_WRITE_THROUGH)) break;
        ULOG(L"UserInfoModel: the stored users cannot be read; the file was kept as %ls", aside.c_str());
        return true;
    }
    ULOG(L"UserInfoModel: the stored users cannot be read and the file could not be kept aside");
    return false;
}

bool IsSuccess(int32_t code) {
    return code >= 200 && code <= 299;
}

std::string Compact(const json& value) {
    return value.dump(-1, ' ', false, json::error_handler_t::replace);
}

// The entry's id: "uid", else "userId", else "UID", the first that is a non-empty
// string. A present member that is not a string throws the library's type error 302.
std::string UserIdOf(const json& entry) {
    for (const char* key : {"uid", "userId", "UID"}) {
        const auto member = entry.find(key);
        if (member == entry.end()) continue;
        const std::string& id = member->get_ref<const std::string&>();
        if (!id.empty()) return id;
    }
    return std::string();
}

// The user a stored list or object begins with; nothing for anything else.
std::optional<UserInfo> FirstUserOf(const json& document) {
    const json* first = document.is_object()                                                  ? &document
                        : document.is_array() && !document.empty() && document[0].is_object() ? &document[0]
                                                                                              : nullptr;
    if (!first) return std::nullopt;
    UserInfo user;
    UserInfo::FromJson(*first, user);
    return user;
}

// The new entry first, then the old entries that are objects of another id.
std::string MergeUserIntoList(const json& entry, const std::string& entryId, const std::string& fileText) {
    json oldList = json::array();
    const json old = utility::parseBoundedJsonOrDiscarded(fileText);
    if (old.is_array()) oldList = old;
    if (old.is_object()) oldList.push_back(old);

    json list = json::array({entry});
    for (const json& element : oldList) {
        if (!element.is_object()) continue;
        if (!entryId.empty()) {
            try {
                if (UserIdOf(element) == entryId) continue;
            } catch (const json::exception&) {
                // An entry whose id cannot be read is another user's: it stays.
            }
        }
        list.push_back(element);
    }
    return Compact(list);
}

}  // namespace

UserInfoModel& UserInfoModel::GetInstance() {
    static UserInfoModel* const instance = new UserInfoModel();
    return *instance;
}

UserInfoModel::UserInfoModel(std::chrono::milliseconds refreshInterval) {
    CHECK_ON_MAIN_THREAD();
    Load();
    utility::StartMainThreadTimer(refreshTimer_, static_cast<uint32_t>(refreshInterval.count()), [this, gate = gate_] {
        if (auto guard = gate.TryEnter()) AutoLogin();
    });
}

UserInfoModel::~UserInfoModel() {
    CHECK_ON_MAIN_THREAD();
    utility::CancelMainThreadTasks(refreshTimer_);
    gate_.Close();
}

bool UserInfoModel::Load() {
    CHECK_ON_MAIN_THREAD();
    std::string text;
    if (!EncryptedDataFile::Load(kFileName, text, nullptr) || text.empty()) return false;
    const json document = utility::parseBoundedJsonOrDiscarded(text);
    try {
        std::optional<UserInfo> user = FirstUserOf(document);
        if (!user) return false;
        storedUser_ = std::move(*user);
        return true;
    } catch (const json::exception& e) {
        ULOG(L"UserInfoModel: the stored user cannot be read (JSON error %d); nobody is stored", e.id);
        return false;
    }
}

bool UserInfoModel::Save(const std::string& userJson) {
    CHECK_ON_MAIN_THREAD();
    const json entry = utility::parseBoundedJsonOrDiscarded(userJson);
    if (!entry.is_object()) return false;
    std::string entryId;
    try {
        entryId = UserIdOf(entry);
    } catch (const json::exception& e) {
        ULOG(L"UserInfoModel: the user's id is not a text (JSON error %d); nothing saved", e.id);
        return false;
    }
    std::string fileText;
    switch (EncryptedDataFile::LoadTelling(kFileName, fileText, nullptr)) {
        case EncryptedDataFile::Loaded::Yes:
            break;
        case EncryptedDataFile::Loaded::Missing:
            fileText.clear();
            break;
        case EncryptedDataFile::Loaded::NotDecrypted:
            fileText.clear();
            if (!SetAsideUnreadableFile()) return false;
            break;
        case EncryptedDataFile::Loaded::NotRead: {
            // Held by another program, or refused: the users in it may be whole, so nothing
            // is written over them.
            const DWORD error = ::GetLastError();
            ULOG(L"UserInfoModel: the stored users cannot be read now (%lu); nothing saved", error);
            return false;
        }
    }
    if (!EncryptedDataFile::Save(kFileName, MergeUserIntoList(entry, entryId, fileText), /*encrypt=*/true)) {
        ULOG(L"UserInfoModel: writing the stored users failed");
        return false;
    }
    return true;
}

bool UserInfoModel::ApplyUserJson(const std::string& userJson) {
    CHECK_ON_MAIN_THREAD();
    const json entry = utility::parseBoundedJsonOrDiscarded(userJson);
    if (!entry.is_object()) return false;
    UserInfo user;
    try {
        UserIdOf(entry);
        UserInfo::FromJson(entry, user);
    } catch (const json::exception& e) {
        ULOG(L"UserInfoModel: the user data cannot be read (JSON error %d)", e.id);
        return false;
    }
    SetCurrentUser(user);
    storedUser_ = std::move(user);
    Save(userJson);
    return true;
}

void UserInfoModel::AutoLogin() {
    CHECK_ON_MAIN_THREAD();
    if (storedUser_.uid.empty() || storedUser_.token.empty()) return;
    korvane::UserCenterClient::AutoLogin(utility::wideToUtf8(storedUser_.uid), utility::wideToUtf8(storedUser_.token),
                                         0, [this, gate = gate_](const utility::RESTTaskResult& result) {
                                             utility::postToMainThread([this, gate, result] {
                                                 if (auto guard = gate.TryEnter()) OnAutoLoginReply(result);
                                             });
                                         });
}

void UserInfoModel::OnAutoLoginReply(const utility::RESTTaskResult& result) {
    if (!IsSuccess(result.status)) {
        ULOG(L"UserInfoModel: auto login failed, HTTP status %d", result.status);
        NotifyLoginResult(false);
        return;
    }
    const json answer = utility::parseBoundedJsonOrDiscarded(result.body);
    if (answer.is_discarded()) {
        ULOG(L"UserInfoModel: auto login answer is not JSON");
        NotifyLoginResult(false);
        return;
    }
    // A root that is not an object or a "code" that is not a number fails like a body
    // that is not JSON: the stored user is tried again later.
    int32_t code = kNoCode;
    try {
        code = korvane::ReadResponseCode(answer, kNoCode);
    } catch (const json::exception& e) {
        ULOG(L"UserInfoModel: auto login answer has no readable code (JSON error %d)", e.id);
        NotifyLoginResult(false);
        return;
    }
    if (!IsSuccess(code)) {
        ULOG(L"UserInfoModel: auto login refused with code %d; logging out", code);
        ClearUserInfo();
        NotifyLoginResult(false);
        return;
    }
    std::string userText;
    if (const auto data = answer.find("data"); data != answer.end()) {
        if (data->is_string()) userText = data->get<std::string>();
        if (data->is_object()) userText = Compact(*data);
    }
    if (userText.empty()) {
        ULOG(L"UserInfoModel: auto login answer carries no user; nothing changes");
        return;
    }
    if (!ApplyUserJson(userText)) {
        ULOG(L"UserInfoModel: auto login answer carries unusable user data; logging out");
        ClearUserInfo();
        NotifyLoginResult(false);
        return;
    }
    RefreshAccount();
    NotifyLoginResult(true);
}

void UserInfoModel::EnsureLoggedIn() {
    CHECK_ON_MAIN_THREAD();
    if (!storedUser_.uid.empty() && !storedUser_.token.empty()) {
        AutoLogin();
        return;
    }
    loginRequiredListeners_.PostEach(postToUi);
}

void UserInfoModel::RefreshAccount() {
    CHECK_ON_MAIN_THREAD();
    // The business API takes the user's sign, not the login token.
    korvane::BizHelper::SetUidAndToken(utility::wideToUtf8(currentUser_.uid), utility::wideToUtf8(currentUser_.sign));
    korvane::BizHelper::GetAccountInfo(
        [this, gate = gate_](bool ok, const korvane::ResponseViewAccountInfoVo& response, const std::string& error) {
            auto guard = gate.TryEnter();
            if (!guard) return;
            if (!ok) {
                ULOG(L"UserInfoModel: fetching the account failed: %hs", error.c_str());
                return;
            }
            SetAccount(response.data);
            accountLoaded_ = true;
            NotifyAccountChanged(accountInfo_);
        });
}

void UserInfoModel::ClearUserInfo() {
    CHECK_ON_MAIN_THREAD();
    SetCurrentUser(UserInfo());
    storedUser_ = UserInfo();
    SetAccount(korvane::AccountInfoVo());
    if (!EncryptedDataFile::Save(kFileName, std::string(), /*encrypt=*/true))
        ULOG(L"UserInfoModel: emptying the stored users failed");
    korvane::BizHelper::SetUidAndToken(std::string(), std::string());
    NotifyLoginResult(false);
    NotifyAccountChanged(accountInfo_);
}

void UserInfoModel::UpdateProfile(const std::wstring& nickname, const std::wstring& portraitUrl) {
    CHECK_ON_MAIN_THREAD();
    bool changed = false;
    UserInfo user = currentUser_;
    if (!nickname.empty() && nickname != user.nickname) {
        user.nickname = nickname;
        storedUser_.nickname = nickname;
        changed = true;
    }
    if (!portraitUrl.empty() && portraitUrl != user.portraiturl) {
        user.portraiturl = portraitUrl;
        storedUser_.portraiturl = portraitUrl;
        changed = true;
    }
    if (!changed) return;
    SetCurrentUser(std::move(user));
    Save(Compact(UserInfo::ToJson(currentUser_)));
    NotifyUserInfoChanged(currentUser_);
}

void UserInfoModel::SetAccount(const korvane::AccountInfoVo& account) {
    accountInfo_ = account;
    memberState_.store(account.memberState);
}

void UserInfoModel::NotifyLoginResult(bool loggedIn) {
    loginListeners_.PostEach(postToUi, loggedIn);
}

void UserInfoModel::NotifyAccountChanged(const korvane::AccountInfoVo& account) {
    accountListeners_.PostEach(postToUi, account);
}

void UserInfoModel::NotifyUserInfoChanged(const UserInfo& user) {
    userInfoListeners_.PostEach(postToUi, user);
}

void UserInfoModel::AddListener(const std::wstring& name, LoginListener listener) {
    CHECK_ON_MAIN_THREAD();
    loginListeners_.Set(name, std::move(listener));
}

void UserInfoModel::RemoveListener(const std::wstring& name) {
    CHECK_ON_MAIN_THREAD();
    loginListeners_.Remove(name);
}

void UserInfoModel::AddAccountListener(const std::wstring& name, AccountListener listener) {
    CHECK_ON_MAIN_THREAD();
    accountListeners_.Set(name, listener);
    if (!accountLoaded_ || !listener) return;
    // The account as it is when the call runs.
    utility::postToMainThread([this, gate = gate_, listener] {
        if (auto guard = gate.TryEnter()) listener(accountInfo_);
    });
}

void UserInfoModel::RemoveAccountListener(const std::wstring& name) {
    CHECK_ON_MAIN_THREAD();
    accountListeners_.Remove(name);
}

void UserInfoModel::AddUserInfoListener(const std::wstring& name, UserInfoListener listener) {
    CHECK_ON_MAIN_THREAD();
    userInfoListeners_.Set(name, listener);
    if (currentUser_.uid.empty() || !listener) return;
    utility::postToMainThread([this, gate = gate_, listener] {
        if (auto guard = gate.TryEnter()) listener(currentUser_);
    });
}

void UserInfoModel::RemoveUserInfoListener(const std::wstring& name) {
    CHECK_ON_MAIN_THREAD();
    userInfoListeners_.Remove(name);
}

void UserInfoModel::AddLoginRequiredListener(const std::wstring& name, LoginRequiredListener listener) {
    CHECK_ON_MAIN_THREAD();
    loginRequiredListeners_.Set(name, std::move(listener));
}

void UserInfoModel::RemoveLoginRequiredListener(const std::wstring& name) {
    CHECK_ON_MAIN_THREAD();
    loginRequiredListeners_.Remove(name);
}

const UserInfo& UserInfoModel::GetCurrentUser() const {
    CHECK_ON_MAIN_THREAD();
    return currentUser_;
}

UserInfo UserInfoModel::CopyCurrentUser() const {
    std::lock_guard<std::mutex> lock(currentUserMutex_);
    return currentUser_;
}

void UserInfoModel::SetCurrentUser(UserInfo user) {
    std::lock_guard<std::mutex> lock(currentUserMutex_);
    currentUser_ = std::move(user);
}

const UserInfo& UserInfoModel::GetStoredUser() const {
    CHECK_ON_MAIN_THREAD();
    return storedUser_;
}

const korvane::AccountInfoVo& UserInfoModel::GetAccountInfo() const {
    CHECK_ON_MAIN_THREAD();
    return accountInfo_;
}

bool UserInfoModel::IsAccountLoaded() const {
    CHECK_ON_MAIN_THREAD();
    return accountLoaded_;
}

}  // namespace Tarnvex
