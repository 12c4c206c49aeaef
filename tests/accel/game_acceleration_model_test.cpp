// The acceleration model on a fake engine link: starts, engine events, stops and
// their reports, the listener maps and the statistics.

#include "accel/game_acceleration_model.h"

#include <windows.h>

#include <cctype>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "account/user_info_model.h"
#include "api/api_endpoints.h"
#include "api/biz_helper.h"
#include "foundation/files/app_paths.h"
#include "foundation/files/encrypted_data_file.h"
#include "foundation/strings/strings.h"
#include "foundation/task/main_thread.h"
#include "foundation/task/thread_pool.h"
#include "foundation/win/win_handle.h"
#include "tests/accel/fake_gateway.h"
#include "tests/accel/recording_reporter.h"
#include "tests/support/message_pump.h"
#include "tests/support/scoped_main_thread.h"
#include "tests/support/temp_folder.h"
#include "tests/support/wait_helpers.h"

namespace {

using tarnvex::AccelError;
using tarnvex::test::FakeGateway;
using tarnvex::test::PumpMessagesUntil;
using tarnvex::test::ReadFileBytes;
using tarnvex::test::RecordingReporter;
using tarnvex::test::WriteFileBytes;
using ::testing::ElementsAre;

// Drives GameAccelerationModel against a FakeGateway that records each engine-link call as text
// and lets a test fire the engine's callbacks by hand: start success, start failure, net samples
// and stop. A RecordingReporter captures the report events, and now_ is the model's clock. Every
// fixture gets its own temporary data folder, main-thread scope and model, so listener maps and
// state files start empty. Engine callbacks reach listeners through tasks posted to the main
// thread, so tests pump messages before they check what was heard. kSecond is one second in the
// clock's nanosecond units and is added to now_ to move time.
constexpr int64_t kSecond = 1000000000;

// Puts id in both internalId and detail.id. The listener lines print internalId, so a test tells
// games apart by that number. gameId becomes "game-<id>" and is the first argument of each Start.
GameInfo TestGame(int32_t id) {
    GameInfo game;
    game.internalId = id;
    game.gameId = L"game-" + std::to_wstring(id);
    game.detail.id = id;
    game.detail.gameName = L"\u6e38\u620f";
    game.detail.packageId = L"com.example.game";
    return game;
}

// The one region every start uses. Its id "3" comes back as region_id in reports and as regionId 3
// in the engine config.
RegionEntry TestRegion() {
    return RegionEntry{L"3", L"\u4e9a\u670d", L"asia", {NodeEntry{L"auto_match", L"\u667a\u80fd\u5339\u914d", {}}}};
}

// Flips the case of each ASCII letter, so a task id changes only in case; the tests use it to show
// task ids are matched case-sensitively. The cast to unsigned char keeps std::isupper defined for
// bytes above 127.
std::string SwapCase(std::string text) {
    for (char& c : text)
        c = std::isupper(static_cast<unsigned char>(c)) ? static_cast<char>(std::tolower(c))
                                                        : static_cast<char>(std::toupper(c));
    return text;
}

// What the listeners of one name were told, one line per call.
struct Heard {
    // One entry per listener call, in call order, compared literally by ElementsAre.
    std::vector<std::wstring> lines;
    // Written only by the Stopped listener, so elapsed and stats hold the last stop's seconds and
    // averages and keep their defaults when no stop came.
    uint64_t elapsed = 0;
    AvgNetStats stats;

    // Each factory captures this Heard by pointer, so the Heard must outlive the model's use of
    // the listener. The tag only prefixes the line.
    StartedListener Started(std::wstring tag = L"") {
        return [this, tag](const GameInfo& g) { lines.push_back(tag + L"started " + std::to_wstring(g.internalId)); };
    }
    StartFailedListener StartFailed() {
        return [this](const GameInfo& g, AccelError reason, const std::wstring& message) {
            // Gives "failed <internalId> <reason as int> <message>"; the reason is printed as its
            // integer value so expected lines can spell it out.
            lines.push_back(L"failed " + std::to_wstring(g.internalId) + L" " +
                            std::to_wstring(static_cast<int>(reason)) + L" " + message);
        };
    }
    StoppedListener Stopped() {
        return [this](const GameInfo& g, AccelError reason, const std::wstring& message, uint64_t seconds,
                      const AvgNetStats& average) {
            lines.push_back(L"stopped " + std::to_wstring(g.internalId) + L" " +
                            std::to_wstring(static_cast<int>(reason)) + L" " + message);
            elapsed = seconds;
            stats = average;
        };
    }
    NetStatListener NetStat() {
        return [this](const GameInfo&, const NetSample& sample) {
            // The raw engine text is converted from UTF-8 and kept as is, spaces included, so
            // expected lines repeat the engine's text exactly.
            lines.push_back(L"stat " + utility::utf8ToWide(sample.stat) + L" " + std::to_wstring(sample.delayMs));
        };
    }
};

// The state files are written on private workers: a task posted after a save runs
// once the save is done.
void WaitForSaves() {
    // Posts a marker task to each private save worker and blocks until it runs; as stated above,
    // that means the saves queued before it have finished. An ASSERT inside a void helper only
    // returns from this helper, not from the calling test.
    for (const wchar_t* worker : {GameAccelerationModel::kSignSaveWorker, GameAccelerationModel::kGameListSaveWorker}) {
        tarnvex::test::Signal saved;
        ThreadPool::Shared().PostPrivate(worker, [&saved] { saved.Set(); });
        ASSERT_TRUE(saved.Wait());
    }
}

class GameAccelerationModelTest : public ::testing::Test {
protected:
    // Members are destroyed after TearDown, so waiting here keeps the save workers from writing
    // while the temporary folder still exists.
    void TearDown() override { WaitForSaves(); }

