#include "app/accel_detail_text.h"

#include <cerrno>
#include <cmath>
#include <cwchar>
#include <cwctype>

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

float ParseLossRate(const std::wstring& stat) {
    if (stat.empty()) return 0.0f;
    size_t end = stat.size();
    while (end > 0 && std::iswspace(stat[end - 1]))
        --end;
    const bool percent = end > 0 && stat[end - 1] == L'%';
    errno = 0;
    wchar_t* stop = nullptr;
    float value = std::wcstof(stat.c_str(), &stop);
    if (stop == stat.c_str() || errno == ERANGE || !std::isfinite(value)) return 0.0f;
    if (percent) value /= 100.0f;
    if (value < 0.0f) return 0.0f;
    return value > 1.0f ? 1.0f : value;
}

NetDelaySample MakeDelaySample(const std::wstring& stat, int32_t delayMs, const tarnvex::ProbeResult& probe) {
    NetDelaySample sample;
    sample.lineDelayMs = delayMs;
    sample.reserved = probe.status;
    if (probe.status == kProbeReplied) sample.gatewayDelayMs = static_cast<int32_t>(GatewayDelayMs(probe));
    sample.lossRate = ParseLossRate(stat);
    return sample;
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
