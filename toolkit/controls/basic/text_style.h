#pragma once

#include <windows.h>

namespace Weft {

class CWindowManagerUI;

// DrawText-style flags as the "align" and "valign" attributes of text controls
// and list items set them: where a value names several alignments, the one
// tested last wins.
UINT ApplyHorizontalAlign(UINT style, const wchar_t* value);
UINT ApplyVerticalAlign(UINT style, const wchar_t* value);

// What one text of a control takes when measured in `room` with `style`
// (DT_CALCRECT set): tag text with `html`, else plain text with the line
// spacing. An empty text takes nothing: the canvas leaves the room it is
// offered as it was, so a control without text would claim the whole room
// (9999 pixels) and push its neighbours out of the layout.
RECT MeasureControlText(HDC dc,
                        CWindowManagerUI* manager,
                        RECT room,
                        const wchar_t* text,
                        int font,
                        UINT style,
                        bool html,
                        bool noScaling,
                        SIZE spacing);

}  // namespace Weft
