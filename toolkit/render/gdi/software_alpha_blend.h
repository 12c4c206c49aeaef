#pragma once

#include <windows.h>

namespace Weft {

// AlphaBlend's arithmetic on the CPU, for a system whose msimg32 lacks it:
// the same arguments and the same premultiplied result. FALSE when a
// rectangle is empty or a scratch bitmap cannot be made. UI thread only.
BOOL WINAPI SoftwareAlphaBlend(HDC dest,
                               int destX,
                               int destY,
                               int destWidth,
                               int destHeight,
                               HDC source,
                               int sourceX,
                               int sourceY,
                               int sourceWidth,
                               int sourceHeight,
                               BLENDFUNCTION blend);

}  // namespace Weft
