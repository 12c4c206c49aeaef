#include "toolkit/core/skin/language_table.h"

#include <stdint.h>
#include <stdlib.h>

#include <map>
#include <string>
#include <vector>

#include "foundation/files/program_file.h"
#include "foundation/strings/strings.h"
#include "toolkit/core/skin/skin_resources.h"
#include "toolkit/core/window_manager/window_manager.h"

namespace Weft {

namespace {

// A file beside the program is read only up to this size.
constexpr uint64_t kMaxBesideProgramBytes = 4 * 1024 * 1024;
// A language file from the skin must hold more than this to be parsed.
constexpr size_t kMinSkinFileBytes = 10;
// A field that needs more UTF-16 units than this reads as empty.
constexpr int kMaxFieldUnits = 512;

constexpr int kKeyColumn = 1;
constexpr int kFirstLanguageColumn = 2;

using Row = std::vector<CWeftString>;

struct LanguageState {
    std::map<CWeftString, CWeftString> texts;
    Row codes;
    Row names;
};

LanguageState& State() {
    // Destroyed at exit: plain data of the UI thread.
    static LanguageState state;
    return state;
}

CWeftString DecodeField(const char* begin, const char* end) {
    const std::wstring text = utility::multiByteToWide(begin, static_cast<int>(end - begin), CP_UTF8);
    if (text.size() > static_cast<size_t>(kMaxFieldUnits)) return CWeftString();
    return CWeftString(text.c_str(), static_cast<int>(text.size()));
}

bool EndsLine(char ch) {
    return ch == '\r' || ch == '\n' || ch == '\0';
}

// Reads the next row into `fields`; false when the data has no further row.
bool ReadRow(const char*& cursor, const char* end, Row& fields) {
    fields.clear();
    while (cursor < end && (*cursor == '\r' || *cursor == '\n' || *cursor == '\t'))
        ++cursor;
    if (cursor >= end || *cursor == '\0') return false;
    for (;;) {
        const char* start = cursor;
        while (cursor < end && *cursor != '\t' && !EndsLine(*cursor))
            ++cursor;
        fields.push_back(DecodeField(start, cursor));
        if (cursor >= end || *cursor != '\t') break;
        ++cursor;
        // A tab at the end of a line starts no further field.
        if (cursor >= end || EndsLine(*cursor)) break;
    }
    return true;
}

bool IsHeader(const Row& row, const wchar_t* label) {
    return row.size() >= 2 && row[kKeyColumn] == label;
}

// Rows 1 and 2 name the language columns; each further row holds a key and
// its texts.
void ParseLanguageTable(const char* data, size_t size) {
    LanguageState& state = State();
    const char* cursor = data;
    const char* const end = data + size;
    // The header rows replace the stored ones even when they turn out not to be headers.
    Row& codes = state.codes;
    ReadRow(cursor, end, codes);
    ReadRow(cursor, end, state.names);
    if (!IsHeader(codes, L"language_code") || !IsHeader(state.names, L"language_name")) return;

    size_t column = kFirstLanguageColumn;
    const CWeftString& language = CWindowManagerUI::GetLanguage();
    for (size_t i = 0; i < codes.size(); ++i) {
        if (codes[i] == language.GetData()) {
            column = i;
            break;
        }
    }
    Row fields;
    while (ReadRow(cursor, end, fields)) {
        if (fields.size() > column && fields.size() >= 2) state.texts[fields[kKeyColumn]] = fields[column];
    }
}

}  // namespace

void LoadLanguageTable(const wchar_t* fileName) {
    if (fileName == nullptr || *fileName == L'\0') return;
    // A file beside the program, when there is one, is the only source.
    std::string bytes;
    const utility::ufile::WholeFileRead beside = utility::ufile::readProgramFile(
        (CWindowManagerUI::GetInstancePath() + fileName).GetData(), kMaxBesideProgramBytes, bytes);
    if (beside != utility::ufile::WholeFileRead::NotOpened) {
        if (beside == utility::ufile::WholeFileRead::Read && !bytes.empty()) {
            ParseLanguageTable(bytes.data(), bytes.size());
        }
        return;
    }
    size_t size = 0;
    void* skinFile = ReadResourceFile(fileName, &size);
    if (skinFile == nullptr) return;
    if (size > kMinSkinFileBytes) ParseLanguageTable(static_cast<const char*>(skinFile), size);
    free(skinFile);
}

const wchar_t* GetLanguageText(const wchar_t* key) {
    if (key == nullptr) return nullptr;
    const auto& texts = State().texts;
    const auto found = texts.find(CWeftString(key));
    return found == texts.end() ? nullptr : found->second.GetData();
}

void SetLanguageText(const wchar_t* key, const wchar_t* text) {
    if (key == nullptr) return;
    State().texts[CWeftString(key)] = text;
}

void RemoveLanguageText(const wchar_t* key) {
    if (key != nullptr) State().texts.erase(CWeftString(key));
}

void ClearLanguageTexts() {
    State().texts.clear();
}

int GetLanguageCount() {
    const size_t columns = State().codes.size();
    return columns < 3 ? 0 : static_cast<int>(columns) - kFirstLanguageColumn;
}

bool GetLanguageInfo(int index, CWeftString& code, CWeftString& name) {
    const LanguageState& state = State();
    if (index < 0) return false;
    const size_t column = static_cast<size_t>(index) + kFirstLanguageColumn;
    if (column >= state.codes.size() || column >= state.names.size()) return false;
    code = state.codes[column];
    name = state.names[column];
    return true;
}

void TranslateText(CWeftString& text) {
    if (text.GetLength() <= 1 || text.GetAt(0) != L'@') return;
    if (const wchar_t* translated = GetLanguageText(text.GetData() + 1)) text = translated;
}

}  // namespace Weft
