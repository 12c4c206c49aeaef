#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace korvane_engine {

struct ProbeTarget {
    std::string host;
    std::string port;
};

// Reads "https://host[:port][/path]", "http://host[:port][/path]" or
// "host[:port]"; a bracketed IPv6 literal is accepted. The port defaults to
// 80 for http and 443 otherwise.
std::optional<ProbeTarget> ParseBusinessHost(const std::string& text);

struct ProbeResult {
    bool ok = false;
    // Whole milliseconds, rounded up so that a completed connection counts at least 1.
    int32_t delayMs = -1;
};

// Times one TCP connection to the target (name resolution not included).
// Needs Winsock to be started by the caller.
ProbeResult MeasureTcpConnect(const ProbeTarget& target, std::chrono::milliseconds timeout);

}  // namespace korvane_engine
