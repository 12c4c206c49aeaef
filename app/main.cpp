#include <windows.h>

#include "app/startup/vostrel_impl.h"
#include "foundation/win/system_library.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
    utility::restrictLibrarySearchToSystem();
    const int code = VostrelImpl::Instance()->entrance(instance, ::GetCommandLineW());
    // The orderly shutdown is done and the log is closed, but pool workers and downloads may
    // still run: the process ends them before anything else, instead of letting the static
    // destructors that a return would run free what those threads still use.
    ::ExitProcess(static_cast<UINT>(code));
}
