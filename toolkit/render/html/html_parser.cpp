/*
 * Turns rich-text markup into an HtmlDocument of runs. ParseHtmlText resets the parser, then scans
 * a translated copy of the text: in raw mode characters are copied until the raw end marker, a tag
 * first flushes pending text and then opens or closes, an escape adds one character, and anything
 * else collects in m_pending. Each added run takes a snapshot of the current style, and depending
 * on its kind also the vertical alignment, paragraph spacing and link state. Style tags save the
 * style and their closers restore it; spacing and alignment use stacks whose bottom entries cannot
 * be popped. The document is moved out at the end.
 */
#include "toolkit/render/html/html_parser.h"

#include <wchar.h>

#include "toolkit/core/graphics/dpi_scaling.h"
#include "toolkit/core/skin/language_table.h"
#include "toolkit/core/window_manager/window_manager.h"

namespace Weft {

namespace {

// The spacing a <p> without a number gets.
constexpr int kDefaultParagraphSpacing = 10;

bool Is(const CWeftString& name, const wchar_t* wanted) {
    return name.CompareNoCase(wanted) == 0;
}

bool IsLineSpace(wchar_t ch) {
    return ch == L'\t' || ch == L'\r' || ch == L'\n';
}

// Blanks after a tag that hold a line break or tab and lead straight to the
// next tag only lay the markup out over several source lines.
const wchar_t* SkipLayoutWhitespace(const wchar_t* p) {
    const wchar_t* q = p;
    bool lineSpace = false;
    // Any character at or below a space counts as blank here, control characters included.
    while (*q != L'\0' && *q <= L' ') {
        lineSpace = lineSpace || IsLineSpace(*q);
        ++q;
    }
    return lineSpace && (*q == L'<' || *q == L'{') ? q : p;
}

}  // namespace

// Loads the image through the window; the run keeps the first word as its name, not the loaded
// name.
bool ParseHtmlImageTag(const wchar_t* arguments, CWindowManagerUI* manager, HtmlImageRun* run) {
    HtmlImageArguments image;
    if (!ReadHtmlImageArguments(arguments, &image)) return false;
    ImageData* loaded =
        manager->AddImage(image.name, image.type.IsEmpty() ? nullptr : image.type.GetData(), 0, false, false, 0);
    if (loaded == nullptr) return false;
    run->name = image.word;
    run->frameCount = image.frameCount;
    run->frameIndex = image.frameIndex;
    run->image = loaded;
    // Width is one frame's: a 120-pixel image with 4 frames gives 30.
    run->width = image.frameCount > 1 ? loaded->width / image.frameCount : loaded->width;
    run->height = loaded->height;
    return true;
}

std::unique_ptr<HtmlDocument> HtmlParser::ParseHtmlText(const wchar_t* text,
                                                        int fontId,
                                                        uint32_t defaultColor,
                                                        CWindowManagerUI* manager) {
    // Null text or a null manager gives no document.
    if (text == nullptr || manager == nullptr) return nullptr;
    CWeftString source(text);
    TranslateText(source);
    m_manager = manager;
    m_document = std::make_unique<HtmlDocument>();
    // All parse state is reset here so one parser can be used for several texts.
    m_pending.clear();
    m_savedStyles.clear();
    m_spacings.Reset(0);
    m_alignments.Reset(kHtmlAlignBottom);
    m_style = HtmlStyle();
    // Never null: the window's default font stands in.
    const FontInfo* font = manager->GetFontInfo(fontId);
    TakeFont(font->face, font->size, font->bold, font->underline, font->italic);
    m_style.color = defaultColor;
    m_alignment = kHtmlAlignBottom;
    m_spacing = 0;
    m_inLink = false;
    m_linkIndex = -1;
    m_raw = false;

    const wchar_t* p = source;
    while (*p != L'\0') {
        if (m_raw) {
            // The marker is four characters; tags and escapes inside raw text stay literal.
            if (IsHtmlRawEnd(p)) {
                m_raw = false;
                p += 4;
            } else {
                m_pending += *p++;
            }
            continue;
        }
        HtmlTag tag;
        if (ReadHtmlTag(p, HtmlTagNames::kWords, &tag)) {
            // Flushing first keeps text before a tag in its own run, with the style in force
            // before the tag changes it.
            FlushText();
            if (tag.closing) {
                CloseTag(tag.name);
            } else {
                OpenTag(tag);
            }
            // Layout whitespace after a tag is dropped before the next tag.
            p = SkipLayoutWhitespace(tag.end);
            continue;
        }
        wchar_t escaped = 0;
        if (ReadHtmlEscape(p, &escaped)) {
            m_pending += escaped;
            p += 3;
            continue;
        }
        m_pending += *p++;
    }
    // Text after the last tag becomes the final run.
    FlushText();
    return std::move(m_document);
}

template <typename Run>
Run* HtmlParser::AddRun(std::unique_ptr<Run> run) {
    run->style = m_style;
    // Indent runs take only the style; alignment and spacing go to text, image and new-line runs.
    if (run->kind == kHtmlText || run->kind == kHtmlImage || run->kind == kHtmlNewLine) {
        run->verticalAlign = m_alignment;
        run->paragraphSpacing = m_spacing;
    }
    // Only text and image runs take the link state, which the renderer uses for hover colour.
    if (run->kind == kHtmlText || run->kind == kHtmlImage) {
        run->inLink = m_inLink;
        run->linkIndex = m_linkIndex;
    }
    Run* added = run.get();
    m_document->runs.push_back(std::move(run));
    return added;
}

void HtmlParser::FlushText() {
    if (m_pending.empty()) return;
    auto run = std::make_unique<HtmlTextRun>();
    run->text.Assign(m_pending.data(), static_cast<int>(m_pending.size()));
    m_pending.clear();
    AddRun(std::move(run));
}

void HtmlParser::PopStyle() {
    // With nothing saved the style stays as it is, so a closer without an opener changes nothing.
    if (m_savedStyles.empty()) return;
    m_style = m_savedStyles.back();
    m_savedStyles.pop_back();
}

void HtmlParser::TakeFont(const wchar_t* face, int size, bool bold, bool underline, bool italic) {
    m_style.face = face;
    m_style.size = size;
    m_style.bold = bold;
    m_style.underline = underline;
    m_style.italic = italic;
}

// Names not handled below are ignored.
void HtmlParser::OpenTag(const HtmlTag& tag) {
    const CWeftString& name = tag.name;
    const wchar_t* arguments = tag.arguments;
    if (Is(name, L"a")) {
        // The link's index is its place in the document's links, so links[linkIndex] is its
        // target.
        m_linkIndex = static_cast<int>(m_document->links.size());
        m_document->links.push_back(ReadHtmlLinkTarget(arguments));
        m_inLink = true;
        PushStyle();
        m_style.color = m_manager->GetLinkFontColor();
        m_style.underline = true;
    } else if (Is(name, L"b") || Is(name, L"strong")) {
        PushStyle();
        m_style.bold = true;
    } else if (Is(name, L"c")) {
        PushStyle();
        m_style.color = ParseHtmlColor(arguments);
    } else if (Is(name, L"em") || (Is(name, L"i") && TrimHtmlBlanks(arguments).IsEmpty())) {
        PushStyle();
        m_style.italic = true;
    } else if (Is(name, L"i")) {
        auto run = std::make_unique<HtmlImageRun>();
        if (ParseHtmlImageTag(arguments, m_manager, run.get())) AddRun(std::move(run));
    } else if (Is(name, L"f")) {
        PushStyle();
        if (StartsWithHtmlNumber(arguments)) {
            const int id = AddToolkitSetting(ParseHtmlNumber(arguments));
            const FontInfo* font = m_manager->GetFontInfo(id);
            TakeFont(font->face, font->size, font->bold, font->underline, font->italic);
        } else {
            const HtmlFaceFont font = ReadHtmlFaceFont(arguments);
            // The font is registered with the window but the result is not used; the style takes
            // the face values directly.
            FindOrAddHtmlFont(m_manager, font.face, font.size, font.bold, font.underline, font.italic);
            TakeFont(font.face, font.size, font.bold, font.underline, font.italic);
        }
    } else if (Is(name, L"font")) {
        PushStyle();
        CWeftString value;
        if (ReadHtmlAttribute(arguments, L"color", &value)) m_style.color = ParseHtmlColor(value);
        if (ReadHtmlAttribute(arguments, L"size", &value)) m_style.size = ParseHtmlNumber(value);
        if (ReadHtmlAttribute(arguments, L"face", &value)) m_style.face = value;
    } else if (Is(name, L"img")) {
        CWeftString source;
        if (!ReadHtmlAttribute(arguments, L"src", &source) || source.IsEmpty()) return;
        ImageData* image = m_manager->AddImage(source, nullptr, 0, false, false, 0);
        if (image == nullptr) return;
        auto run = std::make_unique<HtmlImageRun>();
        run->name = source;
        run->image = image;
        CWeftString value;
        // A missing size, or one below 1, takes the image's own; a given size scales the whole
        // image.
        run->width = ReadHtmlAttribute(arguments, L"width", &value) ? ParseHtmlNumber(value) : 0;
        run->height = ReadHtmlAttribute(arguments, L"height", &value) ? ParseHtmlNumber(value) : 0;
        if (run->width < 1) run->width = image->width;
        if (run->height < 1) run->height = image->height;
        AddRun(std::move(run));
    } else if (Is(name, L"n") || Is(name, L"br")) {
        AddRun(std::make_unique<HtmlNewLineRun>());
    } else if (Is(name, L"p")) {
        // For example "<p>" gives 10 and "<p 4>" gives 4; the new-line run is added after the
        // push, so it takes the new spacing.
        m_spacing = StartsWithHtmlNumber(arguments) ? ParseHtmlNumber(arguments) : kDefaultParagraphSpacing;
        m_spacings.Push(m_spacing);
        AddRun(std::make_unique<HtmlNewLineRun>());
    } else if (Is(name, L"r")) {
        m_raw = true;
    } else if (Is(name, L"s")) {
        PushStyle();
        m_style.selected = true;
    } else if (Is(name, L"u")) {
        PushStyle();
        m_style.underline = true;
    } else if (Is(name, L"v")) {
        const CWeftString where = TrimHtmlBlanks(arguments);
        m_alignment = Is(where, L"center") ? kHtmlAlignCenter : Is(where, L"top") ? kHtmlAlignTop : kHtmlAlignBottom;
        m_alignments.Push(m_alignment);
    } else if (name.GetLength() == 1) {
        static constexpr wchar_t kIndents[] = L"xyzh";
        const wchar_t* indent = wcschr(kIndents, name[0] | 0x20);
        if (indent != nullptr) {
            AddRun(std::make_unique<HtmlIndentRun>(kHtmlXIndent + static_cast<int>(indent - kIndents),
                                                   ParseHtmlNumber(arguments)));
        }
    }
}

void HtmlParser::CloseTag(const CWeftString& name) {
    if (Is(name, L"a")) {
        // A stray </a> is ignored so that it cannot pop a style saved by another tag.
        if (!m_inLink) return;
        m_inLink = false;
        PopStyle();
    } else if (Is(name, L"b") || Is(name, L"strong") || Is(name, L"i") || Is(name, L"em") || Is(name, L"u") ||
               Is(name, L"s") || Is(name, L"font") || Is(name, L"c") || Is(name, L"f")) {
        PopStyle();
    } else if (Is(name, L"p")) {
        // Popping never removes the bottom entry, so after the last </p> the spacing returns to 0;
        // alignment likewise returns to bottom.
        m_spacings.Pop();
        m_spacing = m_spacings.Top();
    } else if (Is(name, L"v")) {
        m_alignments.Pop();
        m_alignment = m_alignments.Top();
    }
}

}  // namespace Weft
