/*
 * Tests AdvertModel: the delayed fetch of the pop, bubble and banner lists, picture downloads
 * through a CachedDownloader in the test's folder, and delivery to listeners registered by name.
 * It also covers the pop-advert display rule and its records file. The fixture gives the model a
 * recording timer, a settable clock (now_) and a fetch function that logs each kind before calling
 * the real business-API fetch. Tests fire the timer themselves and pump UI messages until
 * deliveries arrive. The model reads the records file at construction and rewrites it on each
 * mark, so tests write the file before MakeModel and read it after marking.
 */
#include "adverts/advert_model.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "foundation/strings/strings.h"
#include "tests/adverts/advert_fixture.h"
#include "tests/support/fakes/log_capture.h"
#include "tests/support/joined_jobs.h"
#include "tests/support/message_pump.h"
#include "tests/support/programs/standin_service.h"
#include "tests/support/temp_folder.h"

namespace Tarnvex::test {
namespace {

using json = nlohmann::json;
using tarnvex::test::LogCapture;
using tarnvex::test::PumpMessagesUntil;
using tarnvex::test::ReadFileBytes;
using tarnvex::test::StandinService;
using tarnvex::test::WriteFileBytes;

constexpr char kPopPath[] = "/api/advert/getPopAdvertList";
constexpr char kBubblePath[] = "/api/advert/getBubbleAdvertList";
constexpr char kBannerPath[] = "/api/advert/getBannerAdvertList";
// Seconds in a UTC day; the display rule counts days and spans in these units.
constexpr int64_t kDay = 86400;
// 2026-12-14 00:00:00 UTC.
constexpr int64_t kMidnight = 20436 * kDay;

// An advert record as the list endpoints send it, with jump type 2 and a fixed jump URL; cover is
// the picture URL and is empty for a coverless advert.
json Advert(int32_t id, const std::string& cover, int32_t popNum = 0) {
    return {{"id", id}, {"cover", cover}, {"popNum", popNum}, {"jumpType", 2}, {"jumpUrl", "/x"}};
}

std::string Picture(const std::string& name) {
    return StandinService::BaseUrl() + "/img/adverts/" + name;
}

class AdvertModelTest : public AdvertsServiceTest {
protected:
    using Delivery = std::vector<AdvertWithPath>;

    // The clock returns now_ as it stands at each call, so tests move time by assigning to it;
    // each kind gets a "test" listener that records its deliveries.
    std::unique_ptr<AdvertModel> MakeModel() {
        auto model = std::make_unique<AdvertModel>(
            Timer(), [this] { return now_; },
            [this](AdvertKind kind, AdvertModel::ListReply reply) {
                fetched_.push_back(kind);
                AdvertModel::FetchFromBusinessApi(kind, std::move(reply));
            },
            pictures_);
        for (const AdvertKind kind : {AdvertKind::Pop, AdvertKind::Bubble, AdvertKind::Banner})
            model->RegisterCallback(kind, L"test", Recorder(kind));
        return model;
    }

    AdvertListener Recorder(AdvertKind kind) {
        return [this, kind](const Delivery& adverts) { deliveries_[kind].push_back(adverts); };
    }

    size_t Delivered(AdvertKind kind) const {
        const auto found = deliveries_.find(kind);
        return found == deliveries_.end() ? 0 : found->second.size();
    }

    // Ids of the first delivery only; at() throws for a kind never delivered, so callers wait for
    // deliveries first.
    std::vector<int32_t> DeliveredIds(AdvertKind kind) const {
        std::vector<int32_t> ids;
        for (const AdvertWithPath& item : deliveries_.at(kind).front())
            ids.push_back(item.advert.id);
        return ids;
    }

    // Pumps UI messages until each named kind has at least one delivery, returning false if the
    // pump stops first.
    bool WaitForDeliveries(std::initializer_list<AdvertKind> kinds) {
        return PumpMessagesUntil([&] {
            for (const AdvertKind kind : kinds) {
                if (Delivered(kind) == 0) return false;
            }
            return true;
        });
    }

    std::string RecordsFile() const { return ReadFileBytes(DataFile(AdvertModel::kRecordsFileName)); }

