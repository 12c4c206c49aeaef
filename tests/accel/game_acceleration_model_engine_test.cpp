// The acceleration model end to end: the process-wide engine link on the product's
// pipe, the real engine host with our engine, measuring the stand-in business host.

#include <windows.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "accel/game_acceleration_model.h"
#include "foundation/files/app_paths.h"
#include "foundation/strings/strings.h"
#include "foundation/task/main_thread.h"
#include "foundation/win/win_handle.h"
#include "tests/accel/recording_reporter.h"
#include "tests/support/fakes/log_capture.h"
#include "tests/support/message_pump.h"
#include "tests/support/patience.h"
#include "tests/support/programs/engine_host_process.h"
#include "tests/support/scoped_main_thread.h"
#include "tests/support/temp_folder.h"

namespace {

using tarnvex::AccelError;
using tarnvex::test::PumpMessagesUntil;
using tarnvex::test::RunningEngineHost;

// Nanoseconds per second for the injected clock, so adding 7 * kSecond makes a run last 7 s.
constexpr int64_t kSecond = 1000000000;

// What one acceleration's listeners saw, and on which thread.
struct Observed {
    // Entry 0 is read before the start, entry 1 right after StartAcceleration returns, and the
    // rest inside each listener call.
    std::vector<AccelState> statesSeen;
    std::vector<std::pair<std::string, int>> samples;
    // Set if any listener runs off the main thread; the test expects it to stay false.
    bool offUiThread = false;
    int stops = 0;
    uint64_t elapsed = 0;
    AvgNetStats stats;

