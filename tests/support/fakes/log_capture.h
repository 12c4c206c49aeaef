#pragma once

#include <string>
#include <vector>

#include "foundation/log/log.h"

namespace tarnvex::test {

// Collects the messages logged while it lives (one capture at a time).
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<std::wstring> messages() const;
    // Whether some message contains the text.
    bool contains(const std::wstring& text) const;
    size_t count(const std::wstring& text) const;
    // The function that logged the first message containing the text; empty when none did.
    std::string functionOf(const std::wstring& text) const;

private:
    utility::ulog::Sink previous_;
};

}  // namespace tarnvex::test