    bool Start(const GameInfo& game, Heard& heard) {
        return model_->StartAcceleration(game.gameId, game, TestRegion(), heard.Started(), heard.StartFailed(),
                                         heard.NetStat(), heard.Stopped());
    }
    // Passes four empty callbacks; a later test shows such a start also drops listeners left under
    // the game's name.
    bool StartSilently(const GameInfo& game) {
        return model_->StartAcceleration(game.gameId, game, TestRegion(), {}, {}, {}, {});
    }
    // The fake's record of the instance the model created: the settings it was given, plus the
    // callbacks a test calls to act as the engine.
    FakeGateway::Instance Engine() const { return gateway_->instance(); }
    bool WaitIdle() {
        // Stops pumping as soon as the model is no longer busy and returns what PumpMessagesUntil
        // returns.
        return PumpMessagesUntil([this] { return !model_->IsBusy(); });
    }
    // The UI tasks that engine events post have run once a task posted after them has.
    void RunPostedTasks() {
        bool ran = false;
        // The main-thread queue runs in posting order, so once this marker runs, every task posted
        // before it has run too.
        utility::postToMainThread([&ran] { ran = true; });
        ASSERT_TRUE(PumpMessagesUntil([&ran] { return ran; }));
    }

    tarnvex::test::ScopedMainThread mainThread_;
    tarnvex::test::TempFolder folder_;
    // Sends AppPaths to the temporary folder; it is declared before model_ so the model reads and
    // writes its files there.
    AppPaths::ScopedOverride dataFolder_{folder_.path()};
    RecordingReporter reporter_;
    std::shared_ptr<FakeGateway> gateway_ = std::make_shared<FakeGateway>();
    std::atomic<int64_t> now_{100 * kSecond};
    // Declared last, so it is built after the data-folder override and gateway exist and is
    // destroyed before them. The clock lambda reads now_, which starts at 100 s; GetElapsedSeconds
    // measures from the start's reading.
    std::unique_ptr<GameAccelerationModel> model_ = std::make_unique<GameAccelerationModel>(
        GameAccelerationModel::Options{gateway_, [this] { return now_.load(); }});
};

TEST_F(GameAccelerationModelTest, RequestsThatCannotStartAreRefusedWithoutChangingAnything) {
    struct Case {
        const char* what;
        bool hostMissing;
        int32_t gameId;
        const wchar_t* told;
    };
    // The host check comes first: the first case has id 0 but reports reason 3, not the id's
    // reason 4.
    const Case cases[] = {
        {"the host is tested before the id", true, 0, L"failed 0 3 \u4e1a\u52a1\u57df\u540d\u672a\u914d\u7f6e"},
        {"a game without server id", false, 0, L"failed 0 4 \u6e38\u620f\u672a\u88ab\u652f\u6301\u52a0\u901f"},
        {"a negative server id", false, -5, L"failed -5 4 \u6e38\u620f\u672a\u88ab\u652f\u6301\u52a0\u901f"},
    };
    for (const Case& c : cases) {
        // The environment is cast from 3 only for the host-missing case and reset to Test right
        // after the call, so later cases and tests see the usual host.
        if (c.hostMissing) korvane::SetApiEnv(static_cast<korvane::ApiEnv>(3));
        Heard heard;
        EXPECT_FALSE(Start(TestGame(c.gameId), heard)) << c.what;
        korvane::SetApiEnv(korvane::ApiEnv::Test);
        EXPECT_THAT(heard.lines, ElementsAre(c.told)) << c.what;
        EXPECT_FALSE(model_->IsBusy()) << c.what;
        // Nothing was registered for the game.
        model_->NotifyStartFailed(TestGame(c.gameId), AccelError::StartFailed, L"x");
        // A hand-made failure reaches only listeners that are still registered, so the count
        // staying at 1 shows the refused start left none behind.
        EXPECT_EQ(heard.lines.size(), 1u) << c.what;
    }
    // None of the refused cases reached the engine or produced a report.
    EXPECT_TRUE(gateway_->Calls().empty());
    EXPECT_TRUE(reporter_.Events().empty());

    Heard first;
    ASSERT_TRUE(Start(TestGame(42), first));
    Heard second;
    // While the first start is still Starting, a second start is refused without calling its
    // listeners, and the first start's state is kept.
    EXPECT_FALSE(Start(TestGame(43), second)) << "busy";
    EXPECT_TRUE(second.lines.empty());
    EXPECT_EQ(model_->GetAccelState(TestGame(42)), AccelState::Starting);
}

TEST_F(GameAccelerationModelTest, AStartBringsTheLinkUpAndSendsTheTaskForTheUser) {
    // The user singleton is global, so it is cleared right after the start and before the ASSERT
    // can return early and leave it set for later tests.
    ASSERT_TRUE(Tarnvex::UserInfoModel::GetInstance().ApplyUserJson(R"({"uid":"u-1","sign":"s-1","token":"t-1"})"));
    // Setting the sign before any start already sends it to the link, and it is sent again after
    // Init, as the expected call list shows.
    model_->SetSignData(R"([{"exe":"game.exe"}])");
    korvane::GameListPcVo platform;
    platform.id = 900;
    platform.digitalDistribution = 1;
    platform.distributionType = 1;
    // Together with syncAcceleration {1} on the game, this platform entry is added to the start's
    // config as game 900 with isPlatForm true and its server's regionId 77.
    platform.accelerationServerVos = {korvane::AccelerationServerVo{L"77", L"global", L"GLOBAL"}};
    model_->SetSupportedGameList({platform});
    GameInfo game = TestGame(42);
    game.detail.syncAcceleration = {1};

    Heard heard;
    const bool started = Start(game, heard);
    Tarnvex::UserInfoModel::GetInstance().ClearUserInfo();
    ASSERT_TRUE(started);

    const std::string taskId = gateway_->taskId();
    // The first, second, fourth and fifth groups are upper-case hex and the third is lower-case,
    // joined by underscores; the regex pins that mix.
    EXPECT_TRUE(std::regex_match(taskId, std::regex("[0-9A-F]{8}_[0-9A-F]{4}_[0-9a-f]{4}_[0-9A-F]{4}_[0-9A-F]{12}")))
        << taskId;
    const std::string cacheDir = utility::wideToUtf8(AppPaths::GetDataSubDir(L"SDK"));
    // Handle 7 is the fake's default instance handle; the engine cache folder is the data folder's
    // SDK subdirectory; the uid comes from the user JSON applied above.
    EXPECT_THAT(gateway_->Calls(),
                ElementsAre("UpdateSign [{\"exe\":\"game.exe\"}]", "Init", "UpdateSign [{\"exe\":\"game.exe\"}]",
                            "CreateInstance " + cacheDir, "SetUidAndToken 7 u-1", "Start 7 " + taskId));
    EXPECT_EQ(gateway_->token(), "s-1") << "the engine gets the sign, not the login token";
    EXPECT_EQ(Engine().bizServerHost, korvane::BizHelper::GetBizHost());
    EXPECT_EQ(Engine().channelId, korvane::CurrentChannelId());
    EXPECT_FALSE(Engine().deviceId.empty());
    // Keys come out in alphabetical order, and the game's own entry uses TestRegion's id "3" as a
    // number.
    EXPECT_EQ(gateway_->config(), R"({"games":[{"gameId":42,"isPlatForm":false,"nodeId":0,"regionId":3},)"
                                  R"({"gameId":900,"isPlatForm":true,"nodeId":0,"regionId":77}]})");

    EXPECT_TRUE(model_->IsBusy());
    EXPECT_EQ(model_->GetAccelState(game), AccelState::Starting);
    EXPECT_EQ(model_->GetAccelState(TestGame(43)), AccelState::Idle);
    EXPECT_EQ(model_->GetCurrentGame().internalId, 42);
    EXPECT_EQ(model_->GetCurrentRegion().regionName, L"\u4e9a\u670d");
    // A start reports only AccelerationStart; the game and region names appear as the UTF-8 bytes
    // of the wide names used by TestGame and TestRegion.
    ASSERT_EQ(reporter_.Events().size(), 1u);
    EXPECT_EQ(reporter_.Events()[0], (nlohmann::json{{"event", "AccelerationStart"},
                                                     {"source_entrance", "PC"},
                                                     {"game_id", 42},
                                                     {"game_name", "\xE6\xB8\xB8\xE6\x88\x8F"},
                                                     {"package_name", "com.example.game"},
                                                     {"member_type", 0},
                                                     {"region_id", "3"},
                                                     {"region_name", "\xE4\xBA\x9A\xE6\x9C\x8D"},
                                                     {"engine_type", "TARNVEX_ENGINE"},
                                                     {"accel_id", taskId}}));
}

TEST_F(GameAccelerationModelTest, StartSuccessMatchesTheTaskIdExactlyAndTellsListenersInNameOrder) {
    std::vector<std::wstring> order;
    // Listeners are kept by name. The empty callback under "Gone" removes the earlier one, the
    // empty-named listener is never called, and the rest run in name order, so "A" comes before
    // "KvMainFrame".
    model_->AddStartedListener(L"KvMainFrame", [&order](const GameInfo&) { order.push_back(L"KvMainFrame"); });
    model_->AddStartedListener(L"A", [&order](const GameInfo&) { order.push_back(L"A"); });
    model_->AddStartedListener(L"", [&order](const GameInfo&) { order.push_back(L"empty name"); });
    model_->AddStartedListener(L"Gone", [&order](const GameInfo&) { order.push_back(L"Gone"); });
    model_->AddStartedListener(L"Gone", {});
    Heard heard;
    ASSERT_TRUE(Start(TestGame(42), heard));
    const std::string taskId = gateway_->taskId();

    const std::string otherCase = SwapCase(taskId);
    ASSERT_NE(otherCase, taskId);
    // A success for an id that differs only in case is ignored: the state stays Starting and no
    // AccelerationResult is sent.
    Engine().onStartSuccess(otherCase);
    RunPostedTasks();
    EXPECT_EQ(model_->GetAccelState(TestGame(42)), AccelState::Starting);
    EXPECT_TRUE(reporter_.Named("AccelerationResult").empty());

    Engine().onStartSuccess(taskId);
    // Listeners run from a posted task, so the test pumps until the state changes rather than
    // checking at once.
    ASSERT_TRUE(PumpMessagesUntil([this] { return model_->GetAccelState(TestGame(42)) == AccelState::Accelerating; }));
    EXPECT_THAT(order, ElementsAre(L"A", L"KvMainFrame"));
    EXPECT_THAT(heard.lines, ElementsAre(L"started 42"));
    const auto results = reporter_.Named("AccelerationResult");
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0]["accel_result"], "SUCCESS");
    EXPECT_EQ(results[0]["result_code"], "0");
    EXPECT_EQ(results[0]["result_message"], "");
    // With no sample yet, the success report gives packet loss as the string "0".
    EXPECT_EQ(results[0]["packet_loss"], "0");
    EXPECT_EQ(results[0]["accel_id"], taskId);
}

