/*
 * Looks through a Toolhelp process snapshot for an enginehost.exe whose parent is this process and
 * whose id differs from `other`, returning the first match in snapshot order, or 0 when the
 * snapshot fails or nothing matches.
 */
#include "tests/support/programs/engine_host_process.h"

#include <tlhelp32.h>

#include <cwchar>

#include "foundation/win/win_handle.h"

namespace tarnvex::test {

DWORD RunningEngineHost(DWORD other) {
    utility::UniqueHandle snapshot(::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (!snapshot) return 0;
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof(entry);
    for (BOOL more = ::Process32FirstW(snapshot.get(), &entry); more; more = ::Process32NextW(snapshot.get(), &entry)) {
        // The name comparison ignores case, and the parent check leaves out hosts that other
        // processes started.
        if (_wcsicmp(entry.szExeFile, L"enginehost.exe") == 0 && entry.th32ParentProcessID == ::GetCurrentProcessId() &&
            entry.th32ProcessID != other)
            return entry.th32ProcessID;
    }
    return 0;
}

}  // namespace tarnvex::test
