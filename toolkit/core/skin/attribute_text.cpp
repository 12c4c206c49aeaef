/*
 * Parses skin attribute texts into rectangles, sizes, colours, flags and number pairs, all built
 * on wcstol-family reads that stop at the first character that is not part of a number.
 * ForEachAttributePair walks a quoted name="value" list and hands each pair to the callback as
 * soon as it is read.
 */
#include "toolkit/core/skin/attribute_text.h"

#include <cwchar>
#include <string>

namespace Weft {

RECT ReadRectValue(const wchar_t* value) {
    RECT rect = {};
    LONG* parts[] = {&rect.left, &rect.top, &rect.right, &rect.bottom};
    wchar_t* end = const_cast<wchar_t*>(value);
    // With "10,20" the loop reads 10, skips the comma, reads 20 and then stops at the terminator,
    // so right and bottom stay 0.
    for (int i = 0; i < 4; ++i) {
        *parts[i] = wcstol(end, &end, 10);
        // Skipping a separator past the terminator would read beyond the text.
        if (*end == L'\0') break;
        ++end;
    }
    return rect;
}

SIZE ReadSizeValue(const wchar_t* value) {
    const RECT rect = ReadRectValue(value);
    return {rect.left, rect.top};
}

uint32_t ReadHexColor(const wchar_t* value) {
    if (*value == L'#') ++value;
    return static_cast<uint32_t>(wcstoul(value, nullptr, 16));
}

uint32_t ReadBackColor(const wchar_t* value) {
    // Every character at or below a space counts as a blank, control characters included.
    while (*value != L'\0' && *value <= L' ')
        ++value;
    return ReadHexColor(value);
}

bool ReadFlag(const wchar_t* value) {
    return wcscmp(value, L"true") == 0;
}

bool ReadNumberPair(const wchar_t* value, SIZE* pair) {
    if (value == nullptr) return false;
    wchar_t* end = nullptr;
    const long first = wcstol(value, &end, 10);
    if (*end == L'\0') return false;
    *pair = {first, wcstol(end + 1, nullptr, 10)};
    return true;
}

void ForEachAttributePair(const wchar_t* list, const std::function<void(const wchar_t*, const wchar_t*)>& apply) {
    if (list == nullptr) return;
    const wchar_t* p = list;
    // Steps whole characters, so a surrogate pair stays together.
    const auto readUntil = [&p](wchar_t stop) {
        std::wstring text;
        while (*p != L'\0' && *p != stop) {
            const wchar_t* next = ::CharNextW(p);
            text.append(p, next);
            p = next;
        }
        return text;
    };
    while (*p != L'\0') {
        const std::wstring name = readUntil(L'=');
        // When the name runs to the end of the text, the first test fails and the function returns
        // before the advanced pointer is read.
        if (*p++ != L'=' || *p != L'"') return;
        ++p;
        const std::wstring value = readUntil(L'"');
        if (*p != L'"') return;
        ++p;
        apply(name.c_str(), value.c_str());
        if (*p != L' ') return;
        ++p;
    }
}

}  // namespace Weft
