#include "toolkit/controls/basic/text_style.h"

#include <cwchar>

#include "toolkit/render/canvas/canvas.h"

namespace Weft {

namespace {

UINT ApplyAlignment(UINT style, const wchar_t* value, const wchar_t* const names[3], UINT middle, UINT end) {
    if (wcsstr(value, names[0]) != nullptr) style &= ~(middle | end);
    if (wcsstr(value, names[1]) != nullptr) style = (style & ~end) | middle;
    if (wcsstr(value, names[2]) != nullptr) style = (style & ~middle) | end;
    return style;
}

}  // namespace

UINT ApplyHorizontalAlign(UINT style, const wchar_t* value) {
    static const wchar_t* const kNames[3] = {L"left", L"center", L"right"};
    return ApplyAlignment(style, value, kNames, DT_CENTER, DT_RIGHT);
}

UINT ApplyVerticalAlign(UINT style, const wchar_t* value) {
    static const wchar_t* const kNames[3] = {L"top", L"vcenter", L"bottom"};
    return ApplyAlignment(style, value, kNames, DT_VCENTER, DT_BOTTOM);
}

RECT MeasureControlText(HDC dc,
                        CWindowManagerUI* manager,
                        RECT room,
                        const wchar_t* text,
                        int font,
                        UINT style,
                        bool html,
                        bool noScaling,
                        SIZE spacing) {
    if (text == nullptr || *text == L'\0') return {room.left, room.top, room.left, room.top};
    if (html) {
        int noLinks = 0;
        CCanvas::PaintHtmlText(dc, manager, room, text, 0, nullptr, nullptr, noLinks, font, style, noScaling);
    } else {
        CCanvas::PaintText(dc, manager, room, text, 0, font, style, spacing.cx, spacing.cy);
    }
    return room;
}

}  // namespace Weft
