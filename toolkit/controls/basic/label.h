#pragma once

#include <windows.h>

#include <cstdint>

#include "toolkit/controls/image_record.h"
#include "toolkit/core/control/control.h"
#include "toolkit/render/canvas/canvas.h"

namespace Weft {

// A control that draws its text: plain, with the inline tag language, or with
// effects (shadow, outline, gradient, glow). It estimates its own size from the
// text, measuring again only when something that changes the text's extent
// changed (or, when multi-line, the width it is offered). UI thread only.
class CLabelUI : public CControlUI {
public:
    CLabelUI();

    const wchar_t* GetControlClass() const override;
    void* QueryInterfaceByName(const wchar_t* name) override;
    void SetText(const wchar_t* text) override;
    void SetFixedWidthRaw(int width) override;
    void SetFixedHeightRaw(int height) override;
    void OnDpiScaleChanged() override;
    void DoEvent(ControlEvent& event) override;
    void SetAttribute(const wchar_t* name, const wchar_t* value) override;
    SIZE EstimateSize(SIZE available) override;
    void PaintText(HDC dc) override;

    uint32_t GetTextColor() const { return m_dwTextColor; }
    void SetTextColor(uint32_t color);
    uint32_t GetDisabledTextColor() const { return m_dwDisabledTextColor; }
    void SetDisabledTextColor(uint32_t color);
    int GetFont() const { return m_iFont; }
    void SetFont(int font);
    UINT GetTextStyle() const { return m_uTextStyle; }
    void SetTextStyle(UINT style);
    RECT GetTextPadding() const { return m_rcTextPadding; }
    void SetTextPadding(RECT padding);
    void SetScaledTextPadding(RECT padding);
    bool IsMultiLine() const { return (m_uTextStyle & DT_SINGLELINE) == 0; }
    void SetMultiLine(bool multiLine);
    bool IsShowHtml() const { return m_bShowHtml; }
    void SetShowHtml(bool showHtml);
    SIZE GetLineSpacing() const { return m_lineSpacing; }
    void SetLineSpacing(SIZE spacing);
    void SetScaledLineSpacing(SIZE spacing);
    int GetMinWidthEx() const { return m_minWidthEx; }
    void SetMinWidthEx(int width);
    void SetScaledMinWidthEx(int width);
    int GetMaxWidthEx() const { return m_maxWidthEx; }
    void SetMaxWidthEx(int width);
    void SetScaledMaxWidthEx(int width);
    SIZE GetEstimatedSize() const { return m_cxyEstimated; }

    bool IsEnabledEffect() const { return m_bEnabledEffect; }
    void SetEnabledEffect(bool on);
    bool IsEnabledShadow() const { return m_effects.shadowEnabled; }
    void SetEnabledShadow(bool on);
    bool IsEnabledStroke() const { return m_effects.strokeEnabled; }
    void SetEnabledStroke(bool on);
    bool IsEnabledLuminous() const { return m_effects.luminousEnabled; }
    void SetEnabledLuminous(bool on);
    float GetLuminousFuzzy() const { return m_effects.luminousFactor; }
    // Values below 0.0001 are ignored.
    void SetLuminousFuzzy(float factor);
    uint32_t GetStrokeColor() const { return m_effects.strokeColor; }
    void SetStrokeColor(uint32_t color);
    uint32_t GetTextColor1() const { return m_effects.textColor2; }
    void SetTextColor1(uint32_t color);
    uint32_t GetTextShadowColorA() const { return m_effects.shadowColor; }
    void SetTextShadowColorA(uint32_t color);
    uint32_t GetTextShadowColorB() const { return m_effects.shadowColor2; }
    void SetTextShadowColorB(uint32_t color);
    int GetGradientAngle() const { return m_effects.gradientAngle; }
    void SetGradientAngle(int angle);
    int GetGradientLength() const { return m_effects.gradientLength; }
    void SetGradientLength(int length);
    // An angle outside -180..180 degrees leaves the offset as it is.
    void SetShadowOffset(int distance, int angle);
    const TextEffects& GetTextEffects() const { return m_effects; }

protected:
    // Writes the window's default colours into the colour fields left at 0.
    void ResolveDefaultColors();
    // The control rectangle less the text padding.
    RECT TextRect() const;
    // The text through the plain painter with the line spacing, or the tag painter.
    void DrawText(HDC dc, const RECT& rect, uint32_t color);
    // A control that is not mouse-enabled hands mouse kinds to its parent, or
    // without one to the label's handling; true when it handed this one on.
    bool HandOnMouseEvent(ControlEvent& event);
    // Marks the cached estimate stale.
    void NeedEstimate() { m_bNeedEstimate = true; }
    // The height of one line of the label's font with its allowance.
    int LineHeight() const;
    // Clears and stores an image record unless it holds this string loaded
    // already; false when nothing changed.
    bool StoreImage(ImageDrawInfo& info, const wchar_t* image);
    // Draws an image record into the control; false when it has no image or
    // the image cannot be drawn.
    bool DrawImageRecord(HDC dc, ImageDrawInfo& info);
    // Draws the image of the first state of `state` that has one, in the order
    // disabled, focused, hot, normal; the standard strip's cells are normal 0,
    // hot 1, disabled 3 and `focusedCell`.
    void PaintStateImages(HDC dc, StateImages& images, UINT state, int focusedCell);

    uint32_t m_dwTextColor = 0;
    uint32_t m_dwDisabledTextColor = 0;
    int m_iFont = -1;
    UINT m_uTextStyle = DT_VCENTER | DT_SINGLELINE;
    RECT m_rcTextPaddingRaw = {};
    RECT m_rcTextPadding = {};
    bool m_bShowHtml = false;

private:
    void RescaleTextMetrics();
    SIZE Measure(SIZE available);

    SIZE m_szAvailableLast = {};
    SIZE m_cxyEstimated = {};
    int m_minWidthExRaw = 0;
    int m_maxWidthExRaw = 0;
    int m_minWidthEx = 0;
    int m_maxWidthEx = 0;
    bool m_bNeedEstimate = true;
    SIZE m_lineSpacingRaw = {};
    SIZE m_lineSpacing = {};
    bool m_bEnabledEffect = false;
    TextEffects m_effects;
};

}  // namespace Weft
