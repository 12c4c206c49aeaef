/*
 * Returns a draw info to its unparsed state; Clear also drops the attribute string and restores
 * the default fade and DPI scaling.
 */
#include "toolkit/core/image/image_draw_info.h"

namespace Weft {

void ImageDrawInfo::Clear() {
    attributeString.Empty();
    Reset();
    fade = 255;
    noDpiScale = false;
}

void ImageDrawInfo::Reset() {
    imageName.Empty();
    parsed = false;
    image = nullptr;
    destRect = {};
    sourceRect = {};
    cornerRect = {};
    hole = false;
    xTiled = false;
    yTiled = false;
    isSvg = false;
}

}  // namespace Weft
