/*
 * Loads the deployment keys once per process from the "keys" section of an ini file beside the
 * executable, and lets a scoped override stand in for them. Current() returns the override set
 * last, if any, and otherwise the loaded settings. Each override remembers the one it replaced and
 * restores it when it ends, so overrides nest.
 */
#include "foundation/files/program_settings.h"

#include <windows.h>

#include <atomic>
#include <utility>

#include "foundation/files/ufile.h"
#include "foundation/strings/strings.h"

namespace utility {

namespace {

void readSetting(const std::wstring& iniPath, const wchar_t* name, std::string& value) {
    wchar_t buffer[512] = {};
    ::GetPrivateProfileStringW(L"keys", name, L"", buffer, 512, iniPath.c_str());
    // An empty result, whether the value is missing or empty, keeps the field's default. A value
    // longer than 511 characters comes back cut to that length.
    if (buffer[0] != L'\0') value = wideToUtf8(buffer);
}

std::atomic<const ProgramSettings*> g_override{nullptr};

}  // namespace

ProgramSettings ProgramSettings::LoadFrom(const std::wstring& iniPath) {
    ProgramSettings settings;
    // Without the file, every field keeps its default.
    if (!ufile::exists(iniPath)) return settings;
    readSetting(iniPath, L"localDataPassphrase", settings.localDataPassphrase);
    readSetting(iniPath, L"pcIdKey", settings.pcIdKey);
    readSetting(iniPath, L"userCenterSecret", settings.userCenterSecret);
    readSetting(iniPath, L"reportSigningKey", settings.reportSigningKey);
    readSetting(iniPath, L"probeFallbackAddress", settings.probeFallbackAddress);
    readSetting(iniPath, L"partnerPortalBase", settings.partnerPortalBase);
    readSetting(iniPath, L"vipInviteLink", settings.vipInviteLink);
    return settings;
}

const ProgramSettings& ProgramSettings::Current() {
    if (const ProgramSettings* override = g_override.load()) return *override;
    // Destroyed at exit: plain values, read once at start.
    static const ProgramSettings settings = LoadFrom(ufile::getExeDir() + L"tarnvex.ini");
    return settings;
}

ProgramSettings::ScopedOverride::ScopedOverride(ProgramSettings settings)
    : settings_(std::move(settings)), previous_(g_override.exchange(&settings_)) {}

ProgramSettings::ScopedOverride::~ScopedOverride() {
    g_override.store(previous_);
}

}  // namespace utility
