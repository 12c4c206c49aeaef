#pragma once

#include <cstdint>

#include "toolkit/controls/basic/label.h"

namespace Weft {

// The push button: hot, pushed, focused and disabled looks (colours, a chain
// of state images with an optional cross-fade between normal and hot, a fore
// and a red-dot image, state text colours). A press captures it and the
// release over it sends "click". UI thread only.
class CButtonUI : public CLabelUI {
public:
    // The fade's window timer, stepped every 30 ms.
    static constexpr UINT kFadeTimerId = 11;
    static constexpr UINT kFadeTimerElapse = 30;

    CButtonUI();

    const wchar_t* GetControlClass() const override;
    void* QueryInterfaceByName(const wchar_t* name) override;
    UINT GetControlFlags() const override;
    bool Activate() override;
    void SetEnabled(bool enabled) override;
    ImageDrawInfo* GetBkImageInfo(int kind) override;
    void OnDpiScaleChanged() override;
    void DoEvent(ControlEvent& event) override;
    void SetAttribute(const wchar_t* name, const wchar_t* value) override;
    SIZE EstimateSize(SIZE available) override;
    void PaintStatusImage(HDC dc) override;
    void PaintStatusColor(HDC dc) override;
    void PaintText(HDC dc) override;
    void PaintBorder(HDC dc) override;
    uint32_t GetBorderColor() const override;

    // While set, the button sends "btnmouseenter" and "btnmouseleave".
    void SetAttachedFlag(bool attached) { m_bHoverNotify = attached; }
    uint32_t GetButtonState() const { return m_uButtonState; }

    void SetNormalImage(const wchar_t* image) { SetImage(m_normalImage, image); }
    const CWeftString& GetNormalImage() const { return m_normalImage.attributeString; }
    void SetHotImage(const wchar_t* image) { SetImage(m_hotImage, image); }
    const CWeftString& GetHotImage() const { return m_hotImage.attributeString; }
    void SetHotForeImage(const wchar_t* image) { SetImage(m_hotForeImage, image); }
    const CWeftString& GetHotForeImage() const { return m_hotForeImage.attributeString; }
    void SetPushedImage(const wchar_t* image) { SetImage(m_pushedImage, image); }
    const CWeftString& GetPushedImage() const { return m_pushedImage.attributeString; }
    void SetFocusedImage(const wchar_t* image) { SetImage(m_focusedImage, image); }
    const CWeftString& GetFocusedImage() const { return m_focusedImage.attributeString; }
    void SetDisabledImage(const wchar_t* image) { SetImage(m_disabledImage, image); }
    const CWeftString& GetDisabledImage() const { return m_disabledImage.attributeString; }
    void SetStandardImage(const wchar_t* image) { SetImage(m_standardImage, image); }
    const CWeftString& GetStandardImage() const { return m_standardImage.attributeString; }
    // Shown only while "showred" is on; setting it does not repaint.
    void SetRedImage(const wchar_t* image);
    const CWeftString& GetRedImage() const { return m_redImage.attributeString; }
    void SetForeImage(const wchar_t* image) { SetImage(m_foreImage, image); }
    const CWeftString& GetForeImage() const { return m_foreImage.attributeString; }

    uint32_t GetHotBkColor() const { return m_dwHotBkColor; }
    void SetHotBkColor(uint32_t color) { m_dwHotBkColor = color; }
    uint32_t GetPushedBkColor() const { return m_dwPushedBkColor; }
    void SetPushedBkColor(uint32_t color) { m_dwPushedBkColor = color; }
    uint32_t GetDisabledBkColor() const { return m_dwDisabledBkColor; }
    void SetDisabledBkColor(uint32_t color) { m_dwDisabledBkColor = color; }
    uint32_t GetHotTextColor() const { return m_dwHotTextColor; }
    void SetHotTextColor(uint32_t color) { m_dwHotTextColor = color; }
    uint32_t GetPushedTextColor() const { return m_dwPushedTextColor; }
    void SetPushedTextColor(uint32_t color) { m_dwPushedTextColor = color; }
    uint32_t GetFocusedTextColor() const { return m_dwFocusedTextColor; }
    void SetFocusedTextColor(uint32_t color) { m_dwFocusedTextColor = color; }
    uint32_t GetHotBorderColor() const { return m_dwHotBorderColor; }
    void SetHotBorderColor(uint32_t color) { m_dwHotBorderColor = color; }
    BYTE GetFadeDelta() const { return m_uFadeDelta; }
    void SetFadeDelta(BYTE delta) { m_uFadeDelta = delta; }
    BYTE GetFadeAlpha() const { return m_uFadeAlpha; }
    bool IsShowCursor() const { return m_bShowCursor; }
    void SetShowCursor(bool show) { m_bShowCursor = show; }
    bool IsShowRed() const { return m_bShowRed; }
    void SetShowRed(bool show);
    bool IsDrawMultiLine() const { return m_bDrawMultiLine; }
    void SetDrawMultiLine(bool on) { m_bDrawMultiLine = on; }

protected:
    // Stores an image record's string and repaints when it changed.
    void SetImage(ImageDrawInfo& info, const wchar_t* image);
    // The same at `fade` instead of the record's own fade.
    bool DrawFadedImage(HDC dc, ImageDrawInfo& info, BYTE fade);
    // The focused and disabled bits as the control is now.
    void RefreshPaintState();
    // The fore image, then the red dot while it is shown.
    void PaintForeAndRed(HDC dc);

    uint32_t m_uButtonState = 0;

private:
    bool DrawStandardState(HDC dc, int index);
    void StepFade();

    bool m_bShowCursor = false;
    bool m_bShowRed = false;
    bool m_bDrawMultiLine = false;
    bool m_bHoverNotify = false;
    uint32_t m_dwHotBkColor = 0;
    uint32_t m_dwPushedBkColor = 0;
    uint32_t m_dwDisabledBkColor = 0;
    uint32_t m_dwHotTextColor = 0;
    uint32_t m_dwPushedTextColor = 0;
    uint32_t m_dwFocusedTextColor = 0;
    uint32_t m_dwHotBorderColor = 0;
    BYTE m_uFadeAlpha = 255;
    BYTE m_uFadeDelta = 0;
    ImageDrawInfo m_normalImage;
    ImageDrawInfo m_hotImage;
    ImageDrawInfo m_hotForeImage;
    ImageDrawInfo m_pushedImage;
    ImageDrawInfo m_focusedImage;
    ImageDrawInfo m_disabledImage;
    ImageDrawInfo m_standardImage;
    ImageDrawInfo m_redImage;
};

}  // namespace Weft
