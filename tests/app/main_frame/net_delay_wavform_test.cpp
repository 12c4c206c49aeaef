/*
 * Tests of the delay graph control, which keeps the last 80 delay samples and their largest
 * measured delay, and of its static drawing. Draw feeds samples through a control only to get the
 * largest delay, then passes the raw samples and YMax of that delay to DrawGraph with a
 * RecordingPainter. The painter logs each call in order, so the tests can check labels, grid
 * lines, dots, loss markers and curve pieces. The fixture then paints a real control through
 * Direct2D and inspects the resulting pixels.
 */
#include "app/main_frame/net_delay_wavform.h"

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/scoped_main_thread.h"
#include "tests/toolkit/render/pixel_surface.h"
#include "toolkit/core/window_manager/window_manager.h"
#include "toolkit/render/canvas/canvas_link_install.h"

namespace {

using Point = WaveformPainter::Point;

// Every call of the graph's drawing, for tables.
struct RecordingPainter : WaveformPainter {
    struct Disc {
        Point centre;
        float radius;
        uint32_t argb;
        float stroke;
    };
    struct Curve {
        std::vector<Point> bezier;
        uint32_t line;
    };
    std::vector<std::wstring> texts;
    std::vector<bool> dashedLines;
    std::vector<Disc> circles;
    std::vector<Curve> curves;
    // Counts every call of any kind, so a zero shows that DrawGraph drew nothing at all.
    int calls = 0;

