#pragma once

#include <windows.h>

#include <cstdint>

#include "toolkit/core/base/weft_string.h"
#include "toolkit/core/image/image_draw_info.h"

namespace Weft {

class CControlUI;
class CListHeaderUI;
class CContainerUI;
struct ControlEvent;

// The appearance that all rows of one list (or combo box) share, owned by the
// list and read by the rows when they paint. Colours are 0xAARRGGBB, 0 none.
struct ListInfo {
    static constexpr int kMaxColumns = 64;

    int columnCount = 0;
    // Window coordinates, computed from the header items at each layout.
    RECT columns[kMaxColumns] = {};
    int itemHeight = 0;
    int font = -1;
    UINT textStyle = DT_VCENTER | DT_SINGLELINE;
    RECT textPadding = {};
    uint32_t textColor = 0xFF000000;
    uint32_t bkColor = 0;
    ImageDrawInfo bkImage;
    bool alternateBk = false;
    // With alternateBk, rows whose draw index modulo 2 equals this get no background.
    uint8_t alternateParity = 1;
    uint32_t selectedTextColor = 0xFF000000;
    uint32_t selectedBkColor = 0xFFC1E3FF;
    ImageDrawInfo selectedImage;
    uint32_t hotTextColor = 0xFF000000;
    uint32_t hotBkColor = 0xFFE9F5FF;
    ImageDrawInfo hotImage;
    uint32_t disabledTextColor = 0xFFCCCCCC;
    uint32_t disabledBkColor = 0xFFFFFFFF;
    ImageDrawInfo disabledImage;
    int hLineSize = 0;
    uint32_t hLineColor = 0xFF3C3C3C;
    int vLineSize = 0;
    uint32_t vLineColor = 0xFF3C3C3C;
    bool showHtml = false;
    bool multiExpanding = false;
};

// What a list or combo box offers its rows. Answered to "IListOwner".
class IListOwnerUI {
public:
    virtual ListInfo* GetListInfo() = 0;
    virtual int GetCurSel() const = 0;
    virtual bool SelectItem(int index, bool takeFocus = false, bool sendNotify = true) = 0;
    // Rows hand on the events they do not handle.
    virtual void DoEvent(ControlEvent& event) = 0;
    virtual bool ExpandItem(int index, bool expand = true) = 0;
    virtual int GetExpandedItem() const = 0;

protected:
    ~IListOwnerUI() = default;
};

// Gives a text row the text of a cell; implemented by the caller.
class IListTextProvider {
public:
    virtual CWeftString GetItemText(CControlUI* control, int row, int column) = 0;

protected:
    ~IListTextProvider() = default;
};

// The list as its rows and callers see it. Answered to "IList".
class IListUI : public IListOwnerUI {
public:
    virtual CListHeaderUI* GetHeader() const = 0;
    virtual CContainerUI* GetList() const = 0;
    virtual IListTextProvider* GetTextProvider() const = 0;
    virtual void SetTextProvider(IListTextProvider* provider) = 0;

protected:
    ~IListUI() = default;
};

// A row of a list or combo box. Answered to "IListItem".
class IListItemUI {
public:
    virtual int GetIndex() const = 0;
    virtual void SetIndex(int index) = 0;
    virtual int GetDrawIndex() const = 0;
    virtual void SetDrawIndex(int index) = 0;
    virtual IListOwnerUI* GetOwner() = 0;
    // Stores the control's "IListOwner" part; null leaves the owner as it is.
    virtual void SetOwner(CControlUI* owner) = 0;
    virtual bool IsSelected() const = 0;
    virtual bool Select(bool select = true, bool triggerEvent = true) = 0;
    virtual bool IsExpanded() const = 0;
    virtual bool Expand(bool expand = true) = 0;
    virtual void DrawItemTextColored(HDC dc, const RECT& rect, uint32_t color) = 0;
    virtual void DrawItemText(HDC dc, const RECT& rect) = 0;

protected:
    ~IListItemUI() = default;
};

// Sort order of two rows (passed as pointer-sized integers) with the caller's data.
using ListCompareFunc = int (*)(UINT_PTR first, UINT_PTR second, UINT_PTR data);

// The row part of a control, null when it is none.
IListItemUI* AsListItem(CControlUI* control);
// The owner part of a control, null when it is none.
IListOwnerUI* AsListOwner(CControlUI* control);

}  // namespace Weft
