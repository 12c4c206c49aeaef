// The web dialogs on the overlay stack of the test window, their browser a recording fake.

#include <cwchar>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "adverts/advert_services.h"
#include "foundation/files/app_paths.h"
#include "foundation/strings/strings.h"
#include "foundation/task/main_thread.h"
#include "tests/support/fakes/log_capture.h"
#include "tests/support/message_pump.h"
#include "tests/support/overlay/overlay_test_window.h"
#include "tests/support/scoped_main_thread.h"
#include "tests/support/temp_folder.h"
#include "tests/web/fake_web_message.h"
#include "tests/web/fake_webview2.h"
#include "tests/web/message_skin.h"
#include "toolkit/controls/layout/container.h"
#include "web/embedding_web_dialog.h"
#include "web/help_dialog.h"
#include "web/login_dialog.h"
#include "web/my_message_dialog.h"
#include "web/notice_box.h"
#include "web/web_page_setup.h"
#include "window_base/kv_message_box.h"
#include "window_base/overlay_dialog_manager.h"

namespace {

using tarnvex::test::OverlayTestWindow;
using toolkit_test::PixelSurface;
using webview_test::FakeEnvironment;
using webview_test::FakeLoader;
using webview_test::FakeLoaderState;

// Where the advert links and the help page's links went.
struct RecordingOpener : Tarnvex::LinkOpener {
    // Records the addresses instead of opening anything.
    void ShowEmbeddedPage(const std::wstring& url) override { pages.push_back(url); }
    void OpenInBrowser(const std::wstring& url) override { browsed.push_back(url); }
    std::vector<std::wstring> pages;
    std::vector<std::wstring> browsed;
};

class WebDialogs : public ::testing::Test {
protected:
    WebDialogs() {
        // Installs the fake browser loader built from loader, a notice box that shows nothing, and
        // the recording opener. The destructor undoes each of these and detaches the overlay
        // manager from this window.
        WeftEx::setWebView2Loader(std::make_unique<FakeLoader>(loader));
        WeftEx::setNoticeBox([](const std::wstring&, const std::wstring&, int) {});
        Tarnvex::SetLinkOpener(&opener);
    }
    ~WebDialogs() override {
        OverlayDialogManager::GetInstance().Init(nullptr, nullptr);
        Tarnvex::SetLinkOpener(nullptr);
        WeftEx::setNoticeBox({});
        WeftEx::setWebView2Loader(nullptr);
    }

    Weft::CContainerUI* Container() {
        // The overlay stack; its last item is the top dialog.
        return static_cast<Weft::CContainerUI*>(window.OverlayRoot()->QueryInterfaceByName(L"Container"));
    }
    int Count() { return Container()->GetCount(); }
    // nullptr on an empty stack, so FindInTop and TopView also give nothing then.
    Weft::CControlUI* Top() { return Count() > 0 ? Container()->GetItemAtIndex(Count() - 1) : nullptr; }
    Weft::CControlUI* FindInTop(const wchar_t* name) { return window.GetManager().FindSubControlByName(Top(), name); }
    WeftEx::KvWebView* TopView(const wchar_t* name) { return dynamic_cast<WeftEx::KvWebView*>(FindInTop(name)); }