// The link could not be had: no engine will ever answer, so the caller is told now.
TEST_F(GameAccelerationModelTest, AStartWithoutEngineInstanceFailsAtOnceAndLeavesNoListener) {
    // A handle of 0 makes the fake's instance creation fail, so the start ends at once with reason
    // 8, the same reason a refused task gets later.
    gateway_->nextHandle = 0;
    Heard heard;
    EXPECT_FALSE(Start(TestGame(42), heard));
    EXPECT_THAT(heard.lines, ElementsAre(L"failed 42 8 \u52a0\u901f\u5f15\u64ce\u542f\u52a8\u5931\u8d25"));
    EXPECT_FALSE(model_->IsBusy());
    EXPECT_EQ(model_->GetCurrentGame().internalId, 0);
    EXPECT_TRUE(reporter_.Events().empty());
    // Sending the notifications by hand shows the failed start's listeners were removed.
    model_->NotifyStarted(TestGame(42));
    model_->NotifyStopped(TestGame(42), AccelError::UserStop, L"", 0, {});
    EXPECT_EQ(heard.lines.size(), 1u) << "the start's listeners are gone";

    // With the handle back at 7, a start succeeds, so the failed start left the model idle and not
    // stuck.
    gateway_->nextHandle = 7;
    EXPECT_TRUE(StartSilently(TestGame(42))) << "the model is idle again";
}

