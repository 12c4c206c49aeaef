#pragma once

#include <windows.h>

#include "toolkit/core/base/weft_string.h"

namespace Weft {

// Whether the program runs on Windows 11, computed once. The window manager
// uses it to choose the system's rounded corners over the toolkit's.
class SystemVersion {
public:
    // What the check asks of the system; tests give answers of their own.
    class Probe {
    public:
        virtual ~Probe() = default;
        // The version the system reports to this program (GetVersionExW).
        virtual bool GetReportedVersion(DWORD* major, DWORD* minor) = 0;
        // The real version ("RtlGetNtVersionNumbers" of ntdll.dll).
        virtual bool GetNtVersion(DWORD* major, DWORD* minor, DWORD* build) = 0;
        // "CurrentBuild" of the system's version key; "" on any failure.
        virtual CWeftString GetCurrentBuild() = 0;
    };

    static SystemVersion& GetInstance();
    // The probe that asks Windows.
    static Probe& SystemProbe();

    explicit SystemVersion(Probe& probe) : m_probe(&probe) {}

    bool IsWindows11();
    CWeftString GetCurrentBuild() { return m_probe->GetCurrentBuild(); }
    // Makes the next IsWindows11 ask `probe` again.
    void SetProbeForTesting(Probe& probe);

private:
    Probe* m_probe;
    bool m_isWindows11 = false;
    bool m_computed = false;
};

}  // namespace Weft
