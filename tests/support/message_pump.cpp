#include "tests/support/message_pump.h"

#include <windows.h>

namespace tarnvex::test {
void PumpWaitingMessages() {
    const DWORD asked = ::GetTickCount();
    MSG message;
    while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        ::TranslateMessage(&message);
        ::DispatchMessageW(&message);
        if (static_cast<LONG>(message.time - asked) > 0) break;
    }
}

bool PumpMessagesUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        PumpWaitingMessages();
        if (done()) return true;
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return done();
        ::MsgWaitForMultipleObjectsEx(0, nullptr, static_cast<DWORD>(std::min<long long>(left.count(), 10)),
                                      QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    }
}

bool PumpRepaintingUntil(HWND window, const std::function<bool()>& done) {
    return PumpMessagesUntil([&] {
        if (done()) return true;
        ::RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
        return false;
    });
}

void PumpMessagesFor(std::chrono::milliseconds duration) {
    PumpMessagesUntil([] { return false; }, duration);
}

}  // namespace tarnvex::test
