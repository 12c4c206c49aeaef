/*
 * Shows the real-name verification overlay: a name edit, an ID-number edit, a submit button and an
 * error line. Input filters restrict what may be typed. UpdateHint explains what is still wrong,
 * and UpdateSubmitButton enables submit only for a name of at least two characters and a valid ID
 * number. Submit sends the user's uid, ID and name to the user centre. The reply comes back on the
 * main thread and, if the dialog is still alive, HandleVerifyResponse either closes it with
 * confirm or shows the error and re-enables the inputs.
 */
#include "dialogs/real_name_auth_dialog.h"

#include <exception>
#include <utility>

#include "account/user_center_client.h"
#include "account/user_info_model.h"
#include "foundation/json/bounded_json.h"
#include "foundation/log/log.h"
#include "foundation/strings/strings.h"
#include "foundation/task/main_thread.h"
#include "toolkit/controls/edit/simple_edit.h"
#include "toolkit/core/base/delegate.h"
#include "toolkit/core/control/notify.h"
#include "toolkit/core/window_manager/window_manager.h"
#include "window_base/overlay_dialog_manager.h"

namespace {

constexpr size_t kIdLength = 18;
constexpr size_t kMinNameLength = 2;

// Empty until SetClock sets it; today() then reads the local time.
RealNameAuthDialog::Clock& clockSource() {
    static RealNameAuthDialog::Clock clock;
    return clock;
}

SYSTEMTIME today() {
    if (const RealNameAuthDialog::Clock& clock = clockSource()) return clock();
    SYSTEMTIME now = {};
    ::GetLocalTime(&now);
    return now;
}

bool isDigit(wchar_t c) {
    return c >= L'0' && c <= L'9';
}

// Checks only the first count characters; the caller must make sure the text holds that many.
bool allDigits(const std::wstring& text, size_t count) {
    for (size_t index = 0; index < count; ++index) {
        if (!isDigit(text[index])) return false;
    }
    return true;
}

// Example: "19900102" from index 4 with count 2 reads "01", giving 0 * 10 + 0 = 0, then 0 * 10 + 1
// = 1, the month.
int number(const std::wstring& text, size_t from, size_t count) {
    int value = 0;
    for (size_t index = from; index < from + count; ++index)
        value = value * 10 + (text[index] - L'0');
    return value;
}

// Under this rule 2000 is a leap year, 1900 is not, and 2024 is.
bool isLeapYear(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

}  // namespace

void RealNameAuthDialog::SetClock(Clock clock) {
    clockSource() = std::move(clock);
}

bool RealNameAuthDialog::IsValidBirthDate(const std::wstring& date) {
    if (date.size() != 8 || !allDigits(date, 8)) return false;
    const int year = number(date, 0, 4);
    const int month = number(date, 4, 2);
    const int day = number(date, 6, 2);
    static constexpr int kMonthDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Years before 1900 are rejected. For example, 20230229 fails because 2023 is not a leap year,
    // so February has 28 days.
    if (year < 1900 || month < 1 || month > 12 || day < 1) return false;
    const int monthDays = month == 2 && isLeapYear(year) ? 29 : kMonthDays[month - 1];
    if (day > monthDays) return false;
    const SYSTEMTIME now = today();
    // The date must lie strictly before today. Within the current year and month an earlier day is
    // required, so today's date itself is rejected.
    if (year != now.wYear) return year < now.wYear;
    if (month != now.wMonth) return month < now.wMonth;
    return day < now.wDay;
}

bool RealNameAuthDialog::IsValidIdNumber(const std::wstring& id) {
    // Seventeen digits, then a digit or X in either case. The birth date is the eight characters
    // from index 6.
    if (id.size() != kIdLength || !allDigits(id, kIdLength - 1)) return false;
    const wchar_t last = id.back();
    if (!isDigit(last) && last != L'X' && last != L'x') return false;
    return IsValidBirthDate(id.substr(6, 8));
}

bool RealNameAuthDialog::FilterName(std::wstring& candidate) {
    for (const wchar_t c : candidate) {
        // Every character must fall in one of the two ideograph ranges or be the middle dot; an
        // empty candidate passes.
        const bool cjk = (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF);
        if (!cjk && c != 0x00B7) return false;
    }
    return true;
}

bool RealNameAuthDialog::FilterIdNumber(std::wstring& candidate) {
    // Works on partial input: a shorter candidate passes if all but its last character are digits
    // and the last is a digit or X. A lower-case x is upper-cased in the candidate itself.
    if (candidate.size() > kIdLength) return false;
    if (candidate.empty()) return true;
    if (!allDigits(candidate, candidate.size() - 1)) return false;
    wchar_t& last = candidate.back();
    if (last == L'x') last = L'X';
    return isDigit(last) || last == L'X';
}

void RealNameAuthDialog::Show(std::function<void(bool verified)> onDone) {
    CHECK_ON_MAIN_THREAD();
    // Held by the overlay entry as its state; Submit takes weak_from_this from this pointer.
    std::shared_ptr<RealNameAuthDialog> dialog(new RealNameAuthDialog());
    Weft::CControlUI* root = OverlayDialogManager::GetInstance().ShowFromXml(
        L"realnameauthdialog.xml",
        [onDone = std::move(onDone)](OverlayResult result) {
            // Every result other than confirm reports false, closing through the close box
            // included.
            if (onDone) onDone(result == kOverlayConfirm);
        },
        true, dialog);
    if (root == nullptr) return;
    RealNameAuthDialog* self = dialog.get();
    self->dialog_ = root;
    // Runs before the handlers are attached, so submit starts disabled while the fields are empty.
    self->UpdateSubmitButton();
    using Delegate = Weft::CDelegate<RealNameAuthDialog, RealNameAuthDialog>;
    if (Weft::CControlUI* close = self->Find(L"close_realname"))
        close->OnNotify.Add(Delegate(self, &RealNameAuthDialog::OnCloseBox));
    if (Weft::CControlUI* submit = self->Find(L"submit_btn"))
        submit->OnNotify.Add(Delegate(self, &RealNameAuthDialog::OnSubmitButton));
    const struct {
        const wchar_t* name;
        bool (*filter)(std::wstring& candidate);
    } edits[] = {{L"name_edit", &FilterName}, {L"idcard_edit", &FilterIdNumber}};
    for (const auto& edit : edits) {
        auto* control = static_cast<Weft::CSimpleEdit*>(self->Find(edit.name));
        if (control == nullptr) continue;
        control->SetInputPattern(L"");
        control->SetInputFilter(
            [filter = edit.filter](std::wstring& candidate, const Weft::CSimpleEdit::EditFilterContext&) {
                return filter(candidate);
            });
        control->OnNotify.Add(Delegate(self, &RealNameAuthDialog::OnEditNotify));
    }
}

Weft::CControlUI* RealNameAuthDialog::Find(const wchar_t* name) const {
    Weft::CWindowManagerUI* manager = OverlayDialogManager::GetInstance().GetPaintManager();
    // Returns null before dialog_ is set or when there is no paint manager; every caller tolerates
    // a missing control.
    return manager != nullptr && dialog_ != nullptr ? manager->FindSubControlByName(dialog_, name) : nullptr;
}

std::wstring RealNameAuthDialog::TextOf(const wchar_t* name) const {
    const Weft::CControlUI* control = Find(name);
    return control != nullptr ? std::wstring(control->GetText().GetData()) : std::wstring();
}

void RealNameAuthDialog::SetError(const std::wstring& text) {
    if (Weft::CControlUI* label = Find(L"error_label")) {
        label->SetText(text.c_str());
        label->SetVisible(true);
    }
}

void RealNameAuthDialog::SetInputsEnabled(bool enabled) {
    for (const wchar_t* name : {L"name_edit", L"idcard_edit", L"submit_btn"}) {
        if (Weft::CControlUI* control = Find(name)) control->SetEnabled(enabled);
    }
}

void RealNameAuthDialog::UpdateHint() {
    const std::wstring name = TextOf(L"name_edit");
    const std::wstring id = TextOf(L"idcard_edit");
    std::wstring hint;
    // Checks run in order and the first failure wins. A one-character name is reported before any
    // ID problem, and an empty ID gives no hint. The last-character check accepts only upper-case
    // X, which the ID filter supplies.
    if (name.size() == 1) {
        hint = L"姓名长度不足，至少需要2个字符";
    } else if (id.empty()) {
    } else if (id.size() < kIdLength) {
        hint = L"身份证号码必须为18位";
    } else if (!allDigits(id, kIdLength - 1)) {
        hint = L"身份证号码前17位必须为数字";
    } else if (!isDigit(id[kIdLength - 1]) && id[kIdLength - 1] != L'X') {
        hint = L"身份证号码最后一位必须为数字或X";
    } else if (!IsValidBirthDate(id.substr(6, 8))) {
        hint = L"身份证号码中的出生日期格式不正确";
    }
    // Even an empty hint goes through SetError, which then shows the label with empty text.
    SetError(hint);
}

void RealNameAuthDialog::UpdateSubmitButton() {
    Weft::CControlUI* submit = Find(L"submit_btn");
    if (submit == nullptr) return;
    const bool ready = TextOf(L"name_edit").size() >= kMinNameLength && IsValidIdNumber(TextOf(L"idcard_edit"));
    submit->SetEnabled(ready);
    // Clears a leftover hint once the input is ready, but not during a submit, when the label
    // shows progress.
    if (ready && !submitting_) SetError(L"");
}

bool RealNameAuthDialog::OnCloseBox(void* param) {
    if (static_cast<Weft::NotifyMessage*>(param)->sType == L"click")
        OverlayDialogManager::GetInstance().Close(dialog_, kOverlayCancel);
    return true;
}

bool RealNameAuthDialog::OnSubmitButton(void* param) {
    if (static_cast<Weft::NotifyMessage*>(param)->sType == L"click") Submit();
    return true;
}

bool RealNameAuthDialog::OnEditNotify(void* param) {
    const Weft::CWeftString& type = static_cast<Weft::NotifyMessage*>(param)->sType;
    if (type == L"textchanged") {
        // During a submit the hint is not recomputed, so the progress or error text stays.
        if (!submitting_) UpdateHint();
        UpdateSubmitButton();
    } else if (type == L"return") {
        UpdateSubmitButton();
        const Weft::CControlUI* submit = Find(L"submit_btn");
        // Enter submits only when the freshly updated button is enabled, that is, when the input
        // is ready.
        if (submit != nullptr && submit->IsEnabled() && !submitting_) Submit();
    }
    return true;
}

void RealNameAuthDialog::Submit() {
    CHECK_ON_MAIN_THREAD();
    // Guards against a second request from Enter or a repeated click.
    if (submitting_) return;
    const std::wstring name = TextOf(L"name_edit");
    const std::wstring id = TextOf(L"idcard_edit");
    const std::wstring uid = Tarnvex::UserInfoModel::GetInstance().GetCurrentUser().uid;
    // Without a uid no request is sent, and the inputs stay enabled.
    if (uid.empty()) {
        SetError(L"获取用户信息失败，请重新登录");
        return;
    }
    // The inputs stay disabled until the reply arrives, so the submitted values cannot change
    // meanwhile.
    submitting_ = true;
    SetInputsEnabled(false);
    SetError(L"正在认证...");
    // The reply reaches the dialog only while it is open.
    std::weak_ptr<RealNameAuthDialog> weak = weak_from_this();
    korvane::UserCenterClient::VerifyIdCard(
        utility::wideToUtf8(uid), utility::wideToUtf8(id), utility::wideToUtf8(name), 0,
        [weak](const utility::RESTTaskResult& result) {
            // The reply is handled only on the main thread, where the dialog and the user model
            // are used.
            utility::postToMainThread([weak, result] {
                if (const std::shared_ptr<RealNameAuthDialog> dialog = weak.lock()) {
                    dialog->HandleVerifyResponse(result);
                } else if (JudgeReply(result).empty()) {
                    // The user closed the dialog while waiting; the account must still show the verification.
                    Tarnvex::UserInfoModel::GetInstance().AutoLogin();
                }
            });
        });
}

std::wstring RealNameAuthDialog::JudgeReply(const utility::RESTTaskResult& result) {
    // Checked in order: an HTTP status outside 2xx, an empty body, then the body's code. A missing
    // code reads as -1 and fails. For example, status 200 with code 0 returns the server's
    // message, or the generic failure text when that is empty.
    if (result.status < 200 || result.status > 299) return L"网络请求失败，请稍后重试";
    if (result.body.empty()) return L"服务器返回数据格式错误";
    try {
        // Failures that throw while parsing or reading fields are caught below and turned into the
        // processing-error text.
        const nlohmann::json body = utility::parseBoundedJson(result.body);
        const int code = body.value("code", -1);
        const std::string message = body.value("message", std::string());
        // An empty string means success; both callers test for it.
        if (code >= 200 && code <= 299) return std::wstring();
        return message.empty() ? L"实名认证失败" : utility::utf8ToWide(message);
    } catch (const std::exception& error) {
        ULOG(L"Exception while handling verify response: %hs", error.what());
        return L"处理响应数据时出错";
    }
}

void RealNameAuthDialog::HandleVerifyResponse(const utility::RESTTaskResult& result) {
    CHECK_ON_MAIN_THREAD();
    const std::wstring error = JudgeReply(result);
    if (error.empty()) {
        Tarnvex::UserInfoModel::GetInstance().AutoLogin();
        // Its own entry: a dialog pushed while the reply was awaited stays open.
        OverlayDialogManager::GetInstance().Close(dialog_, kOverlayConfirm);
        return;
    }
    SetError(error);
    // On failure the inputs come back and submitting_ clears, so the user can correct the input
    // and resend.
    SetInputsEnabled(true);
    submitting_ = false;
}