    void note(GameAccelerationModel& model, const GameInfo& game) {
        offUiThread = offUiThread || !utility::isMainThread();
        statesSeen.push_back(model.GetAccelState(game));
    }
};

// Uses the same id, 4242, as the sign data the test sets on the model.
GameInfo EngineGame() {
    GameInfo game;
    game.internalId = 4242;
    game.gameId = L"4242";
    game.detail.id = 4242;
    game.detail.gameName = L"Stand-in game";
    return game;
}

TEST(GameAccelerationModelEngineTest, AcceleratesThroughTheEngineHostAndStartsANewOneForTheNextRun) {
    tarnvex::test::ScopedMainThread mainThread;
    tarnvex::test::TempFolder folder;
    AppPaths::ScopedOverride dataFolder(folder.path());
    tarnvex::test::RecordingReporter reporter;
    tarnvex::test::LogCapture log;
    std::atomic<int64_t> now{1000 * kSecond};
    // The clock reads only the atomic now, so elapsed time moves only when the test advances it.
    GameAccelerationModel model(GameAccelerationModel::Options{nullptr, [&now] { return now.load(); }});
    model.SetSignData(R"([{"exeName":"game.exe","gameId":4242}])");
    const GameInfo game = EngineGame();
    const RegionEntry region{L"3", L"asia", L"asia", {}};

    DWORD previousHost = 0;
    // Two runs in a row on one model and one reporter. The Start log line must show handle 1 and
    // then 2, and the report counts must grow by one per run.
    for (const uint64_t handle : {1u, 2u}) {
        SCOPED_TRACE(handle);
        Observed run;
        run.statesSeen.push_back(model.GetAccelState(game));
        ASSERT_TRUE(model.StartAcceleration(
            game.gameId, game, region, [&](const GameInfo& g) { run.note(model, g); }, {},
            [&](const GameInfo& g, const NetSample& sample) {
                run.note(model, g);
                run.samples.emplace_back(sample.stat, sample.delayMs);
            },
            [&](const GameInfo& g, AccelError reason, const std::wstring&, uint64_t elapsed, const AvgNetStats& stats) {
                EXPECT_EQ(reason, AccelError::UserStop);
                run.note(model, g);
                run.elapsed = elapsed;
                run.stats = stats;
                ++run.stops;
            }));
        run.statesSeen.push_back(model.GetAccelState(game));
        // Gets the running host's process id, passing the previous run's id (0 on the first run).
        const DWORD host = RunningEngineHost(previousHost);
        ASSERT_NE(host, 0u);
        // SYNCHRONIZE lets the end of the run wait for this host to exit, and the query right lets
        // it read the exit code.
        utility::UniqueHandle hostProcess(::OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, host));
        ASSERT_TRUE(hostProcess);
        previousHost = host;

        // Waits for at least two samples so the averages cover more than one value.
        ASSERT_TRUE(PumpMessagesUntil([&run] { return run.samples.size() >= 2; }));
        // The clock moves 7 s between start and stop, so the stop listener must report an elapsed
        // time of 7.
        now += 7 * kSecond;
        bool stopped = false;
        ASSERT_TRUE(model.StopCurrentAcceleration(AccelError::UserStop, tarnvex::kUserStopText,
                                                  [&stopped] { stopped = true; }));
        ASSERT_TRUE(PumpMessagesUntil([&stopped] { return stopped; }));

        EXPECT_FALSE(run.offUiThread);
        ASSERT_GE(run.statesSeen.size(), 4u);
        EXPECT_EQ(run.statesSeen[0], AccelState::Idle);
        EXPECT_EQ(run.statesSeen[1], AccelState::Starting);
        // Index 2 is the first listener call, so the model must already report Accelerating when
        // the started listener runs.
        EXPECT_EQ(run.statesSeen[2], AccelState::Accelerating) << "started before the first statistics";
        EXPECT_EQ(run.statesSeen.back(), AccelState::Accelerating) << "the stopped listeners are told before the reset";
        EXPECT_EQ(model.GetAccelState(game), AccelState::Idle);
        EXPECT_EQ(run.stops, 1);
        EXPECT_EQ(run.elapsed, 7u);

        // The averages are those of the samples the listeners received.
        int64_t delaySum = 0;
        // Delays of 0 or less are left out, and the division truncates: delays 30 and 31 give 30.
        // Loss counts only for stat texts that ParseLossPercent accepts.
        int64_t delays = 0;
        double lossSum = 0;
        int losses = 0;
        for (const auto& [stat, delay] : run.samples) {
            if (delay > 0) {
                delaySum += delay;
                ++delays;
            }
            if (const auto loss = ParseLossPercent(stat)) {
                lossSum += *loss;
                ++losses;
            }
        }
        ASSERT_GT(losses, 0);
        const int expectedLatency = delays > 0 ? static_cast<int>(delaySum / delays) : 0;
        EXPECT_EQ(run.stats.avgLatencyMs.value_or(0), static_cast<uint32_t>(expectedLatency));
        ASSERT_TRUE(run.stats.avgPacketLoss);
        EXPECT_DOUBLE_EQ(*run.stats.avgPacketLoss, lossSum / losses);

        const auto starts = reporter.Named("AccelerationStart");
        const auto stops = reporter.Named("AccelerationStop");
        // The reporter spans both runs, so after run N there are N start and N stop reports.
        ASSERT_EQ(starts.size(), handle);
        ASSERT_EQ(stops.size(), handle) << "one stop report per run, none of them a failure";
        const nlohmann::json& stop = stops.back();
        EXPECT_EQ(stop["stop_type"], "SUCCESS");
        EXPECT_EQ(stop["avg_latency_ms"], expectedLatency);
        char loss[32] = {};
        // The report holds the loss as text with two decimals, so the expected value is formatted
        // the same way.
        std::snprintf(loss, sizeof(loss), "%.2f", lossSum / losses);
        EXPECT_EQ(stop["avg_packet_loss"], loss);
        const std::string taskId = starts.back()["accel_id"];
        EXPECT_EQ(stop["accel_id"], taskId);
        EXPECT_EQ(reporter.Named("AccelerationResult").back()["accel_result"], "SUCCESS");
        EXPECT_TRUE(log.contains(L"RemoteSdkWrapper::Start handle=" + std::to_wstring(handle) + L" taskId=" +
                                 utility::utf8ToWide(taskId)));

        // After the stop, the host must exit by itself with code 0 within the test's patience.
        ASSERT_EQ(::WaitForSingleObject(hostProcess.get(), static_cast<DWORD>(tarnvex::test::kPatience.count())),
                  WAIT_OBJECT_0);
        DWORD exitCode = 1;
        ASSERT_TRUE(::GetExitCodeProcess(hostProcess.get(), &exitCode));
        EXPECT_EQ(exitCode, 0u);
    }
    // Counted over both runs: each host must get exactly one UpdateSign.
    EXPECT_EQ(log.count(L"RemoteSdkWrapper::UpdateSign size="), 2u) << "each engine host gets the signatures";
}

}  // namespace
