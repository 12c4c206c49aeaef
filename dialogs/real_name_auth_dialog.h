#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <string>

#include "foundation/net/rest_task_manager.h"

namespace Weft {
class CControlUI;
}

// Asks the logged-in user for a legal name and an 18-character resident ID number,
// checks both at every keystroke and has the user centre verify them; a success logs
// the user in again, so that the account shows the verification, and closes the
// dialog. An overlay dialog of the main window; the overlay entry holds the object.
// UI thread only.
class RealNameAuthDialog : public std::enable_shared_from_this<RealNameAuthDialog> {
public:
    // Local time now; the birth date must lie before its day.
    using Clock = std::function<SYSTEMTIME()>;

    // onDone (may be empty) hears true after a verification, false for the close box
    // or Escape.
    static void Show(std::function<void(bool verified)> onDone);
    // Null restores the system's local time.
    static void SetClock(Clock clock);

    // Eight characters "YYYYMMDD" of a real day from 1900 to yesterday.
    static bool IsValidBirthDate(const std::wstring& date);
    // 17 digits, then a digit or "X"/"x", with a valid birth date at position 6. The
    // check character is not verified against the others.
    static bool IsValidIdNumber(const std::wstring& id);
    // The edits' filters: the text the change would leave, which the ID filter may
    // rewrite ("x" last becomes "X"); false refuses the change.
    static bool FilterName(std::wstring& candidate);
    static bool FilterIdNumber(std::wstring& candidate);

    void Submit();
    void HandleVerifyResponse(const utility::RESTTaskResult& result);

private:
    RealNameAuthDialog() = default;

    // A reply's verdict: empty error for a success.
    static std::wstring JudgeReply(const utility::RESTTaskResult& result);
    Weft::CControlUI* Find(const wchar_t* name) const;
    std::wstring TextOf(const wchar_t* name) const;
    void SetError(const std::wstring& text);
    void SetInputsEnabled(bool enabled);
    void UpdateHint();
    void UpdateSubmitButton();
    bool OnCloseBox(void* param);
    bool OnSubmitButton(void* param);
    bool OnEditNotify(void* param);

    bool submitting_ = false;
    Weft::CControlUI* dialog_ = nullptr;
};
