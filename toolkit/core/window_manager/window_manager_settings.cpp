/*
 * Keeps process-wide window manager settings in one function-local static struct that every
 * CWindowManagerUI accessor here reaches through Settings(). SetInstance stores the module handle,
 * caches the OS major version and loads CColorImpl, so the instance, resource-instance and version
 * getters report that handle and version only after it has run. The instance path is derived from
 * the module's file name, and a resource path is kept only if FindFirstFileW matches it.
 */
#include <vector>

#include "foundation/win/win_handle.h"
#include "toolkit/core/base/system_version.h"
#include "toolkit/core/skin/color_theme.h"
#include "toolkit/core/window_manager/window_manager.h"

namespace Weft {

namespace {

// Defaults hold until a setter runs; GetHSL reports hue 180, saturation 100 and lightness 100 with
// HSL off.
struct ProcessSettings {
    HINSTANCE instance = nullptr;
    int osMajorVersion = 0;
    CWeftString resourcePath;
    CWeftString language;
    std::vector<CWindowManagerUI::PluginFactory> plugins;
    bool hslOn = false;
    short hue = 180;
    short saturation = 100;
    short lightness = 100;
};

ProcessSettings& Settings() {
    // Destroyed at exit: plain data of the UI thread.
    static ProcessSettings settings;
    return settings;
}

// Yields 0 when GetReportedVersion fails; the minor version is read but discarded.
int ReadOsMajorVersion() {
    DWORD major = 0;
    DWORD minor = 0;
    return SystemVersion::SystemProbe().GetReportedVersion(&major, &minor) ? static_cast<int>(major) : 0;
}

}  // namespace

void CWindowManagerUI::SetInstance(HINSTANCE instance) {
    Settings().instance = instance;
    Settings().osMajorVersion = ReadOsMajorVersion();
    CColorImpl::Load();
}

HINSTANCE CWindowManagerUI::GetInstance() {
    return Settings().instance;
}

CWeftString CWindowManagerUI::GetInstancePath() {
    if (Settings().instance == nullptr) return CWeftString();
    wchar_t module[MAX_PATH + 1] = {};
    const DWORD length = ::GetModuleFileNameW(Settings().instance, module, MAX_PATH);
    // A length of MAX_PATH or more is treated as a truncated name and yields an empty path, as
    // does a failed call.
    if (length == 0 || length >= MAX_PATH) return CWeftString();
    CWeftString path(module);
    const int slash = path.ReverseFind(L'\\');
    // Keeps the trailing backslash, e.g. "C:\app\bin\x.exe" has its last slash at index 10, and
    // Left(11) gives "C:\app\bin\".
    return slash < 0 ? CWeftString() : path.Left(slash + 1);
}

HINSTANCE CWindowManagerUI::GetResourceInstance() {
    return Settings().instance;
}

int CWindowManagerUI::GetOsMajorVersion() {
    return Settings().osMajorVersion;
}

void CWindowManagerUI::SetResourcePath(const wchar_t* path) {
    CWeftString& stored = Settings().resourcePath;
    // Cleared first, so a null, empty or unmatched path leaves the stored path empty rather than
    // the previous one.
    stored.Empty();
    if (path == nullptr || *path == L'\0') return;
    WIN32_FIND_DATAW data;
    const utility::UniqueFindHandle find(::FindFirstFileW(path, &data));
    if (!find.valid()) return;
    stored = path;
    // The path is non-empty here, so the index is at least 0; "res" becomes "res\" while "res/" is
    // kept as is.
    const wchar_t last = stored.GetAt(stored.GetLength() - 1);
    if (last != L'\\' && last != L'/') stored += L'\\';
}

const CWeftString& CWindowManagerUI::GetResourcePath() {
    return Settings().resourcePath;
}

void CWindowManagerUI::SetLanguage(const wchar_t* code, const wchar_t* fallback) {
    // The fallback is taken when code is null or empty.
    Settings().language = (code == nullptr || *code == L'\0') ? fallback : code;
}

const CWeftString& CWindowManagerUI::GetLanguage() {
    return Settings().language;
}

const std::vector<CWindowManagerUI::PluginFactory>& CWindowManagerUI::GetPlugins() {
    return Settings().plugins;
}

// Each out pointer is optional; the values are written whether or not HSL is on, and the return
// value says only whether it is.
bool CWindowManagerUI::GetHSL(short* hue, short* saturation, short* lightness) {
    const ProcessSettings& settings = Settings();
    if (hue != nullptr) *hue = settings.hue;
    if (saturation != nullptr) *saturation = settings.saturation;
    if (lightness != nullptr) *lightness = settings.lightness;
    return settings.hslOn;
}

}  // namespace Weft
