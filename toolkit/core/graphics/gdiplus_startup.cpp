#include "toolkit/core/graphics/gdiplus_startup.h"

#include <windows.h>

// GDI+'s headers use the property types of objidl.h without including it.
// clang-format off
#include <objidl.h>
#include <gdiplus.h>
// clang-format on

namespace Weft {

bool StartGdiPlus() {
    static const bool started = [] {
        ULONG_PTR token = 0;
        Gdiplus::GdiplusStartupInput input;
        return Gdiplus::GdiplusStartup(&token, &input, nullptr) == Gdiplus::Ok;
    }();
    return started;
}

}  // namespace Weft
