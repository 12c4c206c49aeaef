// Holds the desktop's shell window, as Explorer does on Windows. Wine keeps no shell window,
// and the program opens games and links through a desktop shell whose window belongs to a
// process that is not elevated; Wine's own shell (its ShellWindows) then does the opening.
// Under Wine every process starts elevated: started so, this program starts itself again with
// its token's limited twin (the linked token) and lives as long as that copy.
//
//   desktop_shell_window.exe [--keep-token]
//
// --keep-token holds the window with the token it was started with: the full token, elevated,
// a shell the program does not ask. Explorer holds such a token where UAC is off; under Wine
// the program's own token is split, so beside this window it opens nothing. The window is let
// go when it is closed (WM_CLOSE) or when the process that started the limited copy ends. Exit
// codes: 0 after holding the window, 1 when it could not.
#include <windows.h>

#include <shellapi.h>

#include <cstdint>
#include <cwchar>
#include <string>
#include <vector>

#include "foundation/strings/command_line.h"
#include "foundation/win/token_elevation.h"
#include "foundation/win/win_handle.h"

// Exported by user32; the headers here leave it out.
extern "C" __declspec(dllimport) BOOL WINAPI SetShellWindow(HWND window);

namespace {

constexpr wchar_t kStarterOption[] = L"--starter=";
constexpr wchar_t kKeepTokenOption[] = L"--keep-token";

LRESULT CALLBACK shellWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_DESTROY) {
        ::PostQuitMessage(0);
        return 0;
    }
    return ::DefWindowProcW(window, message, wParam, lParam);
}

// The limited twin of an elevated token as a primary token; empty when there is none.
utility::UniqueHandle limitedPrimaryToken() {
    utility::UniqueHandle own;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, own.receive()) ||
        utility::tokenElevation(own.get()) != utility::ProcessElevation::Elevated)
        return {};
    TOKEN_LINKED_TOKEN linked{};
    DWORD size = 0;
    if (!::GetTokenInformation(own.get(), TokenLinkedToken, &linked, sizeof(linked), &size)) return {};
    const utility::UniqueHandle owned(linked.LinkedToken);
    utility::UniqueHandle primary;
    if (!::DuplicateTokenEx(owned.get(), TOKEN_ALL_ACCESS, nullptr, SecurityImpersonation, TokenPrimary,
                            primary.receive()))
        return {};
    return primary;
}

// Starts this program again with the token, handing it an inheritable handle of this process
// to watch, and waits for it; its exit code is ours.
int runLimitedCopy(HANDLE token) {
    utility::UniqueHandle self;
    if (!::DuplicateHandle(::GetCurrentProcess(), ::GetCurrentProcess(), ::GetCurrentProcess(), self.receive(),
                           SYNCHRONIZE, TRUE, 0))
        return 1;
    wchar_t module[MAX_PATH] = {};
    const DWORD length = ::GetModuleFileNameW(nullptr, module, MAX_PATH);
    if (length == 0 || length == MAX_PATH) return 1;
    const std::wstring starter =
        kStarterOption + std::to_wstring(static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(self.get())));
    std::wstring commandLine = utility::buildCommandLine(module, {starter});
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION started{};
    if (!::CreateProcessAsUserW(token, module, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                                &startup, &started))
        return 1;
    const utility::UniqueHandle process(started.hProcess);
    const utility::UniqueHandle thread(started.hThread);
    ::WaitForSingleObject(process.get(), INFINITE);
    DWORD code = 1;
    ::GetExitCodeProcess(process.get(), &code);
    return static_cast<int>(code);
}

// Holds the shell window until it is closed or the starter, when there is one, ends.
int holdShellWindow(HINSTANCE instance, HANDLE starter) {
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = shellWindowProc;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = L"TarnvexDesktopShellWindow";
    if (::RegisterClassW(&windowClass) == 0) return 1;
    const HWND window = ::CreateWindowExW(0, windowClass.lpszClassName, L"Desktop shell", WS_POPUP, 0, 0, 0, 0, nullptr,
                                          nullptr, instance, nullptr);
    if (window == nullptr) return 1;
    if (!::SetShellWindow(window) || ::GetShellWindow() != window) {
        ::DestroyWindow(window);
        return 1;
    }
    const DWORD handles = starter != nullptr ? 1 : 0;
    for (;;) {
        const DWORD woken = ::MsgWaitForMultipleObjects(handles, &starter, FALSE, INFINITE, QS_ALLINPUT);
        if (woken == WAIT_OBJECT_0 && handles == 1) {
            ::DestroyWindow(window);
            return 0;
        }
        MSG message{};
        while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (message.message == WM_QUIT) return 0;
            ::DispatchMessageW(&message);
        }
    }
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, LPWSTR, int) {
    int count = 0;
    LPWSTR* arguments = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    bool keepToken = false;
    HANDLE starter = nullptr;
    for (int i = 1; arguments != nullptr && i < count; ++i) {
        const std::wstring argument = arguments[i];
        if (argument == kKeepTokenOption) {
            keepToken = true;
        } else if (argument.rfind(kStarterOption, 0) == 0) {
            starter = reinterpret_cast<HANDLE>(
                static_cast<uintptr_t>(std::wcstoull(argument.c_str() + std::wcslen(kStarterOption), nullptr, 10)));
        }
    }
    ::LocalFree(arguments);
    const utility::UniqueHandle ownedStarter(starter);
    if (starter == nullptr && !keepToken) {
        const utility::UniqueHandle limited = limitedPrimaryToken();
        if (limited) return runLimitedCopy(limited.get());
    }
    return holdShellWindow(instance, starter);
}
