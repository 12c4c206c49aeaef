// A skinned window whose layout cannot be built, logging to the file named by
// its argument. Exit codes: 1 when the window ended the process, 0 when it
// was created after all.

#include <string>

#include "foundation/log/log.h"
#include "foundation/task/main_thread.h"
#include "toolkit/core/window_manager/window_impl_base.h"

namespace {

class BrokenWindow : public Weft::WindowImplBase {
protected:
    const wchar_t* GetWindowClassName() const override { return L"TarnvexBrokenSkinWindow"; }
    Weft::CWeftString GetSkinFolder() override { return L""; }
    Weft::CWeftString GetSkinFile() override { return L"<Window><Broken"; }
};

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 2) return 2;
    utility::_InitMainThread();
    utility::ulog::init(argv[1]);
    Weft::CWindowManagerUI::SetInstance(::GetModuleHandleW(nullptr));
    BrokenWindow window;
    window.CreateDefault(nullptr, L"broken", WS_POPUP, 0);
    utility::ulog::shutdown();
    utility::_UninitMainThread();
    return 0;
}
