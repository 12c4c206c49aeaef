/*
 * Keeps a bounded, lock-guarded history of latency samples and draws it as a graph. AddSample may
 * run on any thread: it appends, evicts the oldest sample past kCapacity, keeps the largest
 * measured delay current and asks for a repaint. DoPaint takes a snapshot under the same lock,
 * picks the scale top with YMax and hands everything to DrawGraph, which draws axes, legend, both
 * series and loss markers through the abstract WaveformPainter. DrawSeries splits each series at
 * unmeasured samples and smooths each run with SmoothCurve.
 */
#include "app/main_frame/net_delay_wavform.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

#include "app/main_frame/net_delay_wavform_painter.h"
#include "foundation/task/main_thread.h"
#include "toolkit/core/graphics/dpi_scaling.h"
#include "toolkit/core/graphics/render_state.h"
#include "toolkit/core/window_manager/window_manager.h"

namespace {

// Scale step and ceiling for YMax; the left labels are quarters of the top, so a top of 120 labels
// 0, 30, 60, 90 and 120.
constexpr int kStep = 40;
constexpr int kMaxScale = 1000;
constexpr int kLegendFont = 212000;
constexpr int kAxisFont = 210000;
constexpr uint32_t kWhite = 0xFFFFFFFF;
constexpr uint32_t kMarkerRing = 0x40FFFFFF;
constexpr uint32_t kLabel = 0xFF6F6F6F;
constexpr uint32_t kGrid = 0x33FFFFFF;
// Loss rates below this count as no loss and get no marker.
constexpr float kMinLoss = 0.0001f;

struct SeriesColours {
    uint32_t line;
    uint32_t fillTop;
    uint32_t fillBottom;
};
// Colours are 0xAARRGGBB; each fill fades from a translucent top to alpha zero at the bottom of
// the plot.
constexpr SeriesColours kLineSeries = {0xFF16D998, 0x4D16D998, 0x0016D998};
constexpr SeriesColours kGatewaySeries = {0xFFF6FF00, 0x4DF6FF00, 0x00F6FF00};

// An unmeasured value has no point: the engine reports a failed line probe as a
// negative delay, and the gateway's status tells whether its delay was measured.
std::optional<int32_t> LineValue(const NetDelaySample& sample) {
    if (sample.lineDelayMs < 0) return std::nullopt;
    return sample.lineDelayMs;
}
std::optional<int32_t> GatewayValue(const NetDelaySample& sample) {
    if (sample.reserved != 1) return std::nullopt;
    return sample.gatewayDelayMs;
}

// Unmeasured values count as 0, so a sample with nothing measured never raises the maximum.
int32_t LargestOf(const NetDelaySample& sample) {
    return std::max(LineValue(sample).value_or(0), GatewayValue(sample).value_or(0));
}

int S(int value) {
    return Weft::ScaleValue(value);
}

using Point = WaveformPainter::Point;

void LossMarker(WaveformPainter& painter, Point centre, float dpi) {
    painter.Circle(centre, 3.5f * dpi, kMarkerRing, 2.0f * dpi);
    painter.Circle(centre, 2.5f * dpi, kWhite, 0.0f);
}

// Offsets are unscaled units from the control's top-left, each passed through S; the three labels
// are followed by two short bent swatches in the series' line colours and a loss marker.
void DrawLegend(WaveformPainter& painter, const RECT& rc, float dpi) {
    struct Label {
        const wchar_t* text;
        int a;
        int b;
    };
    for (const Label& label : {Label{L"专线", 24, 48}, Label{L"网关", 81, 105}, Label{L"丢包率", 136, 172}}) {
        const RECT box = {rc.left + S(label.a), rc.top + S(23), rc.left + S(label.b), rc.top + S(43)};
        painter.Text(label.text, box, kLegendFont, kWhite, WaveformPainter::Align::kLeading);
    }
    for (const auto& [x, colour] : {std::pair{53, kLineSeries.line}, std::pair{109, kGatewaySeries.line}}) {
        const float left = static_cast<float>(rc.left);
        const float top = static_cast<float>(rc.top);
        painter.Lines({{left + S(x), top + S(31)}, {left + S(x + 5), top + S(31)}, {left + S(x + 10), top + S(35)}},
                      colour, 2.0f * dpi, false);
    }
    LossMarker(painter, {static_cast<float>(rc.left + S(182)), static_cast<float>(rc.top + S(33))}, dpi);
}

// Runs of measured values, each drawn on its own: a gap breaks the curve.
void DrawSeries(WaveformPainter& painter,
                const std::vector<std::optional<int32_t>>& values,
                float x0,
                float step,
                float y0,
                float y1,
                int yMax,
                const SeriesColours& colours,
                float dpi) {
    const float height = y1 - y0;
    std::vector<Point> run;
    // A lone point cannot form a Bézier segment, so it becomes a small dot; two or more points
    // become one filled, stroked curve, and the run is emptied for the next.
    auto flush = [&] {
        if (run.size() == 1) {
            painter.Circle(run[0], 2.0f * dpi, colours.line, 0.0f);
            painter.Circle(run[0], 2.0f * dpi, colours.line, dpi);
        } else if (run.size() > 1) {
            painter.Curve(NetDelayWavformCtrl::SmoothCurve(run, 0.5f), y0, y1, colours.line, colours.fillTop,
                          colours.fillBottom, dpi);
        }
        run.clear();
    };
    for (size_t i = 0; i < values.size(); ++i) {
        if (!values[i]) {
            flush();
            continue;
        }
        // The value is clamped to 0..yMax, with yMax at y0 and 0 at y1: yMax 120, v 30, y0 71 and
        // height 200 give 0.75 × 200 + 71 = 221.
        const float v = static_cast<float>(std::min(yMax, std::max(0, *values[i])));
        run.push_back({x0 + static_cast<float>(i) * step, (1.0f - v / static_cast<float>(yMax)) * height + y0});
    }
    flush();
}

}  // namespace

