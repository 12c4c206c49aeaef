/*
 * Options store their selected state in a flag, which the selected bit of the button state
 * mirrors. Group membership lives in the window manager, and the destructor, SetManager and
 * SetGroup keep it in step with the group name. Selected unselects the other members through that
 * list, and Activate sends each click into it. The paint overrides draw the selected images and
 * colours when the option is selected; otherwise they fall back to the button's painting with the
 * pushed bit cleared for that call. The check box differs only in its class name.
 */
#include "toolkit/controls/basic/option.h"

#include <cwchar>

#include "toolkit/controls/control_state.h"
#include "toolkit/core/base/pointer_array.h"
#include "toolkit/core/skin/attribute_text.h"
#include "toolkit/core/window_manager/window_manager.h"

namespace Weft {

namespace {

// Clears a state bit for the scope and then sets it back as it was.
class StateBitScope {
public:
    // Only the masked bit is saved, so the destructor puts back that bit alone and keeps other
    // bits changed meanwhile: with state 0b0110 and bit 0b0100 the scope runs with 0b0010 and ends
    // with the bit set again.
    StateBitScope(uint32_t& state, uint32_t bit) : m_state(state), m_saved(state & bit), m_bit(bit) { state &= ~bit; }
    ~StateBitScope() { m_state = (m_state & ~m_bit) | m_saved; }
    StateBitScope(const StateBitScope&) = delete;
    StateBitScope& operator=(const StateBitScope&) = delete;

private:
    uint32_t& m_state;
    uint32_t m_saved;
    uint32_t m_bit;
};

}  // namespace

COptionUI::COptionUI() = default;

// Without this the manager's group would keep a pointer to a destroyed control.
COptionUI::~COptionUI() {
    if (!m_sGroupName.IsEmpty() && m_pManager != nullptr) m_pManager->RemoveFromGroup(m_sGroupName, this);
}

const wchar_t* COptionUI::GetControlClass() const {
    return L"Option";
}

void* COptionUI::QueryInterfaceByName(const wchar_t* name) {
    if (name != nullptr && wcscmp(name, L"Option") == 0) return this;
    return CButtonUI::QueryInterfaceByName(name);
}

void COptionUI::SetManager(CWindowManagerUI* manager, CControlUI* parent, bool init) {
    // An option leaving its window (a tree handed to the delayed clean-up) leaves the
    // window's group with it: the group must never keep a control that goes.
    if (m_pManager != nullptr && m_pManager != manager && !m_sGroupName.IsEmpty())
        m_pManager->RemoveFromGroup(m_sGroupName, this);
    CButtonUI::SetManager(manager, parent, init);
    if (init && !m_sGroupName.IsEmpty() && m_pManager != nullptr) m_pManager->AddToGroup(m_sGroupName, this);
}

void COptionUI::SetGroup(const wchar_t* name) {
    const CWeftString group(name != nullptr ? name : L"");
    // The same name returns early; without a manager only the name changes, and SetManager joins
    // the group later on an init pass.
    if (group == m_sGroupName) return;
    if (m_pManager != nullptr) {
        if (!m_sGroupName.IsEmpty()) m_pManager->RemoveFromGroup(m_sGroupName, this);
        if (!group.IsEmpty()) m_pManager->AddToGroup(group, this);
    }
    m_sGroupName = group;
}

void COptionUI::Selected(bool select, bool notify) {
    // Returning on no change stops both the notification and the recursion through the group's
    // members.
    if (m_bSelected == select) return;
    m_bSelected = select;
    m_uButtonState = select ? (m_uButtonState | kStateSelected) : (m_uButtonState & ~kStateSelected);
    if (m_pManager != nullptr) {
        if (!m_sGroupName.IsEmpty()) {
            // An unselected grouped member sends no notification; only the member that became
            // selected does.
            if (!select) {
                Invalidate();
                return;
            }
            // A member may leave the group while it is told to unselect.
            CPointerArray* group = m_pManager->GetOptionGroup(m_sGroupName);
            for (int i = 0; group != nullptr && i < group->GetSize(); ++i) {
                auto* other =
                    static_cast<COptionUI*>(static_cast<CControlUI*>(group->GetAt(i))->QueryInterfaceByName(L"Option"));
                if (other != nullptr && other != this) other->Selected(false, notify);
            }
        }
        if (notify) m_pManager->SendNotify(this, L"selectchanged");
    }
    Invalidate();
}

bool COptionUI::Activate() {
    if (!CButtonUI::Activate()) return false;
    // Ungrouped it toggles; grouped it always selects, so clicking the selected member again
    // changes nothing and notifies nothing.
    Selected(m_sGroupName.IsEmpty() ? !m_bSelected : true, true);
    return true;
}

void COptionUI::SetEnabled(bool enabled) {
    CButtonUI::SetEnabled(enabled);
    // A disabled selected option keeps only the selected bit and drops every other button state
    // bit.
    if (!IsEnabled() && m_bSelected) m_uButtonState = kStateSelected;
}

void COptionUI::OnDpiScaleChanged() {
    CButtonUI::OnDpiScaleChanged();
    // Reset so that the next paint prepares the selected images again for the new scale.
    for (ImageDrawInfo* info : {&m_selectedImage, &m_selectedHotImage, &m_selectedDisabledImage, &m_optionForeImage}) {
        info->Reset();
    }
}

void COptionUI::SetAttribute(const wchar_t* name, const wchar_t* value) {
    // Names not listed go to the button; "selected" notifies like a click.
    if (name == nullptr || value == nullptr) return;
    const CWeftString n(name);
    if (n == L"group") {
        SetGroup(value);
    } else if (n == L"selected") {
        Selected(ReadFlag(value), true);
    } else if (n == L"selectedimage") {
        SetSelectedImage(value);
    } else if (n == L"selectedhotimage") {
        SetSelectedHotImage(value);
    } else if (n == L"selecteddisabledimage") {
        SetSelectedDisabledImage(value);
    } else if (n == L"foreimage") {
        SetOptionForeImage(value);
    } else if (n == L"selectedbkcolor") {
        SetSelectedBkColor(ReadHexColor(value));
    } else if (n == L"selectedtextcolor") {
        SetSelectedTextColor(ReadHexColor(value));
    } else if (n == L"selectedbordercolor") {
        SetSelectedBorderColor(ReadHexColor(value));
    } else {
        CButtonUI::SetAttribute(name, value);
    }
}

SIZE COptionUI::EstimateSize(SIZE available) {
    // Without a fixed height the option is one line tall, whatever its text.
    if (m_cxyFixed.cy != 0) return CButtonUI::EstimateSize(available);
    return {m_cxyFixed.cx, LineHeight()};
}

void COptionUI::PaintStatusImage(HDC dc) {
    RefreshPaintState();
    if (m_bSelected) {
        const bool hot = (m_uButtonState & kStateHot) != 0;
        const bool disabled = (m_uButtonState & kStateDisabled) != 0;
        // The first image drawn wins, in the order hot, disabled, plain selected; a selected, hot
        // option with no hot image falls back to the plain one.
        bool shown = (hot && DrawImageRecord(dc, m_selectedHotImage)) ||
                     (disabled && DrawImageRecord(dc, m_selectedDisabledImage)) || DrawImageRecord(dc, m_selectedImage);
        if (!shown && m_dwSelectedBkColor != 0) {
            CCanvas::FillColor(dc, m_rcPaint, ApplyHslToColor(m_dwSelectedBkColor));
            shown = true;
        }
        // Anything shown replaces the button's own painting; the fore image lies on top in both
        // paths.
        if (shown) {
            DrawImageRecord(dc, m_optionForeImage);
            return;
        }
    }
    {
        // Pushed is hidden so an option never shows the button's pushed look; the scope restores
        // the bit at the brace.
        const StateBitScope notPushed(m_uButtonState, kStatePushed);
        CButtonUI::PaintStatusImage(dc);
    }
    DrawImageRecord(dc, m_optionForeImage);
}

void COptionUI::PaintText(HDC dc) {
    if (!m_bSelected) {
        const StateBitScope notPushed(m_uButtonState, kStatePushed);
        CButtonUI::PaintText(dc);
        return;
    }
    // Colour fields left at 0 get the window's defaults before one is picked.
    ResolveDefaultColors();
    if (m_sText.IsEmpty()) return;
    // The selected text colour wins when it is set; a disabled option uses the disabled colour in
    // any case.
    uint32_t color = m_dwSelectedTextColor != 0 ? m_dwSelectedTextColor : m_dwTextColor;
    if (!IsEnabled()) color = m_dwDisabledTextColor;
    DrawText(dc, TextRect(), color);
}

void COptionUI::PaintBorder(HDC dc) {
    // A zero selected border colour falls back to the ordinary border, as it does in
    // GetBorderColor below.
    if (m_bSelected && m_dwSelectedBorderColor != 0) {
        DrawBorder(dc, m_dwSelectedBorderColor);
        return;
    }
    CButtonUI::PaintBorder(dc);
}

uint32_t COptionUI::GetBorderColor() const {
    if (m_bSelected && m_dwSelectedBorderColor != 0) return m_dwSelectedBorderColor;
    return CControlUI::GetBorderColor();
}

const wchar_t* CCheckBoxUI::GetControlClass() const {
    return L"CheckBox";
}

void* CCheckBoxUI::QueryInterfaceByName(const wchar_t* name) {
    // Forwarding lets a check box answer to Option too, so the group loop treats it as a member.
    if (name != nullptr && wcscmp(name, L"CheckBox") == 0) return this;
    return COptionUI::QueryInterfaceByName(name);
}

}  // namespace Weft
