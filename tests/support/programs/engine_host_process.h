#pragma once

#include <windows.h>

namespace tarnvex::test {

// The id of an "enginehost.exe" that this process started and that runs now, other than
// `other`; 0 when there is none.
DWORD RunningEngineHost(DWORD other = 0);

}  // namespace tarnvex::test
