#pragma once

#include <windows.h>

#include <ole2.h>

#include <wrl/client.h>

#include "foundation/win/win_handle.h"
#include "toolkit/controls/activex/activex_host.h"
#include "toolkit/core/control/control.h"
#include "toolkit/core/window_manager/message_filter.h"

namespace Weft {

class CActiveXCtrl;

// Embeds an OLE control in a skinned window: creates it from a CLSID or
// ProgID (optionally from a given DLL without registration), acts as its
// container through a site object, activates it in place (window-less when
// the object can, else in a child window of its own), keeps it at the
// control's rectangle and visibility, paints a window-less object and hands
// it the window's input. UI thread only.
class CActiveXUI : public CControlUI, public IMessageFilterUI, public IActiveXHostUI {
public:
    CActiveXUI();
    ~CActiveXUI() override;

    const wchar_t* GetControlClass() const override;
    void* QueryInterfaceByName(const wchar_t* name) override;
    UINT GetControlFlags() const override;
    HWND GetNativeWindow() const override;
    void SetPos(RECT rect, bool needInvalidate = true) override;
    void Move(SIZE offset, bool needInvalidate = true) override;
    void SetVisible(bool visible) override;
    void SetInternVisible(bool visible) override;
    void SetAttribute(const wchar_t* name, const wchar_t* value) override;
    bool DoPaint(HDC dc, const RECT& paint, CControlUI* stopControl) override;

    // Releases the object and its site; the control is then empty.
    virtual void ReleaseControl();
    // Creates, initialises and activates the object; false leaves the control empty.
    virtual bool DoCreateControl();

    LRESULT MessageHandler(UINT message, WPARAM wParam, LPARAM lParam, bool& handled) override;

    CControlUI* GetHostControl() override { return this; }
    IMessageFilterUI* GetHostFilter() override { return this; }
    IOleObject* GetHostedObject() const override { return m_pUnk; }
    RECT ObjectRect() const override;
    HWND GetHostWindow() const override { return m_hwndHost; }
    void SetHostWindow(HWND window) override { m_hwndHost = window; }

    // Refuses GUID_NULL. The object is made now when delayed creation is off,
    // else at the next placement.
    bool CreateControl(const CLSID& clsid);
    // A CLSID in braces or a ProgID; at most the first 99 characters count.
    bool CreateControl(const wchar_t* clsidOrProgId);
    void SetDelayCreate(bool delay);
    bool IsDelayCreate() const { return m_bDelayCreate; }
    const CLSID& GetClsid() const { return m_clsid; }
    void SetModuleName(const wchar_t* name) { m_sModuleName = name != nullptr ? name : L""; }
    const CWeftString& GetModuleName() const { return m_sModuleName; }
    // E_POINTER without `object`, E_PENDING while there is no object.
    HRESULT QueryControl(REFIID iid, void** object);

protected:
    // A windowed object's child window follows the control.
    void MoveChildWindow();
    void ShowChildWindow();

    CWeftString m_sModuleName;
    bool m_bCreated = false;
    bool m_bDelayCreate = true;
    IOleObject* m_pUnk = nullptr;
    CActiveXCtrl* m_pControl = nullptr;
    HWND m_hwndHost = nullptr;
    bool m_bComInitialised = false;
    CLSID m_clsid = {};

private:
    // Asks the module's class factory; null when it has none or it fails.
    Microsoft::WRL::ComPtr<IOleObject> CreateFromModule();
    // Held while an object from it may live.
    utility::UniqueModule m_module;
};

}  // namespace Weft
