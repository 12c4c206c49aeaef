#pragma once

#include <windows.h>

#include "toolkit/core/base/weft_string.h"
#include "toolkit/core/control/notify_pump.h"
#include "toolkit/core/skin/layout_builder.h"
#include "toolkit/core/window_manager/message_filter.h"
#include "toolkit/core/window_manager/window_manager.h"
#include "toolkit/core/window_manager/window_wnd.h"

namespace Weft {

// A skinned top-level window: it owns its window manager, builds its controls
// from the skin layout when created, draws no system frame, answers the
// non-client questions from the skin's size box and caption, reacts to the
// caption buttons by name, keeps its size through DPI changes in mode 2 and
// routes notifications through its notify tables. Every message handler
// takes a handled flag that starts set; clearing it passes the message on.
// UI thread only.
class WindowImplBase : public CWindowWnd,
                       public CNotifyPump,
                       public INotifyUI,
                       public IMessageFilterUI,
                       public IDialogBuilderCallback {
public:
    // DPI modes: off, the remembered size kept, the suggested rectangle followed.
    static constexpr unsigned kDpiOff = 0;
    static constexpr unsigned kDpiFollow = 1;
    static constexpr unsigned kDpiFixedSize = 2;

    WindowImplBase() = default;
    ~WindowImplBase() override = default;

    // At 0, 0 with no size: the layout's "size" gives the window its size.
    HWND CreateDefault(HWND parent, const wchar_t* name, DWORD style, DWORD exStyle);
    void SetDpiMode(unsigned mode) { m_dpiMode = mode; }
    // Centres on the owner (or the work area) and keeps the window inside the work area.
    void CenterWindow();
    // The icon resource as the class's and the window's large and small icon.
    void SetIcon(UINT resourceId);
    void ShowWindow(bool show = true, bool takeFocus = true) override;
    CWindowManagerUI& GetManager() { return m_pm; }

    void Notify(NotifyMessage& msg) override;
    // Enter and Escape for ResponseDefaultKeyEvent, as a pre-message filter:
    // the key still reaches the window.
    LRESULT MessageHandler(UINT message, WPARAM wParam, LPARAM lParam, bool& handled) override;
    CControlUI* CreateControl(const wchar_t* className) override;

protected:
    virtual void InitWindow();
    virtual void OnClick(NotifyMessage& msg);
    virtual CWeftString GetSkinFolder() = 0;
    // The layout: a skin file name or the XML itself.
    virtual CWeftString GetSkinFile() = 0;
    virtual LRESULT ResponseDefaultKeyEvent(WPARAM key);
    virtual LRESULT OnClose(UINT message, WPARAM wParam, LPARAM lParam, bool& handled);
    virtual LRESULT OnDestroy(UINT message, WPARAM wParam, LPARAM lParam, bool& handled);
    virtual LRESULT OnNcActivate(UINT message, WPARAM wParam, LPARAM lParam, bool& handled);
    virtual LRESULT OnNcCalcSize(UINT message, WPARAM wParam, LPARAM lParam, bool& handled);
    virtual LRESULT OnNcPaint(UINT message, WPARAM wParam, LPARAM lParam, bool& handled);
    virtual LRESULT OnNcHitTest(UINT message, WPARAM wParam, LPARAM lParam, bool& handled);
    virtual LRESULT OnGetMinMaxInfo(UINT message, WPARAM wParam, LPARAM lParam, bool& handled);
    virtual LRESULT OnMouseWheel(UINT message, WPARAM wParam, LPARAM lParam, bool& handled);
    virtual LRESULT OnMouseHover(UINT message, WPARAM wParam, LPARAM lParam, bool& handled);
    virtual LRESULT OnDpiChanged(UINT message, WPARAM wParam, LPARAM lParam, bool& handled);
    virtual LRESULT OnSize(UINT message, WPARAM wParam, LPARAM lParam, bool& handled);
    virtual LRESULT OnChar(UINT message, WPARAM wParam, LPARAM lParam, bool& handled);
    virtual LRESULT OnSysCommand(UINT message, WPARAM wParam, LPARAM lParam, bool& handled);
    virtual LRESULT OnCreate(UINT message, WPARAM wParam, LPARAM lParam, bool& handled);
    virtual LRESULT OnKeyDown(UINT message, WPARAM wParam, LPARAM lParam, bool& handled);
    virtual LRESULT OnKillFocus(UINT message, WPARAM wParam, LPARAM lParam, bool& handled);
    virtual LRESULT OnSetFocus(UINT message, WPARAM wParam, LPARAM lParam, bool& handled);
    virtual LRESULT OnLButtonDown(UINT message, WPARAM wParam, LPARAM lParam, bool& handled);
    virtual LRESULT OnLButtonUp(UINT message, WPARAM wParam, LPARAM lParam, bool& handled);
    virtual LRESULT OnMouseMove(UINT message, WPARAM wParam, LPARAM lParam, bool& handled);
    virtual LRESULT HandleCustomMessage(UINT message, WPARAM wParam, LPARAM lParam, bool& handled);
    // The window's style without WS_CAPTION.
    virtual LONG GetStyle();

    const wchar_t* GetSuperClassName() const override;
    UINT GetClassStyle() const override;
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnFinalMessage(HWND window) override;
    const NotifyTable* GetNotifyTable() const override;

    CWindowManagerUI m_pm;

private:
    // The window's present size becomes the one kept in DPI mode 2.
    void RememberSize();

    unsigned m_dpiMode = kDpiOff;
    int m_rememberedWidth = 0;
    int m_rememberedHeight = 0;
    bool m_sizeRemembered = false;
};

}  // namespace Weft