    // The page at `source` sends an event, as the browser hands it over.
    void Send(WeftEx::KvWebView* view, const std::wstring& source, const std::wstring& text) {
        // An ASSERT here only returns from Send, but the test is still marked failed.
        ASSERT_NE(view, nullptr);
        auto message = utility::makeComObject<webview_test::FakeMessage>(source, text);
        view->OnWebViewWebMessageReceived(message.Get());
    }
    // Runs the tasks posted so far and those they post in turn, `rounds` deep.
    void Drain(int rounds = 2) {
        // Two rounds by default: the message task runs its handler, and a close the handler posts
        // runs in the second round.
        for (int i = 0; i < rounds; ++i) {
            bool done = false;
            utility::postToMainThread([&done] { done = true; });
            ASSERT_TRUE(tarnvex::test::PumpMessagesUntil([&done] { return done; }));
        }
    }
    // Completes the last view's browser, as the runtime would later on.
    void MakeReady() {
        // Needs a view that has asked the loader for an environment. Completing the environment
        // and then the controller lets the view record its Navigate and AddScript lines.
        ASSERT_TRUE(loader.completion);
        environment = utility::makeComObject<FakeEnvironment>(loader.record);
        loader.completion->Invoke(S_OK, environment.Get());
        ASSERT_TRUE(environment->completion);
        webView = utility::makeComObject<webview_test::FakeWebView>(loader.record, true);
        controller = utility::makeComObject<webview_test::FakeController>(loader.record, webView.Get());
        environment->completion->Invoke(S_OK, controller.Get());
    }
    // The recorded lines that start with `prefix` and hold `part`.
    std::vector<std::wstring> Recorded(const std::wstring& prefix, const std::wstring& part = L"") const {
        std::vector<std::wstring> lines;
        for (const std::wstring& line : loader.record)
            if (line.rfind(prefix, 0) == 0 && line.find(part) != std::wstring::npos) lines.push_back(line);
        return lines;
    }
    std::function<void()> Counting() {
        return [this] { ++closed; };
    }
    void ShowBox(const std::wstring& text) {
        auto box = KvMessageBox::Create();
        box->SetText(text);
        box->Show(true, nullptr);
    }
    static std::wstring WebOrigin() { return WeftEx::CurrentWebHost(false).origins.front(); }
    // Turns a position and size into a RECT: Rect(150, 86, 780, 520) is {150, 86, 930, 606}.
    static RECT Rect(int x, int y, int width, int height) { return {x, y, x + width, y + height}; }

