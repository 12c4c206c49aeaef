#include "services/settings/setting_model.h"

#include <utility>

#include <nlohmann/json.hpp>

#include "api/records/reading_rules.h"
#include "foundation/files/encrypted_data_file.h"
#include "foundation/json/bounded_json.h"
#include "foundation/log/log.h"
#include "foundation/strings/command_line.h"
#include "foundation/strings/strings.h"
#include "foundation/task/main_thread.h"

namespace {

using json = nlohmann::json;

constexpr DWORD kModulePathLength = 1300;
constexpr REGSAM kMachineView = KEY_WOW64_64KEY;

}  // namespace

SettingModel& SettingModel::GetInstance() {
    static SettingModel model(std::make_unique<WindowsRunKeyRegistry>(), GetExecutablePath());
    return model;
}

SettingModel::SettingModel(std::unique_ptr<RunKeyRegistry> registry, std::wstring executablePath)
    : registry_(std::move(registry)), executablePath_(std::move(executablePath)) {
    Load();
}

void SettingModel::Load() {
    CHECK_ON_MAIN_THREAD();
    std::string text;
    if (!EncryptedDataFile::Load(kFileName, text, nullptr)) return;
    try {
        const json document = utility::parseBoundedJson(text);
        Settings read;
        const korvane::FieldReader reader(document);
        reader.Bool("autoStart", read.autoStart);
        reader.Bool("autoLogin", read.autoLogin);
        reader.Bool("quitWhenClose", read.quitWhenClose);
        settings_ = read;
    } catch (const json::exception& e) {
        ULOG(L"SettingModel::Load: JSON error: %hs", e.what());
    }
}

void SettingModel::Save() {
    CHECK_ON_MAIN_THREAD();
    std::string text;
    try {
        const json document = {{"autoStart", settings_.autoStart},
                               {"autoLogin", settings_.autoLogin},
                               {"quitWhenClose", settings_.quitWhenClose}};
        text = document.dump();
    } catch (const json::exception& e) {
        ULOG(L"SettingModel::Save: JSON error: %hs", e.what());
        return;
    }
    if (!EncryptedDataFile::Save(kFileName, text, /*encrypt=*/false))
        ULOG(L"SettingModel::Save: writing %s failed", kFileName);
}

SettingModel::Settings SettingModel::GetSettings() {
    CHECK_ON_MAIN_THREAD();
    settings_.autoStart = IsAutoStartRegistered(HKEY_CURRENT_USER, KEY_READ) ||
                          IsAutoStartRegistered(HKEY_LOCAL_MACHINE, KEY_READ | kMachineView);
    return settings_;
}

void SettingModel::SetAutoStart(bool enable) {
    CHECK_ON_MAIN_THREAD();
    settings_.autoStart = enable;
    if (enable)
        RegisterAutoStart();
    else
        UnregisterAutoStart();
    Save();
}

void SettingModel::SetAutoLogin(bool enable) {
    CHECK_ON_MAIN_THREAD();
    settings_.autoLogin = enable;
    Save();
}

void SettingModel::SetQuitWhenClose(bool enable) {
    CHECK_ON_MAIN_THREAD();
    settings_.quitWhenClose = enable;
    Save();
}

// Quoted, so that Windows cannot take the part of a path with blanks before the first
// blank for the program to start. Only a machine-wide key that cannot be opened sends the
// value to the user's key; a refused set there is logged, and the setting reads back off.
void SettingModel::RegisterAutoStart() {
    const std::wstring command = utility::quoteProgramPath(executablePath_);
    const RunKeyWrite machine =
        registry_->WriteText(HKEY_LOCAL_MACHINE, KEY_WRITE | kMachineView, kRunValueName, command);
    if (machine.opened == ERROR_SUCCESS) {
        if (machine.set == ERROR_SUCCESS)
            ULOG(L"written autorun to HKLM\\Run: %s", kRunValueName);
        else
            ULOG(L"write autorun to HKLM failed lr=%d", static_cast<int>(machine.set));
        return;
    }
    ULOG(L"write autorun to HKLM failed (will try HKCU) lr=%d", static_cast<int>(machine.opened));
    const RunKeyWrite user = registry_->WriteText(HKEY_CURRENT_USER, KEY_WRITE, kRunValueName, command);
    const LONG failed = user.opened != ERROR_SUCCESS ? user.opened : user.set;
    if (failed == ERROR_SUCCESS)
        ULOG(L"written autorun to HKCU\\Run: %s", kRunValueName);
    else
        ULOG(L"write autorun to HKCU failed lr=%d", static_cast<int>(failed));
}

void SettingModel::UnregisterAutoStart() {
    const LONG machine = registry_->DeleteValue(HKEY_LOCAL_MACHINE, KEY_WRITE | kMachineView, kRunValueName);
    if (machine == ERROR_SUCCESS)
        ULOG(L"deleted autorun from HKLM\\Run: %s", kRunValueName);
    else
        ULOG(L"delete autorun from HKLM failed lr=%d", static_cast<int>(machine));
    const LONG user = registry_->DeleteValue(HKEY_CURRENT_USER, KEY_WRITE, kRunValueName);
    if (user == ERROR_SUCCESS)
        ULOG(L"deleted autorun from HKCU\\Run: %s", kRunValueName);
    else
        ULOG(L"delete autorun from HKCU failed lr=%d", static_cast<int>(user));
}

bool SettingModel::IsAutoStartRegistered(HKEY root, REGSAM access) const {
    CHECK_ON_MAIN_THREAD();
    std::wstring command;
    return registry_->ReadText(root, access, kRunValueName, command) &&
           utility::IsCommandForPath(command, executablePath_);
}

std::wstring SettingModel::GetExecutablePath() {
    wchar_t path[kModulePathLength] = {};
    ::GetModuleFileNameW(nullptr, path, kModulePathLength);
    return utility::trimAndUnquote(path);
}
