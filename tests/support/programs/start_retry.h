#pragma once

#include <windows.h>

namespace tarnvex::test {

// Wine on a heavily loaded machine now and then refuses a process start that succeeds a
// moment later. Tests start their helper programs through this so that such a refusal does
// not fail a test about something else; `start` returns something that converts to true on
// success, and the last attempt's result (and its GetLastError) is what the caller sees.
template <typename Start>
auto StartWithRetries(Start start) {
    DWORD pause = 200;
    for (int attempt = 1;; ++attempt, pause *= 2) {
        auto result = start();
        if (result || attempt == 5) return result;
        const DWORD error = ::GetLastError();
        ::Sleep(pause);
        ::SetLastError(error);
    }
}

}  // namespace tarnvex::test
