/*
 * Reads and writes the pending-update record as JSON and turns the server's version texts into
 * numbers, both for display and for comparison. FromJson reads the fields through RecordFields,
 * then recomputes displayVersion from updateVersion. ToJson writes displayVersion, but FromJson
 * never reads it back. FormatDisplayVersion and VersionNumbers share the layout of two characters
 * a piece, and IsNewerVersion compares the numbers that VersionNumbers yields.
 */
#include "services/update_info.h"

#include <algorithm>
#include <cwchar>
#include <vector>

#include "api/records/json_value.h"
#include "api/records/reading_rules.h"

using nlohmann::json;

namespace {

// The server's undotted form: three pieces of two characters each, six characters in all.
constexpr size_t kPieceLength = 2;
constexpr size_t kPieces = 3;

}  // namespace

// Found by the record reader through argument-dependent lookup, so it lives in the
// record's own (global) namespace.
static void RecordFields(const korvane::FieldReader& reader, UpdateInfo& info) {
    reader.Text("version", info.version);
    reader.Text("downloadUrl", info.downloadUrl);
    // md5 and isForceUpdate are read with get, which throws on a wrong type, unlike the Text and
    // Int64 reads.
    if (const json* md5 = reader.Find("md5")) info.md5 = md5->get<std::string>();
    if (const json* forced = reader.Find("isForceUpdate")) info.isForceUpdate = forced->get<bool>();
    reader.Text("downloadPath", info.downloadPath);
    reader.Int64("downloadTimestamp", info.downloadTimestamp);
    reader.Text("updateVersion", info.updateVersion);
    reader.Text("updateNotes", info.updateNotes);
}

// Only the first six characters are read. "010225" gives 1.2.25. "0102253" also gives 1.2.25,
// since the seventh character is ignored. "1a0225" gives 1.2.25, because wcstol stops at the first
// non-digit. "xx0225" stays as it is.
std::wstring FormatDisplayVersion(const std::wstring& version) {
    if (version.size() < kPieceLength * kPieces) return version;
    std::wstring display;
    for (size_t i = 0; i < kPieces; ++i) {
        const std::wstring piece = version.substr(i * kPieceLength, kPieceLength);
        wchar_t* end = nullptr;
        const long value = std::wcstol(piece.c_str(), &end, 10);
        // end left at the start means wcstol parsed no digits at all.
        if (end == piece.c_str()) return version;
        if (i > 0) display += L'.';
        display += std::to_wstring(value);
    }
    return display;
}

namespace {

// A part of at most six digits always fits in a long.
constexpr size_t kMaxDigitsOfAPart = 6;

// The numbers of a version text, dotted ("1.2.26") or two digits a part ("010226"); empty
// when it is neither.
std::vector<long> VersionNumbers(const std::wstring& version) {
    std::vector<std::wstring> parts;
    if (version.find(L'.') != std::wstring::npos) {
        for (size_t start = 0;;) {
            const size_t dot = version.find(L'.', start);
            // Each part runs up to the next dot. "1..2" yields an empty part, which is rejected
            // below.
            parts.push_back(version.substr(start, dot == std::wstring::npos ? std::wstring::npos : dot - start));
            if (dot == std::wstring::npos) break;
            start = dot + 1;
        }
    } else if (version.size() == kPieceLength * kPieces) {
        for (size_t i = 0; i < kPieces; ++i)
            parts.push_back(version.substr(i * kPieceLength, kPieceLength));
    }
    std::vector<long> numbers;
    for (const std::wstring& part : parts) {
        if (part.empty() || part.size() > kMaxDigitsOfAPart ||
            !std::all_of(part.begin(), part.end(), [](wchar_t c) { return c >= L'0' && c <= L'9'; }))
            return {};
        // Parts have already been checked to be all digits, so no end pointer is needed here.
        numbers.push_back(std::wcstol(part.c_str(), nullptr, 10));
    }
    return numbers;
}

}  // namespace

bool IsNewerVersion(const std::wstring& candidate, const std::wstring& running) {
    std::vector<long> offered = VersionNumbers(candidate);
    std::vector<long> current = VersionNumbers(running);
    // When either text is unreadable, no update counts as newer.
    if (offered.empty() || current.empty()) return false;
    const size_t length = std::max(offered.size(), current.size());
    // The shorter list is padded with zeros. "1.3" against "010226" compares [1,3,0] with
    // [1,2,26], and vector's lexicographic < gives true. Equal lists give false.
    offered.resize(length, 0);
    current.resize(length, 0);
    return current < offered;
}

json UpdateInfo::ToJson() const {
    json out = json::object();
    out["version"] = korvane::JsonFromWide(version);
    out["downloadUrl"] = korvane::JsonFromWide(downloadUrl);
    out["md5"] = md5;
    out["isForceUpdate"] = isForceUpdate;
    out["downloadPath"] = korvane::JsonFromWide(downloadPath);
    out["downloadTimestamp"] = korvane::JsonFromInt64(downloadTimestamp);
    out["updateVersion"] = korvane::JsonFromWide(updateVersion);
    out["displayVersion"] = korvane::JsonFromWide(displayVersion);
    out["updateNotes"] = korvane::JsonFromWide(updateNotes);
    return out;
}

void UpdateInfo::FromJson(const json& value, UpdateInfo& out) {
    korvane::ReadRecordFields(value, out);
    // displayVersion always follows updateVersion, whatever the document held.
    out.displayVersion = FormatDisplayVersion(out.updateVersion);
}