TEST_F(GameAccelerationModelTest, AStartWithEmptyCallbacksRemovesAnEarlierStartsListeners) {
    Heard earlier;
    // Registered under the name "42" before the start; a start for game 42 with all-empty
    // callbacks replaces them, so neither notification below reaches them.
    model_->AddStartedListener(L"42", earlier.Started());
    model_->AddNetStatListener(L"42", earlier.NetStat());
    ASSERT_TRUE(StartSilently(TestGame(42)));
    model_->NotifyStarted(TestGame(42));
    model_->NotifyNetStat(TestGame(42), NetSample::FromEngine("1%", 5));
    EXPECT_TRUE(earlier.lines.empty());
}

TEST_F(GameAccelerationModelTest, NetStatisticsAreAveragedReportedAndPassedOnAsReceived) {
    Heard heard;
    ASSERT_TRUE(Start(TestGame(42), heard));
    const struct {
        const char* stat;
        int delay;
    } samples[] = {{" 1.5% ", 10}, {"2.0 %", 11}, {"--", 0}, {"NaN", -5}};
    for (const auto& s : samples)
        Engine().onNetStat(s.stat, s.delay);
    RunPostedTasks();
    EXPECT_THAT(heard.lines, ElementsAre(L"stat  1.5%  10", L"stat 2.0 % 11", L"stat -- 0", L"stat NaN -5"));
    const AvgNetStats stats = model_->GetAvgNetStats();
    EXPECT_EQ(stats.avgLatencyMs, 10u) << "10 and 11 by integer division; 0 and -5 do not count";
    ASSERT_TRUE(stats.avgPacketLoss);
    EXPECT_DOUBLE_EQ(*stats.avgPacketLoss, 1.75);
    const auto metrics = reporter_.Named("AccelerationMetrics");
    // Each sample is sent as its own metrics report, keeping the raw delay of -5 and the raw text
    // "NaN" even though the averages skip them.
    ASSERT_EQ(metrics.size(), 4u);
    EXPECT_EQ(metrics[3]["accel_latency"], -5);
    EXPECT_EQ(metrics[3]["accel_current_latency"], -5);
    EXPECT_EQ(metrics[3]["accel_packet_loss"], "NaN");
    EXPECT_EQ(metrics[0]["region_id"], "3");

    // Reports take the region as it is when they are built.
    model_->SetCurrentRegion(RegionEntry{L"9", L"eu", L"eu", {}});
    // The report after SetCurrentRegion carries "9", so the region is read when each report is
    // built.
    Engine().onNetStat("0%", 12);
    RunPostedTasks();
    EXPECT_EQ(reporter_.Named("AccelerationMetrics").back()["region_id"], "9");
}