    // Starts at a UTC midnight, so the display rule's day boundaries fall on round multiples of
    // kDay.
    int64_t now_ = kMidnight;
    std::vector<AdvertKind> fetched_;
    std::map<AdvertKind, std::vector<Delivery>> deliveries_;
    // Counts picture jobs that have finished, letting a test wait for a number of downloads; the
    // jobs update it while the test thread reads it.
    std::atomic<int> finishedJobs_{0};
    // Caches under imgCache in the test's folder and runs each download job through jobs_; the
    // lambda touches jobs_ only when a job runs, after both members exist.
    CachedDownloader pictures_{folder_.file(L"imgCache\\"), CachedDownloader::kDefaultSizeLimit,
                               [this](std::function<void()> job) {
                                   jobs_.Run([this, job = std::move(job)] {
                                       job();
                                       ++finishedJobs_;
                                   });
                               }};
    tarnvex::test::JoinedJobs jobs_;
};

TEST_F(AdvertModelTest, TheListsAreFetchedOnceAfterTheDelayAndDeliveredWithTheirPictures) {
    LogCapture log;
    auto model = MakeModel();
    EXPECT_EQ(scheduled_, 1);
    // A single 3000 ms timer is scheduled at construction; nothing is fetched until it fires, even
    // after posted tasks run.
    EXPECT_EQ(delayMs_, 3000u);
    DrainPostedTasks();
    EXPECT_TRUE(fetched_.empty()) << "nothing before the timer";

    FireTimer();
    // All three kinds are fetched from one expiry, in this order.
    EXPECT_EQ(fetched_, (std::vector<AdvertKind>{AdvertKind::Pop, AdvertKind::Bubble, AdvertKind::Banner}));
    ASSERT_TRUE(WaitForDeliveries({AdvertKind::Pop, AdvertKind::Bubble, AdvertKind::Banner}));

    const std::map<AdvertKind, std::vector<int32_t>> expected = {{AdvertKind::Pop, {501, 502, 503}},
                                                                 {AdvertKind::Bubble, {601, 602}},
                                                                 {AdvertKind::Banner, {701, 702, 703, 704}}};
    for (const auto& [kind, ids] : expected) {
        std::vector<int32_t> delivered = DeliveredIds(kind);
        // Delivery order follows picture arrival, so the ids are sorted before comparing.
        std::sort(delivered.begin(), delivered.end());
        EXPECT_EQ(delivered, ids) << "kind " << static_cast<int>(kind);
        for (const AdvertWithPath& item : deliveries_[kind].front()) {
            const std::string bytes = ReadFileBytes(item.localPath);
            // Each local file holds image bytes, either PNG or a RIFF container; advert 501's
            // picture is the animated one and so carries an ANMF chunk.
            EXPECT_TRUE(bytes.starts_with("\x89PNG") || bytes.starts_with("RIFF"))
                << utility::wideToUtf8(item.localPath);
            if (item.advert.id == 501) {
                EXPECT_NE(bytes.find("ANMF"), std::string::npos) << "the animated picture";
            }
        }
    }
    EXPECT_TRUE(log.contains(L"AdvertModel: Filtered 3/3 pop adverts for display"));
    EXPECT_TRUE(log.contains(L"AdvertModel: Banner adverts download complete, 4 successful"));
    for (const char* path : {kPopPath, kBubblePath, kBannerPath})
        EXPECT_EQ(StandinService::Requests(path).size(), 1u) << path;
    // The fetch is not scheduled again after the lists arrive.
    EXPECT_EQ(scheduled_, 1) << "no second fetch";
}

TEST_F(AdvertModelTest, AFailedKindIsNeverDeliveredAndEmptyDataIsDeliveredOnce) {
    StandinService::AddRule({{"path", kBubblePath}, {"status", 500}});
    AnswerData(kPopPath, json::array());
    AnswerData(kBannerPath, nullptr);
    LogCapture log;
    auto model = MakeModel();
    FireTimer();
    ASSERT_TRUE(WaitForDeliveries({AdvertKind::Pop, AdvertKind::Banner}));
    // A failed kind has no delivery to wait for, so its failure log line is waited for instead.
    ASSERT_TRUE(PumpMessagesUntil([&] { return log.contains(L"AdvertModel: GetBubbleAdvertList failed: "); }));
    DrainPostedTasks();

    // A failed fetch delivers nothing at all, while an empty list or null data still delivers one
    // empty list.
    EXPECT_EQ(Delivered(AdvertKind::Bubble), 0u);
    for (const AdvertKind kind : {AdvertKind::Pop, AdvertKind::Banner}) {
        ASSERT_EQ(Delivered(kind), 1u);
        EXPECT_TRUE(deliveries_[kind].front().empty());
    }
    EXPECT_TRUE(log.contains(L"AdvertModel: GetPopAdvertList success, count: 0"));
    EXPECT_FALSE(log.contains(L"AdvertModel: Filtered")) << "an empty list skips the rule";
}

// The second picture answers 404, the first waits at a gate until the third has
// arrived: the delivery keeps the order of arrival, without the missing and the
// coverless adverts.
TEST_F(AdvertModelTest, ADeliveryHoldsThePicturesThatArrivedInArrivalOrder) {
    AnswerData(kBannerPath, json::array({Advert(1, Picture("701.webp")), Advert(2, Picture("missing.png")),
                                         Advert(3, Picture("702.png")), Advert(4, "")}));
    // No other pictures.
    AnswerData(kPopPath, json::array());
    AnswerData(kBubblePath, json::array());
    StandinService::AddRule({{"path", "/img/adverts/701.webp"}, {"hold", "first"}});
    LogCapture log;
    auto model = MakeModel();
    FireTimer();
    // The pictures are asked for from the UI thread, which must run meanwhile.
    ASSERT_TRUE(
        PumpMessagesUntil([] { return StandinService::WaitForWaiting("first", 1, std::chrono::milliseconds(0)); }));
    // The two other picture jobs, the 404 and 702.png, finish while the first is held, so advert
    // 3's picture arrives before advert 1's.
    ASSERT_TRUE(PumpMessagesUntil([&] { return finishedJobs_ == 2; })) << "the third and the missing picture";
    StandinService::Release("first");
    ASSERT_TRUE(WaitForDeliveries({AdvertKind::Banner}));

    // 3 arrived first, then 1; 2 got a 404 and 4 had no cover, so neither is delivered, and the
    // log counts 2 successful.
    EXPECT_EQ(DeliveredIds(AdvertKind::Banner), (std::vector<int32_t>{3, 1}));
    EXPECT_TRUE(log.contains(L"AdvertModel: Banner adverts download complete, 2 successful"));
}

TEST_F(AdvertModelTest, ListenersByNameOnlyTheLastOfANameAndNoneThatComeLate) {
    LogCapture log;
    auto model = MakeModel();
    std::vector<size_t> first;
    std::vector<size_t> second;
    // A second registration under the same name replaces the first, which then never hears of the
    // delivery.
    model->RegisterCallback(AdvertKind::Pop, L"KvMainFrame_Pop", [&](const Delivery& d) { first.push_back(d.size()); });
    model->RegisterCallback(AdvertKind::Pop, L"KvMainFrame_Pop",
                            [&](const Delivery& d) { second.push_back(d.size()); });
    model->UnregisterCallback(AdvertKind::Bubble, L"test");
    // Unregistering a name that was never registered must not disturb the listeners that remain.
    model->UnregisterCallback(AdvertKind::Bubble, L"never registered");
    FireTimer();
    ASSERT_TRUE(WaitForDeliveries({AdvertKind::Pop, AdvertKind::Banner}));
    // Bubble has no listener left, so its completion log line is the proof that its download ran.
    ASSERT_TRUE(PumpMessagesUntil([&] { return log.contains(L"AdvertModel: Bubble adverts download complete"); }));

    EXPECT_TRUE(first.empty());
    EXPECT_EQ(second, (std::vector<size_t>{3}));
    EXPECT_EQ(Delivered(AdvertKind::Bubble), 0u) << "unregistered";

    std::vector<size_t> late;
    // A listener added after the delivery is not given the past delivery, even once posted tasks
    // have run.
    model->RegisterCallback(AdvertKind::Pop, L"late", [&](const Delivery& d) { late.push_back(d.size()); });
    DrainPostedTasks();
    EXPECT_TRUE(late.empty());
    EXPECT_EQ(Delivered(AdvertKind::Pop), 1u);
}

TEST_F(AdvertModelTest, PopAdvertsOfRecentDisplaysAreFilteredOut) {
    auto model = MakeModel();
    // Marking all three pop adverts at the current clock time before the fetch hides them all, so
    // the delivery is empty but is still made.
    for (const int32_t id : {501, 502, 503})
        model->MarkPopAdvertDisplayed(id);
    LogCapture log;
    FireTimer();
    ASSERT_TRUE(WaitForDeliveries({AdvertKind::Pop}));
    EXPECT_TRUE(deliveries_[AdvertKind::Pop].front().empty());
    EXPECT_TRUE(log.contains(L"AdvertModel: Filtered 0/3 pop adverts for display"));
}

TEST_F(AdvertModelTest, TheDisplayRuleCountsUtcDaysAndWholeSpans) {
    struct Case {
        int32_t popNum;
        int64_t last;
        int64_t now;
        bool shown;
    };
    // The day's last second, so one second later is already the next UTC day for popNum 2.
    const int64_t lastSecond = kMidnight + kDay - 1;  // 23:59:59
    // Each case records advert 9 as displayed at last and asks at now. popNum 2 shows again on a
    // new UTC day; 3 after 259200 s; 4 after 604800 s; 5 after 864000 s; 6 after 2592000 s; 1
    // never shows again. popNum 0, 7 and -1 show even right after a display. A clock earlier than
    // the record hides the advert.
    const Case cases[] = {
        {2, lastSecond, lastSecond + 1, true},
        {2, lastSecond, lastSecond, false},
        {2, kMidnight, kMidnight + kDay - 1, false},
        {2, kMidnight, kMidnight + kDay, true},
        {3, kMidnight, kMidnight + 259199, false},
        {3, kMidnight, kMidnight + 259200, true},
        {4, kMidnight, kMidnight + 604799, false},
        {4, kMidnight, kMidnight + 604800, true},
        {5, kMidnight, kMidnight + 863999, false},
        {5, kMidnight, kMidnight + 864000, true},
        {6, kMidnight, kMidnight + 2591999, false},
        {6, kMidnight, kMidnight + 2592000, true},
        {1, kMidnight, kMidnight + 3650 * kDay, false},
        {0, kMidnight, kMidnight, true},
        {7, kMidnight, kMidnight, true},
        {-1, kMidnight, kMidnight, true},
        // The clock went back.
        {3, kMidnight, kMidnight - 1, false},
        {4, kMidnight, kMidnight - 1, false},
        {5, kMidnight, kMidnight - 1, false},
        {6, kMidnight, kMidnight - 700 * kDay, false},
        {2, kMidnight, kMidnight - 1, false},
    };
    auto model = MakeModel();
    for (const Case& c : cases) {
        now_ = c.last;
        model->MarkPopAdvertDisplayed(9);
        now_ = c.now;
        korvane::Advert advert;
        advert.id = 9;
        advert.popNum = c.popNum;
        EXPECT_EQ(model->ShouldDisplayPopAdvert(advert), c.shown)
            << "popNum " << c.popNum << ", last " << c.last << ", now " << c.now;
        advert.id = 10;
        advert.popNum = 1;
        // Advert 10 is never marked, so it shows even with popNum 1.
        EXPECT_TRUE(model->ShouldDisplayPopAdvert(advert)) << "no record";
    }
}

TEST_F(AdvertModelTest, RecordsReadBeforeDamageStayAndEveryRecordIsWrittenInIdOrder) {
    // The second element is not a record, so parsing fails and is logged, yet advert 5's record,
    // read before it, still hides a popNum 1 advert.
    WriteFileBytes(DataFile(AdvertModel::kRecordsFileName), R"([{"advertId":5,"lastDisplayTimestamp":100},"x"])");
    korvane::Advert onlyOnce;
    onlyOnce.popNum = 1;
    {
        LogCapture log;
        auto model = MakeModel();
        EXPECT_TRUE(log.contains(L"AdvertModel: Failed to parse pop advert records: "));
        onlyOnce.id = 5;
        EXPECT_FALSE(model->ShouldDisplayPopAdvert(onlyOnce)) << "the record before the damage";
    }

    // A lone object is not a list: no records are kept and nothing at all is logged.
    WriteFileBytes(DataFile(AdvertModel::kRecordsFileName), R"({"advertId":5,"lastDisplayTimestamp":100})");
    {
        LogCapture log;
        auto model = MakeModel();
        EXPECT_TRUE(model->ShouldDisplayPopAdvert(onlyOnce)) << "an object is no list of records";
        EXPECT_TRUE(log.messages().empty());
    }

    WriteFileBytes(DataFile(AdvertModel::kRecordsFileName),
                   R"([{"advertId":9,"lastDisplayTimestamp":900},null,{"advertId":5,"lastDisplayTimestamp":500}])");
    LogCapture log;
    auto model = MakeModel();
    EXPECT_TRUE(log.contains(L"AdvertModel: Loaded 3 pop advert records"));
    now_ = 1234;
    model->MarkPopAdvertDisplayed(7);
    // Each mark rewrites the whole file sorted by advert id, giving 0, 5, 7, 9.
    EXPECT_EQ(RecordsFile(),
              R"([{"advertId":0,"lastDisplayTimestamp":0},{"advertId":5,"lastDisplayTimestamp":500},)"
              R"({"advertId":7,"lastDisplayTimestamp":1234},{"advertId":9,"lastDisplayTimestamp":900}])");
    EXPECT_TRUE(log.contains(L"AdvertModel: Saved 4 pop advert records"));
    EXPECT_TRUE(log.contains(L"AdvertModel: Marked pop advert 7 as displayed at timestamp 1234"));
}

// A write that fails is logged as the failure it is, not as saved.
TEST_F(AdvertModelTest, AFailedSaveIsLoggedAsAFailure) {
    // A folder at the records file's path makes the write fail.
    ASSERT_TRUE(::CreateDirectoryW(DataFile(AdvertModel::kRecordsFileName).c_str(), nullptr));
    LogCapture log;
    auto model = MakeModel();
    model->MarkPopAdvertDisplayed(7);
    EXPECT_TRUE(log.contains(L"AdvertModel: Failed to save pop advert records: "));
    EXPECT_FALSE(log.contains(L"AdvertModel: Saved"));
}

}  // namespace
}  // namespace Tarnvex::test
