#pragma once

#include <windows.h>

#include <string>

namespace Weft {
class CWindowManagerUI;
}

// A length laid out at the current scale, back in skin units (0 for none).
int ToSkinUnits(int scaled);

// The height a multi-line text needs in skin units (unscaled): measured with a
// temporary label of the window at the scaled width and height limit, then divided
// by the DPI scale. 0 for an empty or unmeasurable text. UI thread only.
int MeasureTextHeight(Weft::CWindowManagerUI* manager,
                      const std::wstring& text,
                      int font,
                      SIZE lineSpacing,
                      int width,
                      int maxHeight);
