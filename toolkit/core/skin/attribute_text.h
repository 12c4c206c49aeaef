#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>

namespace Weft {

// Readers of attribute values as skin files write them. UI thread only.

// "a,b,c,d": exactly one separator is skipped after each number; numbers
// missing at the end of the text read as 0.
RECT ReadRectValue(const wchar_t* value);
// "a,b" by the same rule.
SIZE ReadSizeValue(const wchar_t* value);
// Hexadecimal AARRGGBB after an optional leading "#".
uint32_t ReadHexColor(const wchar_t* value);
// As ReadHexColor, with leading blanks skipped first ("bkcolor" and the part colours).
uint32_t ReadBackColor(const wchar_t* value);
// True only for the exact text "true".
bool ReadFlag(const wchar_t* value);
// Two decimal numbers as wcstol reads them, the second starting one character
// after the end of the first ("100,40"); a text that is no number reads as 0.
// False, `pair` untouched, when the text ends right after the first number:
// its second would start past the terminator.
bool ReadNumberPair(const wchar_t* value, SIZE* pair);

// Calls `apply` for each pair of a list written name="value" name="value":
// one space separates two pairs, anything else after a closing quote ends
// the list, and a malformed pair ends it too, earlier pairs staying applied.
void ForEachAttributePair(const wchar_t* list, const std::function<void(const wchar_t*, const wchar_t*)>& apply);

}  // namespace Weft
