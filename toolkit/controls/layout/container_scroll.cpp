/*
 * Scrolling for the container: reading and moving the two optional bars, line, page and end steps,
 * making and dropping bars, and fitting the bars to a content extent. SetScrollPos moves the bars
 * first and then shifts the children by the distance the bars report they moved, so any limit a
 * bar applies also limits the content. UpdateScrollBars shows, hides, places and ranges the bars
 * for a rectangle and required extent, and re-places the container through SetPos when that
 * changes the inner area. While such a pass runs after a bar was shown, m_bScrollProcess is true,
 * so a nested update does not hide that bar again.
 */
#include <cstdlib>

#include "toolkit/controls/layout/container.h"
#include "toolkit/controls/layout/scroll_bar.h"
#include "toolkit/core/graphics/font_info.h"
#include "toolkit/core/window_manager/window_manager.h"

namespace Weft {

namespace {

// Without a manager's font the line step is this many pixels.
constexpr int kDefaultLineStep = 8;

}  // namespace

SIZE CContainerUI::GetScrollPos() const {
    SIZE position = {};
    if (IsBarVisible(m_pHorizontalScrollBar)) position.cx = m_pHorizontalScrollBar->GetScrollPos();
    if (IsBarVisible(m_pVerticalScrollBar)) position.cy = m_pVerticalScrollBar->GetScrollPos();
    return position;
}

SIZE CContainerUI::GetScrollRange() const {
    SIZE range = {};
    if (IsBarVisible(m_pHorizontalScrollBar)) range.cx = m_pHorizontalScrollBar->GetScrollRange();
    if (IsBarVisible(m_pVerticalScrollBar)) range.cy = m_pVerticalScrollBar->GetScrollRange();
    return range;
}

// The distance is read back from each bar rather than taken from the request, so a bar that keeps
// a different position than asked yields the real shift; a hidden bar reports 0.
SIZE CContainerUI::MoveScrollBars(SIZE position) {
    SIZE moved = {};
    if (IsBarVisible(m_pVerticalScrollBar)) {
        const int old = m_pVerticalScrollBar->GetScrollPos();
        m_pVerticalScrollBar->SetScrollPos(position.cy, true);
        moved.cy = m_pVerticalScrollBar->GetScrollPos() - old;
    }
    if (IsBarVisible(m_pHorizontalScrollBar)) {
        const int old = m_pHorizontalScrollBar->GetScrollPos();
        m_pHorizontalScrollBar->SetScrollPos(position.cx, true);
        moved.cx = m_pHorizontalScrollBar->GetScrollPos() - old;
    }
    return moved;
}

void CContainerUI::SetScrollPos(SIZE position) {
    const SIZE moved = MoveScrollBars(position);
    const int dx = moved.cx;
    const int dy = moved.cy;
    if (dx == 0 && dy == 0) return;
    // Scrolling moves what is there; it never lays the container out again.
    for (int i = 0; i < m_items.GetSize(); ++i) {
        auto* child = static_cast<CControlUI*>(m_items[i]);
        if (child->IsVisible() && !child->IsFloat()) child->Move({-dx, -dy}, false);
    }
    Invalidate();
}

void CContainerUI::SetScrollStepSize(SIZE step) {
    m_nScrollStepX = step.cx;
    m_nScrollStepY = step.cy;
}

SIZE CContainerUI::GetScrollStepSize() const {
    return {m_nScrollStepX, m_nScrollStepY};
}

// Order of choice: a positive explicit step, then 8 without a manager, then the bar's scroll unit
// when above 1, else the default font height plus 8, e.g. tmHeight 16 gives a 24-pixel line.
int CContainerUI::VerticalLineStep() const {
    if (m_nScrollStepY > 0) return m_nScrollStepY;
    if (m_pManager == nullptr) return kDefaultLineStep;
    if (m_pVerticalScrollBar != nullptr && m_pVerticalScrollBar->GetScrollUnit() > 1) {
        return m_pVerticalScrollBar->GetScrollUnit();
    }
    return m_pManager->GetDefaultFontInfo()->metrics.tmHeight + 8;
}

// Only the bar's unit above 1 or the 8-pixel default is used here.
int CContainerUI::HorizontalLineStep() const {
    if (m_pHorizontalScrollBar != nullptr && m_pHorizontalScrollBar->GetScrollUnit() > 1) {
        return m_pHorizontalScrollBar->GetScrollUnit();
    }
    return kDefaultLineStep;
}

void CContainerUI::ScrollLineUp() {
    const SIZE at = GetScrollPos();
    SetScrollPosition(at.cx, at.cy - VerticalLineStep());
}

void CContainerUI::ScrollLineDown() {
    const SIZE at = GetScrollPos();
    SetScrollPosition(at.cx, at.cy + VerticalLineStep());
}

// One page is the height less the vertical insets and a visible horizontal bar, e.g. 300 tall,
// insets 10 and 10, bar 16, scrolls by 264.
void CContainerUI::ScrollPageUp() {
    const SIZE at = GetScrollPos();
    SetScrollPosition(at.cx, at.cy - (GetHeight() - m_rcInset.top - m_rcInset.bottom - VisibleBarHeight()));
}

void CContainerUI::ScrollPageDown() {
    const SIZE at = GetScrollPos();
    SetScrollPosition(at.cx, at.cy + (GetHeight() - m_rcInset.top - m_rcInset.bottom - VisibleBarHeight()));
}

void CContainerUI::ScrollToTop() {
    SetScrollPosition(GetScrollPos().cx, 0);
}

void CContainerUI::ScrollToBottom() {
    // The range is the largest position, so this reaches the end of the content.
    SetScrollPosition(GetScrollPos().cx, GetScrollRange().cy);
}

void CContainerUI::ScrollLineLeft() {
    const SIZE at = GetScrollPos();
    SetScrollPosition(at.cx - HorizontalLineStep(), at.cy);
}

void CContainerUI::ScrollLineRight() {
    const SIZE at = GetScrollPos();
    SetScrollPosition(at.cx + HorizontalLineStep(), at.cy);
}

void CContainerUI::ScrollPageLeft() {
    const SIZE at = GetScrollPos();
    SetScrollPosition(at.cx - (GetWidth() - m_rcInset.left - m_rcInset.right - VisibleBarWidth()), at.cy);
}

void CContainerUI::ScrollPageRight() {
    const SIZE at = GetScrollPos();
    SetScrollPosition(at.cx + (GetWidth() - m_rcInset.left - m_rcInset.right - VisibleBarWidth()), at.cy);
}

void CContainerUI::ScrollToLeftEnd() {
    SetScrollPosition(0, GetScrollPos().cy);
}

void CContainerUI::ScrollToRightEnd() {
    SetScrollPosition(GetScrollRange().cx, GetScrollPos().cy);
}

void CContainerUI::EnableScrollBars(bool vertical, bool horizontal) {
    // A new bar starts with range 0, owned by this container and on its manager with no parent;
    // the named style is applied only when there is a manager.
    const auto make = [this](bool horizontalBar) {
        auto* bar = new CScrollBarUI;
        bar->SetScrollRange(0);
        if (horizontalBar) bar->SetHorizontal(true);
        bar->SetOwner(this);
        bar->SetManager(m_pManager, nullptr, false);
        // The skin's style sheet may restyle every container's bars.
        if (m_pManager != nullptr) bar->ApplyStyles(horizontalBar ? L"HScrollBar" : L"VScrollBar");
        return bar;
    };
    // An existing bar is kept, so repeating the call creates nothing; a disabled bar is deleted
    // and its pointer cleared.
    if (vertical && m_pVerticalScrollBar == nullptr) {
        m_pVerticalScrollBar = make(false);
    } else if (!vertical && m_pVerticalScrollBar != nullptr) {
        m_pVerticalScrollBar->Delete();
        m_pVerticalScrollBar = nullptr;
    }
    if (horizontal && m_pHorizontalScrollBar == nullptr) {
        m_pHorizontalScrollBar = make(true);
    } else if (!horizontal && m_pHorizontalScrollBar != nullptr) {
        m_pHorizontalScrollBar->Delete();
        m_pHorizontalScrollBar = nullptr;
    }
    // The bars get their place and range only on the next layout.
    NeedUpdate();
}

CScrollBarUI* CContainerUI::GetVScrollBar() const {
    return m_pVerticalScrollBar;
}

CScrollBarUI* CContainerUI::GetHScrollBar() const {
    return m_pHorizontalScrollBar;
}

void CContainerUI::Relayout(bool invalidate) {
    // A float container is placed again from its relative position, any other from its current
    // rectangle.
    SetPos(IsFloat() ? GetRelativePos() : m_rcItem, invalidate);
}

void CContainerUI::ResetBar(CScrollBarUI* bar) {
    bar->SetVisible(false);
    bar->SetScrollPos(0, true);
}

void CContainerUI::UpdateScrollBars(RECT rc, int cxRequired, int cyRequired) {
    // With both bars their sizes depend on each other, so they are fitted together; with one bar
    // only its own axis counts.
    const bool hasV = m_pVerticalScrollBar != nullptr;
    const bool hasH = m_pHorizontalScrollBar != nullptr;
    if (hasV && hasH) {
        UpdateBothBars(rc, cxRequired, cyRequired);
    } else if (hasV) {
        UpdateOneBar(m_pVerticalScrollBar, true, rc, cyRequired);
    } else if (hasH) {
        UpdateOneBar(m_pHorizontalScrollBar, false, rc, cxRequired);
    }
}

void CContainerUI::UpdateOneBar(CScrollBarUI* bar, bool vertical, const RECT& rc, int required) {
    const int view = vertical ? rc.bottom - rc.top : rc.right - rc.left;
    // A bar that must appear gets range required minus view and position 0, e.g. view 200 and
    // required 500 give range 300; the container is then placed again with the flag set.
    if (required > view && !bar->IsVisible()) {
        bar->SetVisible(true);
        bar->SetScrollRange(required - view);
        bar->SetScrollPos(0, true);
        m_bScrollProcess = true;
        Relayout(true);
        m_bScrollProcess = false;
        return;
    }
    if (!bar->IsVisible()) return;
    const int d = required - view;
    // Content that fits hides the bar and resets it, unless this is the nested pass after the bar
    // was just shown.
    if (d <= 0 && !m_bScrollProcess) {
        ResetBar(bar);
        bar->SetScrollRange(0);
        Relayout(true);
        return;
    }
    // The bar sits just outside `rc`: right of it when vertical, below it when horizontal.
    bar->SetPos(vertical ? RECT{rc.right, rc.top, rc.right + bar->GetFixedWidth(), rc.bottom}
                         : RECT{rc.left, rc.bottom, rc.right, rc.bottom + bar->GetFixedHeight()},
                false);
    if (bar->GetScrollRange() == d) return;
    const int before = bar->GetScrollPos();
    // In the nested pass d can be 0 or negative, hence the absolute value; a range of 0 hides the
    // bar.
    bar->SetScrollRange(std::abs(d));
    if (bar->GetScrollRange() == 0) ResetBar(bar);
    // If the new range pulled the position back, e.g. position 250 and range now 150, the children
    // are stale and are placed again.
    if (bar->GetScrollPos() < before) Relayout(false);
}

void CContainerUI::UpdateBothBars(RECT rc, int cxRequired, int cyRequired) {
    CScrollBarUI* vbar = m_pVerticalScrollBar;
    CScrollBarUI* hbar = m_pHorizontalScrollBar;
    const int width = rc.right - rc.left;
    bool changed = false;
    if (cxRequired > width) {
        if (!hbar->IsVisible()) {
            hbar->SetVisible(true);
            hbar->SetScrollPos(0, true);
            // A newly shown horizontal bar takes its height from the area, so the vertical fit
            // below sees the reduced height.
            rc.bottom -= hbar->GetFixedHeight();
        }
        hbar->SetPos({rc.left, rc.bottom, rc.right, rc.bottom + hbar->GetFixedHeight()}, false);
        if (hbar->GetScrollRange() != cxRequired - width) {
            hbar->SetScrollRange(cxRequired - width);
            changed = true;
        }
    } else if (hbar->IsVisible()) {
        hbar->SetVisible(false);
        rc.bottom += hbar->GetFixedHeight();
    }
    const int height = rc.bottom - rc.top;
    const int barWidth = vbar->GetFixedWidth();
    if (cyRequired > height && !vbar->IsVisible()) {
        vbar->SetVisible(true);
        vbar->SetScrollRange(cyRequired - height);
        vbar->SetScrollPos(0, true);
        if (hbar->IsVisible()) {
            // When the vertical bar appears the horizontal bar shortens by its width and its range
            // grows by it, e.g. width 300, required 400, bar 16: range 400 - 284 = 116.
            hbar->SetPos({rc.left, rc.bottom, rc.right - barWidth, rc.bottom + hbar->GetFixedHeight()}, false);
            hbar->SetScrollRange(cxRequired - (width - barWidth));
        }
        m_bScrollProcess = true;
        Relayout(true);
        m_bScrollProcess = false;
        return;
    }
    // Without a vertical bar only a changed horizontal range needs a new placement.
    if (!vbar->IsVisible()) {
        if (changed) Relayout(true);
        return;
    }
    const int d = cyRequired - height;
    if (d > 0 || m_bScrollProcess) {
        vbar->SetPos({rc.right, rc.top, rc.right + barWidth, rc.bottom}, false);
        if (vbar->GetScrollRange() == d) return;
        const int before = vbar->GetScrollPos();
        vbar->SetScrollRange(std::abs(d));
        if (vbar->GetScrollRange() == 0) ResetBar(vbar);
        if (vbar->GetScrollPos() < before || changed) Relayout(false);
        return;
    }
    // The vertical bar is no longer needed: it is hidden and reset, the horizontal bar is widened
    // by the bar's width and ranged for that, and the container is placed again.
    ResetBar(vbar);
    vbar->SetScrollRange(0);
    if (hbar->IsVisible()) {
        hbar->SetPos({rc.left, rc.bottom, rc.right + barWidth, rc.bottom + hbar->GetFixedHeight()}, false);
        hbar->SetScrollRange(cxRequired - (width + barWidth));
    }
    Relayout(true);
}

}  // namespace Weft
