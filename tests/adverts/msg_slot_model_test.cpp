/*
 * Tests MsgSlotModel. After a 5000 ms timer, the model fetches the message list and skips ids that
 * its file records as seen. It shows the pending messages one at a time through the notifier and
 * records an id as seen only once that message's notifier closes. FetchedModel runs construction,
 * the timer and the fetch in the order the model needs. CloseNotifier plays the user closing a
 * notifier, and the test then reads the seen-ids file back.
 */
#include "adverts/msg_slot_model.h"

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "tests/adverts/advert_fixture.h"
#include "tests/adverts/fake_advert_services.h"
#include "tests/support/fakes/log_capture.h"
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

constexpr char kMessagesPath[] = "/api/msg/msgSlotList";

class MsgSlotModelTest : public AdvertsServiceTest {
protected:
    // Each id becomes a message titled "title N" with HTML content; repeated ids are sent as
    // given.
    static void AnswerMessages(const std::vector<int32_t>& ids) {
        json messages = json::array();
        for (const int32_t id : ids) {
            const std::string n = std::to_string(id);
            messages.push_back({{"id", id}, {"msgTitle", "title " + n}, {"msgContent", "<p>text " + n + "</p>"}});
        }
        AnswerData(kMessagesPath, messages);
    }

    // A model whose fetch has answered, as the log tells.
    std::unique_ptr<MsgSlotModel> FetchedModel(const LogCapture& log, const std::wstring& answered) {
        // Fires the timer at once, then waits for the log line that marks the fetch's answer and
        // drains posted work, so notifiers opened for the fetch are already recorded.
        auto model = std::make_unique<MsgSlotModel>(Timer());
        FireTimer();
        EXPECT_TRUE(PumpMessagesUntil([&] { return log.contains(answered); }));
        DrainPostedTasks();
        return model;
    }

    std::vector<std::wstring> ShownTitles() const {
        std::vector<std::wstring> titles;
        for (const auto& shown : notifier_.shown)
            titles.push_back(shown.title);
        return titles;
    }

    // Draining runs the work the close posted to the UI thread before the test checks the
    // notifiers and the file.
    void CloseNotifier(size_t index) {
        notifier_.shown.at(index).onClosed();
        DrainPostedTasks();
    }

    std::string ShownFile() const { return ReadFileBytes(DataFile(MsgSlotModel::kFileName)); }

    FakeMessageNotifier notifier_;
};

TEST_F(MsgSlotModelTest, UnseenMessagesShowOneAtATimeAndCountAsSeenOnceClosed) {
    WriteFileBytes(DataFile(MsgSlotModel::kFileName), "[5,7]");
    // 9 is sent twice, and 5 and 7 are already seen, so two messages are pending: 9 and 11.
    AnswerMessages({7, 9, 9, 5, 11});
    LogCapture log;
    auto model = FetchedModel(log, L"MsgSlotModel: GetMsgSlotList success, pending count: 2");
    EXPECT_EQ(delayMs_, 5000u);
    EXPECT_EQ(scheduled_, 1);
    EXPECT_TRUE(log.contains(L"MsgSlotModel: Loaded 2 shown message ids"));
    // Only the first pending message is shown until its notifier closes.
    ASSERT_EQ(ShownTitles(), std::vector<std::wstring>{L"title 9"});
    EXPECT_EQ(notifier_.shown[0].message, L"<p>text 9</p>");

    CloseNotifier(0);
    EXPECT_EQ(ShownTitles(), (std::vector<std::wstring>{L"title 9", L"title 11"}));
    // The closed id is added after the loaded ones, and the whole list is written.
    EXPECT_EQ(ShownFile(), "[5,7,9]");
    EXPECT_TRUE(log.contains(L"MsgSlotModel: Saved 3 shown message ids"));

    CloseNotifier(1);
    // Closing the last message opens nothing more.
    EXPECT_EQ(ShownTitles().size(), 2u);
    EXPECT_EQ(ShownFile(), "[5,7,9,11]");
}

