#pragma once

#include <windows.h>

#include <functional>
#include <string>

// Why an installer is started; the value picks its command line.
struct UpdateLaunchScenario {
    static constexpr int kUserRequested = 0;
    static constexpr int kAtStartup = 2;  // installs silently
};

// Starts a downloaded installer package with the command line that tells it where
// the client lives and whether to install silently. Holds no state of its own
// beyond its two seams. UI thread only.
class UpdateLauncher {
public:
    // The running program's folder with its trailing "\", empty when unknown.
    using ProgramFolder = std::function<std::wstring()>;
    // What is handed to the system to start a package.
    struct ProcessStart {
        std::wstring program;
        std::wstring commandLine;
        // Empty for the caller's current folder.
        std::wstring folder;
    };
    // Starts the program; false with the thread's last error set on failure. Fills the
    // new process's id.
    using Start = std::function<bool(const ProcessStart& start, DWORD& processId)>;

    static constexpr wchar_t kDefaultProgramFolder[] = L"C:\\Program Files\\Tarnvex\\";

    // The executable's own folder and CreateProcessW.
    UpdateLauncher();
    UpdateLauncher(ProgramFolder programFolder, Start start);

    // The default Start: CreateProcessW, the process's handles closed at once.
    static bool CreateUpdaterProcess(const ProcessStart& start, DWORD& processId);

    // "from=update|", then "-silence|" for a start at program start-up, then
    // "path=" and the program folder.
    std::wstring BuildCmdlineArgs(int scenario) const;
    // True when the package was started; does not wait for it. A missing file is never
    // started. The package runs as the program it names, never through the shell: a
    // file's class, which the user's registry can redirect, decides nothing.
    bool LaunchUpdater(const std::wstring& packagePath, const std::wstring& commandLine) const;

private:
    ProgramFolder programFolder_;
    Start start_;
};
