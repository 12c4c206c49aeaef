#include "toolkit/render/gdi/msimg32_functions.h"

#include <optional>

#include "foundation/win/system_library.h"
#include "toolkit/render/gdi/software_alpha_blend.h"

namespace Weft {

namespace {

std::optional<Msimg32Functions> g_override;

// Nothing translucent would draw without a blend: the CPU does it then.
Msimg32Functions WithSoftwareBlend(Msimg32Functions functions) {
    if (functions.alphaBlend == nullptr) functions.alphaBlend = &SoftwareAlphaBlend;
    return functions;
}

Msimg32Functions LookUp() {
    Msimg32Functions functions;
    // Stays loaded for the process: the canvas blends with it on every paint.
    const HMODULE module = utility::loadSystemLibrary(L"msimg32.dll");
    if (module == nullptr) return WithSoftwareBlend(functions);
    functions.alphaBlend =
        reinterpret_cast<decltype(&::AlphaBlend)>(reinterpret_cast<void*>(::GetProcAddress(module, "AlphaBlend")));
    functions.gradientFill =
        reinterpret_cast<decltype(&::GradientFill)>(reinterpret_cast<void*>(::GetProcAddress(module, "GradientFill")));
    return WithSoftwareBlend(functions);
}

}  // namespace

const Msimg32Functions& GetMsimg32Functions() {
    static const Msimg32Functions functions = LookUp();
    return g_override ? *g_override : functions;
}

void SetMsimg32FunctionsForTest(const Msimg32Functions* functions) {
    if (functions == nullptr) {
        g_override.reset();
    } else {
        g_override = WithSoftwareBlend(*functions);
    }
}

}  // namespace Weft
