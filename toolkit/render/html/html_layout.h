#pragma once

#include <windows.h>

#include <dwrite.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <wrl/client.h>

#include "foundation/win/win_handle.h"
#include "toolkit/core/base/weft_string.h"
#include "toolkit/render/html/html_parser.h"

namespace Weft {

class CWindowManagerUI;
struct D2DRenderState;

// Rich-text runs laid out in lines within a rectangle, and drawn with
// Direct2D and DirectWrite. UI thread only.

// One placed stretch of a run.
struct HtmlLayoutItem {
    // Not owned.
    const HtmlRun* run = nullptr;
    RECT rect = {};
    // The run's style; a text's face is filled in from its font when the run has none.
    HtmlStyle style;
    // Text items: the stretch of the run's text placed here, and its measured size.
    CWeftString text;
    int width = 0;
    int height = 0;
    Microsoft::WRL::ComPtr<IDWriteTextFormat> textFormat;
    // Made only when there is no text format.
    utility::UniqueGdiObject<HFONT> font;
    // Image items.
    int imageWidth = 0;
    int imageHeight = 0;
    ImageData* image = nullptr;
    int frameCount = 1;
    int frameIndex = 0;
};

struct HtmlLine {
    int x = 0;
    int y = 0;
    // The right edge of the last item minus x.
    int width = 0;
    int height = 0;
    // The largest paragraph spacing of the items' runs.
    int maxSpacing = 0;
    std::vector<HtmlLayoutItem> items;
};

// One link on one line.
struct HtmlLinkRect {
    RECT rect = {};
    CWeftString target;
    int linkIndex = -1;
};

struct HtmlLayoutResult {
    // The widest line and the sum of the line heights.
    int width = 0;
    int height = 0;
    std::vector<HtmlLine> lines;
    std::vector<HtmlLinkRect> linkRects;
};

// The DirectWrite format of a run's text: its size taken as DIPs, no wrapping;
// null without a factory or when it cannot be made.
Microsoft::WRL::ComPtr<IDWriteTextFormat> MakeHtmlTextFormat(IDWriteFactory* factory,
                                                             const wchar_t* face,
                                                             bool bold,
                                                             bool italic,
                                                             int size);

class HtmlLayout {
public:
    HtmlLayout();

    // Lays the document out in the rectangle with DrawText-style flags
    // (DT_CENTER, DT_RIGHT, DT_VCENTER, DT_BOTTOM, DT_WORDBREAK, DT_SINGLELINE,
    // DT_CALCRECT: size only, no alignment); null without a document or a manager.
    std::unique_ptr<HtmlLayoutResult> Layout(const HtmlDocument* document,
                                             const RECT& rect,
                                             UINT format,
                                             CWindowManagerUI* manager,
                                             int fontId);
    // How many of the first `count` characters fit in `available` pixels with
    // the item's font; with `wordBreak` a word cut at the edge moves on whole.
    int FitCount(const wchar_t* text,
                 int count,
                 int available,
                 const HtmlLayoutItem& item,
                 CWindowManagerUI* manager,
                 bool wordBreak);
    // The size of the first `count` characters with the item's font; (0, 0)
    // for no text.
    SIZE Measure(const wchar_t* text, int count, const HtmlLayoutItem* item, CWindowManagerUI* manager);
    // One rectangle per link and line: the union of the link's items on the line.
    static void CollectLinkRects(HtmlLayoutResult* result, const HtmlDocument* document);

private:
    void PlaceText(const HtmlTextRun& run);
    void PlaceImage(const HtmlImageRun& run);
    void BreakLine(int height);
    // Starts the next line; a single line is full instead (false).
    bool WrapOrFill();
    void FinishLines(UINT format);
    HtmlLayoutItem MakeItem(const HtmlRun& run);

    CWindowManagerUI* m_manager = nullptr;
    Microsoft::WRL::ComPtr<IDWriteFactory> m_factory;
    // The layout in progress.
    HtmlLayoutResult* m_result = nullptr;
    RECT m_rect = {};
    bool m_singleLine = false;
    bool m_wordBreak = false;
    // A single line that has run out of room takes nothing more.
    bool m_lineFull = false;
    int m_fontId = -1;
    int m_defaultLineHeight = 0;
    int m_x = 0;
    int m_y = 0;
    int m_current = 0;
    int m_lineMax = 0;
    HtmlLine m_line;
    // The text formats of this layout's fonts, by face, size and style.
    std::map<std::wstring, Microsoft::WRL::ComPtr<IDWriteTextFormat>> m_formats;
};

class HtmlRenderer {
public:
    HtmlRenderer();

    // Draws the lines and items that meet `clip`; a link item whose index is
    // `hoveredLink` takes the window's link-hover colour. False without a
    // render target, a result or a manager.
    bool Draw(D2DRenderState* state,
              const HtmlLayoutResult* result,
              const RECT& clip,
              CWindowManagerUI* manager,
              uint32_t selectionColor,
              int hoveredLink);
    void DrawTextItem(D2DRenderState* state,
                      const HtmlLayoutItem& item,
                      CWindowManagerUI* manager,
                      int hoveredLink,
                      uint32_t selectionColor);
    void DrawImageItem(D2DRenderState* state, const HtmlLayoutItem& item);
    static void FillRect(D2DRenderState* state, const RECT& rect, uint32_t color);

private:
    Microsoft::WRL::ComPtr<IDWriteFactory> m_factory;
};

}  // namespace Weft
