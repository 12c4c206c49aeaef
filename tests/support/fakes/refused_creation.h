#pragma once

#include <windows.h>

#include <string>

namespace tarnvex::test {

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

}  // namespace tarnvex::test
