#pragma once

#include <windows.h>

namespace utility {

// The program runs with the administrator's token, while its folder and the current
// folder may be writable by others: libraries loaded by name later in the process,
// ours and those the system loads for us, come from System32 only. Called first
// thing in each program, before anything is loaded by name.
bool restrictLibrarySearchToSystem();

// Loads a system library (a bare name) from System32 only; null when it is not there.
HMODULE loadSystemLibrary(const wchar_t* name);

}  // namespace utility
