#pragma once

#include <windows.h>

#include "toolkit/core/base/weft_string.h"

namespace Weft {

// For tracing a window's messages: the symbolic name of 53 common window
// messages ("WM_SETCURSOR" ... "WM_GETTEXTLENGTH"), "0x%04X" of any other number.
CWeftString GetWindowMessageName(UINT message);

}  // namespace Weft
