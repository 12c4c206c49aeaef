#pragma once

#include <windows.h>

#include "toolkit/core/base/weft_string.h"
#include "toolkit/core/image/image_data.h"

namespace Weft {

// An image attribute string ("bkimage", "normalimage" ...) and what its parse
// found: the image, where it goes, which part of it, and how the nine-part grid
// is drawn. Parsed on the first draw; kept by the attribute's owner. UI thread only.
struct ImageDrawInfo {
    ImageDrawInfo() = default;
    explicit ImageDrawInfo(const wchar_t* attributes) : attributeString(attributes) {}

    // Forgets the string and the parse.
    void Clear();
    // Forgets the parse (keeping the string, fade and noDpiScale): the next draw parses again.
    void Reset();

    CWeftString attributeString;
    CWeftString imageName;
    bool parsed = false;
    // From the window manager's image cache, not owned; null for SVG.
    ImageData* image = nullptr;
    // Placement inside the control; all zero for the whole control.
    RECT destRect = {};
    // Part of the image; all zero for the whole image.
    RECT sourceRect = {};
    // Widths of the fixed left, top, right and bottom bands of the nine-part grid.
    RECT cornerRect = {};
    BYTE fade = 255;
    bool hole = false;
    bool xTiled = false;
    bool yTiled = false;
    bool noDpiScale = false;
    bool isSvg = false;
};

}  // namespace Weft
