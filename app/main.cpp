#include <windows.h>

#include "app/vostrel_impl.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
    return VostrelImpl::Instance()->entrance(instance, ::GetCommandLineW());
}