TEST(ParseLossPercentTest, ReadsTheLeadingNumberOfTheText) {
    // ParseLossPercent skips leading whitespace, reads a decimal number (an exponent is allowed,
    // so "1e2" gives 100) and ignores what follows. A negative, NaN, infinite or missing number
    // gives no value.
    const struct {
        const char* text;
        std::optional<double> loss;
    } cases[] = {
        {" 1.5% ", 1.5},
        {"2.0 %", 2.0},
        {"12abc", 12.0},
        {"0", 0.0},
        {"\t3\r\n", 3.0},
        {"--", {}},
        {"-", {}},
        {"NaN", {}},
        {"nan", {}},
        {"", {}},
        {"  ", {}},
        {"%", {}},
        {"-1.5", {}},
        {"abc12", {}},
        {"NaN%", {}},
        {"inf", {}},
        {"5%%", 5.0},
        {"1e2", 100.0},
        {"0.25 percent", 0.25},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParseLossPercent(c.text), c.loss) << c.text;
}

// The report is read once where it arrives; the sample keeps what each reader of its
// loss needs: the number, and whether it was written as a percentage.
TEST(NetSampleTest, TheLossIsReadOnceWithItsPercentSign) {
    // The loss follows ParseLossPercent. lossMarkedPercent follows the presence of a '%' even when
    // no number was read, as "-5%" and "%" show, and "1e99" shows there is no upper bound.
    const struct {
        const char* text;
        std::optional<double> loss;
        bool marked;
    } cases[] = {
        {" 2.0 % ", 2.0, true}, {"0.25", 0.25, false}, {"5%%", 5.0, true}, {"--", {}, false},
        {"-5%", {}, true},      {"", {}, false},       {"%", {}, true},    {"1e99", 1e99, false},
    };
    for (const auto& c : cases) {
        // The raw text and the delay are kept unchanged beside the parsed loss.
        const NetSample sample = NetSample::FromEngine(c.text, 17);
        EXPECT_EQ(sample.stat, c.text);
        EXPECT_EQ(sample.delayMs, 17);
        EXPECT_EQ(sample.loss, c.loss) << c.text;
        EXPECT_EQ(sample.lossMarkedPercent, c.marked) << c.text;
    }
}

TEST_F(GameAccelerationModelTest, ElapsedSecondsAreTruncatedAndZeroWhileIdle) {
    EXPECT_EQ(model_->GetElapsedSeconds(), 0);
    ASSERT_TRUE(StartSilently(TestGame(42)));
    // 59.9 s have passed since the start; the elapsed time is truncated to 59, not rounded to 60.
    now_ += 59 * kSecond + 900000000;
    EXPECT_EQ(model_->GetElapsedSeconds(), 59);
}

TEST_F(GameAccelerationModelTest, AUserStopReleasesTheEngineThenTellsReportsAndResets) {
    Heard heard;
    Heard mainFrame;
    model_->AddStoppedListener(L"KvMainFrame", mainFrame.Stopped());
    ASSERT_TRUE(Start(TestGame(42), heard));
    const std::string taskId = gateway_->taskId();
    // Latency average (30 + 41) / 2 = 35 by integer division. Loss average (1.255 + 2.0) / 2 =
    // 1.6275, reported as "1.63" with two decimals.
    Engine().onNetStat("1.255%", 30);
    Engine().onNetStat("2.0%", 41);
    RunPostedTasks();
    // 12.5 s since the start; the stop listeners get 12.
    now_ += 12 * kSecond + 500000000;
    // The engine answers the stop command with its own stop event.
    gateway_->answerStop = true;

    int completions = 0;
    int refused = 0;
    EXPECT_TRUE(model_->StopCurrentAcceleration(AccelError::UserStop, tarnvex::kUserStopText, [&] { ++completions; }));
    // A second stop while the first is in progress returns false and never calls its completion,
    // which refused checks.
    EXPECT_FALSE(model_->StopCurrentAcceleration(AccelError::UserStop, tarnvex::kUserStopText, [&] { ++refused; }));
    ASSERT_TRUE(PumpMessagesUntil([&] { return completions == 1; }));
    // The completion can run before the stop listeners' posted tasks, so those tasks are drained
    // before checking.
    RunPostedTasks();

    EXPECT_EQ(refused, 0);
    EXPECT_FALSE(model_->IsBusy());
    EXPECT_EQ(model_->GetAccelState(TestGame(42)), AccelState::Idle);
    EXPECT_EQ(model_->GetElapsedSeconds(), 0);
    EXPECT_THAT(heard.lines, ElementsAre(L"stat 1.255% 30", L"stat 2.0% 41",
                                         L"stopped 42 7 \u7528\u6237\u4e3b\u52a8\u505c\u6b62\u52a0\u901f"));
    EXPECT_EQ(heard.elapsed, 12u);
    EXPECT_EQ(heard.stats.avgLatencyMs, 35u);
    EXPECT_EQ(mainFrame.lines.size(), 1u);
    const std::vector<std::string> calls = gateway_->Calls();
    // The last three engine calls show the order: stop the task, destroy the instance, then mark
    // the link disconnected.
    EXPECT_THAT(std::vector<std::string>(calls.end() - 3, calls.end()),
                ElementsAre("Stop 7", "DestroyInstance 7", "MarkDisconnected"));

    const auto stops = reporter_.Named("AccelerationStop");
    ASSERT_EQ(stops.size(), 1u) << "the engine's answer to the stop is no failure";
    EXPECT_EQ(stops[0]["stop_type"], "SUCCESS");
    EXPECT_EQ(stops[0]["stop_reason"],
              "\xE7\x94\xA8\xE6\x88\xB7\xE4\xB8\xBB\xE5\x8A\xA8\xE5\x81\x9C\xE6\xAD\xA2"
              "\xE5\x8A\xA0\xE9\x80\x9F");
    EXPECT_EQ(stops[0]["avg_latency_ms"], 35);
    EXPECT_EQ(stops[0]["avg_packet_loss"], "1.63");
    EXPECT_EQ(stops[0]["accel_id"], taskId);
    EXPECT_EQ(stops[0]["region_id"], "3");

    // The start's listeners are gone, the main window's stay.
    model_->NotifyStopped(TestGame(42), AccelError::UserStop, L"again", 0, {});
    EXPECT_EQ(heard.lines.size(), 3u);
    EXPECT_EQ(mainFrame.lines.size(), 2u);
    // The model is idle again, so a new start is accepted.
    EXPECT_TRUE(StartSilently(TestGame(42))) << "a new start after the stop";
}

