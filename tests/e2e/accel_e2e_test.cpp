// An acceleration as a user meets it: a tile click starts it and opens the detail page,
// which follows what the engine measures; the stop button, the exit and a crashed helper
// each end it.
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/win/win_handle.h"
#include "tests/e2e/e2e_fixture.h"
#include "tests/support/programs/standin_service.h"

namespace tarnvex::e2e {
namespace {

using namespace std::chrono_literals;

// The detail page floats at (80, 62) of the client area.
constexpr RECT kGameTitle = {224, 104, 700, 140};
// The middle of the game's poster, its cover drawn at 120 x 160.
constexpr POINT kPoster = {140, 176};
constexpr RECT kLatencyLabel = {80, 292, 300, 352};
// Left of the pages: the game's background behind the detail page, the window's own at home.
constexpr POINT kBeside = {40, 400};
constexpr COLORREF kHomeBackground = RGB(0x14, 0x16, 0x1A);
// Inside the home page's "my games" button, which only the home page shows, in its own colour
// only once the page has faded in.
constexpr POINT kMyGamesButton = {800, 490};
constexpr COLORREF kMyGamesButtonColour = RGB(0x24, 0x27, 0x2C);
// The graph's plot: a loss share s has its marker at kPlot.bottom - s * height.
constexpr RECT kPlot = {136, 455, 944, 555};
constexpr POINT kStopButton = {900, 628};
constexpr COLORREF kLineColour = RGB(0x16, 0xD9, 0x98);
constexpr COLORREF kWhite = RGB(0xFF, 0xFF, 0xFF);

std::wstring EngineLogPath() {
    return test::ProgramDataFolder() + L"SDK\\korvane_engine.log";
}

uint64_t EngineLogSize() {
    return test::FileSize(EngineLogPath());
}

// The loss shares the engine reported, as fractions, in the order it reported them.
// The probes the engine reported as failed.
size_t FailedProbes(const std::string& engineLog) {
    size_t count = 0;
    for (size_t at = engineLog.find("net stat delay=-1 "); at != std::string::npos;
         at = engineLog.find("net stat delay=-1 ", at + 1))
        ++count;
    return count;
}

std::vector<double> ReportedLosses(const std::string& engineLog) {
    static const std::regex figure(R"(net stat delay=-?[0-9]+ loss=([0-9.]+)%)");
    std::vector<double> shares;
    for (std::sregex_iterator it(engineLog.begin(), engineLog.end(), figure), end; it != end; ++it)
        shares.push_back(std::stod((*it)[1].str()) / 100.0);
    return shares;
}

// The one engine host, held so that its exit code can be read once it is gone.
utility::UniqueHandle OnlyEngineHost() {
    const std::vector<DWORD> ids = test::EngineHosts();
    if (ids.size() != 1) return utility::UniqueHandle();
    return utility::UniqueHandle(
        ::OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION | PROCESS_TERMINATE, FALSE, ids[0]));
}

std::optional<DWORD> ExitCodeOf(const utility::UniqueHandle& process) {
    if (!process || ::WaitForSingleObject(process.get(), static_cast<DWORD>(test::kPatience.count())) != WAIT_OBJECT_0)
        return std::nullopt;
    DWORD code = 0;
    ::GetExitCodeProcess(process.get(), &code);
    return code;
}

struct Box {
    LONG left = LONG_MAX, top = LONG_MAX, right = -1, bottom = -1;
    bool any() const { return right >= 0; }
    LONG width() const { return any() ? right - left + 1 : 0; }
    LONG height() const { return any() ? bottom - top + 1 : 0; }
    POINT centre() const { return {(left + right) / 2, (top + bottom) / 2}; }
    void Add(LONG x, LONG y) {
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
    }
};

template <typename Wanted>
Box BoxOf(const toolkit_test::PixelSurface& shot, const RECT& region, Wanted wanted) {
    Box box;
    for (LONG y = std::max<LONG>(region.top, 0); y < std::min<LONG>(region.bottom, shot.height()); ++y) {
        for (LONG x = std::max<LONG>(region.left, 0); x < std::min<LONG>(region.right, shot.width()); ++x) {
            if (wanted(shot.At(x, y))) box.Add(x, y);
        }
    }
    return box;
}

uint32_t Pixel(COLORREF colour) {
    return 0xFF000000u | (static_cast<uint32_t>(GetRValue(colour)) << 16) |
           (static_cast<uint32_t>(GetGValue(colour)) << 8) | GetBValue(colour);
}

// What the latency label shows: nothing, a number, or the two dashes of an unmeasured
// delay (a short line where digits stand full height).
enum class Latency { kEmpty, kNumber, kDashes };

Latency LatencyShown(const toolkit_test::PixelSurface& shot) {
    const uint32_t background = shot.At(kLatencyLabel.left, kLatencyLabel.top);
    const Box ink = BoxOf(shot, kLatencyLabel, [&](uint32_t pixel) { return pixel != background; });
    if (!ink.any()) return Latency::kEmpty;
    if (ink.height() <= 8 && ink.width() >= 8) return Latency::kDashes;
    return ink.height() >= 16 ? Latency::kNumber : Latency::kEmpty;
}

// The white loss markers over the plot: groups of touching white pixels of a marker's size.
// Wine draws the curves' translucent fills opaque, which leaves white where a fill covers a
// curve: such lines are no markers.
std::vector<Box> LossMarkers(const toolkit_test::PixelSurface& shot) {
    const RECT around = {kPlot.left - 4, kPlot.top - 4, kPlot.right + 5, kPlot.bottom + 5};
    const auto white = [&](LONG x, LONG y) {
        return x >= around.left && x < around.right && y >= around.top && y < around.bottom &&
               shot.At(x, y) == Pixel(kWhite);
    };
    std::vector<std::vector<bool>> seen(static_cast<size_t>(around.bottom - around.top),
                                        std::vector<bool>(static_cast<size_t>(around.right - around.left)));
    const auto visit = [&](LONG x, LONG y) {
        std::vector<bool>::reference mark =
            seen[static_cast<size_t>(y - around.top)][static_cast<size_t>(x - around.left)];
        const bool fresh = !mark;
        mark = true;
        return fresh;
    };
    std::vector<Box> markers;
    for (LONG y = around.top; y < around.bottom; ++y) {
        for (LONG x = around.left; x < around.right; ++x) {
            if (!white(x, y) || !visit(x, y)) continue;
            Box group;
            std::vector<POINT> open = {{x, y}};
            while (!open.empty()) {
                const POINT p = open.back();
                open.pop_back();
                group.Add(p.x, p.y);
                for (const POINT next :
                     {POINT{p.x + 1, p.y}, POINT{p.x - 1, p.y}, POINT{p.x, p.y + 1}, POINT{p.x, p.y - 1}}) {
                    if (white(next.x, next.y) && visit(next.x, next.y)) open.push_back(next);
                }
            }
            if (group.width() >= 3 && group.width() <= 8 && group.height() >= 3 && group.height() <= 8)
                markers.push_back(group);
        }
    }
    return markers;
}

class AccelerationTest : public EndToEndTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(EndToEndTest::SetUp());
        engineLogStart_ = EngineLogSize();
    }
    // A case that failed while the service's port was closed leaves it open for the next.
    void TearDown() override {
        test::StandinService::RestartMainPort();
        EndToEndTest::TearDown();
    }

    std::unique_ptr<toolkit_test::PixelSurface> Look() { return test::ShotOfWindow(window(), L"e2e_accel_look"); }

    // The poster shows over the game's dark background.
    bool OnDetailPage() {
        const COLORREF background = test::ColourOfHex(test::StandinPictureColours()["background"].get<std::string>());
        return test::ScreenColour(window(), kBeside) == background &&
               test::ScreenColour(window(), kPoster) == GameColour(kFreeGame);
    }
    bool AtHome() { return test::ScreenColour(window(), kBeside) == kHomeBackground; }

    // Clicks the free game's tile until the detail page shows it: its poster, background and title.
    void Accelerate() {
        // The pointer away first: over the tile, its toolbar darkens the cover.
        ::PostMessageW(window(), WM_MOUSEMOVE, 0, MAKELPARAM(kBeside.x, kBeside.y));
        ASSERT_TRUE(ShowsEventually("home", HomeTile(0), GameColour(kFreeGame)));
        const bool opened = test::ClickUntil(window(), HomeTile(0), [&] { return OnDetailPage(); });
        Shot("tile_clicked");
        ASSERT_TRUE(opened) << std::hex << test::ScreenColour(window(), kBeside);
        EXPECT_TRUE(test::Eventually([&] { return test::CountColour(*Look(), kWhite, kGameTitle) > 20; }))
            << "the title";
        Shot("detail_page");
    }

    std::string EngineLog() const { return test::FileSince(EngineLogPath(), engineLogStart_); }

    static bool Collected(const std::string& key, const std::string& field, const std::string& value) {
        const std::vector<nlohmann::json> events = CollectedEvents(key);
        return std::any_of(events.begin(), events.end(),
                           [&](const nlohmann::json& event) { return event["properties"].value(field, "") == value; });
    }

    // Some markers, each at a share the engine reported.
    void ExpectMarkersAtReportedShares(const toolkit_test::PixelSurface& shot) {
        const std::vector<Box> markers = LossMarkers(shot);
        const std::vector<double> reported = ReportedLosses(EngineLog());
        EXPECT_FALSE(markers.empty());
        const double height = static_cast<double>(kPlot.bottom - kPlot.top);
        for (const Box& marker : markers) {
            const double share = static_cast<double>(kPlot.bottom - marker.centre().y) / height;
            EXPECT_TRUE(std::any_of(reported.begin(), reported.end(),
                                    [&](double reportedShare) {
                                        return reportedShare > 0 && std::abs(reportedShare - share) * height <= 2.5;
                                    }))
                << "a marker at " << marker.centre().x << "," << marker.centre().y << " (" << share << ")";
        }
    }

    uint64_t engineLogStart_ = 0;
};

