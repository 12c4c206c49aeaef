#include "accel/net_stats.h"

#include <cmath>
#include <cstdlib>

namespace {

constexpr char kSpace[] = " \t\n\r";

// Without the blanks around it; empty when nothing else is there.
std::string trimmed(const std::string& text) {
    const size_t first = text.find_first_not_of(kSpace);
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(kSpace) - first + 1);
}

}  // namespace

std::optional<double> ParseLossPercent(const std::string& stat) {
    std::string text = trimmed(stat);
    if (text.empty()) return std::nullopt;
    if (text == "--" || text == "-" || text == "NaN" || text == "nan") return std::nullopt;
    if (text.back() == '%') text.pop_back();
    if (text.empty()) return std::nullopt;
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    // A non-finite reading ("NaN%", "inf") would spoil every later average.
    if (end == text.c_str() || value < 0 || !std::isfinite(value)) return std::nullopt;
    return value;
}

NetSample NetSample::FromEngine(const std::string& stat, int delayMs) {
    NetSample sample;
    sample.stat = stat;
    sample.delayMs = delayMs;
    sample.loss = ParseLossPercent(stat);
    const std::string text = trimmed(stat);
    sample.lossMarkedPercent = !text.empty() && text.back() == '%';
    return sample;
}

void NetStatsAccumulator::Add(const NetSample& sample) {
    if (sample.delayMs > 0) {
        delaySum_ += sample.delayMs;
        ++delayCount_;
    }
    if (sample.loss) {
        lossSum_ += *sample.loss;
        ++lossCount_;
    }
}

AvgNetStats NetStatsAccumulator::Average() const {
    AvgNetStats stats;
    if (delayCount_ > 0) stats.avgLatencyMs = static_cast<uint32_t>(static_cast<uint64_t>(delaySum_) / delayCount_);
    if (lossCount_ > 0) stats.avgPacketLoss = lossSum_ / static_cast<double>(lossCount_);
    return stats;
}
