#pragma once

#include <windows.h>

#include <cstdint>

#include "toolkit/controls/layout/container.h"
#include "toolkit/controls/layout/vertical_layout.h"
#include "toolkit/controls/list/list_interfaces.h"
#include "toolkit/core/window_manager/window_manager.h"
#include "toolkit/core/window_manager/window_wnd.h"

namespace Weft {

class CComboUI;

// The scrolling body of the combo box's pop-up: the combo's rows, painted
// with its appearance. It never deletes them. UI thread only.
class CComboBodyUI : public CVerticalLayoutUI {
public:
    explicit CComboBodyUI(CComboUI* owner) : m_pOwner(owner) {}

    const wchar_t* GetControlClass() const override;
    bool DoPaint(HDC dc, const RECT& paint, CControlUI* stopControl) override;

private:
    CComboUI* m_pOwner;
};

// The borderless pop-up window of an open combo box. It borrows the combo's
// rows while open and gives them back when it closes; it deletes itself after
// its last message. UI thread only.
class CComboWnd : public CWindowWnd {
public:
    // Places and shows the pop-up below (or above) the box; false when the
    // window cannot be made (the object is then the caller's to delete).
    bool Init(CComboUI* owner);
    void EnsureVisible(int index);
    void Scroll(int dx, int dy);
    // Closes the window at once for an owner that is being destroyed: the
    // rows go back, nothing else of the owner is touched.
    void CloseForDyingOwner();
    CComboBodyUI* GetBody() const { return m_pLayout; }

protected:
    const wchar_t* GetWindowClassName() const override;
    UINT GetClassStyle() const override;
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnFinalMessage(HWND window) override;

private:
    void OnCreate();
    void GiveRowsBack();

    CWindowManagerUI m_pm;
    CComboUI* m_pOwner = nullptr;
    CComboBodyUI* m_pLayout = nullptr;
    int m_iOldSel = -1;
    bool m_bScrollBarClicked = false;
    bool m_bOwnerDying = false;
};

// A closed box showing the current row of a list of rows, opening a pop-up
// with all of them ("Combo"). The rows stay its children. UI thread only.
class CComboUI : public CContainerUI, public IListOwnerUI {
    friend class CComboWnd;

public:
    CComboUI();
    ~CComboUI() override;

    const wchar_t* GetControlClass() const override;
    void* QueryInterfaceByName(const wchar_t* name) override;
    UINT GetControlFlags() const override;
    bool Activate() override;
    CWeftString GetText() const override;
    void SetPos(RECT rect, bool needInvalidate = true) override;
    void Move(SIZE offset, bool needInvalidate = true) override;
    void SetEnabled(bool enabled) override;
    void DoInit() override {}
    void OnDpiScaleChanged() override;
    void DoEvent(ControlEvent& event) override;
    void SetAttribute(const wchar_t* name, const wchar_t* value) override;
    SIZE EstimateSize(SIZE available) override;
    bool DoPaint(HDC dc, const RECT& paint, CControlUI* stopControl) override;
    void PaintStatusImage(HDC dc) override;
    void PaintText(HDC dc) override;

    bool SetItemIndex(CControlUI* control, int index) override;
    bool MoveItemRun(CControlUI* first, int count, int newIndex) override;
    bool Add(CControlUI* control) override;
    bool AddAt(CControlUI* control, int index) override;
    bool Remove(CControlUI* control, bool doNotDestroy) override;
    bool RemoveAt(int index, bool doNotDestroy) override;
    void RemoveAll() override;

    ListInfo* GetListInfo() override { return &m_info; }
    int GetCurSel() const override { return m_iCurSel; }
    bool SelectItem(int index, bool takeFocus = false, bool sendNotify = true) override;
    bool ExpandItem(int, bool = true) override { return false; }
    int GetExpandedItem() const override { return -1; }

    // Selects the nearest selectable row from `index` without closing the pop-up.
    void SelectNearest(int index, bool forward);
    const CWeftString& GetDropBoxAttributeList() const { return m_sDropBoxAttributes; }
    void SetDropBoxAttributeList(const wchar_t* list) { m_sDropBoxAttributes = list; }
    SIZE GetDropBoxSize() const { return m_szDropBox; }
    // Unscaled pixels.
    void SetDropBoxSize(SIZE size);
    // Shown in the box instead of the current row while not empty.
    void SetDisplayText(const wchar_t* text);
    CComboWnd* GetDropWindow() const { return m_pWindow; }
    uint32_t GetState() const { return m_uButtonState; }

private:
    void SetImage(ImageDrawInfo& info, const wchar_t* image);
    bool DrawRecord(HDC dc, ImageDrawInfo& info);
    // A row that leaves the box also leaves an open pop-up (all rows for
    // null), so the pop-up never holds a row that is gone.
    void ForgetInDropWindow(CControlUI* row);

    CComboWnd* m_pWindow = nullptr;
    int m_iCurSel = -1;
    bool m_bShowText = true;
    bool m_bCloseOnSelect = true;
    CWeftString m_sDisplayText;
    uint32_t m_dwShowTextColor = 0;
    RECT m_rcTextPaddingRaw = {};
    RECT m_rcTextPadding = {};
    CWeftString m_sDropBoxAttributes;
    SIZE m_szDropBoxRaw = {0, 150};
    SIZE m_szDropBox = {0, 150};
    uint32_t m_uButtonState = 0;
    uint32_t m_dwHotBkColor = 0;
    uint32_t m_dwPushedBkColor = 0;
    uint32_t m_dwTextColor = 0;
    int m_iFont = -1;
    int m_iItemHeightRaw = 0;
    RECT m_rcItemTextPaddingRaw = {};
    ImageDrawInfo m_normalImage;
    ImageDrawInfo m_hotImage;
    ImageDrawInfo m_pushedImage;
    ImageDrawInfo m_focusedImage;
    ImageDrawInfo m_disabledImage;
    ListInfo m_info;
};

}  // namespace Weft
