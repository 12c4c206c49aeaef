#pragma once

#include <windows.h>

#include "toolkit/core/image/image_draw_info.h"

namespace Weft {

class CWindowManagerUI;

// Clears and stores an image record unless it holds this string loaded
// already; the record loads on its first draw. False when nothing changed.
bool StoreImageRecord(ImageDrawInfo& info, const wchar_t* image, bool noDpiScale);
// Draws an image record into `item`; false when it has no image or the image
// cannot be drawn.
bool DrawImageRecord(HDC dc, CWindowManagerUI* manager, const RECT& item, const RECT& paint, ImageDrawInfo& info);

// The images of a control that draws its state: an image per state, else that
// state's cell of the "standardimage" strip.
struct StateImages {
    ImageDrawInfo normal;
    ImageDrawInfo hot;
    ImageDrawInfo focused;
    ImageDrawInfo disabled;
    ImageDrawInfo standard;

    void Reset();
};

}  // namespace Weft
