#pragma once

#include <cstdint>

#include "toolkit/controls/basic/button.h"

namespace Weft {

// A button with a selected state. Ungrouped it toggles on each click; the
// members of a group exclude each other, and selecting one unselects the
// others without a notification from them. UI thread only.
class COptionUI : public CButtonUI {
public:
    COptionUI();
    ~COptionUI() override;

    const wchar_t* GetControlClass() const override;
    void* QueryInterfaceByName(const wchar_t* name) override;
    void SetManager(CWindowManagerUI* manager, CControlUI* parent, bool init) override;
    bool Activate() override;
    void SetEnabled(bool enabled) override;
    void OnDpiScaleChanged() override;
    void SetAttribute(const wchar_t* name, const wchar_t* value) override;
    SIZE EstimateSize(SIZE available) override;
    void PaintStatusImage(HDC dc) override;
    void PaintText(HDC dc) override;
    void PaintBorder(HDC dc) override;
    uint32_t GetBorderColor() const override;

    // With `notify`, "selectchanged" when the state changed (for a grouped
    // option only when it became selected).
    virtual void Selected(bool select, bool notify);
    bool IsSelected() const { return m_bSelected; }
    const CWeftString& GetGroup() const { return m_sGroupName; }
    // Null clears the group.
    void SetGroup(const wchar_t* name);

    void SetSelectedImage(const wchar_t* image) { SetImage(m_selectedImage, image); }
    const CWeftString& GetSelectedImage() const { return m_selectedImage.attributeString; }
    void SetSelectedHotImage(const wchar_t* image) { SetImage(m_selectedHotImage, image); }
    const CWeftString& GetSelectedHotImage() const { return m_selectedHotImage.attributeString; }
    void SetSelectedDisabledImage(const wchar_t* image) { SetImage(m_selectedDisabledImage, image); }
    const CWeftString& GetSelectedDisabledImage() const { return m_selectedDisabledImage.attributeString; }
    void SetOptionForeImage(const wchar_t* image) { SetImage(m_optionForeImage, image); }
    const CWeftString& GetOptionForeImage() const { return m_optionForeImage.attributeString; }
    uint32_t GetSelectedBkColor() const { return m_dwSelectedBkColor; }
    void SetSelectedBkColor(uint32_t color) { m_dwSelectedBkColor = color; }
    uint32_t GetSelectedTextColor() const { return m_dwSelectedTextColor; }
    void SetSelectedTextColor(uint32_t color) { m_dwSelectedTextColor = color; }
    uint32_t GetSelectedBorderColor() const { return m_dwSelectedBorderColor; }
    void SetSelectedBorderColor(uint32_t color) { m_dwSelectedBorderColor = color; }

private:
    bool m_bSelected = false;
    CWeftString m_sGroupName;
    uint32_t m_dwSelectedBkColor = 0;
    uint32_t m_dwSelectedTextColor = 0;
    uint32_t m_dwSelectedBorderColor = 0;
    ImageDrawInfo m_selectedImage;
    ImageDrawInfo m_selectedHotImage;
    ImageDrawInfo m_selectedDisabledImage;
    ImageDrawInfo m_optionForeImage;
};

// An option under its own class name, read and set as checked. UI thread only.
class CCheckBoxUI : public COptionUI {
public:
    const wchar_t* GetControlClass() const override;
    void* QueryInterfaceByName(const wchar_t* name) override;

    void SetCheck(bool check, bool notify) { Selected(check, notify); }
    bool GetCheck() const { return IsSelected(); }
};

}  // namespace Weft
