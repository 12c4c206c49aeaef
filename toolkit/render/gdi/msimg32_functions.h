#pragma once

#include <windows.h>

namespace Weft {

// msimg32's blending entry points, looked up once per process. A missing
// AlphaBlend is replaced by the software blend; GradientFill may be null.
struct Msimg32Functions {
    decltype(&::AlphaBlend) alphaBlend = nullptr;
    decltype(&::GradientFill) gradientFill = nullptr;
};

const Msimg32Functions& GetMsimg32Functions();

// Tests stand in for a system whose msimg32 lacks an entry (a missing
// AlphaBlend is replaced as above); null restores the real look-up.
void SetMsimg32FunctionsForTest(const Msimg32Functions* functions);

}  // namespace Weft
