#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "toolkit/core/base/weft_string.h"
#include "toolkit/render/html/html_markup.h"

namespace Weft {

class CWindowManagerUI;
struct ImageData;

// The HTML-like rich text of labels and buttons ("showhtml"), parsed into runs
// for the Direct2D layout. UI thread only.

struct HtmlStyle {
    bool bold = false;
    bool italic = false;
    bool underline = false;
    // Drawn on the window's selection colour.
    bool selected = false;
    uint32_t color = 0;
    // May be empty: the layout then takes the face of the text's font.
    CWeftString face;
    int size = 12;
};

enum HtmlRunKind { kHtmlText = 0, kHtmlImage, kHtmlNewLine, kHtmlXIndent, kHtmlYIndent, kHtmlZIndent, kHtmlHIndent };

// Vertical placement of a run in its line.
enum HtmlVerticalAlign { kHtmlAlignTop = 0, kHtmlAlignCenter = 1, kHtmlAlignBottom = 2 };

class HtmlRun {
public:
    virtual ~HtmlRun() = default;
    HtmlRun(const HtmlRun&) = delete;
    HtmlRun& operator=(const HtmlRun&) = delete;

    int kind;
    HtmlStyle style;
    int verticalAlign = kHtmlAlignBottom;
    bool inLink = false;
    // Position of its link in the document's links; -1 for none.
    int linkIndex = -1;
    // Extra line height in pixels.
    int paragraphSpacing = 0;

protected:
    explicit HtmlRun(int runKind) : kind(runKind) {}
};

class HtmlTextRun : public HtmlRun {
public:
    HtmlTextRun() : HtmlRun(kHtmlText) {}
    CWeftString text;
};

// One cell of a horizontal strip of equal cells.
class HtmlImageRun : public HtmlRun {
public:
    HtmlImageRun() : HtmlRun(kHtmlImage) {}
    CWeftString name;
    int frameCount = 1;
    int frameIndex = 0;
    int width = 0;
    int height = 0;
    // Owned by the window's image cache.
    ImageData* image = nullptr;
};

class HtmlNewLineRun : public HtmlRun {
public:
    HtmlNewLineRun() : HtmlRun(kHtmlNewLine) {}
};

// x moves the pen right by `value`, y makes the line at least `value` tall,
// z and h put the pen at `value` from the left edge.
class HtmlIndentRun : public HtmlRun {
public:
    HtmlIndentRun(int runKind, int indent) : HtmlRun(runKind), value(indent) {}
    int value;
};

struct HtmlDocument {
    std::vector<std::unique_ptr<HtmlRun>> runs;
    // Link targets, in the order the links appear.
    std::vector<CWeftString> links;
};

// Parses an "i" tag's image form into an image run loaded through the
// window's image cache; false (and no run) when the image does not load.
bool ParseHtmlImageTag(const wchar_t* arguments, CWindowManagerUI* manager, HtmlImageRun* run);

// One parser per text.
class HtmlParser {
public:
    // Null without a text or a window manager.
    std::unique_ptr<HtmlDocument> ParseHtmlText(const wchar_t* text,
                                                int fontId,
                                                uint32_t defaultColor,
                                                CWindowManagerUI* manager);

private:
    void FlushText();
    template <typename Run>
    Run* AddRun(std::unique_ptr<Run> run);
    void OpenTag(const HtmlTag& tag);
    void CloseTag(const CWeftString& name);
    void PushStyle() { m_savedStyles.push_back(m_style); }
    void PopStyle();
    void TakeFont(const wchar_t* face, int size, bool bold, bool underline, bool italic);

    CWindowManagerUI* m_manager = nullptr;
    std::unique_ptr<HtmlDocument> m_document;
    std::wstring m_pending;
    HtmlStyle m_style;
    std::vector<HtmlStyle> m_savedStyles;
    HtmlStateStack<int> m_spacings;
    HtmlStateStack<int> m_alignments;
    int m_alignment = kHtmlAlignBottom;
    int m_spacing = 0;
    bool m_inLink = false;
    int m_linkIndex = -1;
    bool m_raw = false;
};

}  // namespace Weft
