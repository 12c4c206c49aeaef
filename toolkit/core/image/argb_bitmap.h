#pragma once

#include <windows.h>

namespace Weft {

// A 32-bit DIB section; a positive height gives bottom-up rows. The pixels in `*pixels`.
HBITMAP CreateArgbDibSection(HDC dc, int width, int height, void** pixels);

}  // namespace Weft
