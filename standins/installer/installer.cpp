// Our stand-in for the installer inside an update package. It installs nothing:
// it records how it was started, so that tests and a person trying the update
// path can see the command line and the working folder the client gave it.
//
// Beside itself it writes "installer_run.txt" (UTF-8), one "name=value" a line:
//   command_line=   the raw command line
//   tail=           the command tail after the program's own name
//   token=          each "|"-separated piece of the tail, in order (empty pieces skipped)
//   working_folder= the folder it was started in
// and then exits with 0. Its version resource names the version it stands for
// (installer.rc.in); the build signs the copy that the stand-in service offers.

#include <windows.h>

#include <string>

#include "foundation/files/ufile.h"
#include "foundation/strings/strings.h"

namespace {

// What follows the program's name: a quoted name ends at its closing quote, a bare
// one at the first blank; the blanks after it are not part of the tail.
std::wstring CommandTail(const std::wstring& commandLine) {
    size_t at = 0;
    if (!commandLine.empty() && commandLine[0] == L'"') {
        const size_t close = commandLine.find(L'"', 1);
        at = close == std::wstring::npos ? commandLine.size() : close + 1;
    } else {
        at = commandLine.find_first_of(L" \t");
        if (at == std::wstring::npos) at = commandLine.size();
    }
    while (at < commandLine.size() && (commandLine[at] == L' ' || commandLine[at] == L'\t'))
        ++at;
    return commandLine.substr(at);
}

std::wstring CurrentFolder() {
    const DWORD needed = ::GetCurrentDirectoryW(0, nullptr);
    std::wstring folder(needed, L'\0');
    const DWORD length = ::GetCurrentDirectoryW(needed, folder.data());
    folder.resize(length < needed ? length : 0);
    return folder;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    const std::wstring commandLine = ::GetCommandLineW();
    const std::wstring tail = CommandTail(commandLine);
    std::string report = "command_line=" + utility::wideToUtf8(commandLine) + "\n";
    report += "tail=" + utility::wideToUtf8(tail) + "\n";
    size_t start = 0;
    while (start <= tail.size()) {
        size_t bar = tail.find(L'|', start);
        if (bar == std::wstring::npos) bar = tail.size();
        if (bar > start) report += "token=" + utility::wideToUtf8(tail.substr(start, bar - start)) + "\n";
        start = bar + 1;
    }
    report += "working_folder=" + utility::wideToUtf8(CurrentFolder()) + "\n";
    // Written under a temporary name and moved into place, so a reader never sees half a report.
    const std::wstring path = utility::ufile::getExeDir() + L"installer_run.txt";
    const bool written = utility::ufile::writeAll(path + L".tmp", report) &&
                         utility::ufile::moveFile(path + L".tmp", path, MOVEFILE_REPLACE_EXISTING);
    return written ? 0 : 1;
}