    void Text(const std::wstring& text, const RECT&, int, uint32_t, Align) override {
        texts.push_back(text);
        ++calls;
    }
    void Lines(const std::vector<Point>&, uint32_t, float, bool dashed) override {
        dashedLines.push_back(dashed);
        ++calls;
    }
    void Circle(Point centre, float radius, uint32_t argb, float stroke) override {
        circles.push_back({centre, radius, argb, stroke});
        ++calls;
    }
    void Curve(const std::vector<Point>& bezier, float, float, uint32_t line, uint32_t, uint32_t, float) override {
        curves.push_back({bezier, line});
        ++calls;
    }
    // Circles after the legend's marker (the first two).
    std::vector<Disc> DataCircles() const { return {circles.begin() + 2, circles.end()}; }
};

// With scale 1.0f the plot is inset 56 px left and right, 71 px at the top and 29 px at the
// bottom: 600 - 56 = 544 and 300 - 29 = 271.
constexpr RECT kGraph = {0, 0, 600, 300};
// The plot area of kGraph without DPI scaling.
constexpr float kX0 = 56, kX1 = 544, kY0 = 71, kY1 = 271;

NetDelaySample Measured(int line, int gateway, float loss = 0.0f) {
    return {line, gateway, 1, loss};
}

// The control is used only for GetMaxDelay; DrawGraph gets the samples as passed, not the
// control's 80-sample window.
RecordingPainter Draw(const std::vector<NetDelaySample>& samples, const RECT& rc = kGraph) {
    RecordingPainter painter;
    int maxDelay = 0;
    NetDelayWavformCtrl graph;
    for (const NetDelaySample& sample : samples)
        graph.AddSample(sample);
    maxDelay = graph.GetMaxDelay();
    NetDelayWavformCtrl::DrawGraph(painter, rc, samples, NetDelayWavformCtrl::YMax(maxDelay), 1.0f);
    return painter;
}

TEST(NetDelayWavform, TheScaleStepsByFortyUpToAThousand) {
    // The scale rounds up to a multiple of 40, with 40 as the least and 1000 as the most: 85 gives
    // 120 and 1001 gives 1000.
    const std::pair<int, int> cases[] = {{0, 40},   {-5, 40},     {1, 40},      {80, 80},
                                         {85, 120}, {1000, 1000}, {1001, 1000}, {5000, 1000}};
    for (const auto& [maxDelay, yMax] : cases)
        EXPECT_EQ(NetDelayWavformCtrl::YMax(maxDelay), yMax) << maxDelay;
    RecordingPainter empty = Draw({});
    // Indices 3 to 12 are five left labels at quarters of yMax, then five loss labels: 0 to 40 in
    // steps of 10 when yMax is 40.
    const std::vector<std::wstring> left = {empty.texts.begin() + 3, empty.texts.begin() + 13};
    EXPECT_EQ(left,
              (std::vector<std::wstring>{L"0", L"10", L"20", L"30", L"40", L"0%", L"25%", L"50%", L"75%", L"100%"}))
        << "labels: three legend texts, the left axis, then the right";
    EXPECT_TRUE(empty.curves.empty());
    // One dashed grid line per label row.
    EXPECT_EQ(std::count(empty.dashedLines.begin(), empty.dashedLines.end(), true), 5);
    RecordingPainter scaled = Draw({Measured(85, 10)});
    // yMax 120 makes the quarters 0, 30, 60, 90, 120, so label 4 reads 120 and label 1 reads 30.
    EXPECT_EQ(scaled.texts[3 + 4], L"120");
    EXPECT_EQ(scaled.texts[3 + 1], L"30");
}

TEST(NetDelayWavform, TheLargestDelayIsKeptAsSamplesComeAndGo) {
    NetDelayWavformCtrl graph;
    graph.AddSample(Measured(0, 0));
    EXPECT_EQ(graph.GetMaxDelay(), 0);
    graph.AddSample(Measured(500, 20));
    // Two samples plus 78 fill the 80-sample window exactly.
    for (int i = 0; i < 78; ++i)
        graph.AddSample(Measured(100, 30));
    EXPECT_EQ(graph.GetMaxDelay(), 500);
    graph.AddSample(Measured(90, 10));  // the 81st drops the zero sample: nothing to recompute
    EXPECT_EQ(graph.GetMaxDelay(), 500);
    // The 82nd sample drops the 500, so the maximum is found again among the kept samples, which
    // are all 100 or 90.
    graph.AddSample(Measured(90, 10));  // drops the maximum
    EXPECT_EQ(graph.GetMaxDelay(), 100);
    std::vector<NetDelaySample> kept;
    graph.CopySamples(kept);
    EXPECT_EQ(kept.size(), 80u);
    // Values nobody measured never become the maximum.
    graph.AddSample({-1, 900, 0, 0.0f});
    graph.AddSample({2000, 900, 0, 0.0f});
    EXPECT_EQ(graph.GetMaxDelay(), 2000);
    // Neither a negative line value nor the gateway's 3000, with 2 in the third field, raises the
    // maximum.
    graph.AddSample({-7, 3000, 2, 0.0f});
    EXPECT_EQ(graph.GetMaxDelay(), 2000);
    graph.Clear();
    EXPECT_EQ(graph.GetMaxDelay(), 0);
    graph.CopySamples(kept);
    EXPECT_TRUE(kept.empty());
}

TEST(NetDelayWavform, LossMarkersDotsGapsAndTooSmall) {
    // Loss: none below 0.0001, clamped to the top above 1.
    RecordingPainter loss = Draw({Measured(10, 10, 0.00005f), Measured(10, 10, 1.5f)});
    std::vector<RecordingPainter::Disc> markers;
    for (const auto& circle : loss.DataCircles())
        if (circle.argb == 0xFFFFFFFF) markers.push_back(circle);
    ASSERT_EQ(markers.size(), 1u);
    EXPECT_FLOAT_EQ(markers[0].centre.y, kY0);
    // x spacing always splits the plot into 79 steps for 80 slots, so the second sample sits one
    // step right of kX0.
    EXPECT_FLOAT_EQ(markers[0].centre.x, kX0 + (kX1 - kX0) / 79.0f);

    // One sample: a dot in the line colour on each curve, no area.
    RecordingPainter single = Draw({Measured(20, 30)});
    EXPECT_TRUE(single.curves.empty());
    const auto dots = single.DataCircles();
    ASSERT_EQ(dots.size(), 4u);
    EXPECT_EQ(dots[0].argb, 0xFF16D998u);
    EXPECT_FLOAT_EQ(dots[0].radius, 2.0f);
    EXPECT_FLOAT_EQ(dots[0].centre.x, kX0);
    // yMax is 40 here, so 20 ms lands halfway: 71 + 0.5 * 200 = 171.
    EXPECT_FLOAT_EQ(dots[0].centre.y, kY0 + (1.0f - 20.0f / 40.0f) * (kY1 - kY0));
    // Each dot takes two circles, so index 2 is the first circle of the gateway's dot.
    EXPECT_EQ(dots[2].argb, 0xFFF6FF00u);

    // Unmeasured values break the curve; a run of one is a dot; out-of-range values are clamped.
    RecordingPainter gaps = Draw(
        {Measured(10, 10), Measured(20, 10), {-1, 10, 1, 0}, Measured(30, 10), {40, 10, 0, 0}, Measured(-0, 9999)});
    ASSERT_EQ(gaps.curves.size(), 3u);
    EXPECT_EQ(gaps.curves[0].line, 0xFF16D998u);
    // SmoothCurve yields 1 + 3 * (n - 1) points, so 2 samples give 4 points, 3 give 7 and 4 give
    // 10.
    EXPECT_EQ(gaps.curves[0].bezier.size(), 4u) << "samples 0-1";
    EXPECT_EQ(gaps.curves[1].bezier.size(), 7u) << "samples 3-5";
    EXPECT_EQ(gaps.curves[2].line, 0xFFF6FF00u);
    EXPECT_EQ(gaps.curves[2].bezier.size(), 10u) << "gateway samples 0-3";
    EXPECT_FLOAT_EQ(gaps.curves[1].bezier.back().y, kY1) << "a zero delay lies at the bottom";
    // The gateway's 9999 follows a sample with 0 in the third field, so it stands alone and is
    // drawn as a dot of two circles.
    ASSERT_EQ(gaps.DataCircles().size(), 2u) << "the gateway's lone last sample";
    EXPECT_FLOAT_EQ(gaps.DataCircles()[0].centre.y, kY0) << "above the scale: at the top";

    // Too small for a plot: nothing at all.
    EXPECT_EQ(Draw({Measured(10, 10)}, RECT{0, 0, 2 * 56 + 4, 300}).calls, 0);
    EXPECT_EQ(Draw({Measured(10, 10)}, RECT{0, 0, 600, 71 + 29 + 4}).calls, 0);
    EXPECT_GT(Draw({Measured(10, 10)}, RECT{0, 0, 2 * 56 + 5, 71 + 29 + 5}).calls, 0);
}

TEST(NetDelayWavform, SmoothCurvesNeverOvershoot) {
    const std::vector<Point> points = {{0, 50}, {10, 10}, {20, 90}, {30, 80}, {40, 85}, {50, 85}, {60, 0}};
    const std::vector<Point> bezier = NetDelayWavformCtrl::SmoothCurve(points, 0.5f);
    // The test checks that every control point stays within the y range of its segment's two ends,
    // and that each segment ends exactly on its point's x.
    ASSERT_EQ(bezier.size(), 1 + 3 * (points.size() - 1));
    for (size_t i = 0; i + 1 < points.size(); ++i) {
        const float low = std::min(points[i].y, points[i + 1].y);
        const float high = std::max(points[i].y, points[i + 1].y);
        for (int k = 1; k <= 3; ++k) {
            const Point& control = bezier[3 * i + k];
            EXPECT_GE(control.y, low) << i << "/" << k;
            EXPECT_LE(control.y, high) << i << "/" << k;
        }
        EXPECT_FLOAT_EQ(bezier[3 * i + 3].x, points[i + 1].x);
    }
    // Flat tangents at the ends and at each extreme.
    EXPECT_FLOAT_EQ(bezier[1].y, points[0].y);
    // 10 lies below both neighbours 50 and 90, so its incoming tangent is flat.
    EXPECT_FLOAT_EQ(bezier[2].y, points[1].y);
    // A single point yields just that point, with no segments.
    EXPECT_EQ(NetDelayWavformCtrl::SmoothCurve({{1, 2}}, 0.5f).size(), 1u);
}

// The control in a Direct2D pass, with samples added by another thread meanwhile.
class NetDelayWavformPaint : public ::testing::Test {
protected:
    void SetUp() override {
        Weft::InstallCanvasLink();
        graph_.SetManager(&manager_, nullptr, false);
        graph_.SetPos(kGraph, false);
    }
    // Pixels come from the Direct2D backend at kGraph's 600 x 300; a non-empty name also saves the
    // frame as a PNG.
    std::unique_ptr<toolkit_test::PixelSurface> Paint(const std::wstring& name = L"") {
        auto surface = std::make_unique<toolkit_test::PixelSurface>(600, 300);
        EXPECT_TRUE(toolkit_test::Paint(toolkit_test::Backend::kDirect2D, manager_, *surface,
                                        [&](HDC dc) { graph_.DoPaint(dc, kGraph, nullptr); }));
        if (!name.empty()) surface->SavePng(name);
        return surface;
    }
    // The line's colour, opaque: green strong, red weak (the fill is translucent).
    static int LinePixels(const toolkit_test::PixelSurface& surface, const RECT& region) {
        int count = 0;
        for (int y = region.top; y < region.bottom; ++y)
            for (int x = region.left; x < region.right; ++x)
                if (toolkit_test::A(surface.At(x, y)) > 200 && toolkit_test::G(surface.At(x, y)) > 160 &&
                    toolkit_test::R(surface.At(x, y)) < 60)
                    ++count;
        return count;
    }

