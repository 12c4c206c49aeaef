// The Steam monitor's state file text and its save scheduler, with fake workers.
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "discovery/platforms/steam_monitor.h"
#include "foundation/strings/strings.h"

namespace {

using Payload = SteamMonitor::StoragePayload;

TEST(SteamStorage, WritesInstallationsThenTheAppIdMapAndReadsThemBack) {
    // An empty payload still writes appid_map; installations are top-level keys, so none appear.
    EXPECT_EQ(SteamMonitor::SerializeStorage(Payload()), R"({"appid_map":{}})");
    Payload payload;
    // The second library holds non-ASCII characters, checking the UTF-8 conversion both ways.
    payload.steams[L"C:\\Steam"] = {L"C:\\Steam", L"D:\\\x6e38\x620f"};
    payload.appidMap[L"10"] = L"C:\\Steam\\steamapps\\common\\A";
    const std::string text = SteamMonitor::SerializeStorage(payload);
    // Each installation becomes an object with its libraries and an empty games array, before
    // appid_map; JSON doubles each backslash.
    EXPECT_EQ(text, "{\"C:\\\\Steam\":{\"libraries\":[\"C:\\\\Steam\",\"D:\\\\" + utility::wideToUtf8(L"\x6e38\x620f") +
                        "\"],\"games\":[]},\"appid_map\":{\"10\":\"C:\\\\Steam\\\\steamapps\\\\common\\\\A\"}}");
    Payload read;
    ASSERT_TRUE(SteamMonitor::ParseStorage(text, read));
    EXPECT_EQ(read.steams, payload.steams);
    EXPECT_EQ(read.appidMap, payload.appidMap);
}

struct StorageCase {
    const char* name;
    std::string text;
    bool accepted;
    std::map<std::wstring, std::set<std::wstring>> steams;
    std::map<std::wstring, std::wstring> appidMap;
};

class SteamStorageParseTest : public ::testing::TestWithParam<StorageCase> {};

// A rejected case checks only the return value, not what was left in the payload.
TEST_P(SteamStorageParseTest, TakesWhatFitsAndSkipsTheRest) {
    Payload read;
    EXPECT_EQ(SteamMonitor::ParseStorage(GetParam().text, read), GetParam().accepted);
    if (!GetParam().accepted) return;
    EXPECT_EQ(read.steams, GetParam().steams);
    EXPECT_EQ(read.appidMap, GetParam().appidMap);
}

StorageCase rejected(const char* name, std::string text) {
    return {name, std::move(text), false, {}, {}};
}

// In the first case "C:\\A" is a string and "C:\\C" has an object for libraries, so both give
// empty sets; the number 1 among B's libraries and the numeric appid "2" are skipped. The ANSI
// case holds a lone high byte that is not valid UTF-8 and is read through ansiToWide instead.
// Arrays, truncated text, empty text and 100000 open brackets are all rejected.
INSTANTIATE_TEST_SUITE_P(
    Cases,
    SteamStorageParseTest,
    ::testing::Values(StorageCase{"Mismatched_types_give_empty_sets_and_skipped_entries",
                                  R"({"C:\\A":"text","C:\\B":{"libraries":[1,"C:\\B"]},"C:\\C":{"libraries":{}},)"
                                  R"("appid_map":{"1":"C:\\x","2":5}})",
                                  true,
                                  {{L"C:\\A", {}}, {L"C:\\B", {L"C:\\B"}}, {L"C:\\C", {}}},
                                  {{L"1", L"C:\\x"}}},
                      StorageCase{"Ansi_text_of_older_files",
                                  "{\"C:\\\\Caf\xe9\":{\"libraries\":[]}}",
                                  true,
                                  {{utility::ansiToWide("C:\\Caf\xe9"), {}}},
                                  {}},
                      rejected("Array", "[]"),
                      rejected("Not_json", "{\"C:\\\\A\":"),
                      rejected("Empty", ""),
                      rejected("Deep_nesting", "{\"a\":" + std::string(100000, '['))),
    [](const ::testing::TestParamInfo<StorageCase>& info) { return std::string(info.param.name); });

// A scheduler whose posted runs wait in a queue for the test, and whose saves the test answers.
struct FakeWorker {
    // Tasks the scheduler posted, held until RunQueued.
    std::vector<std::function<void()>> queue;
    // When true, the post callback returns false as a refused post would.
    bool refuse = false;
    // Counts calls to the second callback, which FlushPending makes even when nothing needs
    // saving.
    int drains = 0;
    int saves = 0;
    bool saveResult = true;
    // Run once, inside the next save, then cleared through std::exchange, so a request it makes
    // cannot recurse.
    std::function<void()> duringSave;

