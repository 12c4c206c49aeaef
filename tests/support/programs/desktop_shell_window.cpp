/*
 * Gives the test a desktop shell window for as long as the object lives, held by a separately
 * started desktop_shell_window.exe. The constructor gives up when some process already holds a
 * shell window; otherwise it starts the helper (with --keep-token for Token::Kept) and pumps
 * messages until a shell window appears or the helper exits, then records the owning process. The
 * destructor asks that window to close, expects the helper to exit with 0, and waits until the
 * desktop has no shell window.
 */
#include "tests/support/programs/desktop_shell_window.h"

#include <gtest/gtest.h>

#include "foundation/files/ufile.h"
#include "tests/support/message_pump.h"

namespace tarnvex::test {

namespace {

DWORD shellWindowProcess() {
    DWORD processId = 0;
    if (const HWND window = ::GetShellWindow()) ::GetWindowThreadProcessId(window, &processId);
    return processId;
}

}  // namespace

DesktopShellWindow::DesktopShellWindow(Token token) {
    if (::GetShellWindow() != nullptr) {
        ADD_FAILURE() << "the desktop has a shell window already, held by process " << shellWindowProcess();
        return;
    }
    std::vector<std::wstring> arguments;
    if (token == Token::Kept) arguments.push_back(L"--keep-token");
    holder_ = std::make_unique<ChildProcess>(utility::ufile::getExeDir() + L"desktop_shell_window.exe", arguments);
    if (!holder_->started()) {
        ADD_FAILURE() << "desktop_shell_window.exe did not start: " << holder_->startError();
        return;
    }
    // The limited copy it starts holds the window; the one started here waits for it.
    PumpMessagesUntil([&] { return shellWindowProcess() != 0 || holder_->WaitForExit(std::chrono::milliseconds(0)); });
    processId_ = shellWindowProcess();
    if (processId_ == 0) ADD_FAILURE() << "desktop_shell_window.exe holds no shell window";
}

DesktopShellWindow::~DesktopShellWindow() {
    if (!held()) return;
    // WM_CLOSE goes only to a shell window still owned by the recorded process, so a window
    // another process has taken is left alone.
    if (shellWindowProcess() == processId_) ::PostMessageW(::GetShellWindow(), WM_CLOSE, 0, 0);
    EXPECT_EQ(holder_->WaitForExit(), std::optional<unsigned long>(0));
    EXPECT_TRUE(PumpMessagesUntil([] { return ::GetShellWindow() == nullptr; })) << "the shell window stays";
}

}  // namespace tarnvex::test
