#pragma once

#include <windows.h>

#include <cstdint>

#include "toolkit/controls/control_state.h"
#include "toolkit/core/control/control.h"
#include "toolkit/core/image/image_draw_info.h"

namespace Weft {

class IScrollOwnerUI;

// A vertical or horizontal scroll bar: a range and a position, two optional
// end buttons, a thumb and a rail mark. With an owner container it scrolls
// through the owner's line and page operations, else on its own position;
// held buttons, a held track and the thumb drag run on its 50 ms timer.
// UI thread only.
class CScrollBarUI : public CControlUI {
public:
    // The bar's control timer: repeats and the thumb drag.
    static constexpr UINT kTimerId = 10;
    static constexpr UINT kTimerElapse = 50;
    // Ticks before a held button or track starts repeating.
    static constexpr int kRepeatDelayTicks = 6;
    // The images of one part, by state.
    enum ImageState { kNormal, kHot, kPushed, kDisabled, kStateCount };
    enum Part { kBk, kButton1, kButton2, kThumb, kRail, kPartCount };

    CScrollBarUI();
    ~CScrollBarUI() override;

    const wchar_t* GetControlClass() const override;
    void* QueryInterfaceByName(const wchar_t* name) override;
    void SetPos(RECT rect, bool needInvalidate = true) override;
    void SetVisible(bool visible) override;
    void SetEnabled(bool enabled) override;
    void SetFocus() override;
    void OnDpiScaleChanged() override;
    void DoEvent(ControlEvent& event) override;
    void SetAttribute(const wchar_t* name, const wchar_t* value) override;
    bool DoPaint(HDC dc, const RECT& paint, CControlUI* stopControl) override;

    bool IsHorizontal() const { return m_bHorizontal; }
    void SetHorizontal(bool horizontal);
    // The container whose scrolling the bar drives; null for a bar on its own.
    IScrollOwnerUI* GetOwner() const { return m_pOwner; }
    void SetOwner(IScrollOwnerUI* owner) { m_pOwner = owner; }
    int GetScrollRange() const { return m_nRange; }
    void SetScrollRange(int range);
    int GetScrollPos() const { return m_nScrollPos; }
    // Rounds to the scroll unit, then clamps into [0, range]; "scroll" (queued)
    // tells the change when `notify` is set and the bar is on a window.
    void SetScrollPos(int position, bool notify = true);
    int GetLineSize() const;
    void SetLineSize(int size);
    int GetScrollUnit() const { return m_nScrollUnit; }
    void SetScrollUnit(int unit);
    bool IsShowButton1() const { return m_bShowButton1; }
    void SetShowButton1(bool show);
    bool IsShowButton2() const { return m_bShowButton2; }
    void SetShowButton2(bool show);
    uint32_t GetButton1Color() const { return m_dwButton1Color; }
    void SetButton1Color(uint32_t color);
    uint32_t GetButton2Color() const { return m_dwButton2Color; }
    void SetButton2Color(uint32_t color);
    uint32_t GetThumbColor() const { return m_dwThumbColor; }
    void SetThumbColor(uint32_t color);
    // The attribute string of one part's image in one state.
    const CWeftString& GetImage(Part part, ImageState state) const;
    void SetImage(Part part, ImageState state, const wchar_t* image);

    const RECT& GetButton1Rect() const { return m_rcButton1; }
    const RECT& GetButton2Rect() const { return m_rcButton2; }
    const RECT& GetThumbRect() const { return m_rcThumb; }
    uint32_t GetThumbState() const { return m_uThumbState; }

private:
    // The thickness across the bar, and the button lengths along it.
    int Thickness() const;
    int ButtonLength(bool shown) const;
    void LineBack();
    void LineForward();
    // A page toward `point` (back before the thumb, forward after it); nothing on the thumb.
    void PageToward(POINT point);
    void OnTimerTick();
    void PassOn(ControlEvent& event);
    // Draws the image of the first state in `state` that applies, else the
    // normal one, over `rect`.
    void PaintPart(HDC dc, Part part, uint32_t state, const RECT& rect);

    bool m_bHorizontal = false;
    int m_nRange = 100;
    int m_nScrollPos = 0;
    int m_nLineSize = 8;
    int m_nScrollUnit = 1;
    IScrollOwnerUI* m_pOwner = nullptr;
    POINT m_ptLastMouse = {};
    int m_nDragStartPos = 0;
    int m_nDragOffset = 0;
    int m_nTimerTicks = 0;
    bool m_bShowButton1 = false;
    RECT m_rcButton1 = {};
    uint32_t m_uButton1State = 0;
    uint32_t m_dwButton1Color = 0;
    bool m_bShowButton2 = false;
    RECT m_rcButton2 = {};
    uint32_t m_uButton2State = 0;
    uint32_t m_dwButton2Color = 0;
    RECT m_rcThumb = {};
    uint32_t m_uThumbState = 0;
    uint32_t m_dwThumbColor = 0;
    ImageDrawInfo m_images[kPartCount][kStateCount];
};

}  // namespace Weft
