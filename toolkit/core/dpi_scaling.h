#pragma once

namespace Weft {

// Process-wide DPI scaling, switched on at start-up when the desktop is scaled
// above 100 %. UI thread only.
void SetDpiScaling(bool on);
bool IsDpiScaling();

}  // namespace Weft