    tarnvex::test::ScopedMainThread mainThread;
    FakeLoaderState loader;
    Microsoft::WRL::ComPtr<FakeEnvironment> environment;
    Microsoft::WRL::ComPtr<webview_test::FakeWebView> webView;
    Microsoft::WRL::ComPtr<webview_test::FakeController> controller;
    RecordingOpener opener;
    // This factory compares class names case-sensitively, unlike the one in the page tests.
    OverlayTestWindow window{[](const wchar_t* className) -> Weft::CControlUI* {
        return std::wcscmp(className, L"KvWebView") == 0 ? new WeftEx::KvWebView() : nullptr;
    }};
    int closed = 0;
};

void ExpectRect(const RECT& actual, const RECT& expected, const char* what) {
    EXPECT_EQ(actual.left, expected.left) << what;
    EXPECT_EQ(actual.top, expected.top) << what;
    EXPECT_EQ(actual.right, expected.right) << what;
    EXPECT_EQ(actual.bottom, expected.bottom) << what;
}

TEST_F(WebDialogs, EachDialogAndItsPageSitWhereTheSkinPutsThem) {
    const struct Case {
        std::function<void()> show;
        const wchar_t* view;
        RECT dialog, page;
    } cases[] = {
        {[] { EmbeddingWebDialog::Show(nullptr, L"https://example.test/"); }, L"webview_embedding",
         Rect(150, 86, 780, 520), Rect(150, 86, 780, 520)},
        {[] { HelpDialog::Show(nullptr); }, L"webview_help", Rect(254, 86, 572, 520), Rect(278, 146, 524, 436)},
        {[] { MyMessageDialog::Show(nullptr); }, L"webview_message", Rect(280, 136, 520, 420),
         Rect(300, 137, 480, 418)},
    };
    for (const Case& c : cases) {
        c.show();
        window.Repaint();
        ExpectRect(Top()->GetPos(), c.dialog, "dialog");
        ASSERT_NE(TopView(c.view), nullptr);
        ExpectRect(TopView(c.view)->GetPos(), c.page, "page");
        // Closes each dialog before the next, so Top() is always this case's dialog.
        OverlayDialogManager::GetInstance().CloseTop(kOverlayCancel);
    }
}

TEST_F(WebDialogs, TheHelpDialogDrawsItsPanelAndTitleAroundThePage) {
    HelpDialog::Show(nullptr);
    window.Repaint();
    PixelSurface surface(OverlayTestWindow::kWidth, OverlayTestWindow::kHeight);
    window.Capture(surface, L"help_dialog");
    // The panel beside and below the page.
    EXPECT_EQ(surface.At(266, 300) & 0xFFFFFF, 0x1E2127u);
    EXPECT_EQ(surface.At(540, 594) & 0xFFFFFF, 0x1E2127u);
    int ink = 0;
    // The strip at y 110 to 129 and x 278 to 373 lies above the page's top at 146. More than 20
    // pixels that differ from the panel there count as the title.
    for (int y = 110; y < 130; ++y)
        for (int x = 278; x < 374; ++x)
            ink += (surface.At(x, y) & 0xFFFFFF) != 0x1E2127u;
    EXPECT_GT(ink, 20) << "the title";
}

TEST_F(WebDialogs, TheEmbeddedPageOpensTheWholeAddressWithTheConfigurationForTheWebHostOnly) {
    const std::wstring url = L"http://127.0.0.1:8/plain?token={TOKEN}";
    EmbeddingWebDialog::Show(Counting(), url);
    MakeReady();
    // The address is navigated to unchanged, "{TOKEN}" placeholder included.
    EXPECT_EQ(Recorded(L"Navigate "), std::vector<std::wstring>{L"Navigate " + url});
    const std::vector<std::wstring> scripts = Recorded(L"AddScript ", L"__APP_CONFIG");
    ASSERT_EQ(scripts.size(), 1u);
    // The script sets the configuration only in documents of the environment's web host: the
    // production host that the Test bundle aliases is not served here, so its pages come from
    // the network and must not see the Test configuration.
    EXPECT_NE(scripts[0].find(L"if ([\"" + WebOrigin() + L"\"].indexOf(location.origin) >= 0)"), std::wstring::npos)
        << scripts[0];
    EXPECT_NE(scripts[0].find(L"window.__APP_CONFIG = {"), std::wstring::npos);

    // The page it shows closes the dialog from any host, the web host's included; nothing else
    // of another host's is heard.
    for (const std::wstring& source : {std::wstring(L"https://127.0.0.1:9/x"), WebOrigin() + L"/ad"}) {
        SCOPED_TRACE(source);
        // Shows the dialog again when the previous source closed it.
        if (Count() == 0) EmbeddingWebDialog::Show(Counting(), url);
        closed = 0;
        Send(TopView(L"webview_embedding"), source, LR"({"event":"other"})");
        // An unknown event from either source leaves the dialog open.
        Drain();
        EXPECT_EQ(Count(), 1);
        Send(TopView(L"webview_embedding"), source, LR"({"event":"closeWindow"})");
        EXPECT_EQ(Count(), 1) << "never inside the browser's event";
        Drain();
        EXPECT_EQ(Count(), 0);
        EXPECT_EQ(closed, 1);
    }
}

TEST_F(WebDialogs, ABrowserThatCannotStartShowsItsNoticeAloneOverTheDialog) {
    // The notice is noticed once per process: this is the program's only failing browser.
    loader.createResult = E_FAIL;
    WeftEx::setNoticeBox([this](const std::wstring&, const std::wstring& text, int) { ShowBox(text); });
    EmbeddingWebDialog::Show(Counting(), L"https://example.test/");
    window.Repaint();
    // With a failing browser the notice box becomes a real message box on top of the dialog, which
    // makes two.
    ASSERT_EQ(Count(), 2);
    EXPECT_NE(FindInTop(L"mb_text"), nullptr);
    EXPECT_TRUE(Top()->IsVisible());
    Weft::CControlUI* dialog = Container()->GetItemAtIndex(0);
    EXPECT_FALSE(dialog->IsVisible()) << "only the top dialog shows";

    OverlayDialogManager::GetInstance().CloseTop(kOverlayConfirm);
    window.Repaint();
    ASSERT_EQ(Count(), 1);
    // Confirming the notice shows the dialog again, its view still in place.
    EXPECT_TRUE(dialog->IsVisible());
    EXPECT_NE(TopView(L"webview_embedding"), nullptr);
}

TEST_F(WebDialogs, EscapeClosesTheEmbeddedPageAndTwoStack) {
    EmbeddingWebDialog::Show(Counting(), L"https://example.test/a");
    Weft::CControlUI* first = Top();
    EmbeddingWebDialog::Show(Counting(), L"https://example.test/b");
    window.Repaint();
    EXPECT_EQ(Count(), 2);
    // A second embedded dialog hides the first. Each Escape closes the top one and runs its
    // callback, so closed ends at 2.
    EXPECT_FALSE(first->IsVisible());
    window.PressEscape();
    window.PressEscape();
    EXPECT_EQ(Count(), 0);
    EXPECT_EQ(closed, 2);
}

TEST_F(WebDialogs, AClosingPageClosesOnlyItsOwnDialog) {
    const struct Case {
        const char* name;
        std::function<void()> show;
        const wchar_t* view;
    } dialogs[] = {
        {"embedded", [this] { EmbeddingWebDialog::Show(Counting(), L"https://example.test/"); }, L"webview_embedding"},
        {"help", [this] { HelpDialog::Show(Counting()); }, L"webview_help"},
        {"messages", [this] { MyMessageDialog::Show(Counting()); }, L"webview_message"},
    };
    for (const Case& c : dialogs) {
        SCOPED_TRACE(c.name);
        // A box pushed after the page asked to close stays; the dialog below it goes.
        closed = 0;
        c.show();
        // The close is posted as a task, and the box is pushed before that task runs.
        Send(TopView(c.view), WebOrigin() + L"/", LR"({"event":"closeWindow"})");
        ShowBox(L"pushed meanwhile");
        Drain();
        EXPECT_EQ(closed, 1);
        // The dialog closed and the box that was pushed after it is still there, so the page's
        // close targets its own dialog, not the top of the stack.
        ASSERT_EQ(Count(), 1);
        ASSERT_NE(FindInTop(L"mb_text"), nullptr);
        EXPECT_TRUE(Top()->IsVisible());

        // Escape first: the late request closes nothing, not the box below.
        closed = 0;
        c.show();
        // Escape removes the dialog before the posted close runs. That close then finds nothing,
        // and the box left from the first half stays as the only item.
        Send(TopView(c.view), WebOrigin() + L"/", LR"({"event":"closeWindow"})");
        window.PressEscape();
        Drain();
        EXPECT_EQ(closed, 1);
        ASSERT_EQ(Count(), 1);
        EXPECT_NE(FindInTop(L"mb_text"), nullptr);
        // Removes that box, so the next dialog starts on an empty stack.
        OverlayDialogManager::GetInstance().CloseTop(kOverlayCancel);
    }
}

TEST_F(WebDialogs, TheMessageCentreIsOpenOnceAtATime) {
    int first = 0;
    int second = 0;
    MyMessageDialog::Show([&first] { ++first; });
    // A Show while the centre is open is dropped, and its callback is never run.
    MyMessageDialog::Show([&second] { ++second; });
    EXPECT_EQ(Count(), 1);
    EXPECT_TRUE(MyMessageDialog::IsOpen());
    window.PressEscape();
    EXPECT_FALSE(MyMessageDialog::IsOpen());
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 0) << "dropped uncalled";
    MyMessageDialog::Show(Counting());
    EXPECT_EQ(Count(), 1);
    // Emptying the stack, as the main window's teardown does, leaves it closed too.
    OverlayDialogManager::GetInstance().Init(&window.GetManager(), &window);
    EXPECT_FALSE(MyMessageDialog::IsOpen());
    const int before = Count();
    MyMessageDialog::Show(Counting());
    EXPECT_EQ(Count(), before + 1);
    EXPECT_TRUE(MyMessageDialog::IsOpen());
}

