#pragma once

#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

// One update of the client: the version it brings, where its installer package
// came from and lies now, and its release notes. The content of the pending-update
// record and the payload of every update notification. A plain value.
struct UpdateInfo {
    std::wstring version;  // always saved empty; read back for logging only
    std::wstring downloadUrl;
    std::string md5;  // as the server sent it, either case
    bool isForceUpdate = false;
    std::wstring downloadPath;
    int64_t downloadTimestamp = 0;  // seconds since 1970, UTC
    std::wstring updateVersion;     // the server's form, "010225"
    std::wstring displayVersion;    // derived from updateVersion, never read from outside
    std::wstring updateNotes;       // lines separated by "\n"

    nlohmann::json ToJson() const;
    // Texts of another type read as empty and a timestamp of another type as 0, but
    // an "md5" that is not a string or an "isForceUpdate" that is not a boolean throws
    // the library's type error, as does a document that is neither null nor an object.
    // "displayVersion" is recomputed.
    static void FromJson(const nlohmann::json& value, UpdateInfo& out);

    bool operator==(const UpdateInfo&) const = default;
};

// "010225" -> "1.2.25": three two-character decimal pieces; a text of at most five
// characters, or one with a piece without digits, stays as it is.
std::wstring FormatDisplayVersion(const std::wstring& version);
// Whether the candidate version comes after the running one; each is dotted ("1.2.26")
// or two digits a part ("010226"). False when either is of neither form.
bool IsNewerVersion(const std::wstring& candidate, const std::wstring& running);
