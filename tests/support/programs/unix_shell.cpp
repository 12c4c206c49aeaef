#include "tests/support/programs/unix_shell.h"

#include <windows.h>

#include <optional>

#include "foundation/strings/command_line.h"
#include "foundation/strings/strings.h"
#include "foundation/win/proc_address.h"
#include "foundation/win/process.h"
#include "foundation/win/win_handle.h"
#include "tests/support/message_pump.h"
#include "tests/support/programs/start_retry.h"
#include "tests/support/wait_helpers.h"

namespace tarnvex::test {

namespace {

void freeFromProcessHeap(char* memory) {
    ::HeapFree(::GetProcessHeap(), 0, memory);
}

}  // namespace

std::string UnixPath(const std::wstring& path) {
    using ToUnixFn = char*(CDECL*)(const wchar_t*);
    auto toUnix = utility::procAddress<ToUnixFn>(::GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name");
    if (toUnix == nullptr) return std::string();
    const utility::UniqueResource<utility::NullEmptyTraits<char*, &freeFromProcessHeap>> converted(
        toUnix(path.c_str()));
    return converted ? std::string(converted.get()) : std::string();
}

// Wine starts Unix programs but gives no process handle for them (so ChildProcess
// would count the start as failed) and cannot report their exit code, so the
// script writes it to a file last.
std::string RunUnixScript(const TempFolder& folder, const std::string& script) {
    const std::wstring done = folder.file(L"exit_code.txt");
    // An earlier script's status must not be taken for this one's.
    ::DeleteFileW(done.c_str());
    const std::string command = "( " + script + " ); echo $? > '" + UnixPath(done) + "'";
    const std::wstring commandLine = L"/bin/sh -c " + utility::quoteArgument(utility::utf8ToWide(command));
    const std::optional<utility::process::StartedProcess> started = StartWithRetries([&] {
        return utility::process::start(commandLine, {.application = L"Z:\\bin\\sh", .show = {}, .newConsole = false});
    });
    if (!started) return "not started, error " + std::to_string(::GetLastError());
    PumpMessagesUntil([&] {
        const std::string code = ReadFileBytes(done);
        return !code.empty() && code.back() == '\n';
    });
    std::string code = ReadFileBytes(done);
    while (!code.empty() && (code.back() == '\n' || code.back() == '\r'))
        code.pop_back();
    return code;
}

namespace {

// The quoted form of a path for the shell.
std::string ShellQuoted(const std::string& text) {
    std::string quoted = "'";
    for (char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

}  // namespace

UnixFolderLink::UnixFolderLink(const std::wstring& link, const std::wstring& target) {
    // The folder that holds the link, converted alone: converting the link itself once it
    // exists could resolve it.
    const size_t separator = link.find_last_of(L"\\/");
    const std::string parent = UnixPath(link.substr(0, separator));
    if (parent.empty() || separator == std::wstring::npos) return;
    unixLink_ = parent + "/" + utility::wideToUtf8(link.substr(separator + 1));
    made_ = RunUnixScript(scratch_, "ln -s " + ShellQuoted(UnixPath(target)) + " " + ShellQuoted(unixLink_)) == "0";
}

UnixFolderLink::~UnixFolderLink() {
    if (made_) RunUnixScript(scratch_, "rm -f " + ShellQuoted(unixLink_));
}

namespace {

// Steps at least 50 microseconds apart: Wine deletes a file marked for deletion by its
// path a moment after the call, so faster swaps would make Wine itself follow the link
// where Windows would not. The link stands some milliseconds, so that many operations
// meet it; once it has gone, at least one operation ends (a byte more in the file of ended
// operations) before the folder comes back, or the swapping stops.
constexpr char kSwapperScript[] = R"(import os, sys, time
folder, aside, target, ended, stop, done = sys.argv[1:7]
pause = 50e-6
linked = 3e-3
swaps = 0
open(done + '.started', 'w').close()
while not os.path.exists(stop):
    os.rename(folder, aside)
    time.sleep(pause)
    os.symlink(target, folder)
    time.sleep(linked)
    os.unlink(folder)
    seen = os.stat(ended).st_size
    while os.stat(ended).st_size == seen and not os.path.exists(stop):
        time.sleep(pause)
    os.rename(aside, folder)
    time.sleep(pause)
    swaps += 1
with open(done + '.part', 'w') as f:
    f.write(str(swaps))
os.rename(done + '.part', done)
)";

}  // namespace

UnixFolderSwapper::UnixFolderSwapper(const std::wstring& folder, const std::wstring& target) {
    WriteFileBytes(scratch_.file(L"swap.py"), kSwapperScript);
    ended_.reset(::CreateFileW(scratch_.file(L"ended").c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr,
                               CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!ended_) return;
    std::string arguments;
    for (const std::wstring& path : {folder, folder + L".aside", target, scratch_.file(L"ended"),
                                     scratch_.file(L"stop"), scratch_.file(L"done")}) {
        arguments += " " + ShellQuoted(UnixPath(path));
    }
    started_ = RunUnixScript(scratch_, "python3 " + ShellQuoted(UnixPath(scratch_.file(L"swap.py"))) + arguments +
                                           " </dev/null >/dev/null 2>&1 &") == "0" &&
               PumpMessagesUntil([&] {
                   return ::GetFileAttributesW(scratch_.file(L"done.started").c_str()) != INVALID_FILE_ATTRIBUTES;
               });
}

UnixFolderSwapper::~UnixFolderSwapper() {
    Stop();
}

void UnixFolderSwapper::OperationEnded() {
    DWORD written = 0;
    if (ended_) ::WriteFile(ended_.get(), "+", 1, &written, nullptr);
}

int UnixFolderSwapper::Stop() {
    if (!started_ || swaps_ >= 0) return swaps_;
    WriteFileBytes(scratch_.file(L"stop"), "");
    if (PumpMessagesUntil([&] { return !ReadFileBytes(scratch_.file(L"done")).empty(); })) {
        swaps_ = std::stoi(ReadFileBytes(scratch_.file(L"done")));
    }
    return swaps_;
}

}  // namespace tarnvex::test