const wchar_t* NetDelayWavformCtrl::GetControlClass() const {
    return L"NetDelayWavformCtrl";
}

void* NetDelayWavformCtrl::QueryInterfaceByName(const wchar_t* name) {
    // Answers this control for its own class name and leaves every other name to the base control.
    if (name != nullptr && wcscmp(name, L"NetDelayWavformCtrl") == 0) return this;
    return CControlUI::QueryInterfaceByName(name);
}

void NetDelayWavformCtrl::AddSample(NetDelaySample sample) {
    std::lock_guard<std::mutex> guard(lock_);
    // The maximum needs a rescan only when the dropped sample held it; otherwise it still lies
    // among the kept samples.
    if (samples_.size() >= kCapacity) {
        const int32_t dropped = LargestOf(samples_.front());
        samples_.pop_front();
        if (dropped != 0 && dropped == maxDelay_) RecomputeMaxDelay();
    }
    samples_.push_back(sample);
    const int32_t largest = LargestOf(sample);
    // LargestOf is never negative, so only a measured positive value can raise the maximum.
    if (largest != 0 && (maxDelay_ == 0 || maxDelay_ < largest)) maxDelay_ = largest;
    // Asked from the adding thread: the window repaints on its own thread. Off the UI
    // thread only the system's invalidation is safe to call.
    if (m_pManager == nullptr) return;
    if (utility::isMainThread())
        m_pManager->InvalidateAll();
    else if (m_pManager->GetPaintWindow() != nullptr)
        ::InvalidateRect(m_pManager->GetPaintWindow(), nullptr, FALSE);
}

void NetDelayWavformCtrl::RecomputeMaxDelay() {
    maxDelay_ = 0;
    for (const NetDelaySample& sample : samples_)
        maxDelay_ = std::max(maxDelay_, LargestOf(sample));
}

void NetDelayWavformCtrl::Clear() {
    {
        std::lock_guard<std::mutex> guard(lock_);
        samples_.clear();
        maxDelay_ = 0;
    }
    if (m_pManager != nullptr) Invalidate();
}

void NetDelayWavformCtrl::CopySamples(std::vector<NetDelaySample>& out) const {
    std::lock_guard<std::mutex> guard(lock_);
    out.assign(samples_.begin(), samples_.end());
}

int32_t NetDelayWavformCtrl::GetMaxDelay() const {
    std::lock_guard<std::mutex> guard(lock_);
    return maxDelay_;
}

// Rounds up to a multiple of 40, capped at 1000: 85 gives (85 + 39) / 40 = 3 steps, so 120; 0 or
// less gives 40; 2000 gives 1000, and DrawSeries clamps larger values to the top line.
int NetDelayWavformCtrl::YMax(int maxDelay) {
    if (maxDelay <= 0) return kStep;
    const int steps = (maxDelay + kStep - 1) / kStep;
    return std::min(kMaxScale, steps * kStep);
}

// Output is the first point, then for each neighbour pair two control points and the next point, 1
// + 3(n − 1) in all, the layout the painter's Path reads. Control x offsets are a third of the
// neighbours' span times t; the y offset is zero at a local extreme, and the first and last points
// always count as extremes because their missing neighbour is replaced by themselves.
std::vector<Point> NetDelayWavformCtrl::SmoothCurve(const std::vector<Point>& points, float t) {
    if (points.size() < 2) return points;
    std::vector<Point> out;
    out.reserve(1 + 3 * (points.size() - 1));
    out.push_back(points[0]);
    for (size_t i = 0; i + 1 < points.size(); ++i) {
        const Point& p = points[i];
        const Point& next = points[i + 1];
        const Point& prev = i == 0 ? p : points[i - 1];
        const Point& after = i + 2 < points.size() ? points[i + 2] : next;
        const bool pExtreme = (p.y >= prev.y && next.y <= p.y) || (p.y <= prev.y && next.y >= p.y);
        const bool nextExtreme = (next.y >= p.y && next.y >= after.y) || (next.y <= p.y && next.y <= after.y);
        // For (0,10), (10,20), (20,30) with t 0.5 the first segment's controls are (1.67, 10),
        // flat at the start, and (10 − 20 × 0.5 / 3, 20 − 10 / 3) = (6.67, 16.67).
        const float dy1 = pExtreme ? 0.0f : (next.y - prev.y) * t;
        const float dy2 = nextExtreme ? 0.0f : (after.y - p.y) * t;
        out.push_back({p.x + (next.x - prev.x) * t / 3.0f, p.y + dy1 / 3.0f});
        out.push_back({next.x - (after.x - p.x) * t / 3.0f, next.y - dy2 / 3.0f});
        out.push_back(next);
    }
    return out;
}