TEST_F(WebDialogs, TheMessageCentreOpensItsPageFromTheBundle) {
    MyMessageDialog::Show(nullptr);
    MakeReady();
    const std::wstring origin = WebOrigin();
    // The centre navigates to the web origin's "/message-manage".
    EXPECT_EQ(Recorded(L"Navigate "), std::vector<std::wstring>{L"Navigate " + origin + L"/message-manage"});
    // The shipped skin has no buttons: the page's status changes nothing.
    Send(TopView(L"webview_message"), origin + L"/", LR"({"event":"msgReadStatus","data":{"hasUnreadMsg":true}})");
    Drain();
    EXPECT_EQ(Count(), 1);
}

TEST_F(WebDialogs, TheUnreadStateShowsTheMarkAllButtonWhichAsksThePage) {
    webview_test::MessageSkinWithButtons skin;
    MyMessageDialog::Show(Counting());
    MakeReady();
    WeftEx::KvWebView* view = TopView(L"webview_message");
    Weft::CControlUI* markAll = FindInTop(L"make_all_read_btn");
    ASSERT_NE(markAll, nullptr);
    const struct Case {
        const wchar_t* data;
        bool visible;  // afterwards
    } cases[] = {
        {LR"({"hasUnreadMsg":true})", true}, {LR"({"hasUnreadMsg":"yes"})", true},  {LR"({})", false},
        {LR"("not json")", false},           {LR"({"hasUnreadMsg":true})", true},   {LR"([])", true},
        {LR"({"hasUnreadMsg":1})", true},    {LR"({"hasUnreadMsg":false})", false},
    };
    for (const Case& c : cases) {
        Send(view, WebOrigin() + L"/", std::wstring(LR"({"event":"msgReadStatus","data":)") + c.data + L"}");
        Drain();
        EXPECT_EQ(markAll->IsVisible(), c.visible) << c.data;
    }
    Send(view, WebOrigin() + L"/", LR"({"event":"msgReadStatus","data":{"hasUnreadMsg":true}})");
    Drain();
    window.Repaint();
    // The click posts one message to the page: msgAllReadClicked with empty data.
    window.ClickCentre(markAll);
    EXPECT_EQ(Recorded(L"PostWebMessageAsString "),
              std::vector<std::wstring>{LR"(PostWebMessageAsString {"data":{},"event":"msgAllReadClicked"})"});

    // A status that arrives after the dialog has gone touches nothing.
    Send(view, WebOrigin() + L"/", LR"({"event":"msgReadStatus","data":{"hasUnreadMsg":false}})");
    window.ClickCentre(FindInTop(L"close_mymessage"));
    EXPECT_EQ(Count(), 0);
    Drain();
    EXPECT_EQ(closed, 1);
}