    tarnvex::test::ScopedMainThread mainThread_;
    Weft::CWindowManagerUI manager_;
    NetDelayWavformCtrl graph_;
};

TEST_F(NetDelayWavformPaint, TheLineLiesAboveItsFillAndBreaksWhereNothingWasMeasured) {
    // 60 ms of 80 on the line; no gateway curve, so only the line's colours show.
    for (int i = 0; i < 80; ++i)
        graph_.AddSample({i >= 30 && i < 40 ? -1 : 60, 0, 0, 0.0f});
    // The 81st sample pushes out the first, so the gap that was at indices 30 to 39 now lies at 29
    // to 38.
    graph_.AddSample({60, 0, 0, 0.0f});
    auto surface = Paint(L"delay_graph");
    // 60 ms rounds up to a scale of 80, so the line lies at 71 + 0.25 * 200 = 121.
    const int lineY = static_cast<int>(kY0 + (1.0f - 60.0f / 80.0f) * (kY1 - kY0));
    const int newestX = static_cast<int>(kX1) - 2;
    EXPECT_GT(LinePixels(*surface, RECT{newestX - 1, lineY - 1, newestX + 2, lineY + 2}), 0)
        << "the line at the newest sample";
    const uint32_t fill = surface->At(newestX, lineY + 20);
    const uint32_t background = surface->At(20, lineY + 20);
    EXPECT_NE(fill, background) << "the fill below it";
    EXPECT_GT(toolkit_test::G(fill), toolkit_test::R(fill) + 8) << "tinted with the line's green";
    EXPECT_GT(toolkit_test::A(fill), 0) << "the gradient's upper part";
    EXPECT_LE(toolkit_test::A(fill), 0x4D) << "fainter than the line";
    const float step = (kX1 - kX0) / 79.0f;
    // Index 34.5 falls in the middle of the shifted gap, away from the curve ends on either side.
    const int gapX = static_cast<int>(kX0 + step * 34.5f);
    EXPECT_EQ(LinePixels(*surface, RECT{gapX - 1, lineY - 2, gapX + 2, lineY + 3}), 0);
    EXPECT_EQ(surface->At(gapX, lineY + 20), background) << "no fill in the gap";
}

TEST_F(NetDelayWavformPaint, SamplesMayArriveFromAnotherThreadWhileItPaints) {
    std::atomic<bool> done{false};
    std::thread adder([&] {
        for (int i = 0; i < 400; ++i)
            graph_.AddSample(Measured(i % 100, 5));
        done = true;
    });
    int passes = 0;
    // The loop paints at least once, even if the adder finishes before the first check.
    while (!done || passes == 0) {
        Paint();
        ++passes;
    }
    adder.join();
    std::vector<NetDelaySample> kept;
    graph_.CopySamples(kept);
    EXPECT_EQ(kept.size(), 80u);
    // The last 80 of 400 samples are i % 100 for i from 320 to 399, which spans 20 to 99.
    EXPECT_EQ(graph_.GetMaxDelay(), 99);
}

}  // namespace
