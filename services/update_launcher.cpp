/*
 * Builds an installer's command line and starts the installer as a process of its own, through two
 * seams set at construction: one gives the program folder and one starts the process. The default
 * constructor plugs in the executable's folder and CreateUpdaterProcess. LaunchUpdater appends the
 * command-line text it is given, such as BuildCmdlineArgs returns, after the quoted package path.
 */
#include "services/update_launcher.h"

#include <shlwapi.h>

#include <exception>

#include "foundation/files/ufile.h"
#include "foundation/log/log.h"
#include "foundation/task/main_thread.h"
#include "foundation/win/win_handle.h"

UpdateLauncher::UpdateLauncher() : UpdateLauncher(&utility::ufile::getExeDir, &CreateUpdaterProcess) {}

bool UpdateLauncher::CreateUpdaterProcess(const ProcessStart& start, DWORD& processId) {
    // A copy, because CreateProcessW needs a writable command-line buffer and may change it.
    std::wstring commandLine = start.commandLine;
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process{};
    if (!::CreateProcessW(start.program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                          start.folder.empty() ? nullptr : start.folder.c_str(), &startup, &process))
        return false;
    // Both handles are wrapped, so they are released when the function returns. The started
    // process keeps running.
    const utility::UniqueHandle thread(process.hThread);
    const utility::UniqueHandle owned(process.hProcess);
    processId = process.dwProcessId;
    return true;
}

UpdateLauncher::UpdateLauncher(ProgramFolder programFolder, Start start)
    : programFolder_(std::move(programFolder)), start_(std::move(start)) {}

std::wstring UpdateLauncher::BuildCmdlineArgs(int scenario) const {
    CHECK_ON_MAIN_THREAD();
    std::wstring commandLine = L"from=update|";
    if (scenario == UpdateLaunchScenario::kAtStartup) commandLine += L"-silence|";
    std::wstring folder = programFolder_();
    if (folder.empty()) {
        // An unknown folder falls back to the fixed default, so the installer always gets a path.
        folder = kDefaultProgramFolder;
        ULOG(L"UpdateLauncher: Failed to get application directory, using default: %ls", folder.c_str());
    } else {
        ULOG(L"UpdateLauncher: Current app directory: %ls", folder.c_str());
    }
    commandLine += L"path=" + folder;
    ULOG(L"UpdateLauncher: BuildCmdlineArgs for scenario %d: %ls", scenario, commandLine.c_str());
    return commandLine;
}

bool UpdateLauncher::LaunchUpdater(const std::wstring& packagePath, const std::wstring& commandLine) const {
    CHECK_ON_MAIN_THREAD();
    try {
        if (!::PathFileExistsW(packagePath.c_str())) {
            ULOG(L"UpdateLauncher: Update file not found: %ls", packagePath.c_str());
            return false;
        }
        const size_t separator = packagePath.find_last_of(L"\\/");
        const std::wstring folder = separator == std::wstring::npos ? std::wstring() : packagePath.substr(0, separator);
        ULOG(L"UpdateLauncher: Launching via CreateProcess: %ls args: %ls dir: %ls", packagePath.c_str(),
             commandLine.c_str(), folder.c_str());

        // The program's own name leads its command line, quoted, as the shell would put it.
        const ProcessStart start{packagePath, L"\"" + packagePath + L"\" " + commandLine, folder};
        DWORD processId = 0;
        // A Start is expected to leave the thread's last error set on failure, and that error is
        // read for the log.
        if (!start_(start, processId)) {
            ULOG(L"UpdateLauncher: Failed to launch updater (Error: %u)", static_cast<unsigned>(::GetLastError()));
            return false;
        }
        ULOG(L"UpdateLauncher: Successfully launched updater (PID: %u)", static_cast<unsigned>(processId));
        return true;
    } catch (const std::exception& error) {
        ULOG(L"UpdateLauncher: Launch failed with exception: %hs", error.what());
        return false;
    }
}
