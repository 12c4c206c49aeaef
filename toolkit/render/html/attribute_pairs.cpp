/*
 * Scans the text once with a single pointer: skip blanks, read a key up to '=' or a blank, require
 * '=', then read a single-quoted value that ends at the next quote.
 */
#include "toolkit/render/html/attribute_pairs.h"

#include <wchar.h>

namespace Weft {

namespace {

bool IsBlank(wchar_t ch) {
    return ch != L'\0' && ch <= L' ';
}

}  // namespace

void ForEachAttributePair(const wchar_t* text,
                          const std::function<void(const CWeftString& key, const CWeftString& value)>& apply) {
    const wchar_t* p = text;
    while (true) {
        while (IsBlank(*p))
            ++p;
        if (*p == L'\0') return;
        const wchar_t* key = p;
        while (*p != L'\0' && *p != L'=' && *p > L' ')
            ++p;
        const CWeftString keyText(key, static_cast<int>(p - key));
        while (IsBlank(*p))
            ++p;
        if (*p != L'=') return;
        ++p;
        while (IsBlank(*p))
            ++p;
        if (*p != L'\'') return;
        const wchar_t* value = ++p;
        const wchar_t* close = wcschr(value, L'\'');
        if (close == nullptr) return;
        if (close > value) apply(keyText, CWeftString(value, static_cast<int>(close - value)));
        p = close + 1;
        // Only a space may follow a closing quote; the end of the text or any other character ends
        // the walk, so in a='1',b='2' only a is handed over.
        if (*p != L' ') return;
    }
}

}  // namespace Weft