// The page believes its login succeeded; a user record the program cannot keep leaves the
// dialog open for another try, and the page hears nothing back.
TEST_F(WebDialogs, ARefusedUserRecordKeepsTheLoginOpenAndSendsThePageNothing) {
    tarnvex::test::TempFolder data;
    const AppPaths::ScopedOverride dataFolder(data.path());
    // The scratch data folder keeps any record the login writes out of the real one.
    LoginDialog::Show([this](OverlayResult) { ++closed; });
    MakeReady();
    // Messages come from the address the login page is injected for, so its origin is accepted.
    const std::wstring page = LoginDialog::InjectAppConfig().url;
    // Neither a bare array nor a uid that is not a string is kept: the dialog stays open and
    // nothing is posted back.
    for (const wchar_t* record : {L"[]", LR"({"uid":5})"}) {
        SCOPED_TRACE(utility::wideToUtf8(record));
        Send(TopView(L"loginview"), page, std::wstring(LR"({"event":"loginSucceeded","data":)") + record + L"}");
        Drain();
        EXPECT_EQ(closed, 0);
        EXPECT_EQ(Count(), 1);
    }
    EXPECT_TRUE(Recorded(L"PostWebMessageAsString ").empty());
    Send(TopView(L"loginview"), page, LR"({"event":"closeWindow"})");
    Drain();
    EXPECT_EQ(closed, 1);
}