TEST_F(GameAccelerationModelTest, OnlyTheUsersStopIsReportedByTheStop) {
    const struct {
        AccelError reason;
        const wchar_t* text;
        bool reported;
        const wchar_t* told;  // what the start's listeners hear
    } cases[] = {
        {AccelError::UserStop, tarnvex::kUserStopText, true, L"stopped"},
        {AccelError::Logout, tarnvex::kLogoutText, false, L"stopped"},
        {AccelError::SwitchRegion, tarnvex::kSwitchRegionText, false, L"stopped"},
        {AccelError::SwitchGame, tarnvex::kSwitchGameText, false, L"stopped"},
        {AccelError::AppExit, tarnvex::kAppExitText, false, L"stopped"},
        {AccelError::StartFailed, L"refused", false, L"failed"},
    };
    for (const auto& c : cases) {
        // Reports are cleared per case because every case starts and stops in the same fixture;
        // the previous case's completed stop leaves the model idle for the next start.
        reporter_.Clear();
        Heard heard;
        ASSERT_TRUE(Start(TestGame(42), heard));
        bool done = false;
        ASSERT_TRUE(model_->StopCurrentAcceleration(c.reason, c.text, [&done] { done = true; }));
        ASSERT_TRUE(PumpMessagesUntil([&done] { return done; }));
        const auto stops = reporter_.Named("AccelerationStop");
        // Only a user stop is reported. StartFailed goes to the start-failed listeners, so its
        // line reads "failed" rather than "stopped".
        ASSERT_EQ(stops.size(), c.reported ? 1u : 0u) << static_cast<int>(c.reason);
        if (c.reported) {
            EXPECT_EQ(stops[0]["avg_latency_ms"], 0);
            // No sample arrived, so the report's averages are 0 and "0.00".
            EXPECT_EQ(stops[0]["avg_packet_loss"], "0.00");
        }
        EXPECT_THAT(heard.lines, ElementsAre(std::wstring(c.told) + L" 42 " +
                                             std::to_wstring(static_cast<int>(c.reason)) + L" " + c.text));
        // Without samples, the stop listeners get empty averages.
        EXPECT_FALSE(heard.stats.avgLatencyMs);
        EXPECT_FALSE(heard.stats.avgPacketLoss);
    }
}

TEST_F(GameAccelerationModelTest, TheEnginesStopOfTheTaskEndsTheAccelerationAsAFailure) {
    Heard heard;
    ASSERT_TRUE(Start(TestGame(42), heard));
    const std::string taskId = gateway_->taskId();
    // A stop for another task id is ignored and the model stays busy.
    Engine().onStop("another-task", -1, "pipe_failed");
    RunPostedTasks();
    EXPECT_TRUE(model_->IsBusy());

    // The engine's own stop ends with reason 9 and passes the engine's message unchanged to
    // listeners and to stop_reason.
    Engine().onStop(taskId, -1, "pipe_failed");
    ASSERT_TRUE(WaitIdle());
    EXPECT_THAT(heard.lines, ElementsAre(L"stopped 42 9 pipe_failed"));
    const auto stops = reporter_.Named("AccelerationStop");
    ASSERT_EQ(stops.size(), 1u);
    EXPECT_EQ(stops[0]["stop_type"], "FAIL");
    EXPECT_EQ(stops[0]["stop_reason"], "pipe_failed");
    EXPECT_EQ(stops[0]["avg_latency_ms"], 0);
    // This stop path formats an empty loss as "0.0", while a user stop with no samples gave "0.00"
    // above.
    EXPECT_EQ(stops[0]["avg_packet_loss"], "0.0");
    EXPECT_EQ(stops[0]["region_id"], "3") << "read before the reset";
}

