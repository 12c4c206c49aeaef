#pragma once

#include <windows.h>

#include <cstdint>

#include "foundation/win/win_handle.h"
#include "toolkit/controls/basic/label.h"
#include "toolkit/controls/edit/native_child.h"

namespace Weft {

class CEditUI;

// The system's EDIT window laid over a CEditUI's text area while the control
// has the focus: it types, and every change goes back to the control.
// UI thread only.
class CEditWnd : public CNativeChildWnd<CEditUI> {
public:
    CEditWnd() = default;

    // Creates the window over `owner` and hands it the text, font and limits;
    // false when the window cannot be made.
    bool Init(CEditUI* owner);
    // Where the editor goes: the owner's text area, cut by its ancestors.
    RECT CalPos() const;

protected:
    const wchar_t* GetWindowClassName() const override;
    const wchar_t* GetSuperClassName() const override;
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnFinalMessage(HWND window) override;

private:
    static constexpr UINT_PTR kCaretTimerId = 20;

    void OnEditChanged();
    LRESULT OnControlColor(HDC dc);
    void PrintCaret(HDC dc);

    utility::UniqueGdiObject<HBRUSH> m_hBkBrush;
    bool m_bInit = false;
    bool m_bDrawCaret = true;
};

// A text box that paints its own text until it gets the focus, and then lends
// the native editor (CEditWnd) for typing: "textchanged" after each change,
// "return" for Enter. UI thread only.
class CEditUI : public CLabelUI {
public:
    CEditUI();
    ~CEditUI() override;

    const wchar_t* GetControlClass() const override;
    void* QueryInterfaceByName(const wchar_t* name) override;
    UINT GetControlFlags() const override;
    HWND GetNativeWindow() const override;
    void SetText(const wchar_t* text) override;
    void SetPos(RECT rect, bool needInvalidate = true) override;
    void Move(SIZE offset, bool needInvalidate = true) override;
    void SetVisible(bool visible) override;
    void SetInternVisible(bool visible) override;
    void SetEnabled(bool enabled) override;
    void OnDpiScaleChanged() override;
    void DoEvent(ControlEvent& event) override;
    void SetAttribute(const wchar_t* name, const wchar_t* value) override;
    SIZE EstimateSize(SIZE available) override;
    void PaintStatusImage(HDC dc) override;
    void PaintText(HDC dc) override;
    void PaintBorder(HDC dc) override;

    UINT GetMaxChar() const { return m_uMaxChar; }
    void SetMaxChar(UINT count);
    bool IsReadOnly() const { return m_bReadOnly; }
    void SetReadOnly(bool on);
    bool IsNumberOnly() const { return (m_uEditStyle & ES_NUMBER) != 0; }
    void SetNumberOnly(bool on);
    UINT GetEditStyle() const { return m_uEditStyle; }
    bool IsPasswordMode() const { return m_bPasswordMode; }
    void SetPasswordMode(bool on);
    wchar_t GetPasswordChar() const { return m_cPasswordChar; }
    void SetPasswordChar(wchar_t c);
    bool IsAutoSelAll() const { return m_bAutoSelAll; }
    void SetAutoSelAll(bool on) { m_bAutoSelAll = on; }
    bool IsMultiLine() const { return m_bMultiLine; }
    void SetMultiLine(bool on);
    uint32_t GetNativeBkColor() const { return m_dwEditbkColor; }
    void SetNativeBkColor(uint32_t color) { m_dwEditbkColor = color; }
    uint32_t GetCaretColor() const { return m_dwCaretColor; }
    void SetCaretColor(uint32_t color) { m_dwCaretColor = color; }
    uint32_t GetHotBorderColor() const { return m_dwHotBorderColor; }
    void SetHotBorderColor(uint32_t color) { m_dwHotBorderColor = color; }
    const CWeftString& GetTipText() const { return m_sTipText; }
    void SetTipText(const wchar_t* text) { m_sTipText = text; }
    uint32_t GetTipColor() const { return m_dwTipColor; }
    void SetTipColor(uint32_t color) { m_dwTipColor = color; }

    const CWeftString& GetNormalImage() const { return m_images.normal.attributeString; }
    void SetNormalImage(const wchar_t* image);
    const CWeftString& GetHotImage() const { return m_images.hot.attributeString; }
    void SetHotImage(const wchar_t* image);
    const CWeftString& GetFocusedImage() const { return m_images.focused.attributeString; }
    void SetFocusedImage(const wchar_t* image);
    const CWeftString& GetDisabledImage() const { return m_images.disabled.attributeString; }
    void SetDisabledImage(const wchar_t* image);
    const CWeftString& GetStandardImage() const { return m_images.standard.attributeString; }
    void SetStandardImage(const wchar_t* image);

    // Reach the native editor only while it is open.
    void SetSel(long start, long end);
    void SetSelAll() { SetSel(0, -1); }
    void ReplaceSel(const wchar_t* text);
    HWND GetNativeEditHwnd() const;

private:
    friend class CEditWnd;

    // Creates the editor; it then deletes itself when its window goes.
    void OpenEditor();
    void SetImage(ImageDrawInfo& info, const wchar_t* image);
    // The editor follows the control, hidden where its ancestors cut it away.
    void PlaceEditor();
    // A control no longer visible gives up the focus, which closes the editor.
    void DropFocusWhenHidden();

    CEditWnd* m_pWindow = nullptr;
    UINT m_uMaxChar = 255;
    bool m_bReadOnly = false;
    bool m_bPasswordMode = false;
    bool m_bAutoSelAll = false;
    bool m_bMultiLine = false;
    wchar_t m_cPasswordChar = L'*';
    UINT m_uButtonState = 0;
    uint32_t m_dwEditbkColor = 0xFF34343A;
    uint32_t m_dwHotBorderColor = 0;
    UINT m_uEditStyle = 0;
    StateImages m_images;
    uint32_t m_dwCaretColor = 0xFFFFFFFF;
    CWeftString m_sTipText;
    uint32_t m_dwTipColor = 0xFF000000;
};

}  // namespace Weft