TEST_F(WebDialogs, TheHelpPageGetsItsPreselectionAndItsCloseButtonCloses) {
    const struct Case {
        HelpDialogOptions options;
        const wchar_t* query;  // nullptr: no "query" key
    } cases[] = {
        {HelpDialogOptions{2, std::nullopt, L"abc"},
         LR"("query":{"helpDescription":"abc","helpFeedbackProblemType":2})"},
        {HelpDialogOptions{std::nullopt, 4, L""}, LR"("query":{"helpQuestionType":4})"},
        {HelpDialogOptions{}, nullptr},
    };
    for (const Case& c : cases) {
        // Clearing the record limits Recorded to this case's dialog.
        loader.record.clear();
        closed = 0;
        HelpDialog::Show(c.options, Counting());
        MakeReady();
        EXPECT_EQ(Recorded(L"Navigate "), std::vector<std::wstring>{L"Navigate " + WebOrigin() + L"/help"});
        const std::vector<std::wstring> scripts = Recorded(L"AddScript ", L"__APP_CONFIG");
        ASSERT_EQ(scripts.size(), 1u);
        if (c.query != nullptr) {
            EXPECT_NE(scripts[0].find(c.query), std::wstring::npos) << scripts[0];
        } else {
            EXPECT_EQ(scripts[0].find(L"\"query\""), std::wstring::npos) << scripts[0];
        }
        window.Repaint();
        window.ClickCentre(FindInTop(L"close_help"));
        EXPECT_EQ(Count(), 0);
        EXPECT_EQ(closed, 1);
    }
}

