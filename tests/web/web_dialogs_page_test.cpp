// The web dialogs with their pages in our stand-in browser, against the stand-in service:
// input as window messages, pixels read back from the window.

#include <windows.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "foundation/files/app_paths.h"
#include "foundation/strings/strings.h"
#include "services/feedback/feedback_model.h"
#include "tests/support/fakes/log_capture.h"
#include "tests/support/message_pump.h"
#include "tests/support/overlay/overlay_test_window.h"
#include "tests/support/programs/standin_service.h"
#include "tests/support/scoped_main_thread.h"
#include "tests/support/temp_folder.h"
#include "tests/web/message_skin.h"
#include "toolkit/controls/layout/container.h"
#include "web/embedding_web_dialog.h"
#include "web/help_dialog.h"
#include "web/kv_web_view.h"
#include "web/my_message_dialog.h"
#include "window_base/overlay_dialog_manager.h"

namespace {

using tarnvex::test::OverlayTestWindow;
using tarnvex::test::PumpMessagesUntil;
using tarnvex::test::StandinService;

// Colours compared with ShownPixel: kRow where a list row is drawn, kSubmit on the feedback form's
// submit button, and kPanel where the panel shows with no row over it.
constexpr uint32_t kRow = 0x2B2E34;
constexpr uint32_t kSubmit = 0x16D998;
constexpr uint32_t kPanel = 0x1E2127;
// Where the message list's rows lie on the page (CSS pixels): 40 high from y 56.
constexpr int kFirstRowTop = 56;
// Row r's middle lies at 56 + 40r + 20: row 0 at y 76, row 1 at 116 and row 2 at 156.
constexpr int kRowHeight = 40;

class WebDialogPages : public tarnvex::test::StandinServiceTest {
protected:
    void SetUp() override {
        StandinServiceTest::SetUp();
        window_ = std::make_unique<OverlayTestWindow>([](const wchar_t* className) -> Weft::CControlUI* {
            // The skin's "KvWebView" class, in any case, becomes a real KvWebView; every other
            // class name gets nullptr from this factory.
            return ::_wcsicmp(className, L"KvWebView") == 0 ? new WeftEx::KvWebView() : nullptr;
        });
    }
    void TearDown() override {
        window_.reset();
        // Messages left over from destroying the window are pumped for 100 ms before the service's
        // own teardown.
        tarnvex::test::PumpMessagesFor(std::chrono::milliseconds(100));
        StandinServiceTest::TearDown();
    }

    int Count() {
        // The number of dialogs on the overlay stack.
        auto* container = static_cast<Weft::CContainerUI*>(window_->OverlayRoot()->QueryInterfaceByName(L"Container"));
        return container->GetCount();
    }
    RECT PageOf(const wchar_t* name) {
        // Repainting lays out the dialog first, so GetPos holds the page's place; an empty RECT
        // means the view was not found.
        window_->Repaint();
        Weft::CControlUI* view = window_->Find(name);
        return view != nullptr ? view->GetPos() : RECT{};
    }
    uint32_t Pixel(int x, int y) { return window_->ShownPixel(x, y); }
    // The CSS point is added straight to the page's top-left, so one CSS pixel counts as one
    // window pixel.
    void ClickPage(const RECT& page, POINT css) { window_->ClickChild({page.left + css.x, page.top + css.y}); }
    static int RowMiddle(int row) { return kFirstRowTop + row * kRowHeight + kRowHeight / 2; }
    // The rows the page shows, counted down from the first until the panel shows through.
    int RowsShown(const RECT& page) {
        int rows = 0;
        // Probes 30 pixels in from the page's left edge and stops after five rows.
        while (rows < 5 && Pixel(page.left + 30, page.top + RowMiddle(rows)) == kRow)
            ++rows;
        return rows;
    }
    // The ids of the last request to the path.
    static nlohmann::json LastIds(const std::string& path) {
        const nlohmann::json requests = StandinService::Requests(path);
        // Returns null JSON when nothing was requested yet, so back() is never called on an empty
        // list and a comparison just fails.
        if (requests.empty()) return nlohmann::json();
        return nlohmann::json::parse(requests.back()["body"].get<std::string>())["ids"];
    }
    static bool Requested(const std::string& path, size_t count = 1) {
        // Pumps until at least count requests to the path are recorded, so callers can wait for a
        // repeat such as a reload.
        return PumpMessagesUntil([&] { return StandinService::Requests(path).size() >= count; });
    }

