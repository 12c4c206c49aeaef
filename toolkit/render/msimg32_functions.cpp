#include "toolkit/render/msimg32_functions.h"

#include "foundation/win/system_library.h"

namespace Weft {

namespace {

const Msimg32Functions* g_override = nullptr;

Msimg32Functions LookUp() {
    Msimg32Functions functions;
    // Stays loaded for the process: the canvas blends with it on every paint.
    const HMODULE module = utility::loadSystemLibrary(L"msimg32.dll");
    if (module == nullptr) return functions;
    functions.alphaBlend =
        reinterpret_cast<decltype(&::AlphaBlend)>(reinterpret_cast<void*>(::GetProcAddress(module, "AlphaBlend")));
    functions.gradientFill =
        reinterpret_cast<decltype(&::GradientFill)>(reinterpret_cast<void*>(::GetProcAddress(module, "GradientFill")));
    return functions;
}

}  // namespace

const Msimg32Functions& GetMsimg32Functions() {
    static const Msimg32Functions functions = LookUp();
    return g_override != nullptr ? *g_override : functions;
}

void SetMsimg32FunctionsForTest(const Msimg32Functions* functions) {
    g_override = functions;
}

}  // namespace Weft
