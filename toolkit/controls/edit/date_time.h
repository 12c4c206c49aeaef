#pragma once

#include <windows.h>

#include "toolkit/controls/basic/label.h"
#include "toolkit/controls/edit/native_child.h"

namespace Weft {

class CDateTimeUI;

// The system's date picker laid over a CDateTimeUI while the control has the
// focus. Losing the focus hands the chosen date back; Backspace or Delete
// clears the control's text, Escape keeps it. UI thread only.
class CDateTimeWnd : public CNativeChildWnd<CDateTimeUI> {
public:
    CDateTimeWnd() = default;

    // Opens (or shows again) the picker over `owner` with its date.
    void Init(CDateTimeUI* owner);
    // Where the picker goes: the owner's rectangle, cut by its ancestors.
    RECT CalPos() const;

protected:
    const wchar_t* GetWindowClassName() const override;
    const wchar_t* GetSuperClassName() const override;
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnFinalMessage(HWND window) override;
};

// A label showing a date as "yyyy-mm-dd" that lends the system's date picker
// (CDateTimeWnd) while it has the focus. UI thread only.
class CDateTimeUI : public CLabelUI {
public:
    // What the last opening of the picker decided.
    enum UpdateFlag { kUpdateNone = 0, kUpdateTakeDate = 1, kUpdateClear = 2, kUpdateCancelled = 3 };

    CDateTimeUI();
    ~CDateTimeUI() override;

    const wchar_t* GetControlClass() const override;
    void* QueryInterfaceByName(const wchar_t* name) override;
    UINT GetControlFlags() const override;
    HWND GetNativeWindow() const override;
    void SetPos(RECT rect, bool needInvalidate = true) override;
    void Move(SIZE offset, bool needInvalidate = true) override;
    void DoEvent(ControlEvent& event) override;

    SYSTEMTIME& GetTime() { return m_sysTime; }
    // The text follows when the picker next closes.
    void SetTime(const SYSTEMTIME& time);
    bool IsReadOnly() const { return m_bReadOnly; }
    void SetReadOnly(bool on);
    // Shows the date, clears the text or leaves it, as the update flag says.
    void UpdateText();
    // "yyyy-mm-dd", the year padded with spaces to four places.
    static CWeftString FormatDate(const SYSTEMTIME& time);

private:
    friend class CDateTimeWnd;

    void OpenPicker();
    void PlacePicker();

    SYSTEMTIME m_sysTime = {};
    int m_nDTUpdateFlag = kUpdateNone;
    bool m_bReadOnly = false;
    CDateTimeWnd* m_pWindow = nullptr;
};

}  // namespace Weft
