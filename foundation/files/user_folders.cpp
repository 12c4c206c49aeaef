#include "foundation/files/user_folders.h"

#include <windows.h>

#include <userenv.h>

#include <cwchar>

#include "foundation/win/win_handle.h"

namespace utility::ufile {

namespace {

std::wstring profileOfProcessToken() {
    HANDLE rawToken = nullptr;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &rawToken)) return std::wstring();
    const UniqueHandle token(rawToken);
    DWORD length = 0;
    ::GetUserProfileDirectoryW(token.get(), nullptr, &length);
    std::wstring profile(length, L'\0');
    if (length == 0 || !::GetUserProfileDirectoryW(token.get(), profile.data(), &length)) return std::wstring();
    profile.resize(::wcsnlen(profile.c_str(), profile.size()));
    return profile;
}

}  // namespace

std::wstring getUserProfileDir() {
    // The token and its profile stay what they are while the process runs; every open under
    // the data folder asks, so the token is read once (a failure too: the data folder must not
    // move while the program runs).
    static const std::wstring profile = profileOfProcessToken();
    return profile;
}

// Not the shell's answer: that follows HKCU's User Shell Folders, which any process of the
// user may point anywhere, while the program may hold the administrator's token. The profile
// the token names is not the user's to move, and the roaming folder is taken at the place
// Windows gives it there: a roaming folder redirected elsewhere is not followed.
std::wstring getAppDataDir() {
    const std::wstring profile = getUserProfileDir();
    return profile.empty() ? std::wstring() : profile + L"\\AppData\\Roaming";
}

}  // namespace utility::ufile