TEST_F(MsgSlotModelTest, OnlyIntegersWithinThirtyTwoBitsAreReadAsSeen) {
    const struct {
        const char* file;
        int pending;             // of the server's 3, -2 and 1
        const wchar_t* loadLog;  // null: nothing logged about the load
    } cases[] = {
        {R"({"a":1})", 3, nullptr},
        {R"([3,"x",4.5,-2])", 1, L"MsgSlotModel: Loaded 2 shown message ids"},
        {"[4294967296,3,-2147483649]", 2, L"MsgSlotModel: Loaded 1 shown message ids"},
        {"[3,", 3, L"MsgSlotModel: Failed to parse shown message records: "},
    };
    // The server sends 3, -2 and 1. A file entry counts only as an integer that fits 32 bits, so a
    // string, 4.5 and the out-of-range values are dropped. A file that fails to parse or is not an
    // array keeps nothing, leaving all 3 pending.
    AnswerMessages({3, -2, 1});
    for (const auto& c : cases) {
        WriteFileBytes(DataFile(MsgSlotModel::kFileName), c.file);
        LogCapture log;
        auto model = FetchedModel(log, L"MsgSlotModel: GetMsgSlotList success, pending count: ");
        EXPECT_TRUE(log.contains(L"MsgSlotModel: GetMsgSlotList success, pending count: " + std::to_wstring(c.pending)))
            << c.file;
        if (c.loadLog)
            EXPECT_TRUE(log.contains(c.loadLog)) << c.file;
        else
            EXPECT_FALSE(log.contains(L"shown message")) << c.file;
        // The file exists in every case, so the line for a missing file never appears.
        EXPECT_FALSE(log.contains(L"No existing shown message records found")) << c.file;
    }
}

TEST_F(MsgSlotModelTest, AFailedFetchOrAnEmptyListShowsNothing) {
    const struct {
        json rule;
        const wchar_t* answered;
    } cases[] = {
        {{{"path", kMessagesPath}, {"status", 500}}, L"MsgSlotModel: GetMsgSlotList failed: "},
        {{{"path", kMessagesPath}, {"status", 200}, {"body", R"({"code":200,"msg":"success","data":[],"time":0})"}},
         L"MsgSlotModel: GetMsgSlotList success, pending count: 0"},
    };
    for (const auto& c : cases) {
        StandinService::Reset();
        StandinService::AddRule(c.rule);
        LogCapture log;
        auto model = FetchedModel(log, c.answered);
        // These cases write no file beforehand, and the model logs that none was found.
        EXPECT_TRUE(log.contains(L"MsgSlotModel: No existing shown message records found"));
        EXPECT_TRUE(notifier_.shown.empty());
    }
}

// The model is destroyed before its notifier closes, so the late close shows nothing further and
// writes no file.
TEST_F(MsgSlotModelTest, ANotifierNeverClosedLeavesItsMessageUnseen) {
    AnswerMessages({9, 11});
    {
        LogCapture log;
        auto model = FetchedModel(log, L"MsgSlotModel: GetMsgSlotList success, pending count: 2");
        ASSERT_EQ(ShownTitles(), std::vector<std::wstring>{L"title 9"});
    }
    notifier_.shown[0].onClosed();
    DrainPostedTasks();
    EXPECT_EQ(ShownTitles().size(), 1u);
    EXPECT_EQ(ShownFile(), "") << "no file written";
}

// A message whose notifier could not open was never seen: it stays first in line, unrecorded.
TEST_F(MsgSlotModelTest, ANotifierThatCannotOpenLeavesItsMessageFirstInLineAndUnseen) {
    AnswerMessages({9, 11});
    // The notifier refuses to open, so no message is shown or recorded.
    notifier_.opens = false;
    LogCapture log;
    auto model = FetchedModel(log, L"MsgSlotModel: GetMsgSlotList success, pending count: 2");
    EXPECT_TRUE(log.contains(L"MsgSlotModel: The notifier could not open; 2 messages stay pending"));
    EXPECT_TRUE(notifier_.shown.empty());
    EXPECT_EQ(ShownFile(), "") << "no file written";
    notifier_.opens = true;
    // Asking again once the notifier opens shows the same first message.
    model->ShowNextPending();
    EXPECT_EQ(ShownTitles(), std::vector<std::wstring>{L"title 9"});
    CloseNotifier(0);
    EXPECT_EQ(ShownFile(), "[9]");
}

// A write that fails is logged as the failure it is, not as saved.
TEST_F(MsgSlotModelTest, AFailedSaveIsLoggedAsAFailure) {
    // A folder at the file's path makes the write fail.
    ASSERT_TRUE(::CreateDirectoryW(DataFile(MsgSlotModel::kFileName).c_str(), nullptr));
    AnswerMessages({9});
    LogCapture log;
    auto model = FetchedModel(log, L"MsgSlotModel: GetMsgSlotList success, pending count: 1");
    CloseNotifier(0);
    EXPECT_TRUE(log.contains(L"MsgSlotModel: Failed to save shown message records: "));
    EXPECT_FALSE(log.contains(L"MsgSlotModel: Saved"));
}

}  // namespace
}  // namespace Tarnvex::test
