#include "toolkit/controls/basic/text.h"

#include <algorithm>
#include <cwchar>

#include "toolkit/core/control/notify.h"
#include "toolkit/core/window_manager/window_manager.h"

namespace Weft {

CTextUI::CTextUI() {
    m_uTextStyle = DT_WORDBREAK;
    SetTextPadding({2, 0, 2, 0});
}

const wchar_t* CTextUI::GetControlClass() const {
    return L"Text";
}

void* CTextUI::QueryInterfaceByName(const wchar_t* name) {
    if (name != nullptr && wcscmp(name, L"Text") == 0) return this;
    return CLabelUI::QueryInterfaceByName(name);
}

UINT CTextUI::GetControlFlags() const {
    return IsEnabled() && m_nLinks > 0 ? kFlagSetCursor : 0u;
}

const CWeftString* CTextUI::GetLinkContent(int index) const {
    if (index < 0 || index >= m_nLinks) return nullptr;
    return &m_sLinks[index];
}

int CTextUI::LinkAt(POINT point) const {
    for (int i = 0; i < m_nLinks; ++i) {
        if (::PtInRect(&m_rcLinks[i], point)) return i;
    }
    return -1;
}

void CTextUI::DoEvent(ControlEvent& event) {
    if (HandOnMouseEvent(event)) return;
    const int link = LinkAt(event.ptMouse);
    switch (event.Type) {
        case kEventSetCursor:
            if (link >= 0) {
                ::SetCursor(::LoadCursorW(nullptr, IDC_HAND));
                return;
            }
            break;
        case kEventButtonDown:
        case kEventDoubleClick:
            if (link >= 0 && (event.Type == kEventButtonDown || IsEnabled())) {
                Invalidate();
                return;
            }
            break;
        case kEventButtonUp:
            if (link >= 0 && IsEnabled()) {
                if (m_pManager != nullptr) m_pManager->SendNotify(this, L"link", static_cast<WPARAM>(link));
                return;
            }
            break;
        case kEventContextMenu:
            return;
        case kEventMouseMove:
            if (IsEnabled() && m_nLinks > 0) {
                if (link != m_nHoverLink) {
                    m_nHoverLink = link;
                    Invalidate();
                }
                return;
            }
            break;
        case kEventMouseLeave:
            if (IsEnabled() && m_nLinks > 0 && m_nHoverLink >= 0) {
                if (::PtInRect(&m_rcLinks[m_nHoverLink], event.ptMouse)) {
                    if (m_pManager != nullptr) m_pManager->RegisterInputControl(this);
                    return;
                }
                m_nHoverLink = -1;
                Invalidate();
                if (m_pManager != nullptr) m_pManager->UnregisterInputControl(this);
            }
            break;
        default:
            break;
    }
    CLabelUI::DoEvent(event);
}

void CTextUI::PaintText(HDC dc) {
    if (m_sText.IsEmpty()) {
        m_nLinks = 0;
        return;
    }
    ResolveDefaultColors();
    m_nLinks = kMaxLinks;
    RECT rect = TextRect();
    const uint32_t color = IsEnabled() ? m_dwTextColor : m_dwDisabledTextColor;
    if (m_bShowHtml) {
        CCanvas::PaintHtmlText(dc, m_pManager, rect, m_sText, color, m_rcLinks, m_sLinks, m_nLinks, m_iFont,
                               m_uTextStyle, m_bNoScaling);
        // The painter reports how many links the text has; only the first
        // kMaxLinks were written.
        m_nLinks = std::min(m_nLinks, kMaxLinks);
        return;
    }
    // Without the tag painter the links keep the rectangles they had.
    CCanvas::PaintText(dc, m_pManager, rect, m_sText, color, m_iFont, m_uTextStyle);
}

}  // namespace Weft
