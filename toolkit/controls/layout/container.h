#pragma once

#include <windows.h>

#include "toolkit/controls/layout/scroll_owner.h"
#include "toolkit/core/base/pointer_array.h"
#include "toolkit/core/control/container.h"
#include "toolkit/core/control/control.h"

namespace Weft {

class CScrollBarUI;

// The control that owns children: their order, an inset, the padding and
// alignment the layouts read, two optional scroll bars with the scroll
// operations, hit-testing and painting of the subtree, and keyboard and wheel
// scrolling. Its own placement gives every child the whole inner rectangle;
// the layouts replace it. UI thread only.
class CContainerUI : public CControlUI, public IContainerUI, public IScrollOwnerUI {
public:
    CContainerUI();
    ~CContainerUI() override;

    const wchar_t* GetControlClass() const override;
    void* QueryInterfaceByName(const wchar_t* name) override;
    void SetManager(CWindowManagerUI* manager, CControlUI* parent, bool init) override;
    RECT GetClientPos() const override;
    void SetPos(RECT rect, bool needInvalidate = true) override;
    void Move(SIZE offset, bool needInvalidate = true) override;
    void SetVisible(bool visible) override;
    void SetInternVisible(bool visible) override;
    void SetMouseEnabled(bool enabled) override;
    CControlUI* FindControl(FindControlProc proc, void* data, UINT flags) override;
    void OnDpiScaleChanged() override;
    void DoEvent(ControlEvent& event) override;
    void SetAttribute(const wchar_t* name, const wchar_t* value) override;
    bool DoPaint(HDC dc, const RECT& paint, CControlUI* stopControl) override;

    CControlUI* GetItemAtIndex(int index) const override;
    int GetItemIndex(CControlUI* control) const override;
    // False, nothing changed, for a control that is no child or an index
    // outside the list.
    bool SetItemIndex(CControlUI* control, int index) override;
    bool MoveItemRun(CControlUI* first, int count, int newIndex) override;
    int GetCount() const override;
    bool Add(CControlUI* control) override;
    bool AddAt(CControlUI* control, int index) override;
    bool Remove(CControlUI* control, bool doNotDestroy) override;
    bool RemoveAt(int index, bool doNotDestroy) override;
    void RemoveAll() override;
    // Appends the controls in their order with one layout request for all of them; stops
    // at a null or refused control. The number appended. Without `repaint` the list is only
    // marked for the next layout: a caller that appends many times in one step asks for the
    // repaint once, each request being a round trip to the window system.
    int AddItems(CControlUI* const* controls, int count, bool repaint = true);

    // The inset as stored: scaled when it was set.
    virtual RECT GetInset() const;
    // Unscaled pixels.
    virtual void SetInset(RECT inset);
    virtual int GetChildPadding() const;
    virtual void SetChildPadding(int padding);
    // 0 left, 1 center, 2 right.
    virtual UINT GetChildAlign() const;
    virtual void SetChildAlign(UINT align);
    // 0 top, 4 vcenter, 8 bottom.
    virtual UINT GetChildVAlign() const;
    virtual void SetChildVAlign(UINT align);
    virtual bool IsAutoDestroy() const;
    virtual void SetAutoDestroy(bool on);
    virtual bool IsDelayedDestroy() const;
    virtual void SetDelayedDestroy(bool on);
    virtual bool IsMouseChildEnabled() const;
    virtual void SetMouseChildEnabled(bool on);
    // The first visible, enabled list item from `index` in the direction;
    // backward falls back to a forward search from 0. -1 for none.
    virtual int FindSelectable(int index, bool forward) const;

    // The owner of its own scroll bars.
    CControlUI* GetOwnerControl() override { return this; }
    // Sizes: cx horizontal, cy vertical; a missing or hidden bar is 0.
    virtual SIZE GetScrollPos() const;
    virtual SIZE GetScrollRange() const;
    // Moves the non-float children by the change; no layout.
    virtual void SetScrollPos(SIZE position);
    virtual void SetScrollStepSize(SIZE step);
    virtual SIZE GetScrollStepSize() const;
    virtual void ScrollLineUp();
    virtual void ScrollLineDown();
    virtual void ScrollPageUp();
    virtual void ScrollPageDown();
    virtual void ScrollToTop();
    virtual void ScrollToBottom();
    virtual void ScrollLineLeft();
    virtual void ScrollLineRight();
    virtual void ScrollPageLeft();
    virtual void ScrollPageRight();
    virtual void ScrollToLeftEnd();
    virtual void ScrollToRightEnd();
    virtual void EnableScrollBars(bool vertical, bool horizontal);
    virtual CScrollBarUI* GetVScrollBar() const;
    virtual CScrollBarUI* GetHScrollBar() const;
    virtual void PlaceFloatChild(int index);
    // Shows, hides, places and ranges the bars for content of the given
    // extent inside `rc`; lays the container out again only when a bar comes,
    // goes, or its new range moved the position.
    virtual void UpdateScrollBars(RECT rc, int cxRequired, int cyRequired);

protected:
    // The rectangle less the inset.
    RECT InsetRect() const;
    // The rectangle less the inset and the visible bars.
    RECT InnerRect() const;
    bool IsBarVisible(const CScrollBarUI* bar) const;
    // The children meeting `paint` (float ones also outside the inner
    // rectangle), then the visible bars; false once `stopControl` is reached.
    bool PaintItems(HDC dc, const RECT& paint, CControlUI* stopControl);
    bool PaintScrollBars(HDC dc, const RECT& paint, CControlUI* stopControl);
    // A container that is not mouse-enabled hands mouse kinds to its parent,
    // or without one to the control base; true when it handed this one on.
    bool HandOnMouseEvent(ControlEvent& event);
    // Moves the visible bars to `position`; how far each one moved.
    SIZE MoveScrollBars(SIZE position);
    int VisibleBarWidth() const;
    int VisibleBarHeight() const;
    // Deletes a removed child: after the current message when asked and on a
    // window, else at once.
    void DestroyChild(CControlUI* child);
    // Places the visible float children by their own rule and hands every
    // other visible child, with its index, to `place`.
    template <typename Place>
    void PlaceChildren(Place&& place) {
        for (int i = 0; i < m_items.GetSize(); ++i) {
            auto* child = static_cast<CControlUI*>(m_items[i]);
            if (!child->IsVisible()) continue;
            if (child->IsFloat()) {
                PlaceFloatChild(i);
                continue;
            }
            place(child, i);
        }
    }

    CPointerArray m_items;
    RECT m_rcInset = {};
    int m_iChildPadding = 0;
    UINT m_iChildAlign = 0;
    UINT m_iChildVAlign = 0;
    bool m_bAutoDestroy = true;
    bool m_bDelayedDestroy = true;
    bool m_bMouseChildEnabled = true;
    bool m_bScrollProcess = false;
    int m_nScrollStepX = 0;
    int m_nScrollStepY = 0;
    CScrollBarUI* m_pVerticalScrollBar = nullptr;
    CScrollBarUI* m_pHorizontalScrollBar = nullptr;

private:
    // Initialises and inserts the control without asking for a layout.
    bool InsertChild(CControlUI* control, int index);
    void SetScrollPosition(int cx, int cy) { SetScrollPos(SIZE{cx, cy}); }
    int VerticalLineStep() const;
    int HorizontalLineStep() const;
    void Relayout(bool invalidate);
    void ResetBar(CScrollBarUI* bar);
    void UpdateOneBar(CScrollBarUI* bar, bool vertical, const RECT& rc, int required);
    void UpdateBothBars(RECT rc, int cxRequired, int cyRequired);
};

}  // namespace Weft
