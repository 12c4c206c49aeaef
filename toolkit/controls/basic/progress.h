#pragma once

#include <cstdint>

#include "toolkit/controls/basic/label.h"

namespace Weft {

// A value between a minimum and a maximum shown as the revealed part of a fore
// image, or a filled colour, with the label's text on top. UI thread only.
class CProgressUI : public CLabelUI {
public:
    CProgressUI();

    const wchar_t* GetControlClass() const override;
    void* QueryInterfaceByName(const wchar_t* name) override;
    void OnDpiScaleChanged() override;
    void SetAttribute(const wchar_t* name, const wchar_t* value) override;
    void PaintStatusImage(HDC dc) override;

    bool IsHorizontal() const { return m_bHorizontal; }
    void SetHorizontal(bool horizontal);
    int GetMinValue() const { return m_nMin; }
    // Stored as given; painting puts a maximum that is not above the minimum right.
    void SetMinValue(int min);
    int GetMaxValue() const { return m_nMax; }
    void SetMaxValue(int max);
    int GetValue() const { return m_nValue; }
    // Limited to the maximum, then raised to the minimum.
    void SetValue(int value);
    const CWeftString& GetForeImage() const { return m_foreImage.attributeString; }
    void SetForeImage(const wchar_t* image);
    uint32_t GetForeColor() const { return m_dwForeColor; }
    void SetForeColor(uint32_t color);

protected:
    // The range and value as painting corrects them: a maximum not above the
    // minimum becomes minimum + 1, the value lies inside.
    struct Range {
        int min;
        int max;
        int value;
    };
    Range CorrectedRange() const;

    bool m_bHorizontal = true;
    int m_nMax = 100;
    int m_nMin = 0;
    int m_nValue = 0;

private:
    uint32_t m_dwForeColor = 0;
};

}  // namespace Weft
