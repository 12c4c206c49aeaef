/*
 * Converts lengths laid out at the current DPI scale back to skin units, and measures how tall a
 * wrapped text would be by laying it out in a throwaway label that is deleted right after the
 * estimate.
 */
#include "window_base/text_height.h"

#include <algorithm>

#include "toolkit/controls/basic/label.h"
#include "toolkit/core/graphics/dpi_scaling.h"
#include "toolkit/core/window_manager/window_manager.h"

int ToSkinUnits(int scaled) {
    // For example, 150 at a scale of 1.5 gives 100, with the added 0.5 rounding to the nearest
    // unit; without scaling the length is returned as is, and zero or negative lengths give 0.
    if (scaled > 0 && Weft::IsDpiScaling() && Weft::GetDpiScale() > 0)
        return static_cast<int>(scaled / Weft::GetDpiScale() + 0.5f);
    return std::max(0, scaled);
}

int MeasureTextHeight(Weft::CWindowManagerUI* manager,
                      const std::wstring& text,
                      int font,
                      SIZE lineSpacing,
                      int width,
                      int maxHeight) {
    // The width is kept at least 1, so a zero width still asks for a non-empty layout area.
    const SIZE available = {std::max(1, Weft::ScaleValue(width)), Weft::ScaleValue(maxHeight)};
    auto* label = new Weft::CLabelUI;
    label->SetManager(manager, nullptr, false);
    label->SetMultiLine(true);
    label->SetFont(font);
    // A spacing of zero in both directions leaves the label's own default.
    if (lineSpacing.cx != 0 || lineSpacing.cy != 0) label->SetLineSpacing(lineSpacing);
    if (!text.empty()) label->SetText(text.c_str());
    const int measured = label->EstimateSize(available).cy;
    label->Delete();
    return ToSkinUnits(measured);
}
