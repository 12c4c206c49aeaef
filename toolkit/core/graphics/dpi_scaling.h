#pragma once

#include <windows.h>

namespace Weft {

// Process-wide DPI scaling, switched on at start-up when the desktop is scaled
// above 100 %. UI thread only.
void SetDpiScaling(bool on);
bool IsDpiScaling();
void SetDpiScale(float scale);
float GetDpiScale();

// The value times the scale, truncated toward zero, while scaling is on.
int ScaleValue(int value);
RECT ScaleRect(const RECT& rect);
// Pixels back to layout units, rounded to the nearest: 0 for none or less, unchanged
// while scaling is off or its scale is not positive.
int UnscaleValue(int pixels);

// The offset that markup font ids get while scaling is on.
void SetToolkitSetting(int fontIdOffset);
int GetToolkitSetting();
int AddToolkitSetting(int fontId);

}  // namespace Weft
