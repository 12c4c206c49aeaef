#pragma once

#include <cstdint>

#include "toolkit/controls/basic/progress.h"

namespace Weft {

// A progress bar with a thumb that the mouse drags or the wheel steps; sends
// "valuechanged". Until its first paint puts a maximum that is not above the
// minimum right, the thumb and the value at a point use the range as painting
// will correct it. UI thread only.
class CSliderUI : public CProgressUI {
public:
    CSliderUI();

    const wchar_t* GetControlClass() const override;
    void* QueryInterfaceByName(const wchar_t* name) override;
    UINT GetControlFlags() const override;
    void SetEnabled(bool enabled) override;
    void OnDpiScaleChanged() override;
    void DoEvent(ControlEvent& event) override;
    void SetAttribute(const wchar_t* name, const wchar_t* value) override;
    void PaintStatusImage(HDC dc) override;

    // The thumb in window coordinates.
    RECT GetThumbRect() const;
    // The value the thumb takes with its centre at `point`.
    int ValueAtPoint(POINT point) const;

    // While set, the slider sends "btnmouseenter" and "btnmouseleave".
    void SetAttachedFlag(bool attached) { m_bHoverNotify = attached; }
    int GetChangeStep() const { return m_nStep; }
    void SetChangeStep(int step) { m_nStep = step; }
    bool IsImmMode() const { return m_bImmMode; }
    void SetImmMode(bool immediate) { m_bImmMode = immediate; }
    SIZE GetThumbSize() const { return m_szThumb; }
    // Unscaled; the scaled copy follows.
    void SetThumbSize(SIZE size);
    uint32_t GetThumbColor() const { return m_dwThumbColor; }
    void SetThumbColor(uint32_t color);
    const CWeftString& GetThumbImage() const { return m_thumbImage.attributeString; }
    void SetThumbImage(const wchar_t* image);
    const CWeftString& GetThumbHotImage() const { return m_thumbHotImage.attributeString; }
    void SetThumbHotImage(const wchar_t* image);
    const CWeftString& GetThumbPushedImage() const { return m_thumbPushedImage.attributeString; }
    void SetThumbPushedImage(const wchar_t* image);
    uint32_t GetThumbState() const { return m_uThumbState; }

private:
    void RescaleThumb();
    // Draws a thumb image at the thumb's place; false when it has none.
    bool DrawThumbImage(HDC dc, ImageDrawInfo& info, const RECT& thumb);
    void Notify(const wchar_t* type, WPARAM wParam = 0, LPARAM lParam = 0);

    SIZE m_szThumbRaw = {10, 10};
    SIZE m_szThumb = {10, 10};
    uint32_t m_uThumbState = 0;
    int m_nStep = 1;
    bool m_bImmMode = false;
    bool m_bHoverNotify = false;
    uint32_t m_dwThumbColor = 0;
    ImageDrawInfo m_thumbImage;
    ImageDrawInfo m_thumbHotImage;
    ImageDrawInfo m_thumbPushedImage;
};

}  // namespace Weft