TEST_F(GameAccelerationModelTest, ARefusedTaskTellsTheStartFailedListenersOnly) {
    Heard heard;
    ASSERT_TRUE(Start(TestGame(42), heard));
    const std::string taskId = gateway_->taskId();
    // The failure with the case-swapped id is ignored; only the exact id ends the start.
    Engine().onStartFail(SwapCase(taskId), 1003, "ignored");
    Engine().onStartFail(taskId, 1003, "bad task");
    ASSERT_TRUE(WaitIdle());
    EXPECT_THAT(heard.lines, ElementsAre(L"failed 42 8 bad task"));
    const auto events = reporter_.Events();
    // Three events: the start, an ERROR result carrying the engine's code and message, then the
    // failure dialog event with the code as a string.
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[1]["event"], "AccelerationResult");
    EXPECT_EQ(events[1]["accel_result"], "ERROR");
    EXPECT_EQ(events[1]["result_code"], "1003");
    EXPECT_EQ(events[1]["result_message"], "bad task");
    EXPECT_EQ(
        events[2],
        (nlohmann::json{{"event", "AccelerationFailureDialogShow"}, {"error_code", "1003"}, {"accel_id", taskId}}));
}

TEST_F(GameAccelerationModelTest, StopsWhileIdleOrForAnotherGame) {
    bool done = false;
    // While idle, StopAcceleration calls its completion at once on the calling thread.
    model_->StopAcceleration(TestGame(42), AccelError::UserStop, L"", false, [&done] { done = true; });
    EXPECT_TRUE(done) << "at once on the calling thread";
    // StopCurrentAcceleration with nothing running returns false, and its completion would fail
    // the test if it were ever called.
    EXPECT_FALSE(model_->StopCurrentAcceleration(AccelError::UserStop, L"", [] { FAIL(); }));

    Heard current;
    Heard other;
    ASSERT_TRUE(Start(TestGame(42), current));
    model_->AddStoppedListener(L"43", other.Stopped());
    done = false;
    // A stop naming game 43 while 42 is running still ends the current acceleration and tells both
    // games' stopped listeners once.
    model_->StopAcceleration(TestGame(43), AccelError::SwitchGame, tarnvex::kSwitchGameText, false,
                             [&done] { done = true; });
    ASSERT_TRUE(PumpMessagesUntil([&done] { return done; }));
    EXPECT_FALSE(model_->IsBusy());
    EXPECT_EQ(current.lines.size(), 1u);
    EXPECT_EQ(other.lines.size(), 1u);
    model_->NotifyStopped(TestGame(42), AccelError::UserStop, L"", 0, {});
    EXPECT_EQ(current.lines.size(), 2u) << "the current game's listeners stay";
    // Afterwards the named game's listeners are removed, while the current game's start listeners
    // stay registered.
    EXPECT_EQ(other.lines.size(), 1u) << "the named game's listeners are gone";
}

class ModelFilesTest : public GameAccelerationModelTest {
protected:
    bool HasTemporaryFiles() const {
        WIN32_FIND_DATAW found;
        // Any *.tmp left in the folder would mean a save did not finish its replace;
        // UniqueFindHandle closes the search handle.
        return utility::UniqueFindHandle(::FindFirstFileW(folder_.file(L"*.tmp").c_str(), &found)).valid();
    }
    std::string FileText(const wchar_t* name) const { return ReadFileBytes(folder_.file(name)); }
    // What a fresh model on the same folder sends the engine link as signatures.
    std::vector<std::string> SignSentByAFreshModel() {
        auto gateway = std::make_shared<FakeGateway>();
        // A second model on the same data folder, with its own fake link and no clock; its start
        // shows what it loaded from sign.data.
        GameAccelerationModel fresh(GameAccelerationModel::Options{gateway, {}});
        EXPECT_TRUE(fresh.StartAcceleration(L"k", TestGame(42), TestRegion(), {}, {}, {}, {}));
        std::vector<std::string> signs;
        for (const std::string& call : gateway->Calls())
            if (call.rfind("UpdateSign", 0) == 0) signs.push_back(call);
        return signs;
    }
};

