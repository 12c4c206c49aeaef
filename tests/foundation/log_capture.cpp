/*
 * Captures log lines for tests: while a LogCapture lives, ulog's sink is swapped for captureLine,
 * and the destructor restores the previous sink. All lines go into one process-wide vector under
 * one mutex. Construction clears whatever an earlier capture left behind.
 */
#include "tests/foundation/log_capture.h"

namespace tarnvex::test {

namespace {

std::mutex& capturedMutex() {
    static std::mutex mutex;
    return mutex;
}

std::vector<std::wstring>& captured() {
    static std::vector<std::wstring> lines;
    return lines;
}

void captureLine(const char*, int, const wchar_t* message) {
    std::lock_guard<std::mutex> lock(capturedMutex());
    // A null message is stored as empty text, so it still counts as a line.
    captured().push_back(message != nullptr ? message : L"");
}

}  // namespace

LogCapture::LogCapture() : previous_(utility::ulog::_sink.exchange(&captureLine)) {
    std::lock_guard<std::mutex> lock(capturedMutex());
    captured().clear();
}

LogCapture::~LogCapture() {
    utility::ulog::_sink.store(previous_);
}

std::vector<std::wstring> LogCapture::messages() const {
    std::lock_guard<std::mutex> lock(capturedMutex());
    return captured();
}

bool LogCapture::contains(const std::wstring& text) const {
    return count(text) != 0;
}

size_t LogCapture::count(const std::wstring& text) const {
    size_t found = 0;
    for (const std::wstring& message : messages()) {
        if (message.find(text) != std::wstring::npos) ++found;
    }
    return found;
}

}  // namespace tarnvex::test
