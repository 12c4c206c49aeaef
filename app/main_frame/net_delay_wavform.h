#pragma once

#include <windows.h>

#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

#include "app/main_frame/waveform_painter.h"
#include "toolkit/core/control/control.h"

// One latency measurement of the acceleration detail page.
struct NetDelaySample {
    int32_t lineDelayMs = 0;
    int32_t gatewayDelayMs = 0;
    // The gateway probe's status: 1 when gatewayDelayMs was measured.
    int32_t reserved = 0;
    float lossRate = 0.0f;
};

// The latency graph of the detail page: the line's and the gateway's latency as
// smoothed curves over the last 80 samples, with packet-loss markers. Samples may be
// added from any thread; everything else is UI thread only.
class NetDelayWavformCtrl : public Weft::CControlUI {
public:
    static constexpr uint32_t kCapacity = 80;
    using Point = WaveformPainter::Point;

    NetDelayWavformCtrl() = default;
    ~NetDelayWavformCtrl() override = default;

    const wchar_t* GetControlClass() const override;
    void* QueryInterfaceByName(const wchar_t* name) override;
    // The graph replaces the whole ordinary painting; nothing without Direct2D.
    bool DoPaint(HDC dc, const RECT& paint, Weft::CControlUI* stopControl) override;

    void AddSample(NetDelaySample sample);
    void Clear();
    void CopySamples(std::vector<NetDelaySample>& out) const;
    int32_t GetMaxDelay() const;

    // The top of the scale: steps of 40, at most 1000.
    static int YMax(int maxDelay);
    // Bézier points through the points with flat tangents at every local extreme, so
    // the curve never overshoots a peak or a trough.
    static std::vector<Point> SmoothCurve(const std::vector<Point>& points, float tension);
    static void DrawGraph(WaveformPainter& painter,
                          const RECT& rc,
                          const std::vector<NetDelaySample>& samples,
                          int yMax,
                          float dpi);

private:
    void RecomputeMaxDelay();

    mutable std::mutex lock_;
    std::deque<NetDelaySample> samples_;
    int32_t maxDelay_ = 0;
};
