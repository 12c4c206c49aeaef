#pragma once

#include "toolkit/controls/basic/label.h"

namespace Weft {

// A multi-line label whose links, drawn by the tag painter, can be clicked
// and send "link" with the link's index. UI thread only.
class CTextUI : public CLabelUI {
public:
    static constexpr int kMaxLinks = 8;

    CTextUI();

    const wchar_t* GetControlClass() const override;
    void* QueryInterfaceByName(const wchar_t* name) override;
    UINT GetControlFlags() const override;
    void DoEvent(ControlEvent& event) override;
    void PaintText(HDC dc) override;

    // Null for an index outside the links.
    const CWeftString* GetLinkContent(int index) const;

private:
    // The link under the point, -1 for none.
    int LinkAt(POINT point) const;

    int m_nLinks = 0;
    RECT m_rcLinks[kMaxLinks] = {};
    CWeftString m_sLinks[kMaxLinks];
    int m_nHoverLink = -1;
};

}  // namespace Weft
