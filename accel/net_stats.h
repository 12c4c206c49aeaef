#pragma once

#include <cstdint>
#include <optional>
#include <string>

// The averages of one acceleration's net statistics, as stopped listeners receive them.
struct AvgNetStats {
    std::optional<uint32_t> avgLatencyMs;  // of the positive delays; empty when none came
    std::optional<double> avgPacketLoss;   // percent, of the loss texts that could be read
};

// The packet loss in an engine statistics text ("1.5%", " 2.0 % "): nothing for
// placeholders ("--", "NaN"), text without a leading number, or a negative value.
std::optional<double> ParseLossPercent(const std::string& stat);

// One net statistics report of the engine, its loss text read once where it arrives.
struct NetSample {
    // Read from the engine's text.
    static NetSample FromEngine(const std::string& stat, int delayMs);

    // The engine's text as it came, for the reports.
    std::string stat;
    // The line latency; not positive for a failed measurement.
    int delayMs = 0;
    // The number the text gives (ParseLossPercent).
    std::optional<double> loss;
    // The text ends in "%"; a bare number may be a share of 1 rather than a percentage.
    bool lossMarkedPercent = false;
};

// Sums of one acceleration's samples; delays and losses count independently. No lock:
// its owner guards it.
class NetStatsAccumulator {
public:
    void Add(const NetSample& sample);
    AvgNetStats Average() const;
    void Reset() { *this = NetStatsAccumulator(); }

private:
    int64_t delaySum_ = 0;
    uint64_t delayCount_ = 0;
    double lossSum_ = 0;
    uint64_t lossCount_ = 0;
};