    // The three callbacks are, in order, post a task, drain, and save; the save's return value is
    // saveResult.
    SteamMonitor::SaveScheduler Make() {
        return SteamMonitor::SaveScheduler(
            [this](std::function<void()> task) {
                if (refuse) return false;
                queue.push_back(std::move(task));
                return true;
            },
            [this] { ++drains; },
            [this] {
                ++saves;
                if (duringSave) std::exchange(duringSave, nullptr)();
                return saveResult;
            });
    }
    // The queue is moved out before running, so any task posted during the run waits for the next
    // call instead of running now.
    void RunQueued() {
        auto tasks = std::move(queue);
        queue.clear();
        for (auto& task : tasks)
            task();
    }
};

// Two requests give one queued run; inside it the first save makes a third request, and the run
// saves a second time itself without posting, leaving the queue empty.
TEST(SaveScheduler, CoalescesRequestsAndSavesOnceMoreForRequestsDuringASave) {
    FakeWorker worker;
    auto scheduler = worker.Make();
    scheduler.RequestSave();
    scheduler.RequestSave();
    EXPECT_EQ(worker.queue.size(), 1u);
    worker.duringSave = [&] { scheduler.RequestSave(); };
    worker.RunQueued();
    EXPECT_EQ(worker.saves, 2) << "one save, then one more for the request made during it";
    EXPECT_TRUE(worker.queue.empty());
    scheduler.RequestSave();
    EXPECT_EQ(worker.queue.size(), 1u) << "idle again";
}

// A request while disabled is held, not dropped: Enable posts it.
TEST(SaveScheduler, DisabledRequestsWaitForEnable) {
    FakeWorker worker;
    auto scheduler = worker.Make();
    scheduler.Disable();
    scheduler.RequestSave();
    EXPECT_TRUE(worker.queue.empty());
    scheduler.Enable();
    ASSERT_EQ(worker.queue.size(), 1u);
    worker.RunQueued();
    EXPECT_EQ(worker.saves, 1);
}

// Trace: the first flush drains but saves nothing (saves 0); request and flush save once (1); the
// queued run then finds nothing to do; with saveResult false the flush returns false (2); the next
// flush retries (3).
TEST(SaveScheduler, FlushSavesSynchronouslyAndTheScheduledRunThenDoesNothing) {
    FakeWorker worker;
    auto scheduler = worker.Make();
    EXPECT_TRUE(scheduler.FlushPending());
    EXPECT_EQ(worker.saves, 0) << "nothing unsaved";
    EXPECT_EQ(worker.drains, 1);
    scheduler.RequestSave();
    EXPECT_TRUE(scheduler.FlushPending());
    EXPECT_EQ(worker.saves, 1);
    worker.RunQueued();
    EXPECT_EQ(worker.saves, 1);
    worker.saveResult = false;
    scheduler.RequestSave();
    EXPECT_FALSE(scheduler.FlushPending());
    worker.saveResult = true;
    EXPECT_TRUE(scheduler.FlushPending());
    EXPECT_EQ(worker.saves, 3) << "a failed flush leaves the state unsaved for the next one";
}

TEST(SaveScheduler, ARefusedOrThrowingPostLeavesTheStateUnsavedButSchedulable) {
    FakeWorker worker;
    auto scheduler = worker.Make();
    worker.refuse = true;
    scheduler.RequestSave();
    EXPECT_TRUE(worker.queue.empty());
    worker.refuse = false;
    // A refused post does not leave the scheduler thinking a run is pending, so the next request
    // posts again.
    scheduler.RequestSave();
    ASSERT_EQ(worker.queue.size(), 1u) << "the refused post did not leave a run marked as scheduled";
    worker.RunQueued();
    EXPECT_EQ(worker.saves, 1);

    // A post that throws; its save lambda shares worker.saves, which is 1 at this point and
    // returns true.
    auto throwing = SteamMonitor::SaveScheduler([](std::function<void()>) -> bool { throw std::runtime_error("full"); },
                                                [] {}, [&] { return ++worker.saves > 0; });
    EXPECT_THROW(throwing.RequestSave(), std::runtime_error);
    // The exception propagated out of RequestSave, but the request stays pending and the flush
    // saves it, taking saves to 2.
    EXPECT_TRUE(throwing.FlushPending());
    EXPECT_EQ(worker.saves, 2) << "the request survived the failed post";
}

TEST(SaveScheduler, AFailedRunKeepsTheStateUnsaved) {
    FakeWorker worker;
    auto scheduler = worker.Make();
    worker.saveResult = false;
    scheduler.RequestSave();
    // The failed run leaves the state unsaved, so the later flush still saves.
    worker.RunQueued();
    EXPECT_EQ(worker.saves, 1);
    worker.saveResult = true;
    EXPECT_TRUE(scheduler.FlushPending());
    EXPECT_EQ(worker.saves, 2);
}

}  // namespace
