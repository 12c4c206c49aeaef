/*
 * Shows corner toasts. TryShow creates a top-most popup that never takes the focus, fills the
 * title and the tag-stripped text, and places the window at the work area's bottom-right corner. A
 * click on either control runs the opener kept by SetMessageCentreOpener and closes the window.
 * Once creation succeeds the object owns itself: OnFinalMessage deletes it, then runs the
 * completion it moved out. CornerNotifier forwards the notifier interface to TryShow, so on
 * failure the completion stays with the caller.
 */
#include "dialogs/notifier_window.h"

#include <regex>
#include <utility>

#include "foundation/log/log.h"
#include "foundation/task/main_thread.h"
#include "toolkit/core/control/control.h"
#include "toolkit/core/graphics/dpi_scaling.h"

namespace {

// A function-local static, so the opener exists on first use, whatever order static objects are
// initialised in.
std::function<void()>& messageCentreOpener() {
    static std::function<void()> opener;
    return opener;
}

class CornerNotifier : public Tarnvex::MessageNotifier {
public:
    bool Show(std::function<void()> onClosed, const std::wstring& title, const std::wstring& message) override {
        return NotifierWindow::TryShow(onClosed, title, message);
    }
};

}  // namespace

Tarnvex::MessageNotifier& NotifierWindow::AsMessageNotifier() {
    // Allocated and never deleted, so the reference stays valid during static destruction at exit.
    static CornerNotifier* const notifier = new CornerNotifier();
    return *notifier;
}

void NotifierWindow::SetMessageCentreOpener(std::function<void()> opener) {
    CHECK_ON_MAIN_THREAD();
    messageCentreOpener() = std::move(opener);
}

std::wstring NotifierWindow::StripMarkup(const std::wstring& message) {
    try {
        // Compiled once per process, on first use.
        static const std::wregex tag(L"<[^>]*>", std::regex_constants::ECMAScript);
        return std::regex_replace(message, tag, L"");
    } catch (const std::regex_error& error) {
        ULOG(L"NotifierWindow::StripMarkup: %hs", error.what());
        return message;
    }
}

void NotifierWindow::Show(std::function<void()> completion, const std::wstring& title, const std::wstring& message) {
    // Never shown, yet the caller still hears that it has gone.
    if (!TryShow(completion, title, message) && completion) completion();
}

bool NotifierWindow::TryShow(std::function<void()>& completion,
                             const std::wstring& title,
                             const std::wstring& message) {
    CHECK_ON_MAIN_THREAD();
    auto* window = new NotifierWindow();
    if (window->CreateDefault(nullptr, L"", WS_POPUP, WS_EX_NOACTIVATE | WS_EX_TOOLWINDOW | WS_EX_TOPMOST) == nullptr) {
        ULOG(L"NotifierWindow::Show: the window cannot be created (%lu)", ::GetLastError());
        delete window;
        return false;
    }
    // The completion is moved only after creation has succeeded. On failure the caller's function
    // is left untouched, and Show relies on that to run it itself.
    window->completion_ = std::move(completion);
    window->ownedByWindow_ = true;
    if (window->title_ != nullptr) window->title_->SetText(title.c_str());
    if (window->message_ != nullptr) window->message_->SetText(StripMarkup(message).c_str());
    RECT rect = {};
    ::GetWindowRect(window->GetHWND(), &rect);
    RECT work = {};
    ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    const int margin = Weft::ScaleValue(30);
    // Example: if the work area's right edge is 1920, ScaleValue(30) returns 30 and the window is
    // 300 wide, then x = 1920 - 30 - 300 = 1590.
    const int x = work.right - margin - (rect.right - rect.left);
    const int y = work.bottom - margin - (rect.bottom - rect.top);
    ::SetWindowPos(window->GetHWND(), HWND_TOPMOST, x, y, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    window->ShowWindow(true, false);
    return true;
}

void NotifierWindow::InitWindow() {
    title_ = m_pm.FindSubControlByName(m_pm.GetRoot(), L"btntitle");
    message_ = m_pm.FindSubControlByName(m_pm.GetRoot(), L"btnmessage");
}

const Weft::NotifyTable* NotifierWindow::GetNotifyTable() const {
    static constexpr Weft::NotifyEntry entries[] = {
        Weft::OnNotifyRecord<&NotifierWindow::OnOpenMessages>(L"click", L"btntitle"),
        Weft::OnNotifyRecord<&NotifierWindow::OnOpenMessages>(L"click", L"btnmessage"),
        Weft::NotifyEntry{},
    };
    static const Weft::NotifyTable table = {WindowImplBase::GetNotifyTable(), entries};
    return &table;
}

void NotifierWindow::OnOpenMessages(Weft::NotifyMessage& /*msg*/) {
    if (const std::function<void()>& open = messageCentreOpener()) {
        open();
    } else {
        ULOG(L"NotifierWindow::OnOpenMessages: no message centre registered");
    }
    // Closes even when no opener is registered.
    Close(1);
}

void NotifierWindow::OnFinalMessage(HWND window) {
    WindowImplBase::OnFinalMessage(window);
    if (!ownedByWindow_) return;
    // Moved into a local before delete this, because the completion must run after the object is
    // gone.
    std::function<void()> completion = std::move(completion_);
    delete this;
    if (completion) completion();
}