TEST_F(AccelerationTest, TheDetailPageFollowsTheEngineUntilTheStopButton) {
    ASSERT_NO_FATAL_FAILURE(StartProgram());
    ASSERT_NO_FATAL_FAILURE(Accelerate());
    const utility::UniqueHandle helper = OnlyEngineHost();
    ASSERT_TRUE(helper) << test::EngineHosts().size() << " engine hosts";

    // Within seconds the line's curve is in the plot and the label shows a figure.
    EXPECT_TRUE(test::Eventually([&] {
        const auto now = Look();
        return test::CountColour(*now, kLineColour, kPlot) > 0 && LatencyShown(*now) == Latency::kNumber;
    }));
    Shot("line_and_figure");

    // The service the engine measures stops for a few probes: the label changes to the
    // unmeasured delay, and each failure's loss share gets its marker. Back, the label
    // shows a figure again and the markers stay.
    test::StandinService::StopMainPort(60s);
    EXPECT_TRUE(test::Eventually([&] { return LatencyShown(*Look()) == Latency::kDashes; }));
    EXPECT_TRUE(test::Eventually([&] { return FailedProbes(EngineLog()) >= 3; }));
    ExpectMarkersAtReportedShares(*Shot("service_stopped"));
    test::StandinService::RestartMainPort();
    EXPECT_TRUE(test::Eventually([&] { return LatencyShown(*Look()) == Latency::kNumber; }));
    ExpectMarkersAtReportedShares(*Shot("service_back"));

    // The stop button and the question's OK: home again, the helper gone with 0, the stop
    // recorded. Each press waits a while before it is repeated: a second one could ask
    // twice, or land on the page below.
    ASSERT_TRUE(test::ClickUntil(
        window(), kStopButton, [&] { return AskingQuestion(); }, 3s));
    Shot("stop_asked");
    ASSERT_TRUE(test::ClickUntil(
        window(), kQuestionConfirmButton, [&] { return !AskingQuestion(); }, 3s));
    EXPECT_TRUE(test::Eventually([&] { return AtHome(); }));
    // The background goes first; the picture waits until the pages have changed over.
    EXPECT_TRUE(ShowsEventually("home_after_stop", kMyGamesButton, kMyGamesButtonColour));
    EXPECT_EQ(ExitCodeOf(helper), std::optional<DWORD>(0));
    // Reported once the batch goes out, at the latest a quarter of a minute later.
    EXPECT_TRUE(test::Eventually([] { return Collected("AccelerationStop", "stop_type", "SUCCESS"); }, 40s));
}

