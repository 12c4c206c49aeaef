#pragma once

#include <cstdint>
#include <vector>

#include "toolkit/core/base/weft_string.h"

namespace Weft {

class CWindowManagerUI;
struct FontInfo;

// The reading of the rich-text tag language that the Direct2D parser and the
// GDI renderer share: tags, escapes, the end of raw text and tag arguments.
// Tags open with '<' or '{'. UI thread only (the dynamic font ids).

// One tag found in a text.
struct HtmlTag {
    bool closing = false;
    CWeftString name;
    // The text between the name and the closer.
    CWeftString arguments;
    // Just past the closer; the end of the text when the closer is missing.
    const wchar_t* end = nullptr;
};

// The Direct2D parser's tags: an ASCII letter, then letters and digits, then a
// blank, '/' or the closer matching the opener. The GDI renderer's: one
// lowercase letter, then a space or either closer.
enum class HtmlTagNames { kWords, kLetters };

// True when a tag starts at `p` (at '<' or '{').
bool ReadHtmlTag(const wchar_t* p, HtmlTagNames names, HtmlTag* tag);
// The three-character escapes: "<{>" for '{', "<}>" for '}', "{<}" for '<', "{>}" for '>'.
bool ReadHtmlEscape(const wchar_t* p, wchar_t* escaped);
// "</r>" or "{/r}" (either case of the letter), which ends raw text: four characters.
bool IsHtmlRawEnd(const wchar_t* p);
bool IsHtmlBlank(wchar_t ch);

// A colour: optional blanks and '#', then hexadecimal digits read as an
// unsigned 32-bit value (saturating); below 0x1000000 it gets alpha 0xFF.
uint32_t ParseHtmlColor(const wchar_t* text);
// A decimal number after optional blanks, 0 without one; kept within +-1000000
// so that positions computed from it cannot overflow.
int ParseHtmlNumber(const wchar_t* text);
// Whether the text starts with a decimal digit after optional blanks.
bool StartsWithHtmlNumber(const wchar_t* text);
// The text without blanks at either end.
CWeftString TrimHtmlBlanks(const wchar_t* text);

// The target of a link tag: the value of an href pair when the arguments
// start with "href" and hold one, else the arguments without leading blanks.
CWeftString ReadHtmlLinkTarget(const wchar_t* arguments);
// The value of the name=value pair `name` (case-insensitive): quoted with '"'
// or '\'', or up to the next blank. False when the pair is missing.
bool ReadHtmlAttribute(const wchar_t* arguments, const wchar_t* name, CWeftString* value);

// An inline image: "name [count [index]]", or file='…' / res='…' restype='…' pairs.
struct HtmlImageArguments {
    // The first word, as written.
    CWeftString word;
    // What to load, and its resource type (empty for a file).
    CWeftString name;
    CWeftString type;
    // At least 1; the index is 0 when missing or out of range.
    int frameCount = 1;
    int frameIndex = 0;
};
// False when the arguments name no image.
bool ReadHtmlImageArguments(const wchar_t* arguments, HtmlImageArguments* image);

// A font named in a tag: "face [size] [style words]", size 10 when absent.
struct HtmlFaceFont {
    CWeftString face;
    int size = 10;
    bool bold = false;
    bool underline = false;
    bool italic = false;
};
HtmlFaceFont ReadHtmlFaceFont(const wchar_t* arguments);
// The window's font of that face, size and styles, or one added to the window
// under the next free id counted up from 40000 for the process; null when the
// font cannot be made.
FontInfo* FindOrAddHtmlFont(CWindowManagerUI* manager,
                            const wchar_t* face,
                            int size,
                            bool bold,
                            bool underline,
                            bool italic);

// A stack whose pop never removes the bottom entry.
template <typename T>
class HtmlStateStack {
public:
    void Reset(const T& bottom) { m_items.assign(1, bottom); }
    void Push(const T& value) { m_items.push_back(value); }
    void Pop() {
        if (m_items.size() > 1) m_items.pop_back();
    }
    const T& Top() const { return m_items.back(); }

private:
    std::vector<T> m_items;
};

}  // namespace Weft
