#pragma once

#include <cstdint>
#include <string>

#include "accel/net_stats.h"
#include "accel/probe/icmp_probe_manager.h"
#include "app/main_frame/net_delay_wavform.h"

// The texts and graph points of the acceleration detail page, made from what the engine
// and the gateway probe report. Any thread.
namespace accel_detail {

// "hh:mm:ss"; the hours never wrap and grow a third digit from 100 hours on.
std::wstring FormatElapsed(uint64_t seconds);
// The line latency in ms; "--" for a failed measurement (negative).
std::wstring FormatLatency(int32_t delayMs);
// The sample's loss as a share in [0, 1]: a percentage ("5.00%") or a bare share
// ("0.25"); a loss without a finite number, or beyond a float, is 0.
float LossRate(const NetSample& sample);
// One point of the delay graph. A failed probe carries its status and no gateway value,
// so that the graph leaves a gap instead of drawing a delay nobody measured.
NetDelaySample MakeDelaySample(const NetSample& sample, const tarnvex::ProbeResult& probe);

// The gateway delay label: half the echo time, at least 1, in white; "--" in orange after
// a failed probe.
struct GatewayDelay {
    std::wstring text;
    uint32_t argb = 0;
};
GatewayDelay FormatGatewayDelay(const tarnvex::ProbeResult& probe);

// "有线", "WIFI" or "未知" (kinds 1, 2, other), then the region.
std::wstring NetworkAndRegion(int kind, const std::wstring& regionName);

}  // namespace accel_detail