void NetDelayWavformCtrl::DrawGraph(WaveformPainter& painter,
                                    const RECT& rc,
                                    const std::vector<NetDelaySample>& samples,
                                    int yMax,
                                    float dpi) {
    const float x0 = static_cast<float>(rc.left + S(56));
    const float x1 = static_cast<float>(rc.right - S(56));
    const float y0 = static_cast<float>(rc.top + S(71));
    const float y1 = static_cast<float>(rc.bottom - S(29));
    const float width = x1 - x0;
    const float height = y1 - y0;
    // A plot area of 4 pixels or less either way draws nothing, not even the legend.
    if (width <= 4 || height <= 4) return;

    DrawLegend(painter, rc, dpi);
    // Five dashed grid lines at quarters of the height; the left labels are delay values up to
    // yMax, the right ones loss percent over the same lines.
    for (int k = 0; k <= 4; ++k) {
        const float v = k * 0.25f;
        const float y = (1.0f - v) * height + y0;
        painter.Lines({{x0, y}, {x1, y}}, kGrid, dpi, true);
        const int iy = static_cast<int>(y);
        painter.Text(std::to_wstring(static_cast<int>(std::lround(v * yMax))),
                     RECT{rc.left + S(12), iy - S(10), static_cast<int>(x0) - S(8), iy + S(10)}, kAxisFont, kLabel,
                     WaveformPainter::Align::kCentre);
    }
    const wchar_t* const percents[] = {L"0%", L"25%", L"50%", L"75%", L"100%"};
    for (int k = 0; k <= 4; ++k) {
        const int iy = static_cast<int>((1.0f - k * 0.25f) * height + y0);
        const int left = static_cast<int>(x1) + S(8);
        painter.Text(percents[k], RECT{left, iy - S(10), left + S(36), iy + S(10)}, kAxisFont, kLabel,
                     WaveformPainter::Align::kLeading);
    }

    // Spacing follows kCapacity, not the sample count: the 80th sample lands on x1 and a shorter
    // history fills the plot from the left.
    const float step = width / static_cast<float>(std::max<uint32_t>(1, kCapacity - 1));
    std::vector<std::optional<int32_t>> line;
    std::vector<std::optional<int32_t>> gateway;
    for (const NetDelaySample& sample : samples) {
        line.push_back(LineValue(sample));
        gateway.push_back(GatewayValue(sample));
    }
    DrawSeries(painter, line, x0, step, y0, y1, yMax, kLineSeries, dpi);
    DrawSeries(painter, gateway, x0, step, y0, y1, yMax, kGatewaySeries, dpi);
    // Loss rates are fractions clamped to 0..1 and plotted against the right axis, 1 at y0 and 0
    // at y1.
    for (size_t i = 0; i < samples.size(); ++i) {
        if (samples[i].lossRate < kMinLoss) continue;
        const float r = std::min(1.0f, std::max(0.0f, samples[i].lossRate));
        LossMarker(painter, {x0 + static_cast<float>(i) * step, y1 - height * r}, dpi);
    }
}

bool NetDelayWavformCtrl::DoPaint(HDC dc, const RECT& /*paint*/, Weft::CControlUI* /*stopControl*/) {
    const RECT rc = m_rcItem;
    // A control without area draws nothing but still reports the paint as done.
    if (rc.right - rc.left < 1 || rc.bottom - rc.top < 1) return true;
    std::vector<NetDelaySample> samples;
    int32_t maxDelay = 0;
    {
        std::lock_guard<std::mutex> guard(lock_);
        samples.assign(samples_.begin(), samples_.end());
        maxDelay = maxDelay_;
    }
    Weft::D2DRenderState* state = Weft::CWindowManagerUI::FindRenderState(dc);
    if (state == nullptr || state->deviceContext == nullptr) return true;
    D2DWaveformPainter painter(state->deviceContext.Get(), m_pManager);
    DrawGraph(painter, rc, samples, YMax(maxDelay), Weft::IsDpiScaling() ? Weft::GetDpiScale() : 1.0f);
    return true;
}
