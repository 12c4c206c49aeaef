#include "tests/support/fakes/log_capture.h"

#include <mutex>

namespace tarnvex::test {

namespace {

std::mutex& capturedMutex() {
    static std::mutex mutex;
    return mutex;
}

struct Line {
    std::string function;
    std::wstring message;
};

std::vector<Line>& captured() {
    static std::vector<Line> lines;
    return lines;
}

void captureLine(const char* function, int, const wchar_t* message) {
    std::lock_guard<std::mutex> lock(capturedMutex());
    captured().push_back({function != nullptr ? function : "", message != nullptr ? message : L""});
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
    std::vector<std::wstring> messages;
    for (const Line& line : captured())
        messages.push_back(line.message);
    return messages;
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

std::string LogCapture::functionOf(const std::wstring& text) const {
    std::lock_guard<std::mutex> lock(capturedMutex());
    for (const Line& line : captured()) {
        if (line.message.find(text) != std::wstring::npos) return line.function;
    }
    return std::string();
}

}  // namespace tarnvex::test
