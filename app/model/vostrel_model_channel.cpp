#include <windows.h>

#include <shellapi.h>

#include <cwchar>
#include <cwctype>
#include <optional>

#include "app/model/vostrel_model.h"
#include "foundation/files/ufile.h"
#include "foundation/files/whole_file.h"
#include "foundation/log/log.h"
#include "foundation/win/last_error.h"
#include "foundation/win/registry_value.h"

namespace {

// The channel values are read into a buffer of this size: a longer value fails its query,
// and the channel files are read instead.
constexpr uint32_t kRegistryValueBytes = 512;

std::wstring readRegistryText(const VostrelModel::ChannelSources& sources, const wchar_t* name) {
    utility::RegistryQuery query;
    query.root = static_cast<uint32_t>(reinterpret_cast<ULONG_PTR>(sources.root));
    query.path = sources.keyPath;
    query.valueName = name;
    query.maxBytes = kRegistryValueBytes;
    const utility::RegistryValue value = utility::readRegistryValue(query);
    return value.kind == utility::RegistryValue::Text ? value.text : std::wstring();
}

// The whole file, one character per byte; empty when it is missing or cannot be read,
// which `name` names in the log. It lies beside the program, never in the data folder, and is
// read as a text stream reads it: links followed, shared with a writer, unbounded.
std::wstring readFileCharacters(const std::wstring& path, const wchar_t* name) {
    std::string bytes;
    if (utility::ufile::readWholeFile(path, utility::ufile::LinkRule::FollowedEverywhere,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE, UINT64_MAX,
                                      bytes) != utility::ufile::WholeFileRead::Read) {
        const std::string error = utility::lastErrorText();
        if (utility::ufile::exists(path)) ULOG(L"Failed to read %s: %hs", name, error.c_str());
        return std::wstring();
    }
    std::wstring characters;
    characters.reserve(bytes.size());
    for (const char byte : bytes)
        characters.push_back(static_cast<wchar_t>(static_cast<unsigned char>(byte)));
    return characters;
}

// A base-10 number that fills the text, or, where a file allows it, ends at white space.
std::optional<long> parseChannelId(const std::wstring& text, bool endAtSpace) {
    if (text.empty()) return std::nullopt;
    wchar_t* end = nullptr;
    const long value = std::wcstol(text.c_str(), &end, 10);
    if (end == text.c_str()) return std::nullopt;
    if (*end != L'\0' && !(endAtSpace && std::iswspace(*end))) return std::nullopt;
    return value;
}

bool keptInChannel(wchar_t c) {
    if (c < 0x21 || c > 0x7E) return false;
    return std::wcschr(L"_\\/:*?\"<>|", c) == nullptr;
}

}  // namespace

std::wstring VostrelModel::FilterChannel(const std::wstring& text) {
    std::wstring kept;
    for (const wchar_t c : text)
        if (keptInChannel(c)) kept.push_back(c);
    if (kept.size() > kChannelLimit) kept.resize(kChannelLimit);
    return kept;
}

VostrelModel::Channel VostrelModel::LoadChannel(const ChannelSources& sources) {
    Channel channel;
    bool idFound = false;

    // Each value is read on its own, so an unterminated one never runs into another.
    channel.name = readRegistryText(sources, L"Channel");
    if (!channel.name.empty()) ULOG(L"Channel loaded from registry: %s", channel.name.c_str());
    if (const std::optional<long> id = parseChannelId(readRegistryText(sources, L"ChannelId"), false)) {
        if (*id >= 1) {
            channel.id = static_cast<int32_t>(*id);
        } else {
            ULOG(L"ChannelId loaded from registry is invalid (%d), keeping default %d", static_cast<int>(*id),
                 channel.id);
        }
        ULOG(L"ChannelId loaded from registry: %d", channel.id);
        idFound = true;
    }

    if (channel.name.empty()) {
        channel.name = readFileCharacters(sources.programFolder + L"channel.txt", L"channel.txt");
        if (!channel.name.empty()) ULOG(L"Channel loaded from file: %s", channel.name.c_str());
    }
    if (!idFound) {
        if (const std::optional<long> id =
                parseChannelId(readFileCharacters(sources.programFolder + L"channelid.txt", L"channelid.txt"), true)) {
            if (*id >= 1) {
                channel.id = static_cast<int32_t>(*id);
            } else {
                ULOG(L"ChannelId loaded from file is invalid (%d), keeping default %d", static_cast<int>(*id),
                     channel.id);
            }
            ULOG(L"ChannelId loaded from file: %d", channel.id);
        }
    }

    if (!channel.name.empty()) {
        channel.name = FilterChannel(channel.name);
        ULOG(L"Channel after filtering: %s", channel.name.c_str());
    }
    if (channel.name.empty()) ULOG(L"Channel not found in registry or file, keeping empty");
    return channel;
}

korvane::ApiEnv VostrelModel::ParseEnvironment(const std::wstring& commandLine, korvane::ApiEnv current) {
    static constexpr wchar_t kOption[] = L"--env=";
    static constexpr size_t kOptionLength = sizeof(kOption) / sizeof(wchar_t) - 1;
    if (commandLine.empty()) return current;
    int count = 0;
    LPWSTR* arguments = ::CommandLineToArgvW(commandLine.c_str(), &count);
    if (arguments == nullptr) return current;
    for (int i = 0; i < count; ++i) {
        const std::wstring argument = arguments[i];
        if (argument.compare(0, kOptionLength, kOption) != 0) continue;
        const wchar_t* value = argument.c_str() + kOptionLength;
        if (::_wcsicmp(value, L"Test") == 0)
            current = korvane::ApiEnv::Test;
        else if (::_wcsicmp(value, L"Prod") == 0)
            current = korvane::ApiEnv::Prod;
    }
    ::LocalFree(arguments);
    return current;
}
