// The engine host's start with a second Init right after the first, as a
// caller that does not know the wrapper is ready would make it. Its pause
// before the pipe is recorded, not slept. Exit codes: 0 after the usual end,
// 2 when either Init failed, 3 when the pauses were not the first Init's one
// of 200 ms.

#include <chrono>
#include <vector>

#include "enginehost/korvane_sdk_wrapper.h"
#include "foundation/task/main_thread.h"

int wmain() {
    utility::_InitMainThread();
    std::vector<std::chrono::milliseconds> pauses;
    const auto record = [&pauses](std::chrono::milliseconds pause) { pauses.push_back(pause); };
    korvane::KorvaneSdkWrapper& wrapper = korvane::KorvaneSdkWrapper::Instance();
    const bool first = wrapper.Init("korvane_sdk_x86.dll", record);
    const bool second = wrapper.Init("korvane_sdk_x86.dll", record);
    if (first && second) wrapper.WaitForExit();
    wrapper.Shutdown();
    utility::_UninitMainThread();
    if (!first || !second) return 2;
    return pauses == std::vector<std::chrono::milliseconds>{std::chrono::milliseconds(200)} ? 0 : 3;
}