TEST_F(WebDialogs, OnlyWebAddressesFromTheHelpPageReachTheBrowser) {
    HelpDialog::Show(nullptr);
    WeftEx::KvWebView* view = TopView(L"webview_help");
    const struct Case {
        const wchar_t* data;
        const wchar_t* browsed;  // nullptr: nothing
        const wchar_t* logged;
    } cases[] = {
        {LR"({"url":"https://help.example.test/guide"})", L"https://help.example.test/guide",
         L"HelpDialog: openOuterBrowser requested: https://help.example.test/guide"},
        {LR"({"url":"file:///C:/Windows/notepad.exe"})", nullptr, L"openOuterBrowser refused"},
        {LR"({"url":"C:\\Windows\\notepad.exe"})", nullptr, L"openOuterBrowser refused"},
        {LR"({"url":"calc"})", nullptr, L"openOuterBrowser refused"},
        {LR"({"url":"javascript:x"})", nullptr, L"openOuterBrowser refused"},
        {LR"({"link":"https://help.example.test/"})", nullptr, nullptr},
        {LR"("{not json")", nullptr, L"HelpDialog: Failed to parse openOuterBrowser message"},
        {LR"({"url":5})", nullptr, L"HelpDialog: Failed to parse openOuterBrowser message"},
    };
    for (const Case& c : cases) {
        tarnvex::test::LogCapture log;
        opener.browsed.clear();
        Send(view, WebOrigin() + L"/help", std::wstring(LR"({"event":"openOuterBrowser","data":)") + c.data + L"}");
        Drain();
        EXPECT_EQ(opener.browsed, c.browsed ? std::vector<std::wstring>{c.browsed} : std::vector<std::wstring>{})
            << c.data;
        // When no line is expected, no line containing "HelpDialog" may appear at all.
        EXPECT_EQ(log.contains(c.logged != nullptr ? c.logged : L"HelpDialog"), c.logged != nullptr) << c.data;
    }
}

TEST_F(WebDialogs, OnlyACompleteReportFromTheHelpPageIsQueued) {
    HelpDialog::Show(nullptr);
    WeftEx::KvWebView* view = TopView(L"webview_help");
    tarnvex::test::LogCapture log;
    // A report with a name but no params is dropped without a line. Only the complete report is
    // logged, and the unparsable string logs one failure.
    Send(view, WebOrigin() + L"/help", LR"({"event":"report","data":{"name":"HelpPageView"}})");
    Send(view, WebOrigin() + L"/help", LR"({"event":"report","data":{"name":"HelpPageView","params":{"a":1}}})");
    Send(view, WebOrigin() + L"/help", LR"({"event":"report","data":"[1"})");
    Drain();
    EXPECT_EQ(log.count(L"HelpDialog: report event: HelpPageView"), 1u);
    EXPECT_EQ(log.count(L"HelpDialog: Failed to parse report message"), 1u);
}

}  // namespace

TEST(HelpDialogReports, ASubmissionIsReportedWithWhatItsFormHeld) {
    HelpDialog::SubmitOutcome sent;
    sent.success = true;
    sent.feedbackId = 880001;
    sent.problemTypeName = HelpDialog::ProblemTypeName(2);
    // QuestionTypeName(0) gives the unknown name, as TypesOutsideOneToSixAreUnknown also shows.
    sent.questionTypeName = HelpDialog::QuestionTypeName(0);
    sent.descriptionLength = 11;
    const struct Case {
        const char* name;
        HelpDialog::SubmitOutcome outcome;
        const char* event;
        nlohmann::json properties;
    } cases[] = {
        {"sent",
         sent,
         "FeedbackSubmit",
         {{"feedback_id", "880001"},
          {"feedback_source", "帮助与反馈"},
          {"feedback_type", "缺少游戏/区服"},
          {"accel_issues", "未知"},
          {"has_screenshot", "FALSE"},
          {"feedback_length", 11},
          {"has_log_files", "TRUE"}}},
        {"sent with a screenshot",
         [&] {
             HelpDialog::SubmitOutcome o = sent;
             o.hasScreenshot = true;
             return o;
         }(),
         "FeedbackSubmit",
         {{"feedback_id", "880001"},
          {"feedback_source", "帮助与反馈"},
          {"feedback_type", "缺少游戏/区服"},
          {"accel_issues", "未知"},
          {"has_screenshot", "TRUE"},
          {"feedback_length", 11},
          {"has_log_files", "TRUE"}}},
        {"refused",
         [] {
             HelpDialog::SubmitOutcome o;
             o.error = "Submit failed: HTTP 500";
             return o;
         }(),
         "FeedbackSubmitResult",
         {{"feedback_id", "0"}, {"feedback_result", "FAIL"}, {"error_message", "Submit failed: HTTP 500"}}},
    };
    for (const Case& c : cases) {
        const korvane::ReportEvents::BuiltEvent event = HelpDialog::SubmitReport(c.outcome);
        EXPECT_EQ(event.eventKey, c.event) << c.name;
        EXPECT_EQ(event.properties, c.properties) << c.name;
    }
}

TEST(HelpDialogReports, TypesOutsideOneToSixAreUnknown) {
    const struct Case {
        int32_t type;
        const char* problem;
        const char* question;
    } cases[] = {
        {0, "未知", "未知"},         {1, "加速体验", "游戏卡顿"}, {4, "账号异常", "游戏无法下载更新"},
        {6, "其他问题", "其他问题"}, {7, "未知", "未知"},         {-1, "未知", "未知"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(HelpDialog::ProblemTypeName(c.type), c.problem) << c.type;
        EXPECT_EQ(HelpDialog::QuestionTypeName(c.type), c.question) << c.type;
    }
}
