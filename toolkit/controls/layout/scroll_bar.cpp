/*
 * A scroll bar with two end buttons, a thumb sized by the range, and images chosen per part and
 * state. Setters for range, position and buttons recompute the parts' rectangles through SetPos,
 * which the hit tests in DoEvent and the drawing in DoPaint read. A press starts a timer: button
 * and page steps happen once on the press and repeat after kRepeatDelayTicks ticks, while a thumb
 * drag only records an offset that each tick applies. With an owner set, steps and drag positions
 * go to the owner's scrolling, and events the bar does not keep go to the owner control.
 */
#include "toolkit/controls/layout/scroll_bar.h"

#include <algorithm>
#include <cwchar>
#include <iterator>

#include "toolkit/controls/layout/scroll_owner.h"
#include "toolkit/core/control/notify.h"
#include "toolkit/core/skin/attribute_text.h"
#include "toolkit/core/window_manager/window_manager.h"
#include "toolkit/render/canvas/canvas.h"

namespace Weft {

namespace {

// The default cross thickness, set as fixed width when vertical and fixed height when horizontal.
constexpr int kDefaultThickness = 4;

// The default image strings: each part's file with the cell of each state.
struct DefaultImages {
    const wchar_t* before;
    const wchar_t* after;
};
// Indexed like kPartNames, so by Part; a default string is before, the state's cell from kCells,
// then after. The thumb's entry is empty because the constructor gives the thumb its own strings.
constexpr DefaultImages kDefaults[] = {
    {L"file='scroll_back.png' source='", L"' corner='2,2,2,2' mask='#FFFF00FF'"},
    {L"file='scroll_button1.png' source='", L"' mask='#FFFF00FF'"},
    {L"file='scroll_button2.png' source='", L"' mask='#FFFF00FF'"},
    {nullptr, nullptr},
    {L"file='scroll_tail.png' source='", L"' corner='2,2,2,2' mask='#FFFF00FF'"},
};
constexpr const wchar_t* kCells[] = {L"0,0,8,8", L"8,0,16,8", L"16,0,24,8", L"24,0,32,8"};
// The constructor sets thumb defaults only for normal, hot and pushed, the pushed one reusing the
// hot image.
constexpr wchar_t kThumbNormal[] = L"file='common9\\scrollbar_v_normal.png' corner='2,20,1,20'";
constexpr wchar_t kThumbHot[] = L"file='common9\\scrollbar_v_hot.png' corner='2,20,1,20'";

// "button1normalimage" ... "raildisabledimage", "bknormalimage" ...
constexpr const wchar_t* kPartNames[] = {L"bk", L"button1", L"button2", L"thumb", L"rail"};
// An image attribute name is part, then state, then "image"; SetAttribute matches names built this
// way.
constexpr const wchar_t* kStateNames[] = {L"normal", L"hot", L"pushed", L"disabled"};

// An all-zero thumb marks a bar too short for one, as SetPos leaves it.
bool IsAllZero(const RECT& rect) {
    return rect.left == 0 && rect.top == 0 && rect.right == 0 && rect.bottom == 0;
}

}  // namespace

CScrollBarUI::CScrollBarUI() {
    SetFixedWidthRaw(kDefaultThickness);
    for (int part = 0; part < kPartCount; ++part) {
        for (int state = 0; state < kStateCount; ++state) {
            if (part == kThumb) continue;
            m_images[part][state].attributeString =
                CWeftString(kDefaults[part].before) + kCells[state] + kDefaults[part].after;
        }
    }
    m_images[kThumb][kNormal].attributeString = kThumbNormal;
    m_images[kThumb][kHot].attributeString = kThumbHot;
    m_images[kThumb][kPushed].attributeString = kThumbHot;
}

CScrollBarUI::~CScrollBarUI() = default;

const wchar_t* CScrollBarUI::GetControlClass() const {
    return L"ScrollBar";
}

void* CScrollBarUI::QueryInterfaceByName(const wchar_t* name) {
    if (wcscmp(name, L"ScrollBar") == 0) return this;
    return CControlUI::QueryInterfaceByName(name);
}

// The thickness moves to the other dimension only when the new cross dimension is unset: turning
// horizontal with fixed height 0 gives fixed width 0 and fixed height 4. Relayout is asked of the
// owner control when there is one, else of the parent.
void CScrollBarUI::SetHorizontal(bool horizontal) {
    if (m_bHorizontal == horizontal) return;
    m_bHorizontal = horizontal;
    if (horizontal && GetFixedHeight() == 0) {
        SetFixedWidthRaw(0);
        SetFixedHeightRaw(kDefaultThickness);
    } else if (!horizontal && GetFixedWidth() == 0) {
        SetFixedWidthRaw(kDefaultThickness);
        SetFixedHeightRaw(0);
    }
    if (m_pOwner != nullptr) {
        m_pOwner->GetOwnerControl()->NeedUpdate();
    } else {
        NeedParentUpdate();
    }
}

// Negative ranges become 0, and the position is pulled into the new range before the thumb is
// recomputed.
void CScrollBarUI::SetScrollRange(int range) {
    range = std::max(0, range);
    if (m_nRange == range) return;
    m_nRange = range;
    m_nScrollPos = std::min(m_nScrollPos, m_nRange);
    SetPos(m_rcItem, true);
}

// The early return compares the unrounded request; the rounded result is then clamped to the
// range, so rounding up can be pulled back. Listeners get the new position as wParam and the old
// one as lParam.
void CScrollBarUI::SetScrollPos(int position, bool notify) {
    if (position == m_nScrollPos) return;
    const int old = m_nScrollPos;
    position = std::max(0, position);
    if (m_nScrollUnit > 1) {
        // To the nearest unit; half a unit rounds up.
        const int remainder = position % m_nScrollUnit;
        // Unit 10: 14 leaves remainder 4 and goes to 10; 15 leaves 5 and goes to 20.
        position += (remainder < m_nScrollUnit / 2 ? 0 : m_nScrollUnit) - remainder;
    }
    m_nScrollPos = std::min(position, m_nRange);
    SetPos(m_rcItem, true);
    if (notify && m_pManager != nullptr) {
        m_pManager->SendNotify(this, L"scroll", static_cast<WPARAM>(m_nScrollPos), static_cast<LPARAM>(old), true,
                               false);
    }
}

// A scroll unit of 2 or more is used as the line step instead of m_nLineSize.
int CScrollBarUI::GetLineSize() const {
    return m_nScrollUnit >= 2 ? m_nScrollUnit : m_nLineSize;
}

void CScrollBarUI::SetLineSize(int size) {
    if (size >= 0) m_nLineSize = size;
}

void CScrollBarUI::SetScrollUnit(int unit) {
    if (unit >= 0) m_nScrollUnit = unit;
}

// Showing or hiding a button changes the track length, so the parts are recomputed.
void CScrollBarUI::SetShowButton1(bool show) {
    m_bShowButton1 = show;
    SetPos(m_rcItem, true);
}

void CScrollBarUI::SetShowButton2(bool show) {
    m_bShowButton2 = show;
    SetPos(m_rcItem, true);
}

void CScrollBarUI::SetButton1Color(uint32_t color) {
    if (m_dwButton1Color == color) return;
    m_dwButton1Color = color;
    Invalidate();
}

void CScrollBarUI::SetButton2Color(uint32_t color) {
    if (m_dwButton2Color == color) return;
    m_dwButton2Color = color;
    Invalidate();
}

void CScrollBarUI::SetThumbColor(uint32_t color) {
    if (m_dwThumbColor == color) return;
    m_dwThumbColor = color;
    Invalidate();
}

const CWeftString& CScrollBarUI::GetImage(Part part, ImageState state) const {
    return m_images[part][state].attributeString;
}

// The cached draw info is kept only when the string is unchanged and an image is already loaded;
// otherwise it is cleared and records whether DPI scaling applies.
void CScrollBarUI::SetImage(Part part, ImageState state, const wchar_t* image) {
    ImageDrawInfo& info = m_images[part][state];
    if (info.attributeString == image && info.image != nullptr) return;
    info.Clear();
    info.noDpiScale = !IsDpiScaled();
    info.attributeString = image;
    Invalidate();
}

// Only the flag and focus change here; the base SetVisible is not called.
void CScrollBarUI::SetVisible(bool visible) {
    if (m_bVisible == visible) return;
    // The owner lays itself out around the bar.
    m_bVisible = visible;
    m_bFocused = false;
}

// A disabled bar drops all state bits of both buttons and the thumb, so nothing stays hot, pushed
// or captured.
void CScrollBarUI::SetEnabled(bool enabled) {
    CControlUI::SetEnabled(enabled);
    if (!IsEnabled()) {
        m_uButton1State = 0;
        m_uButton2State = 0;
        m_uThumbState = 0;
    }
}

void CScrollBarUI::SetFocus() {
    if (m_pOwner != nullptr) {
        m_pOwner->GetOwnerControl()->SetFocus();
    } else {
        CControlUI::SetFocus();
    }
}

void CScrollBarUI::OnDpiScaleChanged() {
    CControlUI::OnDpiScaleChanged();
    for (auto& part : m_images) {
        for (ImageDrawInfo& info : part)
            info.Reset();
    }
}

int CScrollBarUI::Thickness() const {
    return m_bHorizontal ? GetFixedHeight() : GetFixedWidth();
}

int CScrollBarUI::ButtonLength(bool shown) const {
    return shown ? Thickness() : 0;
}

void CScrollBarUI::SetPos(RECT rect, bool needInvalidate) {
    CControlUI::SetPos(rect, needInvalidate);
    const RECT rc = m_rcItem;
    const int s = Thickness();
    // Along the bar: a and b are the bar's start and end, c the cross start.
    const int a = m_bHorizontal ? rc.left : rc.top;
    const int b = m_bHorizontal ? rc.right : rc.bottom;
    const int c = m_bHorizontal ? rc.top : rc.left;
    const int length = b - a;
    const int b1 = ButtonLength(m_bShowButton1);
    const int b2 = ButtonLength(m_bShowButton2);
    const int track = length - b1 - b2;
    // Spans along the bar become rectangles with the cross extent s.
    const auto span = [&](int from, int to) {
        return m_bHorizontal ? RECT{from, c, to, c + s} : RECT{c, from, c + s, to};
    };
    // The thumb is laid out only when the track is longer than one thickness.
    if (s < track) {
        m_rcButton1 = span(a, a + b1);
        m_rcButton2 = span(b - b2, b);
        int from = a + b1;
        int to = b - b2;
        // With range 0 the thumb keeps the whole track.
        if (m_nRange >= 1) {
            // Example, vertical: length 200, thickness 10, both buttons, so track 180; range 100
            // gives max(10, 200 * 180 / 300) = 120, and position 50 starts it at a + 10 + 60 * 50
            // / 100 = a + 40. Products go through long long so they cannot overflow int.
            const int thumb =
                std::max(s, static_cast<int>(static_cast<long long>(length) * track / (length + m_nRange)));
            from = a + b1 + static_cast<int>(static_cast<long long>(track - thumb) * m_nScrollPos / m_nRange);
            to = from + thumb;
            // Keeps the thumb's end at the track's end, moving its start back by the same amount.
            if (to > b - b2) {
                to = b - b2;
                from = to - thumb;
            }
        }
        m_rcThumb = span(from, to);
        return;
    }
    // Too short for a thumb: the buttons share the length.
    const int shrunk = std::min(s, length / 2);
    m_rcButton1 = span(a, a + (m_bShowButton1 ? shrunk : 0));
    m_rcButton2 = span(b - (m_bShowButton2 ? shrunk : 0), b);
    m_rcThumb = {};
}

// Input --------------------------------------------------------------------

void CScrollBarUI::LineBack() {
    // Without an owner the bar moves itself by one line and notifies; with one, the owner scrolls
    // along the bar's orientation.
    if (m_pOwner == nullptr) {
        SetScrollPos(m_nScrollPos - GetLineSize(), true);
    } else if (m_bHorizontal) {
        m_pOwner->ScrollLineLeft();
    } else {
        m_pOwner->ScrollLineUp();
    }
}

void CScrollBarUI::LineForward() {
    if (m_pOwner == nullptr) {
        SetScrollPos(m_nScrollPos + GetLineSize(), true);
    } else if (m_bHorizontal) {
        m_pOwner->ScrollLineRight();
    } else {
        m_pOwner->ScrollLineDown();
    }
}

// The page is the bar's own length along its axis; a point before the thumb pages back, one after
// it pages forward, one on it does nothing.
void CScrollBarUI::PageToward(POINT point) {
    const int at = m_bHorizontal ? point.x : point.y;
    const int thumbStart = m_bHorizontal ? m_rcThumb.left : m_rcThumb.top;
    const int thumbEnd = m_bHorizontal ? m_rcThumb.right : m_rcThumb.bottom;
    const int page = m_bHorizontal ? GetWidth() : GetHeight();
    if (at < thumbStart) {
        if (m_pOwner == nullptr) {
            SetScrollPos(m_nScrollPos - page, true);
        } else {
            m_bHorizontal ? m_pOwner->ScrollPageLeft() : m_pOwner->ScrollPageUp();
        }
    } else if (at > thumbEnd) {
        if (m_pOwner == nullptr) {
            SetScrollPos(m_nScrollPos + page, true);
        } else {
            m_bHorizontal ? m_pOwner->ScrollPageRight() : m_pOwner->ScrollPageDown();
        }
    }
}

void CScrollBarUI::OnTimerTick() {
    ++m_nTimerTicks;
    if ((m_uThumbState & kStateCaptured) != 0) {
        // During a drag each tick applies the start position plus the latest offset; an owner's
        // position is changed on this axis only.
        const int position = m_nDragStartPos + m_nDragOffset;
        if (m_pOwner != nullptr) {
            const SIZE at = m_pOwner->GetScrollPos();
            m_pOwner->SetScrollPos(m_bHorizontal ? SIZE{position, at.cy} : SIZE{at.cx, position});
        } else {
            SetScrollPos(position, true);
        }
        Invalidate();
        return;
    }
    // Pressed buttons and the page area repeat only after kRepeatDelayTicks ticks, counted from
    // the press.
    if (m_nTimerTicks < kRepeatDelayTicks) return;
    if ((m_uButton1State & kStatePushed) != 0) {
        LineBack();
    } else if ((m_uButton2State & kStatePushed) != 0) {
        LineForward();
    } else if (m_pManager != nullptr) {
        // A page repeat follows the current cursor, converted to the paint window's client
        // coordinates, so it stops once the thumb reaches the pointer.
        POINT cursor = {};
        ::GetCursorPos(&cursor);
        ::ScreenToClient(m_pManager->GetPaintWindow(), &cursor);
        PageToward(cursor);
    }
}

// Events the bar does not keep go to the owner control if there is one, else to the base handling.
void CScrollBarUI::PassOn(ControlEvent& event) {
    if (m_pOwner != nullptr) {
        m_pOwner->GetOwnerControl()->DoEvent(event);
    } else {
        CControlUI::DoEvent(event);
    }
}

void CScrollBarUI::DoEvent(ControlEvent& event) {
    // A bar that ignores the mouse passes mouse events on untouched.
    if (!IsMouseEnabled() && IsMouseEventKind(event.Type)) {
        PassOn(event);
        return;
    }
    const POINT point = event.ptMouse;
    switch (event.Type) {
        case kEventSetFocus:
        case kEventKillFocus:
        case kEventContextMenu:
            return;
        case kEventButtonDown:
        case kEventDoubleClick:
            // A press or double click resets the drag offset and tick count, starts the repeat
            // timer and acts at once; a thumb press records the position and pointer the drag is
            // measured from.
            if (!IsEnabled()) return;
            m_nDragOffset = 0;
            m_nTimerTicks = 0;
            if (m_pManager != nullptr) m_pManager->SetTimer(this, kTimerId, kTimerElapse);
            if (::PtInRect(&m_rcButton1, point)) {
                m_uButton1State |= kStatePushed;
                LineBack();
            } else if (::PtInRect(&m_rcButton2, point)) {
                m_uButton2State |= kStatePushed;
                LineForward();
            } else if (::PtInRect(&m_rcThumb, point)) {
                m_uThumbState |= kStatePushed | kStateCaptured;
                m_ptLastMouse = point;
                m_nDragStartPos = m_nScrollPos;
            } else {
                PageToward(point);
            }
            return;
        // Release stops the timer and clears the first pushed or captured part found, thumb first.
        case kEventButtonUp:
            m_nDragOffset = 0;
            m_nTimerTicks = 0;
            if (m_pManager != nullptr) m_pManager->KillTimer(this, kTimerId);
            if ((m_uThumbState & kStateCaptured) != 0) {
                m_uThumbState &= ~(kStatePushed | kStateCaptured);
                Invalidate();
            } else if ((m_uButton1State & kStatePushed) != 0) {
                m_uButton1State &= ~kStatePushed;
                Invalidate();
            } else if ((m_uButton2State & kStatePushed) != 0) {
                m_uButton2State &= ~kStatePushed;
                Invalidate();
            }
            return;
        case kEventMouseMove:
            if ((m_uThumbState & kStateCaptured) != 0) {
                // m_ptLastMouse is set only at the press, so moved is the total travel and the
                // offset absolute: range 100, a free span of 60 and 30 pixels moved give an offset
                // of 50.
                const int length = m_bHorizontal ? GetWidth() : GetHeight();
                const int thumb = m_bHorizontal ? m_rcThumb.right - m_rcThumb.left : m_rcThumb.bottom - m_rcThumb.top;
                const int span = length - thumb - ButtonLength(m_bShowButton1) - ButtonLength(m_bShowButton2);
                const int moved = m_bHorizontal ? point.x - m_ptLastMouse.x : point.y - m_ptLastMouse.y;
                // The position follows on the next tick, not on every move.
                if (span != 0) m_nDragOffset = static_cast<int>(static_cast<long long>(moved) * m_nRange / span);
            } else if ((m_uThumbState & kStateHot) != 0 && !::PtInRect(&m_rcThumb, point)) {
                // Hot is cleared once the pointer leaves the thumb; the next branch sets it on
                // entering while enabled.
                m_uThumbState &= ~kStateHot;
                Invalidate();
            } else if (IsEnabled() && (m_uThumbState & kStateHot) == 0 && ::PtInRect(&m_rcThumb, point)) {
                m_uThumbState |= kStateHot;
                Invalidate();
            }
            return;
        case kEventTimer:
            // Only this bar's timer id is handled; other timers fall through to PassOn.
            if (event.wParam != kTimerId) break;
            OnTimerTick();
            return;
        case kEventMouseEnter:
            // On entering, both buttons turn hot, and the thumb too when the pointer is on it; the
            // event is still passed on.
            if (::PtInRect(&m_rcItem, point) && IsEnabled()) {
                m_uButton1State |= kStateHot;
                m_uButton2State |= kStateHot;
                if (::PtInRect(&m_rcThumb, point)) m_uThumbState |= kStateHot;
                Invalidate();
            }
            break;
        case kEventMouseLeave:
            // A leave reported while the pointer is still inside the bar re-registers it as an
            // input control and stops there; a real leave clears hover, unregisters it and passes
            // the event on.
            if (::PtInRect(&m_rcItem, point)) {
                if (m_pManager != nullptr) m_pManager->RegisterInputControl(this);
                return;
            }
            if (IsEnabled()) {
                m_uButton1State &= ~kStateHot;
                m_uButton2State &= ~kStateHot;
                m_uThumbState &= ~kStateHot;
                Invalidate();
            }
            if (m_pManager != nullptr) m_pManager->UnregisterInputControl(this);
            break;
        default:
            break;
    }
    PassOn(event);
}

// Attributes and painting --------------------------------------------------

void CScrollBarUI::SetAttribute(const wchar_t* name, const wchar_t* value) {
    if (name == nullptr || value == nullptr) return;
    if (wcscmp(name, L"button1color") == 0) {
        SetButton1Color(ReadBackColor(value));
    } else if (wcscmp(name, L"button2color") == 0) {
        SetButton2Color(ReadBackColor(value));
    } else if (wcscmp(name, L"thumbcolor") == 0) {
        SetThumbColor(ReadBackColor(value));
    } else if (wcscmp(name, L"hor") == 0) {
        SetHorizontal(ReadFlag(value));
    } else if (wcscmp(name, L"linesize") == 0) {
        SetLineSize(_wtoi(value));
    } else if (wcscmp(name, L"range") == 0) {
        SetScrollRange(_wtoi(value));
    } else if (wcscmp(name, L"value") == 0) {
        SetScrollPos(_wtoi(value), true);
    } else if (wcscmp(name, L"scrollunit") == 0) {
        SetScrollUnit(_wtoi(value));
    } else if (wcscmp(name, L"showbutton1") == 0) {
        SetShowButton1(ReadFlag(value));
    } else if (wcscmp(name, L"showbutton2") == 0) {
        SetShowButton2(ReadFlag(value));
    } else {
        // Other names are tried against every part and state image name before the base
        // attributes.
        for (int part = 0; part < kPartCount; ++part) {
            for (int state = 0; state < kStateCount; ++state) {
                const CWeftString attribute = CWeftString(kPartNames[part]) + kStateNames[state] + L"image";
                if (attribute == name) {
                    SetImage(static_cast<Part>(part), static_cast<ImageState>(state), value);
                    return;
                }
            }
        }
        CControlUI::SetAttribute(name, value);
    }
}

void CScrollBarUI::PaintPart(HDC dc, Part part, uint32_t state, const RECT& rect) {
    // The state image is chosen disabled first, then pushed, then hot.
    ImageState chosen = kNormal;
    if ((state & kStateDisabled) != 0) {
        chosen = kDisabled;
    } else if ((state & kStatePushed) != 0) {
        chosen = kPushed;
    } else if ((state & kStateHot) != 0) {
        chosen = kHot;
    }
    // Image destinations are relative to the bar's own rectangle.
    const RECT relative = {rect.left - m_rcItem.left, rect.top - m_rcItem.top, rect.right - m_rcItem.left,
                           rect.bottom - m_rcItem.top};
    const auto draw = [&](ImageDrawInfo& info) {
        if (info.attributeString.IsEmpty() || !CCanvas::ParseImageAttributes(info, m_pManager)) return false;
        info.destRect = relative;
        return CCanvas::PaintImage(dc, m_pManager, m_rcItem, m_rcPaint, info);
    };
    // If the state image is empty or fails to parse or paint, the normal image is drawn instead.
    if (chosen != kNormal && draw(m_images[part][chosen])) return;
    draw(m_images[part][kNormal]);
}

bool CScrollBarUI::DoPaint(HDC dc, const RECT& /*paint*/, CControlUI* /*stopControl*/) {
    PaintBkColor(dc);
    PaintBkImage(dc);
    // Sets or clears a state's disabled bit to match IsEnabled, writing it back into the member,
    // and returns it.
    const auto withDisabled = [this](uint32_t& state) {
        state = IsEnabled() ? (state & ~kStateDisabled) : (state | kStateDisabled);
        return state;
    };
    // The background part is painted only without a background color, its state taken from the
    // thumb's.
    if (GetBkColor() == 0) PaintPart(dc, kBk, withDisabled(m_uThumbState), m_rcItem);
    const struct {
        bool shown;
        uint32_t& state;
        uint32_t color;
        const RECT& rect;
        Part part;
    } buttons[] = {{m_bShowButton1, m_uButton1State, m_dwButton1Color, m_rcButton1, kButton1},
                   {m_bShowButton2, m_uButton2State, m_dwButton2Color, m_rcButton2, kButton2}};
    for (const auto& button : buttons) {
        if (!button.shown) continue;
        withDisabled(button.state);
        // A button color is filled under the button's image.
        if (button.color != 0) CCanvas::FillColor(dc, button.rect, ApplyHslToColor(button.color));
        PaintPart(dc, button.part, button.state, button.rect);
    }
    if (!IsAllZero(m_rcThumb)) {
        withDisabled(m_uThumbState);
        // A thumb color replaces the thumb image rather than lying under it.
        if (m_dwThumbColor != 0) {
            CCanvas::FillColor(dc, m_rcThumb, ApplyHslToColor(m_dwThumbColor));
        } else {
            PaintPart(dc, kThumb, m_uThumbState, m_rcThumb);
        }
        // A square of the bar's thickness centered on the thumb gets the rail images: a vertical
        // thumb from 40 to 160 with thickness 10 gives 95 to 105.
        RECT mark = m_rcThumb;
        if (m_bHorizontal) {
            const int s = GetFixedHeight();
            mark.left = (m_rcThumb.left + m_rcThumb.right) / 2 - s / 2;
            mark.right = mark.left + s;
        } else {
            const int s = GetFixedWidth();
            mark.top = (m_rcThumb.top + m_rcThumb.bottom) / 2 - s / 2;
            mark.bottom = mark.top + s;
        }
        PaintPart(dc, kRail, m_uThumbState, mark);
    }
    PaintBorder(dc);
    return true;
}

}  // namespace Weft