TEST_F(ModelFilesTest, TheSignatureListIsSentSavedAndReadBack) {
    // An empty list is still saved, as an empty file, but it is not sent to the link, and a fresh
    // model that reads it sends nothing.
    model_->SetSignData("");
    WaitForSaves();
    EXPECT_TRUE(gateway_->Calls().empty()) << "an empty list is not sent";
    EXPECT_EQ(FileText(L"sign.data"), "");
    EXPECT_TRUE(SignSentByAFreshModel().empty());

    model_->SetSignData(R"([{"exeName":"a.exe"}])");
    // Two sets queued back to back: the file ends with the second one, and no temporary file is
    // left.
    model_->SetSignData("[{\"exeName\":\"\xE6\xB8\xB8.exe\"}]");
    WaitForSaves();
    EXPECT_EQ(FileText(L"sign.data"), "[{\"exeName\":\"\xE6\xB8\xB8.exe\"}]") << "the newest save is the one left";
    EXPECT_FALSE(HasTemporaryFiles());
    EXPECT_THAT(SignSentByAFreshModel(), ElementsAre("UpdateSign [{\"exeName\":\"\xE6\xB8\xB8.exe\"}]"));

    // Writing the file through EncryptedDataFile with encryption on shows that the model reads
    // encrypted files as well as plain ones.
    ASSERT_TRUE(EncryptedDataFile::Save(L"sign.data", R"([{"exeName":"hidden.exe"}])", /*encrypt=*/true));
    EXPECT_THAT(SignSentByAFreshModel(), ElementsAre(R"(UpdateSign [{"exeName":"hidden.exe"}])"))
        << "an encrypted file is read as well";
    // A file that fails to decrypt gives an empty list, so nothing is sent.
    WriteFileBytes(folder_.file(L"sign.data"), "VOSTREL_ENCRYPTED0123456789abcdef");
    EXPECT_TRUE(SignSentByAFreshModel().empty()) << "a file that does not decrypt gives no list";
}

TEST_F(ModelFilesTest, TheSupportedListIsReplacedSavedToldAndReadBack) {
    std::vector<std::wstring> told;
    model_->AddSupportedGameListListener(L"B", [&told](std::vector<korvane::GameListPcVo>& list) {
        told.push_back(L"B " + std::to_wstring(list.size()));
    });
    model_->AddSupportedGameListListener(L"A", [&told](std::vector<korvane::GameListPcVo>& list) {
        told.push_back(L"A " + std::to_wstring(list.size()));
        // B then sees 0 while the model still finds game 5, so the listeners share one copy of the
        // list that is separate from the model's.
        list.clear();  // the listeners' copy, not the model's list
    });
    korvane::GameListPcVo game;
    game.id = 5;
    game.gameName = L"\u6e38\u620f";
    game.accelerationServerVos = {korvane::AccelerationServerVo{}};
    game.startup = {korvane::PcStartupVo{}};
    game.syncAcceleration = {1};
    model_->SetSupportedGameList({game});
    WaitForSaves();
    // Listeners run in name order, "A" before "B".
    EXPECT_THAT(told, ElementsAre(L"A 1", L"B 0"));
    // The saved JSON writes every field of the entry, nested ones included, with keys in
    // alphabetical order.
    EXPECT_EQ(FileText(L"gamelist.data"),
              R"([{"accelerationServerVos":[{"regionCode":"","regionId":"","regionName":""}],)"
              R"("digitalDistribution":0,"distributionType":0,"downloadUrl":"","englishName":"","freeStatus":0,)"
              "\"gameName\":\"\xE6\xB8\xB8\xE6\x88\x8F\","
              R"("icon":"","icon2":"","id":5,"packageId":"","pcBackgroundImg":"",)"
              R"("pcRegistry":{"registryName":"","registryPath":"","registryRoot":"","registryType":""},)"
              R"("platform":0,"regionRequired":0,"releaseArea":0,)"
              R"("startup":[{"distributeGameId":"","distributeType":0,"exePath":"","shortcut":"","startupType":0,)"
              R"("supportedAcc":0,"supportedStart":0}],"status":0,"syncAcceleration":[1],"tool":0}])");
    EXPECT_EQ(model_->FindSupportedGame(TestGame(5)).gameName, L"\u6e38\u620f");
    {
        GameAccelerationModel fresh(GameAccelerationModel::Options{gateway_, {}});
        // A fresh model finds game 5 from the file alone, and loading it tells no listener.
        EXPECT_EQ(fresh.FindSupportedGame(TestGame(5)).gameName, L"\u6e38\u620f");
        EXPECT_TRUE(told.size() == 2) << "reading the file tells nobody";
    }

    korvane::GameListPcVo other;
    other.id = 6;
    model_->SetSupportedGameList({other});
    // Each set replaces the whole list and tells the listeners; after the empty set, the file
    // holds "[]" and game 5 is no longer found.
    model_->SetSupportedGameList({});
    WaitForSaves();
    EXPECT_EQ(FileText(L"gamelist.data"), "[]") << "the newest save is the one left";
    EXPECT_FALSE(HasTemporaryFiles());
    EXPECT_THAT(told, ElementsAre(L"A 1", L"B 0", L"A 1", L"B 0", L"A 0", L"B 0"));
    EXPECT_EQ(model_->FindSupportedGame(TestGame(5)).id, 0);

    // A truncated array, an object instead of an array, and a file that fails to decrypt each load
    // as an empty list and an empty platform map.
    for (const char* corrupt : {R"([{"id":5},)", "{}", "VOSTREL_ENCRYPTED0123456789abcdef"}) {
        WriteFileBytes(folder_.file(L"gamelist.data"), corrupt);
        GameAccelerationModel fresh(GameAccelerationModel::Options{gateway_, {}});
        EXPECT_EQ(fresh.FindSupportedGame(TestGame(5)).id, 0) << corrupt;
        EXPECT_TRUE(fresh.GetPlatformMap().empty()) << corrupt;
    }
}

}  // namespace
