#include "app/main_frame/accel_detail_text.h"

#include <algorithm>
#include <cwchar>
#include <limits>

namespace accel_detail {

namespace {

constexpr uint32_t kProbeReplied = 1;
constexpr uint32_t kWhite = 0xFFFFFFFF;
constexpr uint32_t kOrange = 0xFFF59E0B;
constexpr wchar_t kNoValue[] = L"--";

uint64_t GatewayDelayMs(const tarnvex::ProbeResult& probe) {
    const uint64_t half = probe.rttMs / 2;
    return half == 0 ? 1 : half;
}

}  // namespace

std::wstring FormatElapsed(uint64_t seconds) {
    wchar_t text[64] = {};
    std::swprintf(text, 64, L"%02llu:%02llu:%02llu", static_cast<unsigned long long>(seconds / 3600),
                  static_cast<unsigned long long>((seconds / 60) % 60), static_cast<unsigned long long>(seconds % 60));
    return text;
}

std::wstring FormatLatency(int32_t delayMs) {
    if (delayMs < 0) return kNoValue;
    return std::to_wstring(delayMs);
}

float LossRate(const NetSample& sample) {
    // The loss is never negative: the reading leaves out what is.
    if (!sample.loss || *sample.loss > std::numeric_limits<float>::max()) return 0.0f;
    const double share = sample.lossMarkedPercent ? *sample.loss / 100.0 : *sample.loss;
    return static_cast<float>(std::min(share, 1.0));
}

NetDelaySample MakeDelaySample(const NetSample& sample, const tarnvex::ProbeResult& probe) {
    NetDelaySample point;
    point.lineDelayMs = sample.delayMs;
    point.reserved = probe.status;
    if (probe.status == kProbeReplied) point.gatewayDelayMs = static_cast<int32_t>(GatewayDelayMs(probe));
    point.lossRate = LossRate(sample);
    return point;
}

GatewayDelay FormatGatewayDelay(const tarnvex::ProbeResult& probe) {
    if (probe.status != kProbeReplied) return {kNoValue, kOrange};
    return {std::to_wstring(GatewayDelayMs(probe)), kWhite};
}

std::wstring NetworkAndRegion(int kind, const std::wstring& regionName) {
    const wchar_t* network = kind == 1 ? L"有线" : kind == 2 ? L"WIFI" : L"未知";
    return std::wstring(network) + L" 智能匹配 - " + regionName;
}

}  // namespace accel_detail
