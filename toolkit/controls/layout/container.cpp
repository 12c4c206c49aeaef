/*
 * Holds child controls in m_items and optional vertical and horizontal scroll bars, and lays out,
 * paints, hit-tests and scrolls them. InsetRect is the item minus the inset; InnerRect also takes
 * off the visible bars and serves as the clip and hit area for non-float children. Children enter
 * through InsertChild, which attaches them to the manager before they join the list. They leave by
 * being deleted at once, handed to the manager's delayed cleanup, or left to the caller, depending
 * on m_bAutoDestroy, m_bDelayedDestroy and doNotDestroy. Setters and list changes call NeedUpdate
 * so that layout is redone.
 */
#include "toolkit/controls/layout/container.h"

#include <algorithm>
#include <cwchar>

#include "toolkit/controls/layout/scroll_bar.h"
#include "toolkit/core/control/notify.h"
#include "toolkit/core/graphics/dpi_scaling.h"
#include "toolkit/core/skin/attribute_text.h"
#include "toolkit/core/window_manager/window_manager.h"
#include "toolkit/render/canvas/canvas.h"

namespace Weft {

namespace {

// IntersectRect reports FALSE for an empty intersection, so rectangles that only touch along an
// edge do not meet.
bool Meets(const RECT& a, const RECT& b) {
    RECT common;
    return ::IntersectRect(&common, &a, &b) != FALSE;
}

}  // namespace

CContainerUI::CContainerUI() = default;

CContainerUI::~CContainerUI() {
    // Owned children go at once: nothing of the container is left to wait for.
    m_bDelayedDestroy = false;
    RemoveAll();
    // The scroll bars are deleted here whatever m_bAutoDestroy says.
    if (m_pVerticalScrollBar != nullptr) m_pVerticalScrollBar->Delete();
    if (m_pHorizontalScrollBar != nullptr) m_pHorizontalScrollBar->Delete();
}

const wchar_t* CContainerUI::GetControlClass() const {
    return L"Container";
}

void* CContainerUI::QueryInterfaceByName(const wchar_t* name) {
    if (wcscmp(name, L"IContainer") == 0) return static_cast<IContainerUI*>(this);
    if (wcscmp(name, L"Container") == 0) return this;
    return CControlUI::QueryInterfaceByName(name);
}

void CContainerUI::SetManager(CWindowManagerUI* manager, CControlUI* parent, bool init) {
    // Children are ready before their container initialises.
    for (int i = 0; i < m_items.GetSize(); ++i)
        static_cast<CControlUI*>(m_items[i])->SetManager(manager, this, init);
    if (m_pVerticalScrollBar != nullptr) m_pVerticalScrollBar->SetManager(manager, this, init);
    if (m_pHorizontalScrollBar != nullptr) m_pHorizontalScrollBar->SetManager(manager, this, init);
    CControlUI::SetManager(manager, parent, init);
}

bool CContainerUI::IsBarVisible(const CScrollBarUI* bar) const {
    return bar != nullptr && bar->IsVisible();
}

int CContainerUI::VisibleBarWidth() const {
    return IsBarVisible(m_pVerticalScrollBar) ? m_pVerticalScrollBar->GetFixedWidth() : 0;
}

int CContainerUI::VisibleBarHeight() const {
    return IsBarVisible(m_pHorizontalScrollBar) ? m_pHorizontalScrollBar->GetFixedHeight() : 0;
}

RECT CContainerUI::InsetRect() const {
    return {m_rcItem.left + m_rcInset.left, m_rcItem.top + m_rcInset.top, m_rcItem.right - m_rcInset.right,
            m_rcItem.bottom - m_rcInset.bottom};
}

RECT CContainerUI::InnerRect() const {
    RECT rc = InsetRect();
    // With a 200-wide item, an inset of 5 on each side and a visible 12-wide vertical bar, the
    // inner right edge is 200-5-12 = 183 from the item's left.
    rc.right -= VisibleBarWidth();
    rc.bottom -= VisibleBarHeight();
    return rc;
}

RECT CContainerUI::GetClientPos() const {
    return InnerRect();
}

void CContainerUI::SetPos(RECT rect, bool needInvalidate) {
    CControlUI::SetPos(rect, needInvalidate);
    if (m_items.IsEmpty()) return;
    // Children are laid out in content coordinates: with a vertical range of 300 and position 100,
    // the top moves up 100 and the bottom moves down 200, making the area 300 taller than the
    // view.
    RECT inner = InsetRect();
    if (IsBarVisible(m_pVerticalScrollBar)) {
        inner.top -= m_pVerticalScrollBar->GetScrollPos();
        inner.bottom += m_pVerticalScrollBar->GetScrollRange() - m_pVerticalScrollBar->GetScrollPos();
        inner.right -= m_pVerticalScrollBar->GetFixedWidth();
    }
    if (IsBarVisible(m_pHorizontalScrollBar)) {
        inner.left -= m_pHorizontalScrollBar->GetScrollPos();
        inner.right += m_pHorizontalScrollBar->GetScrollRange() - m_pHorizontalScrollBar->GetScrollPos();
        inner.bottom -= m_pHorizontalScrollBar->GetFixedHeight();
    }
    // Each child is given the whole area, clamped to its minimum and maximum; a maximum below the
    // minimum acts as the minimum (width 400, min 50, max 0 gives 50).
    PlaceChildren([&](CControlUI* child, int) {
        const int width = std::clamp<int>(inner.right - inner.left, child->GetMinWidth(),
                                          std::max(child->GetMinWidth(), child->GetMaxWidth()));
        const int height = std::clamp<int>(inner.bottom - inner.top, child->GetMinHeight(),
                                           std::max(child->GetMinHeight(), child->GetMaxHeight()));
        child->SetPos({inner.left, inner.top, inner.left + width, inner.top + height}, false);
    });
}

void CContainerUI::PlaceFloatChild(int index) {
    if (index < 0 || index >= m_items.GetSize()) return;
    auto* child = static_cast<CControlUI*>(m_items[index]);
    if (!child->IsVisible() || !child->IsFloat()) return;
    // Float percents scale the container's width and height, and the fixed offset is added. With
    // width 200, a percent of 0.5 and an x of 10, the left is 110; right and bottom also add the
    // child's fixed size.
    const double width = GetWidth();
    const double height = GetHeight();
    const SIZE xy = child->GetFixedXY();
    double percent[4];
    child->GetFloatPercent(percent);
    const RECT rect = {static_cast<int>(width * percent[0]) + xy.cx, static_cast<int>(height * percent[1]) + xy.cy,
                       static_cast<int>(width * percent[2]) + child->GetFixedWidth() + xy.cx,
                       static_cast<int>(height * percent[3]) + child->GetFixedHeight() + xy.cy};
    child->SetPos(rect, false);
}

void CContainerUI::Move(SIZE offset, bool needInvalidate) {
    CControlUI::Move(offset, needInvalidate);
    // Bars and visible children are moved by the same offset without invalidating each one; hidden
    // children keep their old position.
    if (IsBarVisible(m_pVerticalScrollBar)) m_pVerticalScrollBar->Move(offset, false);
    if (IsBarVisible(m_pHorizontalScrollBar)) m_pHorizontalScrollBar->Move(offset, false);
    for (int i = 0; i < m_items.GetSize(); ++i) {
        auto* child = static_cast<CControlUI*>(m_items[i]);
        if (child->IsVisible()) child->Move(offset, false);
    }
}

void CContainerUI::SetVisible(bool visible) {
    // Children receive the container's resulting IsVisible(), not the argument, through their
    // internal visibility.
    if (m_bVisible == visible) return;
    CControlUI::SetVisible(visible);
    for (int i = 0; i < m_items.GetSize(); ++i)
        static_cast<CControlUI*>(m_items[i])->SetInternVisible(IsVisible());
}

void CContainerUI::SetInternVisible(bool visible) {
    // Internal visibility is passed all the way down, so nested containers hide and show their
    // whole subtree.
    CControlUI::SetInternVisible(visible);
    for (int i = 0; i < m_items.GetSize(); ++i)
        static_cast<CControlUI*>(m_items[i])->SetInternVisible(IsVisible());
}

void CContainerUI::SetMouseEnabled(bool enabled) {
    if (m_pVerticalScrollBar != nullptr) m_pVerticalScrollBar->SetMouseEnabled(enabled);
    if (m_pHorizontalScrollBar != nullptr) m_pHorizontalScrollBar->SetMouseEnabled(enabled);
    CControlUI::SetMouseEnabled(enabled);
}

void CContainerUI::OnDpiScaleChanged() {
    CControlUI::OnDpiScaleChanged();
    for (int i = 0; i < m_items.GetSize(); ++i)
        static_cast<CControlUI*>(m_items[i])->OnDpiScaleChanged();
    // Children were just scaled in the loop. A bar that is also an item was among them, so it is
    // skipped here, and the horizontal bar is skipped when it is the same object as the vertical
    // one.
    if (m_pVerticalScrollBar != nullptr && GetItemIndex(m_pVerticalScrollBar) < 0) {
        m_pVerticalScrollBar->OnDpiScaleChanged();
    }
    if (m_pHorizontalScrollBar != nullptr && m_pHorizontalScrollBar != m_pVerticalScrollBar &&
        GetItemIndex(m_pHorizontalScrollBar) < 0) {
        m_pHorizontalScrollBar->OnDpiScaleChanged();
    }
}

// Child list ---------------------------------------------------------------

CControlUI* CContainerUI::GetItemAtIndex(int index) const {
    if (index < 0 || index >= m_items.GetSize()) return nullptr;
    return static_cast<CControlUI*>(m_items[index]);
}

int CContainerUI::GetItemIndex(CControlUI* control) const {
    // A null control yields -1 without searching the list.
    return control == nullptr ? -1 : m_items.Find(control);
}

int CContainerUI::GetCount() const {
    return m_items.GetSize();
}

bool CContainerUI::Add(CControlUI* control) {
    // The base insert: a class that extends AddAt extends Add on its own.
    return CContainerUI::AddAt(control, m_items.GetSize());
}

bool CContainerUI::AddAt(CControlUI* control, int index) {
    // Index equal to the size appends; a null control or an out-of-range index fails without
    // touching the list.
    if (control == nullptr || index < 0 || index > m_items.GetSize()) return false;
    if (IsVisible()) NeedUpdate();
    return InsertChild(control, index);
}

int CContainerUI::AddItems(CControlUI* const* controls, int count, bool repaint) {
    int added = 0;
    // Insertion stops at the first null or failed insert, and earlier children stay added: {a, b,
    // null, c} with count 4 adds 2.
    while (added < count && controls[added] != nullptr && InsertChild(controls[added], m_items.GetSize()))
        ++added;
    if (added == 0 || !IsVisible()) return added;
    // Without repaint, only this container and the manager are flagged for update, instead of a
    // call to NeedUpdate.
    if (repaint) {
        NeedUpdate();
    } else {
        m_bUpdateNeeded = true;
        if (m_pManager != nullptr) m_pManager->NeedUpdate();
    }
    return added;
}

bool CContainerUI::InsertChild(CControlUI* control, int index) {
    if (m_pManager != nullptr) {
        // The child gets its manager and parent before it joins the list; with no manager, only
        // its parent is set.
        m_pManager->InitControls(control, this);
    } else {
        control->SetManager(nullptr, this, false);
    }
    // A new child of a hidden container starts internally hidden.
    if (!IsVisible()) control->SetInternVisible(false);
    if (!m_items.InsertAt(index, control)) return false;
    // UI Automation hears of the child only after it is really in the list.
    if (m_pManager != nullptr) m_pManager->UiaNotifyControlAdded(control);
    return true;
}

void CContainerUI::DestroyChild(CControlUI* child) {
    // Delayed destroy needs a manager to queue the child; without one, the child is deleted at
    // once.
    if (m_bDelayedDestroy && m_pManager != nullptr) {
        m_pManager->AddDelayedCleanup(child);
    } else {
        child->Delete();
    }
}

bool CContainerUI::Remove(CControlUI* control, bool doNotDestroy) {
    const int index = GetItemIndex(control);
    if (index < 0) return false;
    NeedUpdate();
    // The removal notification names the container, not the removed child.
    if (m_pManager != nullptr) m_pManager->UiaNotifyControlRemoved(this);
    const bool removed = m_items.Remove(index);
    // With doNotDestroy or auto-destroy off, the child stays alive and the caller owns it.
    if (!doNotDestroy && m_bAutoDestroy) DestroyChild(control);
    return removed;
}

bool CContainerUI::RemoveAt(int index, bool doNotDestroy) {
    CControlUI* control = GetItemAtIndex(index);
    return control != nullptr && Remove(control, doNotDestroy);
}

void CContainerUI::RemoveAll() {
    const bool hadChildren = !m_items.IsEmpty();
    // The list is copied and emptied before any child is destroyed, so it is already empty while
    // they go.
    CPointerArray children(m_items);
    m_items.Empty();
    if (m_bAutoDestroy) {
        for (int i = 0; i < children.GetSize(); ++i)
            DestroyChild(static_cast<CControlUI*>(children[i]));
    }
    NeedUpdate();
    // NeedUpdate runs even for an empty container; the UI Automation notification is sent only if
    // children were removed.
    if (hadChildren && m_pManager != nullptr) m_pManager->UiaNotifyControlRemoved(this);
}

bool CContainerUI::SetItemIndex(CControlUI* control, int index) {
    const int current = GetItemIndex(control);
    // The index is checked before the control leaves the list, so a failure
    // never leaves it outside the list with nobody owning it.
    if (current < 0 || index < 0 || index >= m_items.GetSize()) return false;
    NeedUpdate();
    m_items.Remove(current);
    if (!m_items.InsertAt(index, control)) {
        // If the new slot cannot be taken, the control goes back to its old index.
        m_items.InsertAt(current, control);
        return false;
    }
    if (m_pManager != nullptr) m_pManager->UiaNotifyChildrenReordered(this);
    return true;
}

bool CContainerUI::MoveItemRun(CControlUI* first, int count, int newIndex) {
    const int current = GetItemIndex(first);
    if (current < 0 || count < 0 || newIndex < 0) return false;
    if (current == newIndex) return true;
    // Both the run and its target must fit within the count: with 10 items, a run of 3 moved to
    // index 8 ends at 11 and fails.
    if (current + count > GetCount() || newIndex + count > GetCount()) return false;
    // The run is copied before removal, and newIndex counts positions in the list without the run.
    // For ABCDE, moving B and C (index 1, count 2) to 2 leaves ADE, then gives ADBCE.
    CPointerArray run(count);
    for (int i = 0; i < count; ++i)
        run.Add(m_items[current + i]);
    m_items.Remove(current, count);
    for (int i = 0; i < count; ++i) {
        if (!m_items.InsertAt(newIndex + i, run[i])) return false;
    }
    NeedUpdate();
    if (m_pManager != nullptr) m_pManager->UiaNotifyChildrenReordered(this);
    return true;
}

// Settings -----------------------------------------------------------------

RECT CContainerUI::GetInset() const {
    return m_rcInset;
}

void CContainerUI::SetInset(RECT inset) {
    // The inset is stored already scaled, so GetInset returns scaled values.
    m_rcInset = IsDpiScaled() ? ScaleRect(inset) : inset;
    NeedUpdate();
}

int CContainerUI::GetChildPadding() const {
    return m_iChildPadding;
}

void CContainerUI::SetChildPadding(int padding) {
    // Padding is scaled first, then floored at 0.
    m_iChildPadding = std::max(0, IsDpiScaled() ? Weft::ScaleValue(padding) : padding);
    NeedUpdate();
}

UINT CContainerUI::GetChildAlign() const {
    return m_iChildAlign;
}

void CContainerUI::SetChildAlign(UINT align) {
    m_iChildAlign = align;
    NeedUpdate();
}

UINT CContainerUI::GetChildVAlign() const {
    return m_iChildVAlign;
}

void CContainerUI::SetChildVAlign(UINT align) {
    m_iChildVAlign = align;
    NeedUpdate();
}

bool CContainerUI::IsAutoDestroy() const {
    return m_bAutoDestroy;
}

void CContainerUI::SetAutoDestroy(bool on) {
    m_bAutoDestroy = on;
}

bool CContainerUI::IsDelayedDestroy() const {
    return m_bDelayedDestroy;
}

void CContainerUI::SetDelayedDestroy(bool on) {
    m_bDelayedDestroy = on;
}

bool CContainerUI::IsMouseChildEnabled() const {
    return m_bMouseChildEnabled;
}

void CContainerUI::SetMouseChildEnabled(bool on) {
    m_bMouseChildEnabled = on;
}

// A child can be selected when it exposes IListItem, is visible and is enabled. The start index is
// clamped, so 5 items and index 9 start at 4.
int CContainerUI::FindSelectable(int index, bool forward) const {
    const int count = GetCount();
    if (count == 0) return -1;
    index = std::clamp(index, 0, count - 1);
    const auto selectable = [this](int i) {
        auto* child = static_cast<CControlUI*>(m_items[i]);
        return child->QueryInterfaceByName(L"IListItem") != nullptr && child->IsVisible() && child->IsEnabled();
    };
    if (forward) {
        for (int i = index; i < count; ++i) {
            if (selectable(i)) return i;
        }
        return -1;
    }
    for (int i = index; i >= 0; --i) {
        if (selectable(i)) return i;
    }
    // Backward search found nothing at or before index, so a forward search from 0 returns the
    // first selectable item after index, or -1.
    return FindSelectable(0, true);
}

void CContainerUI::SetAttribute(const wchar_t* name, const wchar_t* value) {
    if (name == nullptr || value == nullptr) return;
    // The current state of both bars is captured, so an attribute for one bar leaves the other as
    // it is.
    const bool hasV = m_pVerticalScrollBar != nullptr;
    const bool hasH = m_pHorizontalScrollBar != nullptr;
    if (wcscmp(name, L"inset") == 0) {
        SetInset(ReadRectValue(value));
    } else if (wcscmp(name, L"mousechild") == 0) {
        SetMouseChildEnabled(ReadFlag(value));
    } else if (wcscmp(name, L"vscrollbar") == 0) {
        EnableScrollBars(ReadFlag(value), hasH);
    } else if (wcscmp(name, L"vscrollbarstyle") == 0) {
        // The bar is enabled before its style list is applied to it.
        EnableScrollBars(true, hasH);
        m_pVerticalScrollBar->ApplyAttributeList(value);
    } else if (wcscmp(name, L"hscrollbar") == 0) {
        EnableScrollBars(hasV, ReadFlag(value));
    } else if (wcscmp(name, L"hscrollbarstyle") == 0) {
        EnableScrollBars(hasV, true);
        m_pHorizontalScrollBar->ApplyAttributeList(value);
    } else if (wcscmp(name, L"childpadding") == 0) {
        // _wtoi gives 0 for text that is not a number.
        SetChildPadding(_wtoi(value));
    } else if (wcscmp(name, L"childalign") == 0) {
        // Unknown alignment words are ignored and the previous alignment stays.
        if (wcscmp(value, L"left") == 0) SetChildAlign(DT_LEFT);
        if (wcscmp(value, L"center") == 0) SetChildAlign(DT_CENTER);
        if (wcscmp(value, L"right") == 0) SetChildAlign(DT_RIGHT);
    } else if (wcscmp(name, L"childvalign") == 0) {
        if (wcscmp(value, L"top") == 0) SetChildVAlign(DT_TOP);
        if (wcscmp(value, L"vcenter") == 0) SetChildVAlign(DT_VCENTER);
        if (wcscmp(value, L"bottom") == 0) SetChildVAlign(DT_BOTTOM);
    } else {
        CControlUI::SetAttribute(name, value);
    }
}

// Search, painting, events -------------------------------------------------

CControlUI* CContainerUI::FindControl(FindControlProc proc, void* data, UINT flags) {
    if ((flags & kFindVisible) != 0 && !IsVisible()) return nullptr;
    if ((flags & kFindEnabled) != 0 && !IsEnabled()) return nullptr;
    const bool hitTest = (flags & kFindHitTest) != 0;
    // In a hit test, data is a POINT; a point outside the item rules out the whole subtree.
    if (hitTest && !::PtInRect(&m_rcItem, *static_cast<const POINT*>(data))) return nullptr;
    // With kFindUpdateTest, a container that proc matches ends its branch of the search with
    // nullptr.
    if ((flags & kFindUpdateTest) != 0 && proc(this, data) != nullptr) return nullptr;
    // In hit tests, a mouse-disabled container cannot be hit itself or through its bars, and
    // children are hidden when m_bMouseChildEnabled is off; other searches ask both.
    const bool askSelf = !hitTest || IsMouseEnabled();
    const bool askChildren = !hitTest || m_bMouseChildEnabled;
    CControlUI* found = nullptr;
    if ((flags & kFindMeFirst) != 0 && askSelf && (found = proc(this, data)) != nullptr) return found;
    // The cover is searched before the bars and the children, so it wins over them.
    if (m_pCover != nullptr && askChildren && (found = m_pCover->FindControl(proc, data, flags)) != nullptr) {
        return found;
    }
    if (askSelf) {
        for (CScrollBarUI* bar : {m_pVerticalScrollBar, m_pHorizontalScrollBar}) {
            if (bar != nullptr && (found = bar->FindControl(proc, data, flags)) != nullptr) return found;
        }
    }
    if (askChildren) {
        const RECT inner = InnerRect();
        const int count = m_items.GetSize();
        // Children paint in list order, so kFindTopFirst searches from last to first to find the
        // topmost one first.
        const bool reverse = (flags & kFindTopFirst) != 0;
        for (int n = 0; n < count; ++n) {
            auto* child = static_cast<CControlUI*>(m_items[reverse ? count - 1 - n : n]);
            found = child->FindControl(proc, data, flags);
            if (found == nullptr) continue;
            // A child scrolled out of the inner area cannot be hit there.
            if (hitTest && !found->IsFloat() && !::PtInRect(&inner, *static_cast<const POINT*>(data))) continue;
            return found;
        }
    }
    // Without kFindMeFirst, the container itself is asked only after the cover, bars and children
    // all failed.
    if ((flags & kFindMeFirst) == 0 && askSelf) return proc(this, data);
    return nullptr;
}

bool CContainerUI::DoPaint(HDC dc, const RECT& paint, CControlUI* stopControl) {
    RECT area;
    // A container outside the paint area returns true so that painting of its siblings goes on;
    // false always means stopControl was reached.
    if (!::IntersectRect(&area, &paint, &m_rcItem)) return true;
    CClipScope clip;
    CClipScope::Push(dc, area, clip);
    CControlUI::DoPaint(dc, paint, stopControl);
    // Children are painted before the bars, so the bars lie on top; a false from either stops the
    // rest.
    return PaintItems(dc, paint, stopControl) && PaintScrollBars(dc, paint, stopControl);
}

bool CContainerUI::PaintItems(HDC dc, const RECT& paint, CControlUI* stopControl) {
    if (m_items.IsEmpty()) return true;
    const RECT inner = InnerRect();
    RECT innerPaint;
    // When the paint area misses the inner area, only float children are tried, each of which must
    // meet both the paint area and the item.
    if (!::IntersectRect(&innerPaint, &paint, &inner)) {
        for (int i = 0; i < m_items.GetSize(); ++i) {
            auto* child = static_cast<CControlUI*>(m_items[i]);
            // Reaching stopControl returns false, which stops every later control up the chain
            // from painting.
            if (child == stopControl) return false;
            if (!child->IsVisible() || !child->IsFloat()) continue;
            if (!Meets(paint, child->GetPos()) || !Meets(m_rcItem, child->GetPos())) continue;
            if (!child->Paint(dc, paint, stopControl)) return false;
        }
        return true;
    }
    CClipScope childClip;
    // Non-float children are clipped to the inner area, so scrolled content cannot draw over the
    // bars or the inset.
    CClipScope::Push(dc, innerPaint, childClip);
    for (int i = 0; i < m_items.GetSize(); ++i) {
        auto* child = static_cast<CControlUI*>(m_items[i]);
        if (child == stopControl) return false;
        if (!child->IsVisible()) continue;
        if (!Meets(paint, child->GetPos()) || !Meets(inner, child->GetPos())) continue;
        if (!child->Paint(dc, paint, stopControl)) return false;
    }
    return true;
}

bool CContainerUI::PaintScrollBars(HDC dc, const RECT& paint, CControlUI* stopControl) {
    for (CScrollBarUI* bar : {m_pVerticalScrollBar, m_pHorizontalScrollBar}) {
        if (bar == nullptr) continue;
        if (bar == stopControl) return false;
        if (bar->IsVisible() && Meets(paint, bar->GetPos()) && !bar->Paint(dc, paint, stopControl)) return false;
    }
    return true;
}

bool CContainerUI::HandOnMouseEvent(ControlEvent& event) {
    // A mouse-disabled container passes mouse events to its parent, or to the base handler when it
    // has none, and reports them handled. Other events, and every event of a mouse-enabled
    // container, return false.
    if (IsMouseEnabled() || !IsMouseEventKind(event.Type)) return false;
    if (m_pParent != nullptr) {
        m_pParent->DoEvent(event);
    } else {
        CControlUI::DoEvent(event);
    }
    return true;
}

void CContainerUI::DoEvent(ControlEvent& event) {
    if (HandOnMouseEvent(event)) return;
    const auto usable = [this](const CScrollBarUI* bar) { return IsBarVisible(bar) && bar->IsEnabled(); };
    switch (event.Type) {
        case kEventSetFocus:
            m_bFocused = true;
            return;
        case kEventKillFocus:
            m_bFocused = false;
            return;
        case kEventKeyDown:
            if (IsKeyboardEnabled() && IsEnabled()) {
                // When both bars are usable, keys scroll vertically; the horizontal bar gets them
                // only if the vertical one is absent, hidden or disabled.
                const bool vertical = usable(m_pVerticalScrollBar);
                if (vertical || usable(m_pHorizontalScrollBar)) {
                    switch (event.chKey) {
                        case VK_PRIOR:
                            vertical ? ScrollPageUp() : ScrollPageLeft();
                            return;
                        case VK_NEXT:
                            vertical ? ScrollPageDown() : ScrollPageRight();
                            return;
                        case VK_END:
                            vertical ? ScrollToBottom() : ScrollToRightEnd();
                            return;
                        case VK_HOME:
                            vertical ? ScrollToTop() : ScrollToLeftEnd();
                            return;
                        case VK_UP:
                            vertical ? ScrollLineUp() : ScrollLineLeft();
                            return;
                        case VK_DOWN:
                            vertical ? ScrollLineDown() : ScrollLineRight();
                            return;
                        default:
                            break;
                    }
                }
            }
            break;
        case kEventScrollWheel: {
            const bool overHorizontal =
                usable(m_pHorizontalScrollBar) && ::PtInRect(&m_pHorizontalScrollBar->GetPos(), event.ptMouse);
            // A nonzero wParam counts as toward the user and scrolls down or right.
            const bool towardUser = event.wParam != 0;
            // The wheel over a usable horizontal bar scrolls horizontally; elsewhere it scrolls
            // vertically if it can, otherwise horizontally.
            if (!overHorizontal && usable(m_pVerticalScrollBar)) {
                towardUser ? ScrollLineDown() : ScrollLineUp();
                return;
            }
            if (usable(m_pHorizontalScrollBar)) {
                towardUser ? ScrollLineRight() : ScrollLineLeft();
                return;
            }
            break;
        }
        default:
            break;
    }
    // Keys and events not consumed above go to the base handler.
    CControlUI::DoEvent(event);
}

}  // namespace Weft