TEST_F(AccelerationTest, ACrashedHelperEndsTheAccelerationAndTheExitLeavesNone) {
    ASSERT_NO_FATAL_FAILURE(StartProgram());
    ASSERT_NO_FATAL_FAILURE(Accelerate());
    const utility::UniqueHandle crashed = OnlyEngineHost();
    ASSERT_TRUE(crashed) << test::EngineHosts().size() << " engine hosts";
    const DWORD crashedId = ::GetProcessId(crashed.get());

    // The helper dies: the page goes home and the broken link is recorded as the reason.
    ASSERT_TRUE(::TerminateProcess(crashed.get(), 9));
    EXPECT_TRUE(test::Eventually([&] { return AtHome(); }));
    Shot("home_after_crash");
    EXPECT_TRUE(test::Eventually([] { return Collected("AccelerationStop", "stop_reason", "pipe_failed"); }, 40s));

    // The next acceleration starts a new helper.
    ASSERT_NO_FATAL_FAILURE(Accelerate());
    std::vector<DWORD> hosts;
    EXPECT_TRUE(test::Eventually([&] {
        hosts = test::EngineHosts();
        return hosts.size() == 1 && hosts[0] != crashedId;
    })) << hosts.size()
        << " engine hosts";

    // The exit while accelerating asks, stops, and ends with 0 and no helper left.
    ExitProgram();
    EXPECT_TRUE(test::Eventually([] { return test::EngineHosts().empty(); }));
}

}  // namespace
}  // namespace tarnvex::e2e
