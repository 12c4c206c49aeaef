#pragma once

#include <windows.h>

#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

#include "toolkit/core/control.h"

// One latency measurement of the acceleration detail page.
struct NetDelaySample {
    int32_t lineDelayMs = 0;
    int32_t gatewayDelayMs = 0;
    // The gateway probe's status: 1 when gatewayDelayMs was measured.
    int32_t reserved = 0;
    float lossRate = 0.0f;
};

// What the graph draws, in the order it draws it; the window's pass implements it
// with Direct2D, and a test may record the calls instead.
class WaveformPainter {
public:
    struct Point {
        float x = 0;
        float y = 0;
    };
    enum class Align { kLeading, kCentre };

    virtual ~WaveformPainter() = default;
    // Vertically centred in the rectangle.
    virtual void Text(const std::wstring& text, const RECT& rect, int fontId, uint32_t argb, Align align) = 0;
    // Round caps and joins; dashed: dashes and gaps of 3.
    virtual void Lines(const std::vector<Point>& points, uint32_t argb, float width, bool dashed) = 0;
    // strokeWidth 0 fills the circle.
    virtual void Circle(Point centre, float radius, uint32_t argb, float strokeWidth) = 0;
    // `bezier`: the first point, then three points per segment. The area down to
    // `bottom` is filled with a gradient from `fillTop` at `top` to `fillBottom` at
    // `bottom`, then the curve is stroked in `line`.
    virtual void Curve(const std::vector<Point>& bezier,
                       float top,
                       float bottom,
                       uint32_t line,
                       uint32_t fillTop,
                       uint32_t fillBottom,
                       float width) = 0;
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
