#pragma once

#include <windows.h>

#include <memory>

#include "tests/support/programs/child_process.h"

namespace tarnvex::test {

// The desktop's shell window, which Wine does not keep, held by desktop_shell_window.exe
// beside the test while this lives: by a process with the user's limited token, or with the
// test's own token (elevated under Wine) when asked to keep it.
class DesktopShellWindow {
public:
    enum class Token { Limited, Kept };
    explicit DesktopShellWindow(Token token = Token::Limited);
    // Closes the window and waits until the desktop has none again.
    ~DesktopShellWindow();
    DesktopShellWindow(const DesktopShellWindow&) = delete;
    DesktopShellWindow& operator=(const DesktopShellWindow&) = delete;

    // Whether the window is held; a test fails when it could not be.
    bool held() const { return processId_ != 0; }
    // The process that holds it.
    DWORD processId() const { return processId_; }

private:
    std::unique_ptr<ChildProcess> holder_;
    DWORD processId_ = 0;
};

}  // namespace tarnvex::test
