#pragma once

#include <windows.h>

#include <chrono>
#include <functional>

#include "tests/support/patience.h"

namespace tarnvex::test {

// Pumps the messages waiting now and those their handling sends, up to the first message
// newer than the call: on a loaded machine a timer whose handler outlasts its interval always
// has its next message due, and a loop that empties the queue would never come back.
void PumpWaitingMessages();

// Pumps the calling thread's messages until done() holds or the limit passes; returns done().
bool PumpMessagesUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = kPatience);

// Pumps and repaints `window` until done() holds: Wine drops a present made before the window
// manager has mapped the window, which on a loaded machine can come after the first paint, so a
// test that reads the screen asks for the picture again until it shows.
bool PumpRepaintingUntil(HWND window, const std::function<bool()>& done);

// Pumps whatever is queued now and for the given time.
void PumpMessagesFor(std::chrono::milliseconds duration);

}  // namespace tarnvex::test
