/*
 * Stores and draws single image records, and resets all the state images of a control at once.
 */
#include "toolkit/controls/image_record.h"

#include "toolkit/render/canvas/canvas.h"

namespace Weft {

bool StoreImageRecord(ImageDrawInfo& info, const wchar_t* image, bool noDpiScale) {
    // A string already stored with a loaded image is kept; the same string that is not loaded yet
    // is cleared and stored again.
    if (info.attributeString == image && info.image != nullptr) return false;
    info.Clear();
    info.noDpiScale = noDpiScale;
    info.attributeString = image;
    return true;
}

bool DrawImageRecord(HDC dc, CWindowManagerUI* manager, const RECT& item, const RECT& paint, ImageDrawInfo& info) {
    if (info.attributeString.IsEmpty()) return false;
    return CCanvas::PaintImage(dc, manager, item, paint, info);
}

void StateImages::Reset() {
    for (ImageDrawInfo* image : {&normal, &hot, &focused, &disabled, &standard})
        image->Reset();
}

}  // namespace Weft
