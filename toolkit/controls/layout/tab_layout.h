#pragma once

#include "toolkit/controls/layout/container.h"

namespace Weft {

// Shows one child at a time ("TabLayout"); the others are hidden. UI thread only.
class CTabLayoutUI : public CContainerUI {
public:
    const wchar_t* GetControlClass() const override;
    void* QueryInterfaceByName(const wchar_t* name) override;
    void SetPos(RECT rect, bool needInvalidate = true) override;
    void SetAttribute(const wchar_t* name, const wchar_t* value) override;

    bool Add(CControlUI* control) override;
    bool AddAt(CControlUI* control, int index) override;
    bool Remove(CControlUI* control, bool doNotDestroy) override;
    void RemoveAll() override;

    int GetCurSel() const { return m_iCurSel; }
    // False outside [0, count). "tabselect" carries the new and the old index.
    bool SelectItem(int index, bool notify = true);
    bool SelectItemByControl(CControlUI* control, bool notify = true);

private:
    int m_iCurSel = -1;
};

}  // namespace Weft
