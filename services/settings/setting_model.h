#pragma once

#include <windows.h>

#include <memory>
#include <string>

#include "services/settings/run_key_registry.h"

// The user's three client settings, kept in the plain state file "setting.data", and
// the start with Windows through the "Run" value "TarnVexAutoRun". The registry, not
// the file, decides what GetSettings reports as autoStart. UI thread only.
class SettingModel {
public:
    struct Settings {
        bool autoStart = false;
        bool autoLogin = true;
        bool quitWhenClose = false;
    };

    static constexpr wchar_t kFileName[] = L"setting.data";
    static constexpr wchar_t kRunValueName[] = L"TarnVexAutoRun";

    // The program's model on the real "Run" key and the running executable, made on
    // first use. It lives until the process ends: it holds nothing to release.
    static SettingModel& GetInstance();

    // Starts from the defaults and reads the file.
    SettingModel(std::unique_ptr<RunKeyRegistry> registry, std::wstring executablePath);
    SettingModel(const SettingModel&) = delete;
    SettingModel& operator=(const SettingModel&) = delete;

    // Missing or unreadable file: the defaults; a malformed one is logged and changes nothing.
    void Load();
    void Save();

    // autoStart as the registry has it now (the user's root first); does not save.
    Settings GetSettings();
    // Writes or removes the "Run" value, then saves.
    void SetAutoStart(bool enable);
    void SetAutoLogin(bool enable);
    void SetQuitWhenClose(bool enable);

    // Whether the root's "Run" value exists and names this executable.
    bool IsAutoStartRegistered(HKEY root, REGSAM access) const;

    // The running executable's path, trimmed of blanks and tabs and of one pair of
    // enclosing double quotes.
    static std::wstring GetExecutablePath();

private:
    void RegisterAutoStart();
    void UnregisterAutoStart();

    const std::unique_ptr<RunKeyRegistry> registry_;
    const std::wstring executablePath_;
    Settings settings_;
};
