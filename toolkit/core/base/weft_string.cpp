#include "toolkit/core/base/weft_string.h"

#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <wchar.h>

#include <string>
#include <vector>

#include "foundation/strings/strings.h"

namespace Weft {

namespace {

const wchar_t kEmpty[] = L"";

int MeasuredLength(const wchar_t* text) {
    return static_cast<int>(wcslen(text));
}

int AsciiLower(wchar_t ch) {
    return ch >= L'A' && ch <= L'Z' ? ch - L'A' + L'a' : ch;
}

}  // namespace

CWeftString::CWeftString() : m_pstr(m_szBuffer) {
    m_szBuffer[0] = L'\0';
}

CWeftString::CWeftString(wchar_t ch) : m_pstr(m_szBuffer) {
    m_szBuffer[0] = ch;
    m_szBuffer[1] = L'\0';
}

CWeftString::CWeftString(const wchar_t* text, int length) : m_pstr(m_szBuffer) {
    m_szBuffer[0] = L'\0';
    Assign(text, length);
}

CWeftString::CWeftString(const CWeftString& other) : m_pstr(m_szBuffer) {
    m_szBuffer[0] = L'\0';
    Assign(other.m_pstr);
}

CWeftString::~CWeftString() {
    if (!IsInline()) free(m_pstr);
}

CWeftString& CWeftString::operator=(const CWeftString& other) {
    if (this != &other) Assign(other.m_pstr);
    return *this;
}

CWeftString& CWeftString::operator=(const wchar_t* text) {
    Assign(text);
    return *this;
}

CWeftString& CWeftString::operator=(wchar_t ch) {
    const wchar_t text[2] = {ch, L'\0'};
    Assign(text, 1);
    return *this;
}

CWeftString& CWeftString::operator=(const char* text) {
    AssignAnsi(text, false);
    return *this;
}

void CWeftString::AssignAnsi(const char* text, bool append) {
    // A null or unconvertible text converts to "": it empties an assignment and
    // adds nothing to an append.
    const std::wstring wide = utility::multiByteToWide(text, -1, GetACP());
    if (append) {
        Append(wide.c_str());
    } else {
        Assign(wide.c_str());
    }
}

void CWeftString::Assign(const wchar_t* text, int length) {
    if (text == nullptr) text = kEmpty;
    if (length < 0) length = MeasuredLength(text);
    if (length > kMaxInlineLength) {
        const int current = GetLength();
        if (current < length) {
            // Growing never aliases our own text: a text taken from this string is
            // at most as long as the current one.
            const size_t bytes = (static_cast<size_t>(length) + 1) * sizeof(wchar_t);
            wchar_t* block = static_cast<wchar_t*>(IsInline() ? malloc(bytes) : realloc(m_pstr, bytes));
            if (block == nullptr) return;
            m_pstr = block;
        }
        memmove(m_pstr, text, static_cast<size_t>(length) * sizeof(wchar_t));
    } else {
        if (!IsInline()) {
            // The text may lie inside the heap block: copy before freeing it.
            memcpy(m_szBuffer, text, static_cast<size_t>(length) * sizeof(wchar_t));
            free(m_pstr);
            m_pstr = m_szBuffer;
        } else {
            memmove(m_szBuffer, text, static_cast<size_t>(length) * sizeof(wchar_t));
        }
    }
    m_pstr[length] = L'\0';
}

void CWeftString::Append(const wchar_t* text) {
    if (text == nullptr) return;
    const int current = GetLength();
    const int added = MeasuredLength(text);
    const int joined = current + added;
    if (joined > kMaxInlineLength) {
        // Appending a piece of ourselves: keep its offset across a reallocation.
        const bool ownText = text >= m_pstr && text <= m_pstr + current;
        const ptrdiff_t offset = text - m_pstr;
        const size_t bytes = (static_cast<size_t>(joined) + 1) * sizeof(wchar_t);
        if (IsInline()) {
            wchar_t* block = static_cast<wchar_t*>(malloc(bytes));
            if (block == nullptr) return;
            memcpy(block, m_szBuffer, (static_cast<size_t>(current) + 1) * sizeof(wchar_t));
            m_pstr = block;
        } else {
            wchar_t* block = static_cast<wchar_t*>(realloc(m_pstr, bytes));
            if (block == nullptr) return;
            m_pstr = block;
        }
        if (ownText) text = m_pstr + offset;
    }
    memmove(m_pstr + current, text, (static_cast<size_t>(added) + 1) * sizeof(wchar_t));
    m_pstr[joined] = L'\0';
}

CWeftString& CWeftString::operator+=(const CWeftString& other) {
    if (this == &other) {
        const CWeftString copy(other);
        Append(copy.m_pstr);
    } else {
        Append(other.m_pstr);
    }
    return *this;
}

CWeftString& CWeftString::operator+=(const wchar_t* text) {
    Append(text);
    return *this;
}

CWeftString& CWeftString::operator+=(const char* text) {
    AssignAnsi(text, true);
    return *this;
}

CWeftString& CWeftString::operator+=(wchar_t ch) {
    const wchar_t text[2] = {ch, L'\0'};
    Append(text);
    return *this;
}

CWeftString CWeftString::operator+(const CWeftString& other) const {
    CWeftString joined(*this);
    joined.Append(other.m_pstr);
    return joined;
}

CWeftString CWeftString::operator+(const wchar_t* text) const {
    CWeftString joined(*this);
    joined.Append(text);
    return joined;
}

int CWeftString::Compare(const wchar_t* text) const {
    if (text == nullptr) text = kEmpty;
    const wchar_t* a = m_pstr;
    while (*a != L'\0' && *a == *text) {
        ++a;
        ++text;
    }
    return static_cast<int>(static_cast<unsigned short>(*a)) - static_cast<int>(static_cast<unsigned short>(*text));
}

int CWeftString::CompareNoCase(const wchar_t* text) const {
    if (text == nullptr) text = kEmpty;
    // Names are nearly always ASCII, folded here: Wine's _wcsicmp takes and releases the
    // thread's locale on every call, which a search through a thousand tiles' names feels.
    // From the first other character on, the runtime compares the rest.
    for (const wchar_t* a = m_pstr;; ++a, ++text) {
        if (*a >= 0x80 || *text >= 0x80) return _wcsicmp(a, text);
        const int x = AsciiLower(*a);
        const int y = AsciiLower(*text);
        if (x != y || x == 0) return x - y;
    }
}

int CWeftString::GetLength() const {
    return MeasuredLength(m_pstr);
}

void CWeftString::Empty() {
    if (!IsInline()) free(m_pstr);
    m_pstr = m_szBuffer;
    m_szBuffer[0] = L'\0';
}

CWeftString CWeftString::Left(int count) const {
    const int length = GetLength();
    if (count < 0) count = 0;
    if (count > length) count = length;
    return CWeftString(m_pstr, count);
}

CWeftString CWeftString::Mid(int pos, int count) const {
    const int length = GetLength();
    // A failed Find gives -1: start at the beginning rather than before the buffer.
    if (pos < 0) pos = 0;
    // Compared against the room left so that a count near INT_MAX cannot overflow.
    if (count < 0 || count > length - pos) count = length - pos;
    if (count <= 0) return CWeftString();
    return CWeftString(m_pstr + pos, count);
}

CWeftString CWeftString::Right(int count) const {
    const int length = GetLength();
    // A negative count would start past the terminator and measure what lies beyond it.
    if (count <= 0) return CWeftString();
    if (count > length) count = length;
    return CWeftString(m_pstr + length - count, count);
}

int CWeftString::Find(const wchar_t* text, int start) const {
    if (text == nullptr) return -1;
    if (start != 0 && (start < 0 || start > GetLength())) return -1;
    // The run time's wcsstr does not always find an empty text at the very end.
    if (*text == L'\0') return start;
    const wchar_t* found = wcsstr(m_pstr + start, text);
    return found == nullptr ? -1 : static_cast<int>(found - m_pstr);
}

int CWeftString::Find(wchar_t ch, int start) const {
    if (start != 0 && (start < 0 || start >= GetLength())) return -1;
    const wchar_t* found = wcschr(m_pstr + start, ch);
    return found == nullptr ? -1 : static_cast<int>(found - m_pstr);
}

int CWeftString::ReverseFind(wchar_t ch) const {
    const wchar_t* found = wcsrchr(m_pstr, ch);
    return found == nullptr ? -1 : static_cast<int>(found - m_pstr);
}

int CWeftString::Replace(const wchar_t* from, const wchar_t* to) {
    if (from == nullptr || *from == L'\0') return 0;
    if (to == nullptr) to = kEmpty;
    const int fromLength = MeasuredLength(from);
    const int toLength = MeasuredLength(to);
    int count = 0;
    int at = Find(from, 0);
    while (at >= 0) {
        CWeftString rebuilt = Left(at);
        rebuilt.Append(to);
        rebuilt.Append(m_pstr + at + fromLength);
        Assign(rebuilt.m_pstr);
        ++count;
        at = Find(from, at + toLength);
    }
    return count;
}

void CWeftString::MakeLower() {
    _wcslwr(m_pstr);
}

void CWeftString::MakeUpper() {
    _wcsupr(m_pstr);
}

int __cdecl CWeftString::Format(const wchar_t* format, ...) {
    va_list args;
    va_start(args, format);
    va_list measure;
    va_copy(measure, args);
    const int length = _vscwprintf(format, measure);
    va_end(measure);
    if (length < 0) {
        va_end(args);
        Empty();
        return 0;
    }
    std::vector<wchar_t> text(static_cast<size_t>(length) + 1);
    _vsnwprintf(text.data(), text.size(), format, args);
    va_end(args);
    text[static_cast<size_t>(length)] = L'\0';
    Assign(text.data(), length);
    return length;
}

int __cdecl CWeftString::SmallFormat(const wchar_t* format, ...) {
    // wvsprintf takes no buffer size and writes at most 1024 units; a buffer of
    // that size keeps an over-long result from running past the stack buffer.
    wchar_t text[1025] = {};
    va_list args;
    va_start(args, format);
    const int length = wvsprintfW(text, format, args);
    va_end(args);
    text[1024] = L'\0';
    Assign(text);
    return length;
}

}  // namespace Weft