    tarnvex::test::ScopedMainThread mainThread_;
    std::unique_ptr<OverlayTestWindow> window_;
    int closed_ = 0;
};

TEST_F(WebDialogPages, TheWebHostsPageGetsTheConfigurationAndClosesTheEmbeddedDialog) {
    // The page on the web host reports "configuration=yes" in its verdict request, then sends
    // closeWindow, which removes the dialog and calls the callback once.
    EmbeddingWebDialog::Show([this] { ++closed_; }, utility::utf8ToWide(StandinService::WebBaseUrl()) + L"/_pages/ad");
    ASSERT_TRUE(PumpMessagesUntil([this] { return closed_ == 1; })) << "the page's closeWindow never closed it";
    EXPECT_EQ(Count(), 0);
    ASSERT_TRUE(Requested("/_pages/verdict.txt"));
    const nlohmann::json verdicts = StandinService::Requests("/_pages/verdict.txt");
    EXPECT_NE(verdicts[0]["target"].get<std::string>().find("configuration=yes"), std::string::npos);
}

TEST_F(WebDialogPages, OtherHostsPagesGetNoConfigurationYetCloseTheirOwnDialog) {
    // The API's port, and plain http.
    for (const std::string& base : {StandinService::BaseUrl(), StandinService::PlainBaseUrl()}) {
        SCOPED_TRACE(base);
        // Clears what the previous pass recorded, so each verdict read is this pass's first.
        StandinService::Reset();
        closed_ = 0;
        EmbeddingWebDialog::Show([this] { ++closed_; }, utility::utf8ToWide(base) + L"/_pages/ad");
        ASSERT_TRUE(Requested("/_pages/verdict.txt"));
        // Neither the API's port nor plain http is the web origin, so the page finds no
        // configuration.
        EXPECT_NE(
            StandinService::Requests("/_pages/verdict.txt")[0]["target"].get<std::string>().find("configuration=no"),
            std::string::npos);
        // The page's "closeWindow" is heard from any host: the dialog has no other close but Escape.
        ASSERT_TRUE(PumpMessagesUntil([&] { return closed_ == 1; })) << "its closeWindow was not heard";
        EXPECT_EQ(Count(), 0);
    }
}

TEST_F(WebDialogPages, ALinkForANewWindowReplacesThePageInTheDialog) {
    EmbeddingWebDialog::Show([this] { ++closed_; },
                             utility::utf8ToWide(StandinService::WebBaseUrl()) + L"/_pages/blank-link");
    ASSERT_TRUE(Requested("/_pages/blank-link"));
    const RECT page = PageOf(L"webview_embedding");
    // The link covers the page; the probe it opens closes the dialog from inside it.
    ASSERT_TRUE(PumpMessagesUntil([&] {
        // Clicks only while the dialog is open and the probe page was not yet requested, so the
        // link is clicked again until it takes, and not after the navigation.
        if (closed_ == 0 && StandinService::Requests("/_pages/after-blank-link").empty()) ClickPage(page, {100, 100});
        return closed_ == 1;
    }));
    EXPECT_FALSE(StandinService::Requests("/_pages/after-blank-link").empty());
}

TEST_F(WebDialogPages, MessagesAreReadAndDeletedAtTheServiceAndStaySoAfterAReopen) {
    MyMessageDialog::Show(nullptr);
    RECT page = PageOf(L"webview_message");
    // Rows are counted from pixels, so this waits for the page to load its list and draw it.
    ASSERT_TRUE(PumpMessagesUntil([&] { return RowsShown(page) == 3; })) << "the three messages never showed";

    // Opening the first, unread message reads it; the second one's button deletes it.
    ClickPage(page, {60, RowMiddle(0)});
    ASSERT_TRUE(Requested("/api/msg/read"));
    // 9001 is the id of the first row, the message the click opened.
    EXPECT_EQ(LastIds("/api/msg/read"), nlohmann::json({9001}));
    // 2 counts the first load and the reload.
    ASSERT_TRUE(Requested("/api/msg/msgSlotList", 2)) << "the list reloads after the change";
    ASSERT_TRUE(PumpMessagesUntil([&] { return RowsShown(page) == 3; }));
    // 48 pixels in from the page's right edge in row 1 is where that row's delete button is
    // clicked; 9002 is the id sent.
    ClickPage(page, {(page.right - page.left) - 48, RowMiddle(1)});
    ASSERT_TRUE(Requested("/api/msg/delete"));
    EXPECT_EQ(LastIds("/api/msg/delete"), nlohmann::json({9002}));
    ASSERT_TRUE(PumpMessagesUntil([&] { return RowsShown(page) == 2; }));

    window_->PressEscape();
    EXPECT_EQ(Count(), 0);
    // Counted before the reopen, so the wait is for a fresh list request and not an old one.
    const size_t lists = StandinService::Requests("/api/msg/msgSlotList").size();
    MyMessageDialog::Show(nullptr);
    page = PageOf(L"webview_message");
    ASSERT_TRUE(Requested("/api/msg/msgSlotList", lists + 1));
    ASSERT_TRUE(PumpMessagesUntil([&] { return RowsShown(page) == 2; })) << "the deletion survives";
    // The third row's place now shows the bare panel.
    EXPECT_EQ(Pixel(page.left + 30, page.top + RowMiddle(2)), kPanel);
}

TEST_F(WebDialogPages, TheMarkAllButtonFollowsTheUnreadStateAndReadsEverything) {
    // Puts a message skin with a mark-all button and a close button in place for this test.
    webview_test::MessageSkinWithButtons skin;
    MyMessageDialog::Show([this] { ++closed_; });
    Weft::CControlUI* markAll = window_->Find(L"make_all_read_btn");
    ASSERT_NE(markAll, nullptr);
    ASSERT_TRUE(PumpMessagesUntil([&] { return markAll->IsVisible(); })) << "two messages are unread";
    // Pressed again while no request came: the browser's window may have taken the capture.
    ASSERT_TRUE(PumpMessagesUntil([&] {
        if (StandinService::Requests("/api/msg/read").empty()) window_->ClickCentre(markAll);
        return !StandinService::Requests("/api/msg/read").empty();
    }));
    // 9001 and 9003 are the two unread messages, sent in one request.
    EXPECT_EQ(LastIds("/api/msg/read"), nlohmann::json({9001, 9003}));
    ASSERT_TRUE(PumpMessagesUntil([&] { return !markAll->IsVisible(); })) << "nothing is unread any more";
    window_->Repaint();
    window_->ClickCentre(window_->Find(L"close_mymessage"));
    EXPECT_EQ(Count(), 0);
    EXPECT_EQ(closed_, 1);
}

TEST_F(WebDialogPages, ThePreselectedFeedbackFormIsSubmittedWithTheLogs) {
    tarnvex::test::TempFolder appData;
    AppPaths::ScopedOverride dataFolder(appData.path());
    // Logs and feedback data go to a scratch folder for this test.
    FeedbackModel::SetAppDataDirForTesting(appData.path());
    std::function<void()> flush;
    korvane::ReportHelper::Platform platform = korvane::ReportHelper::Platform::Default();
    // The flush timer is captured instead of started, so the test decides when queued reports
    // upload.
    platform.startFlushTimer = [&flush](uint32_t, std::function<void()> expiry) { flush = std::move(expiry); };
    platform.cancelFlushTimer = [&flush] { flush = nullptr; };
    korvane::ReportHelper reports(platform);
    reports.Initialize();
    HelpDialog::UseReports(&reports);
    tarnvex::test::LogCapture log;
    HelpDialog::Show(HelpDialogOptions{2, std::nullopt, L"abc"}, nullptr);
    const RECT page = PageOf(L"webview_help");
    // The submit button's centre, 24 and 16 pixels in from the page's lower right corner.
    const POINT submit{(page.right - page.left) - 24 - 48, (page.bottom - page.top) - 16 - 16};
    // Waits until the submit button is drawn where it is expected, which means the form has loaded
    // and been preselected.
    ASSERT_TRUE(PumpMessagesUntil([&] { return Pixel(page.left + submit.x, page.top + submit.y) == kSubmit; }));
    ClickPage(page, submit);
    ASSERT_TRUE(Requested("/api/userFeedBack/add"));
    const nlohmann::json record =
        nlohmann::json::parse(StandinService::Requests("/api/userFeedBack/add")[0]["body"].get<std::string>());
    EXPECT_EQ(record["feedbackProblemType"], 2);
    // "abc" arrives followed by eight spaces, 11 characters, which is also the feedback_length
    // reported below.
    EXPECT_EQ(record["description"], "abc        ");
    EXPECT_EQ(record["feedbackInlet"], 1);
    EXPECT_EQ(record["contactInformationType"], 3);
    EXPECT_EQ(record["feedbackPlatform"], 2);
    EXPECT_EQ(record["isUploadLog"], true);
    EXPECT_EQ(record["imageVideoUrls"], nlohmann::json::array());
    // One token request comes before the log upload, and logUrl points at the stored log.
    EXPECT_EQ(StandinService::Requests("/api/tools/stsToken").size(), 1u);
    EXPECT_NE(record["logUrl"].get<std::string>().find("/oss/"), std::string::npos);

    // The outcome and the page's own report reach the collector.
    ASSERT_TRUE(PumpMessagesUntil([&] { return log.contains(L"HelpDialog: User feedback submitted successfully"); }));
    ASSERT_TRUE(flush);
    // The callback is moved out before it is called. If it arms the timer again, the new callback
    // lands in flush and not in the function that is running.
    const std::function<void()> expiry = std::move(flush);
    expiry();
    ASSERT_TRUE(Requested("/collection/upload"));
    // Events from all uploads are keyed by eventKey, and a later event with the same key
    // overwrites an earlier one.
    std::map<std::string, nlohmann::json> collected;
    for (const nlohmann::json& upload : StandinService::Requests("/collection/upload"))
        for (const nlohmann::json& event : nlohmann::json::parse(upload["body"].get<std::string>()))
            collected[event["eventKey"]] = event["properties"];
    EXPECT_TRUE(collected.count("HelpFeedbackSubmitClick"));
    const nlohmann::json& submitted = collected["FeedbackSubmit"];
    EXPECT_EQ(submitted["feedback_source"], "帮助与反馈");
    EXPECT_EQ(submitted["feedback_type"], "缺少游戏/区服");
    EXPECT_EQ(submitted["accel_issues"], "游戏卡顿");
    EXPECT_EQ(submitted["has_screenshot"], "FALSE");
    EXPECT_EQ(submitted["feedback_length"], 11);
    EXPECT_EQ(submitted["has_log_files"], "TRUE");
    // Restores the report hook and data folder set at the start. An ASSERT failing earlier returns
    // before these lines.
    HelpDialog::UseReports(nullptr);
    FeedbackModel::SetAppDataDirForTesting(std::nullopt);
}

}  // namespace
