#pragma once

#include <windows.h>

namespace Weft {

// The owner of one window handle: class registration (or superclassing),
// creation, subclassing, the static window procedures that route messages to
// the object, a modal loop and small conveniences. The object outlives its
// window: after WM_NCDESTROY it no longer refers to the handle and
// OnFinalMessage runs. UI thread only.
class CWindowWnd {
public:
    CWindowWnd() = default;
    virtual ~CWindowWnd() = default;
    CWindowWnd(const CWindowWnd&) = delete;
    CWindowWnd& operator=(const CWindowWnd&) = delete;

    HWND GetHWND() const { return m_hWnd; }
    operator HWND() const { return m_hWnd; }  // NOLINT

    // Registers the class and creates the window with this object as its
    // creation data; null on failure.
    HWND Create(HWND parent,
                const wchar_t* name,
                DWORD style,
                DWORD exStyle,
                int x,
                int y,
                int cx,
                int cy,
                HMENU menu = nullptr);
    HWND CreateAt(HWND parent, const wchar_t* name, DWORD style, DWORD exStyle, const RECT& rect, HMENU menu = nullptr);
    // Takes over an existing window's procedure; null (and nothing changed)
    // when it cannot be replaced.
    HWND Subclass(HWND window);
    void Unsubclass();
    virtual void ShowWindow(bool show = true, bool takeFocus = true);
    // Shows the window and runs messages, its owner disabled, until the
    // window is gone; the answer is the wParam of its WM_CLOSE.
    UINT ShowModal();
    // Posts WM_CLOSE with the result code.
    void Close(UINT result = IDOK);
    // Resizes the window, where it is, so that its client area becomes cx x cy;
    // -1 keeps the current client width or height. The scaled form first
    // multiplies both by the DPI factor while scaling is on.
    void ResizeClient(int cx = -1, int cy = -1);
    void ResizeClientScaled(int cx = -1, int cy = -1);
    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    LRESULT PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);

protected:
    virtual const wchar_t* GetWindowClassName() const = 0;
    // The class this one copies; null registers a class of its own.
    virtual const wchar_t* GetSuperClassName() const;
    virtual UINT GetClassStyle() const;
    virtual LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);
    virtual void OnFinalMessage(HWND window);

    // To the previous window procedure (DefWindowProcW unless superclassed or subclassed).
    LRESULT CallWindowProc(UINT message, WPARAM wParam, LPARAM lParam);

    HWND m_hWnd = nullptr;
    WNDPROC m_OldWndProc = ::DefWindowProcW;
    bool m_bSubclassed = false;

private:
    bool RegisterWindowClass();
    bool RegisterSuperclass();
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    static LRESULT CALLBACK ControlProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    // The common body of both procedures, once the object is found.
    static LRESULT Route(CWindowWnd* self,
                         HWND window,
                         UINT message,
                         WPARAM wParam,
                         LPARAM lParam,
                         void (*forget)(HWND));
};

}  // namespace Weft
