/*
 * Reads the pieces of the rich-text tag language: tags opened with '<' or '{', three-character
 * escapes, the raw-text end marker, colours, numbers, key=value pairs, link targets, and image and
 * font arguments. Each reader takes a null-terminated wide string at a given position, stops at
 * its terminator and never reads past it; ReadHtmlTag also hands back the position just past what
 * it consumed, so a scanning loop can continue from there. Numbers and colours saturate instead of
 * overflowing. FindOrAddHtmlFont alone keeps state: a process-wide counter of dynamic font ids.
 */
#include "toolkit/render/html/html_markup.h"

#include <wchar.h>

#include <algorithm>

#include "toolkit/core/graphics/font_info.h"
#include "toolkit/core/window_manager/window_manager.h"
#include "toolkit/render/html/attribute_pairs.h"

namespace Weft {

namespace {

// Ids from here up are handed out to fonts added on demand by FindOrAddHtmlFont.
constexpr int kFirstDynamicFontId = 40000;
constexpr long long kNumberLimit = 1000000;

bool IsAsciiLetter(wchar_t ch) {
    return (ch >= L'a' && ch <= L'z') || (ch >= L'A' && ch <= L'Z');
}

bool IsAsciiDigit(wchar_t ch) {
    return ch >= L'0' && ch <= L'9';
}

const wchar_t* SkipBlanks(const wchar_t* p) {
    while (IsHtmlBlank(*p))
        ++p;
    return p;
}

// Any opener other than '<' is taken as '{' and pairs with '}'.
wchar_t CloserOf(wchar_t opener) {
    return opener == L'<' ? L'>' : L'}';
}

// Only the prefix's length is compared; a shorter text differs at its terminator, so it never
// matches.
bool StartsWithNoCase(const wchar_t* text, const wchar_t* prefix) {
    return _wcsnicmp(text, prefix, wcslen(prefix)) == 0;
}

// A word of the arguments: up to a blank or the end.
const wchar_t* WordEnd(const wchar_t* p) {
    while (*p != L'\0' && !IsHtmlBlank(*p))
        ++p;
    return p;
}

}  // namespace

bool IsHtmlBlank(wchar_t ch) {
    return ch == L' ' || ch == L'\t' || ch == L'\r' || ch == L'\n';
}

// For example "<b>" read as words gives the name "b", empty arguments and end just past '>'; "{c
// red}" read as letters gives "c" with arguments "red"; "</font>" sets closing.
bool ReadHtmlTag(const wchar_t* p, HtmlTagNames names, HtmlTag* tag) {
    if (*p != L'<' && *p != L'{') return false;
    const wchar_t* q = p + 1;
    const bool closing = *q == L'/';
    if (closing) ++q;
    const wchar_t* name = q;
    if (names == HtmlTagNames::kLetters) {
        // A letters tag is exactly one lowercase letter, so "<br>" is not one.
        if (*q < L'a' || *q > L'z') return false;
        ++q;
        if (*q != L' ' && *q != L'>' && *q != L'}') return false;
    } else {
        if (!IsAsciiLetter(*q)) return false;
        while (IsAsciiLetter(*q) || IsAsciiDigit(*q))
            ++q;
        // A words name must end at a blank, '/' or the closer matching its opener, so "<b}" stays
        // text.
        if (!IsHtmlBlank(*q) && *q != L'/' && *q != CloserOf(*p)) return false;
    }
    const wchar_t* nameEnd = q;
    // The GDI renderer's tags close with either closer.
    const wchar_t* close = q;
    // Words tags end only at their own closer, letters tags at either; with no closer the
    // arguments run to the terminator and end stays on it.
    while (*close != L'\0' && *close != CloserOf(*p) &&
           !(names == HtmlTagNames::kLetters && (*close == L'>' || *close == L'}'))) {
        ++close;
    }
    tag->closing = closing;
    tag->name.Assign(name, static_cast<int>(nameEnd - name));
    // Letters tags drop the one space after the name; words tags keep leading blanks, which the
    // argument readers skip.
    const wchar_t* arguments = names == HtmlTagNames::kLetters && *nameEnd == L' ' ? nameEnd + 1 : nameEnd;
    tag->arguments.Assign(arguments, static_cast<int>(close - arguments));
    tag->end = *close != L'\0' ? close + 1 : close;
    return true;
}

bool ReadHtmlEscape(const wchar_t* p, wchar_t* escaped) {
    // Each of the three characters is checked for the terminator first so that a text shorter than
    // three characters is not read past.
    if (p[0] == L'\0' || p[1] == L'\0' || p[2] == L'\0') return false;
    if (p[0] == L'<' && p[2] == L'>' && (p[1] == L'{' || p[1] == L'}')) {
        *escaped = p[1];
        return true;
    }
    if (p[0] == L'{' && p[2] == L'}' && (p[1] == L'<' || p[1] == L'>')) {
        *escaped = p[1];
        return true;
    }
    return false;
}

bool IsHtmlRawEnd(const wchar_t* p) {
    if (p[0] != L'<' && p[0] != L'{') return false;
    // The tests run left to right and stop at the first mismatch, so a terminator ends the check
    // before later characters are read.
    return p[1] == L'/' && (p[2] == L'r' || p[2] == L'R') && p[3] == CloserOf(p[0]);
}

uint32_t ParseHtmlColor(const wchar_t* text) {
    // For example "#FF0000" reads 0xFF0000, which gets alpha 0xFF to become 0xFFFF0000; "80FF0000"
    // keeps its own alpha; no digits give 0xFF000000.
    const wchar_t* p = SkipBlanks(text);
    if (*p == L'#') ++p;
    unsigned long long value = 0;
    // Only ASCII hexadecimal digits go on, so the arithmetic below sees 0-9, a-f and A-F; OR-ing
    // 0x20 lowers A-F.
    for (; iswxdigit(*p) != 0 && *p < 0x80; ++p) {
        const unsigned digit = IsAsciiDigit(*p) ? *p - L'0' : (*p | 0x20) - L'a' + 10;
        // The value stays at most 0xFFFFFFFF, so multiplying it by 16 still fits in 64 bits.
        value = std::min<unsigned long long>(value * 16 + digit, 0xFFFFFFFFull);
    }
    const auto color = static_cast<uint32_t>(value);
    return color < 0x1000000 ? color | 0xFF000000 : color;
}

int ParseHtmlNumber(const wchar_t* text) {
    const wchar_t* p = SkipBlanks(text);
    const bool negative = *p == L'-';
    if (negative || *p == L'+') ++p;
    long long value = 0;
    for (; IsAsciiDigit(*p); ++p)
        value = std::min(value * 10 + (*p - L'0'), kNumberLimit);
    return static_cast<int>(negative ? -value : value);
}

bool StartsWithHtmlNumber(const wchar_t* text) {
    return IsAsciiDigit(*SkipBlanks(text));
}

CWeftString TrimHtmlBlanks(const wchar_t* text) {
    const wchar_t* start = SkipBlanks(text);
    const wchar_t* end = start + wcslen(start);
    // Trailing blanks are cut back from the end; an all-blank text gives an empty string.
    while (end > start && IsHtmlBlank(end[-1]))
        --end;
    return CWeftString(start, static_cast<int>(end - start));
}

// Walks key[=value] entries; a key with no '=' is skipped, and the first matching key wins. For
// example `a=1 color="#f00"` gives "#f00" for "color".
bool ReadHtmlAttribute(const wchar_t* arguments, const wchar_t* name, CWeftString* value) {
    const size_t nameLength = wcslen(name);
    const wchar_t* p = SkipBlanks(arguments);
    while (*p != L'\0') {
        const wchar_t* key = p;
        while (*p != L'\0' && *p != L'=' && !IsHtmlBlank(*p))
            ++p;
        // The match is worked out before the '=' test, but a key without a value never returns.
        const bool wanted = static_cast<size_t>(p - key) == nameLength && _wcsnicmp(key, name, nameLength) == 0;
        if (*p != L'=') {
            p = SkipBlanks(p);
            continue;
        }
        ++p;
        const wchar_t* start = p;
        const wchar_t* end = nullptr;
        if (*p == L'"' || *p == L'\'') {
            const wchar_t* close = wcschr(p + 1, *p);
            start = p + 1;
            // An unclosed quote takes the rest of the text as the value.
            end = close != nullptr ? close : start + wcslen(start);
            p = close != nullptr ? close + 1 : end;
        } else {
            end = WordEnd(p);
            p = end;
        }
        if (wanted) {
            value->Assign(start, static_cast<int>(end - start));
            return true;
        }
        p = SkipBlanks(p);
    }
    return false;
}

CWeftString ReadHtmlLinkTarget(const wchar_t* arguments) {
    const wchar_t* p = SkipBlanks(arguments);
    CWeftString target;
    // A text that starts with "href" but holds no href pair, such as "hrefs", falls through to the
    // whole arguments.
    if (StartsWithNoCase(p, L"href") && ReadHtmlAttribute(p, L"href", &target)) return target;
    return CWeftString(p);
}

// For example "smile 4 2" gives the word "smile", 4 frames and index 2; "smile" alone gives 1
// frame and index 0.
bool ReadHtmlImageArguments(const wchar_t* arguments, HtmlImageArguments* image) {
    const wchar_t* p = SkipBlanks(arguments);
    const wchar_t* wordEnd = WordEnd(p);
    if (wordEnd == p) return false;
    image->word.Assign(p, static_cast<int>(wordEnd - p));
    image->frameCount = std::max(1, ParseHtmlNumber(wordEnd));
    // The index is read after skipping the count's word, so with no count the index is 0.
    const wchar_t* index = WordEnd(SkipBlanks(wordEnd));
    image->frameIndex = ParseHtmlNumber(index);
    if (image->frameIndex < 0 || image->frameIndex >= image->frameCount) image->frameIndex = 0;
    image->name = image->word;
    image->type.Empty();
    // The pair form is recognized only by the literal text file=' or res=' with a single quote;
    // its name replaces the first word, and with no file or res pair the call fails.
    if (wcsstr(arguments, L"file='") != nullptr || wcsstr(arguments, L"res='") != nullptr) {
        image->name.Empty();
        ForEachAttributePair(arguments, [&](const CWeftString& key, const CWeftString& value) {
            if (key == L"file" || key == L"res") {
                image->name = value;
            } else if (key == L"restype") {
                image->type = value;
            }
        });
    }
    return !image->name.IsEmpty();
}

HtmlFaceFont ReadHtmlFaceFont(const wchar_t* arguments) {
    HtmlFaceFont font;
    const wchar_t* p = SkipBlanks(arguments);
    const wchar_t* faceEnd = p;
    // The face ends at the first space only, so a face name cannot hold a space. For example
    // "Arial 12 bold italic" gives Arial, 12, bold and italic.
    while (*faceEnd != L'\0' && *faceEnd != L' ')
        ++faceEnd;
    font.face.Assign(p, static_cast<int>(faceEnd - p));
    p = SkipBlanks(faceEnd);
    if (IsAsciiDigit(*p)) {
        font.size = ParseHtmlNumber(p);
        p = WordEnd(p);
    }
    CWeftString words(p);
    words.MakeLower();
    // Style words match anywhere in the rest, ignoring case.
    font.bold = words.Find(L"bold") >= 0;
    font.underline = words.Find(L"underline") >= 0;
    font.italic = words.Find(L"italic") >= 0;
    return font;
}

FontInfo* FindOrAddHtmlFont(CWindowManagerUI* manager,
                            const wchar_t* face,
                            int size,
                            bool bold,
                            bool underline,
                            bool italic) {
    if (FontInfo* found = manager->FindFontInfoByFace(face, size, bold, underline, italic)) return found;
    // The counter is shared by all windows, so an id handed to one window is not handed out again;
    // ids the given window already uses are skipped.
    static int nextId = kFirstDynamicFontId;
    while (manager->FindFontInfo(nextId) != nullptr)
        ++nextId;
    return manager->AddFontEx(nextId++, face, size, bold, underline, italic, false);
}

}  // namespace Weft
