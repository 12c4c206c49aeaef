#include "toolkit/core/base/system_version.h"

#include <stdlib.h>

#include "foundation/win/proc_address.h"

namespace Weft {

namespace {

constexpr DWORD kFirstWindows11Build = 22000;

class WindowsProbe : public SystemVersion::Probe {
public:
    bool GetReportedVersion(DWORD* major, DWORD* minor) override {
        OSVERSIONINFOEXW extended = {};
        extended.dwOSVersionInfoSize = sizeof(extended);
        if (::GetVersionExW(reinterpret_cast<OSVERSIONINFOW*>(&extended))) {
            *major = extended.dwMajorVersion;
            *minor = extended.dwMinorVersion;
            return true;
        }
        OSVERSIONINFOW basic = {};
        basic.dwOSVersionInfoSize = sizeof(basic);
        if (!::GetVersionExW(&basic)) return false;
        *major = basic.dwMajorVersion;
        *minor = basic.dwMinorVersion;
        return true;
    }

    bool GetNtVersion(DWORD* major, DWORD* minor, DWORD* build) override {
        using RtlGetNtVersionNumbersFn = void(WINAPI*)(DWORD*, DWORD*, DWORD*);
        // ntdll.dll is mapped into every process: no reference to hold.
        const auto fn =
            utility::procAddress<RtlGetNtVersionNumbersFn>(::GetModuleHandleW(L"ntdll.dll"), "RtlGetNtVersionNumbers");
        if (fn == nullptr) return false;
        fn(major, minor, build);
        return true;
    }

    CWeftString GetCurrentBuild() override {
        wchar_t value[16] = {};
        DWORD bytes = sizeof(value);
        const LSTATUS status = ::RegGetValueW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion",
                                              L"CurrentBuild", RRF_RT_REG_SZ, nullptr, value, &bytes);
        if (status != ERROR_SUCCESS) return CWeftString();
        value[15] = L'\0';
        return CWeftString(value);
    }
};

}  // namespace

SystemVersion::Probe& SystemVersion::SystemProbe() {
    // Destroyed at exit: it holds nothing but the way to ask the system.
    static WindowsProbe probe;
    return probe;
}

SystemVersion& SystemVersion::GetInstance() {
    // Destroyed at exit: plain version numbers, read once.
    static SystemVersion instance(SystemProbe());
    return instance;
}

void SystemVersion::SetProbeForTesting(Probe& probe) {
    m_probe = &probe;
    m_computed = false;
    m_isWindows11 = false;
}

bool SystemVersion::IsWindows11() {
    if (m_computed) return m_isWindows11;
    m_computed = true;
    DWORD major = 0;
    DWORD minor = 0;
    // Without a manifest that names supported systems, Windows 8 and later all
    // report 6.2 here; only those go on to the real version.
    if (!m_probe->GetReportedVersion(&major, &minor) || major != 6 || minor != 2) return false;
    DWORD build = 0;
    if (!m_probe->GetNtVersion(&major, &minor, &build) || major != 10) return false;
    const CWeftString currentBuild = m_probe->GetCurrentBuild();
    if (currentBuild.IsEmpty()) return false;
    m_isWindows11 = wcstoul(currentBuild.GetData(), nullptr, 10) >= kFirstWindows11Build;
    return m_isWindows11;
}

}  // namespace Weft
