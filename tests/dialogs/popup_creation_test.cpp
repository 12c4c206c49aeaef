// The splash and the corner notifier when their window's creation fails after the window
// procedure has already seen it, as it does without a display.

#include <windows.h>

#include <string>

#include <gtest/gtest.h>

#include "dialogs/notifier_window.h"
#include "dialogs/splash_window.h"
#include "tests/support/fakes/double_delete_watch.h"
#include "tests/support/fakes/log_capture.h"
#include "tests/support/overlay/overlay_test_window.h"
#include "tests/support/scoped_main_thread.h"

namespace {

// Refuses WM_CREATE to the windows of one class made on this thread while it lives: their
// procedure has seen WM_NCCREATE, and sees WM_NCDESTROY as creation fails.
class RefusedCreation {
public:
    explicit RefusedCreation(const wchar_t* className) {
        className_ = className;
        seen_.clear();
        hook_ = ::SetWindowsHookExW(WH_CBT, &RefusedCreation::OnCbt, nullptr, ::GetCurrentThreadId());
    }
    ~RefusedCreation() { ::UnhookWindowsHookEx(hook_); }
    RefusedCreation(const RefusedCreation&) = delete;
    RefusedCreation& operator=(const RefusedCreation&) = delete;

    bool hooked() const { return hook_ != nullptr; }
    // Whether the window's own procedure was handed the message.
    static bool Saw(UINT message) { return seen_.find(static_cast<wchar_t>(message)) != std::wstring::npos; }

private:
    static LRESULT CALLBACK OnCbt(int code, WPARAM wParam, LPARAM lParam) {
        if (code == HCBT_CREATEWND) {
            const HWND window = reinterpret_cast<HWND>(wParam);
            wchar_t name[64] = {};
            ::GetClassNameW(window, name, 64);
            if (className_ == name) {
                procedure_ = reinterpret_cast<WNDPROC>(::SetWindowLongPtrW(
                    window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(static_cast<WNDPROC>(&Refuse))));
            }
        }
        return ::CallNextHookEx(nullptr, code, wParam, lParam);
    }
    static LRESULT CALLBACK Refuse(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        if (message == WM_CREATE) return -1;
        if (message == WM_NCCREATE || message == WM_NCDESTROY) seen_.push_back(static_cast<wchar_t>(message));
        return ::CallWindowProcW(procedure_, window, message, wParam, lParam);
    }

    static inline std::wstring className_;
    static inline std::wstring seen_;
    static inline WNDPROC procedure_ = nullptr;
    HHOOK hook_ = nullptr;
};

TEST(PopupCreation, AWindowThatFailsAfterItsProcedureRanIsDeletedOnceAndTheNotifierStillCompletes) {
    tarnvex::test::ScopedMainThread mainThread;
    tarnvex::test::PrepareTestToolkit();
    {
        SCOPED_TRACE("splash");
        tarnvex::test::LogCapture log;
        RefusedCreation refused(L"SplashWindow");
        ASSERT_TRUE(refused.hooked());
        tarnvex::test::DoubleDeleteWatch watch;
        EXPECT_EQ(SplashWindow::Show(), nullptr);
        EXPECT_EQ(watch.doubles(), 0u);
        EXPECT_TRUE(RefusedCreation::Saw(WM_NCCREATE) && RefusedCreation::Saw(WM_NCDESTROY));
        EXPECT_TRUE(log.contains(L"SplashWindow::Show: the window cannot be created"));
    }
    {
        SCOPED_TRACE("notifier");
        tarnvex::test::LogCapture log;
        RefusedCreation refused(L"NotifierWindow");
        ASSERT_TRUE(refused.hooked());
        int completions = 0;
        tarnvex::test::DoubleDeleteWatch watch;
        NotifierWindow::Show([&completions] { ++completions; }, L"title", L"message");
        EXPECT_EQ(watch.doubles(), 0u);
        EXPECT_EQ(completions, 1);
        EXPECT_TRUE(RefusedCreation::Saw(WM_NCCREATE) && RefusedCreation::Saw(WM_NCDESTROY));
        EXPECT_TRUE(log.contains(L"NotifierWindow::Show: the window cannot be created"));
    }
}

}  // namespace
