#pragma once

#include <windows.h>

namespace Weft {

// The toolkit's wide string. Texts of up to 62 code units live in the object
// itself, so the many short names, attribute values and temporaries of the
// toolkit never touch the heap. The length is never stored: it is measured
// whenever it is needed, so embedded zero code units are not supported.
class CWeftString {
public:
    static constexpr int kInlineUnits = 64;
    // Longest text kept in the inline buffer.
    static constexpr int kMaxInlineLength = kInlineUnits - 2;

    CWeftString();
    CWeftString(wchar_t ch);  // NOLINT: a character converts like a text.
    // Copies `length` code units; a negative length copies up to the terminator.
    CWeftString(const wchar_t* text, int length = -1);  // NOLINT
    CWeftString(const CWeftString& other);
    ~CWeftString();

    CWeftString& operator=(const CWeftString& other);
    CWeftString& operator=(const wchar_t* text);
    CWeftString& operator=(wchar_t ch);
    // Converts from the system ANSI code page.
    CWeftString& operator=(const char* text);

    void Assign(const wchar_t* text, int length = -1);
    void Append(const wchar_t* text);

    CWeftString& operator+=(const CWeftString& other);
    CWeftString& operator+=(const wchar_t* text);
    CWeftString& operator+=(const char* text);
    CWeftString& operator+=(wchar_t ch);
    CWeftString operator+(const CWeftString& other) const;
    CWeftString operator+(const wchar_t* text) const;

    bool operator==(const wchar_t* text) const { return Compare(text) == 0; }
    bool operator!=(const wchar_t* text) const { return Compare(text) != 0; }
    bool operator<(const wchar_t* text) const { return Compare(text) < 0; }
    bool operator<=(const wchar_t* text) const { return Compare(text) <= 0; }
    bool operator>(const wchar_t* text) const { return Compare(text) > 0; }
    bool operator>=(const wchar_t* text) const { return Compare(text) >= 0; }

    // Ordinal comparison by unsigned code units; a null text counts as empty.
    int Compare(const wchar_t* text) const;
    int CompareNoCase(const wchar_t* text) const;

    int GetLength() const;
    bool IsEmpty() const { return m_pstr[0] == L'\0'; }
    void Empty();

    const wchar_t* GetData() const { return m_pstr; }
    const wchar_t* c_str() const { return m_pstr; }
    operator const wchar_t*() const { return m_pstr; }  // NOLINT

    // No bounds test: `index` must lie in 0..length.
    wchar_t GetAt(int index) const { return m_pstr[index]; }
    wchar_t operator[](int index) const { return m_pstr[index]; }
    void SetAt(int index, wchar_t ch) { m_pstr[index] = ch; }

    CWeftString Left(int count) const;
    CWeftString Mid(int pos, int count = -1) const;
    CWeftString Right(int count) const;

    int Find(const wchar_t* text, int start = 0) const;
    int Find(wchar_t ch, int start = 0) const;
    int ReverseFind(wchar_t ch) const;
    int Replace(const wchar_t* from, const wchar_t* to);

    void MakeLower();
    void MakeUpper();

    // Wide printf rules of the C run time, any result length.
    int __cdecl Format(const wchar_t* format, ...);
    // wvsprintf rules; the result must fit in 63 code units.
    int __cdecl SmallFormat(const wchar_t* format, ...);

private:
    bool IsInline() const { return m_pstr == m_szBuffer; }
    void AssignAnsi(const char* text, bool append);

    wchar_t* m_pstr;
    wchar_t m_szBuffer[kInlineUnits];
};

}  // namespace Weft
