/*
 * Reads the files and registry values that Steam and the Epic launcher leave behind. Steam's text
 * files are read whole through readForeignFile with a size cap and split into lines. Each line
 * holding two quoted tokens goes to a callback, and values are decoded as UTF-8 when the whole
 * file is valid UTF-8, otherwise from the ANSI code page. Epic manifests are parsed as bounded
 * JSON and mapped into a GameInfo. The readers reset their outputs first and report failure only
 * through their return values.
 */
#include <windows.h>

#include <cctype>
#include <climits>
#include <cstdlib>
#include <vector>

#include <nlohmann/json.hpp>

#include "discovery/path_text.h"
#include "discovery/platforms/local_game_helper.h"
#include "foundation/files/whole_file.h"
#include "foundation/json/bounded_json.h"
#include "foundation/log/log.h"
#include "foundation/strings/strings.h"
#include "foundation/win/win_handle.h"

namespace {

// Library lists and manifests are a few kilobytes; anything past this is not theirs.
constexpr uint64_t kMaxForeignFileBytes = 16u << 20;

// Reads another program's file by its wide path as any program reads it, links followed (the
// link guard is for the data folder), sharing writing: the launcher may hold it open to write.
bool readForeignFile(const std::wstring& path, std::string& bytes) {
    return utility::ufile::readWholeFile(path, utility::ufile::LinkRule::FollowedEverywhere,
                                         FILE_SHARE_READ | FILE_SHARE_WRITE, kMaxForeignFileBytes,
                                         bytes) == utility::ufile::WholeFileRead::Read;
}

// Steam writes UTF-8; older or hand-made files may be in the ANSI page.
struct SteamText {
    // Set once per file by forEachKeyValue before the first value is decoded, so every value of a
    // file is decoded the same way.
    bool utf8 = true;
    std::wstring decode(const std::string& bytes) const {
        return utf8 ? utility::utf8ToWide(bytes) : utility::ansiToWide(bytes);
    }
};

// Returns false only when the file cannot be read; a readable file without any pair still returns
// true. Lines with fewer than two quoted tokens, such as braces or section names, are skipped.
template <typename OnPair>
bool forEachKeyValue(const std::wstring& path, SteamText& text, OnPair onPair) {
    std::string bytes;
    if (!readForeignFile(path, bytes)) return false;
    // The validity check covers the whole file, not single values.
    text.utf8 = utility::isValidUtf8(bytes);
    size_t start = 0;
    while (start < bytes.size()) {
        size_t end = bytes.find('\n', start);
        if (end == std::string::npos) end = bytes.size();
        std::string line = bytes.substr(start, end - start);
        // Dropping the carriage return lets files with CRLF line endings parse like LF ones.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::string key, value;
        if (LocalGameHelper::ParseKeyValueLine(line, key, value)) onPair(key, value);
        // After the last line, end equals bytes.size(), so start moves past the end and the loop
        // stops.
        start = end + 1;
    }
    return true;
}

bool isAllDigits(const std::string& text) {
    // An empty key is not a digit key.
    if (text.empty()) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

// strtoll gives 0 when there are no digits; results outside the int32 range are clamped, e.g.
// "3000000000" becomes INT32_MAX.
int32_t toInt32(const std::string& text) {
    const long long value = std::strtoll(text.c_str(), nullptr, 10);
    if (value > INT32_MAX) return INT32_MAX;
    if (value < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(value);
}

std::string jsonString(const nlohmann::json& object, const char* key) {
    auto found = object.find(key);
    // A missing key or a non-string value gives an empty string, which the caller treats as
    // absent.
    return found != object.end() && found->is_string() ? found->get<std::string>() : std::string();
}

}  // namespace

bool LocalGameHelper::ReadRegistryString(HKEY root,
                                         const std::wstring& subKey,
                                         const std::wstring& valueName,
                                         std::wstring& value) {
    value.clear();
    utility::UniqueRegKey key;
    // KEY_WOW64_32KEY opens the 32-bit view even from a 64-bit process.
    if (::RegOpenKeyExW(root, subKey.c_str(), 0, KEY_READ | KEY_WOW64_32KEY, key.receive()) != ERROR_SUCCESS)
        return false;
    DWORD type = 0, bytes = 0;
    // The first query only reports the type and the size in bytes; other value types are rejected
    // before any data is read.
    if (::RegQueryValueExW(key.get(), valueName.c_str(), nullptr, &type, nullptr, &bytes) != ERROR_SUCCESS ||
        (type != REG_SZ && type != REG_EXPAND_SZ))
        return false;
    // One wchar_t per two bytes plus one spare, so the text ends in a NUL even when the stored
    // data lacks one; for example, 10 bytes gives 6 characters.
    std::vector<wchar_t> buffer(bytes / 2 + 1, L'\0');
    DWORD size = bytes;
    if (::RegQueryValueExW(key.get(), valueName.c_str(), nullptr, nullptr, reinterpret_cast<BYTE*>(buffer.data()),
                           &size) != ERROR_SUCCESS)
        return false;
    // Stops at the first NUL the data holds.
    std::wstring text(buffer.data());
    if (type == REG_EXPAND_SZ) {
        // needed includes the terminator; if either expansion call fails, the unexpanded text is
        // kept.
        const DWORD needed = ::ExpandEnvironmentStringsW(text.c_str(), nullptr, 0);
        if (needed != 0) {
            std::vector<wchar_t> expanded(needed, L'\0');
            if (::ExpandEnvironmentStringsW(text.c_str(), expanded.data(), needed) != 0) text = expanded.data();
        }
    }
    value = text.substr(0, text.find(L'\0'));
    return !value.empty();
}

std::set<std::wstring> LocalGameHelper::ScanLibrariesFromSteam(const std::wstring& steamFolder) {
    std::set<std::wstring> libraries;
    SteamText text;
    // Relative paths are kept as written, and the set drops duplicates once trailing separators
    // are gone.
    const bool read = forEachKeyValue(steamFolder + L"\\steamapps\\libraryfolders.vdf", text,
                                      [&](const std::string& key, const std::string& value) {
                                          // The newer layout's per-app sizes have digit keys too: they
                                          // come along, and name no folder that holds a library.
                                          if (key == "path" || isAllDigits(key))
                                              libraries.insert(WithoutTrailingSeparators(text.decode(value)));
                                      });
    // A missing or unreadable file returns the empty set without logging.
    if (!read) return libraries;
    ULOG(L"LocalGameHelper: ScanLibrariesFromSteam(%s) found %u libraries", steamFolder.c_str(),
         static_cast<unsigned>(libraries.size()));
    return libraries;
}

bool LocalGameHelper::ParseSteamAppManifest(const std::wstring& path,
                                            std::wstring& appId,
                                            std::wstring& installDir,
                                            std::wstring& name,
                                            uint64_t& lastUpdated,
                                            int32_t& stateFlags,
                                            uint64_t& sizeOnDisk) {
    appId.clear();
    installDir.clear();
    name.clear();
    lastUpdated = 0;
    stateFlags = 0;
    sizeOnDisk = 0;
    SteamText text;
    // Keys are matched case-sensitively; a key seen twice keeps its last value, and strtoull gives
    // 0 for non-numeric text.
    const bool read = forEachKeyValue(path, text, [&](const std::string& key, const std::string& value) {
        if (key == "appid")
            appId = text.decode(value);
        else if (key == "installdir")
            installDir = text.decode(value);
        else if (key == "name")
            name = text.decode(value);
        else if (key == "LastUpdated")
            lastUpdated = std::strtoull(value.c_str(), nullptr, 10);
        else if (key == "StateFlags")
            stateFlags = toInt32(value);
        else if (key == "SizeOnDisk")
            sizeOnDisk = std::strtoull(value.c_str(), nullptr, 10);
    });
    if (!read) return false;
    // Only the app id is required; installDir and name may stay empty.
    if (!appId.empty()) {
        ULOG(L"LocalGameHelper: ParseSteamAppManifest success appid=%s installdir=%s name=%s", appId.c_str(),
             installDir.c_str(), name.c_str());
        return true;
    }
    ULOG(L"LocalGameHelper: ParseSteamAppManifest failed to find appid in %s", path.c_str());
    return false;
}

bool LocalGameHelper::ParseKeyValueLine(const std::string& line, std::string& key, std::string& value) {
    size_t pos = 0;
    // Text after the value is ignored.
    return ReadQuotedToken(line, pos, key) && ReadQuotedToken(line, pos, value);
}

// Leading whitespace is skipped. A first pass finds the closing quote while keeping each backslash
// together with the character after it, so an escaped quote does not end the token. A second pass
// drops the backslash before another backslash or a quote and keeps any other escape as written.
// Example: the token written as "C:\\Games\"x" becomes C:\Games"x. On failure, pos and token are
// left unchanged.
bool LocalGameHelper::ReadQuotedToken(const std::string& line, size_t& pos, std::string& token) {
    while (pos < line.size() && std::isspace(static_cast<unsigned char>(line[pos])))
        ++pos;
    if (pos >= line.size() || line[pos] != '"') return false;
    std::string collected;
    size_t i = pos + 1;
    for (; i < line.size() && line[i] != '"'; ++i) {
        if (line[i] == '\\' && i + 1 < line.size()) collected += line[i++];
        collected += line[i];
    }
    // No closing quote means the token is unterminated.
    if (i >= line.size()) return false;
    token.clear();
    for (size_t j = 0; j < collected.size(); ++j) {
        if (collected[j] == '\\' && j + 1 < collected.size() && (collected[j + 1] == '\\' || collected[j + 1] == '"'))
            ++j;
        token += collected[j];
    }
    // Points past the closing quote, so the next call reads the value.
    pos = i + 1;
    return true;
}

// The folder is taken from InstallLocation, then InstallPath, then Local.InstallLocation, and
// AppName falls back to CatalogItemId. Any exception from parsing or access is caught and reported
// as false.
bool LocalGameHelper::ParseEpicManifest(const std::wstring& path, GameInfo& out) {
    out = GameInfo();
    std::string bytes;
    // An empty file is rejected before parsing.
    if (!readForeignFile(path, bytes) || bytes.empty()) return false;
    try {
        const nlohmann::json root = utility::parseBoundedJson(bytes);
        if (!root.is_object()) return false;
        std::string folder = jsonString(root, "InstallLocation");
        if (folder.empty()) folder = jsonString(root, "InstallPath");
        if (folder.empty()) {
            auto local = root.find("Local");
            if (local != root.end() && local->is_object()) folder = jsonString(*local, "InstallLocation");
        }
        if (folder.empty()) return false;
        const std::string catalogItemId = jsonString(root, "CatalogItemId");
        std::string appName = jsonString(root, "AppName");
        if (appName.empty()) appName = catalogItemId;
        // The launcher writes its manifests as UTF-8 JSON.
        out.targetPath = utility::utf8ToWide(folder);
        out.linkName = utility::utf8ToWide(appName);
        // The launch name doubles as linkPath.
        out.linkPath = out.linkName;
        out.gameId = utility::utf8ToWide(catalogItemId);
        out.type = kLaunchEpic;
        return true;
    } catch (...) {
        return false;
    }
}
