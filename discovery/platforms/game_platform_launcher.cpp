#include "discovery/platforms/game_platform_launcher.h"

#include <windows.h>

#include <shlwapi.h>

#include <cwctype>
#include <vector>

#include "discovery/path_text.h"

namespace {

constexpr const wchar_t* kProtocols[] = {
    L"steam", L"wegame", L"com.epicgames.launcher", L"battlenet", L"origin", L"uplay", L"nc-purple", L"rockstar"};

bool isExistingFile(const std::wstring& path) {
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace

GamePlatformLauncher& GamePlatformLauncher::GetInstance() {
    static GamePlatformLauncher instance;
    return instance;
}

bool GamePlatformLauncher::IsInstalled(int32_t platform) {
    std::lock_guard<std::mutex> lock(mutex_);
    Resolve(platform);
    return launchers_[platform].installed;
}

void GamePlatformLauncher::Resolve(int32_t platform) {
    if (launchers_.count(platform) != 0) return;
    LauncherInfo info;
    const std::wstring path = ExePathForProtocol(ProtocolName(platform));
    // Any failure of the test, not only a missing file, counts as not installed.
    if (!path.empty() && isExistingFile(path)) {
        info.installed = true;
        info.exePath = path;
    }
    launchers_.emplace(platform, std::move(info));
}

const wchar_t* GamePlatformLauncher::ProtocolName(int32_t platform) {
    return platform >= 1 && platform <= 8 ? kProtocols[platform - 1] : nullptr;
}

std::wstring GamePlatformLauncher::QueryProtocolCommand(const std::wstring& protocol) {
    DWORD count = 0;
    const HRESULT sized =
        ::AssocQueryStringW(ASSOCF_IS_PROTOCOL, ASSOCSTR_COMMAND, protocol.c_str(), L"open", nullptr, &count);
    if ((sized != S_OK && sized != S_FALSE) || count == 0) return {};
    std::vector<wchar_t> buffer(count, L'\0');
    if (FAILED(::AssocQueryStringW(ASSOCF_IS_PROTOCOL | ASSOCF_NOTRUNCATE, ASSOCSTR_COMMAND, protocol.c_str(), L"open",
                                   buffer.data(), &count)))
        return {};
    std::wstring command(buffer.begin(), buffer.end());
    while (!command.empty() && command.back() == L'\0')
        command.pop_back();
    return command;
}

std::wstring GamePlatformLauncher::ExtractExePath(const std::wstring& commandLine) {
    size_t first = 0, last = commandLine.size();
    while (first < last && std::iswspace(commandLine[first]))
        ++first;
    while (last > first && std::iswspace(commandLine[last - 1]))
        --last;
    const std::wstring text = commandLine.substr(first, last - first);
    if (text.empty()) return {};
    if (text[0] == L'"') {
        const size_t close = text.find(L'"', 1);
        return close == std::wstring::npos ? std::wstring() : text.substr(1, close - 1);
    }
    const std::wstring lower = LowerCased(text);
    for (size_t found = lower.find(L".exe"); found != std::wstring::npos; found = lower.find(L".exe", found + 4)) {
        const size_t end = found + 4;
        if (end == text.size() || std::iswspace(text[end])) return text.substr(0, end);
    }
    size_t blank = 0;
    while (blank < text.size() && !std::iswspace(text[blank]))
        ++blank;
    return text.substr(0, blank);
}

std::wstring GamePlatformLauncher::ExePathForProtocol(const wchar_t* protocol) {
    if (protocol == nullptr || *protocol == L'\0') return {};
    const std::wstring command = QueryProtocolCommand(protocol);
    return command.empty() ? std::wstring() : ExtractExePath(command);
}
