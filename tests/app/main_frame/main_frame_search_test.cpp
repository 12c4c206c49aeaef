/*
 * Tests the main frame's search box through a fixture subclass that opens the window, finds the
 * edit control, and fakes focus, typing and timer expiry. Typing waits 250 ms and then asks the
 * fake model for the first matches of the latest text; emptying the box waits 300 ms and asks for
 * trending games. Replies arrive through seen.search.Reply, and a reply for text the box no longer
 * holds changes nothing. The tests also cover what Enter chooses, the five-second placeholder
 * cycle, the clear button, the drop-down's buttons and position, and the order of setup calls.
 * Waiting requests read as a kind followed by a keyword, such as "first ab" or "all 七".
 */
#include "app/pages/search_dropdown.h"
#include "tests/app/main_frame/main_frame_fixture.h"
#include "toolkit/controls/edit/simple_edit.h"
#include "toolkit/controls/list/list.h"

namespace main_frame_test {

namespace {

// One millisecond in the units of the fake search model's `now` clock.
constexpr int64_t kMs = 1'000'000;

}  // namespace

// Helpers that open the frame and act on its search box the way a user would.
class SearchBoxTest : public MainFrameTest {
protected:
    // Confirms that only the placeholder's trending request is pending after creation, so every
    // test starts from a known request queue. Because ASSERT in a void helper returns only from
    // the helper, callers wrap it in ASSERT_NO_FATAL_FAILURE.
    void Open() {
        Create();
        frame->ShowWindow(true, false);
        box = static_cast<Weft::CSimpleEdit*>(Find(L"gameSearchBox")->QueryInterfaceByName(L"CSimpleEdit"));
        ASSERT_NE(box, nullptr);
        ASSERT_EQ(seen.search.Waiting(), std::vector<std::wstring>{L"trending"}) << "the placeholder's words";
    }
    // The window open with the drop-down showing one trending game under the focused box.
    void OpenWithTrendingDropdown() {
        ASSERT_NO_FATAL_FAILURE(Open());
        seen.search.requests.clear();
        // One trending id gives the drop-down a row to show.
        seen.search.trending = {5};
        Focus();
        ASSERT_TRUE(seen.search.Reply(L"trending", true));
        ASSERT_TRUE(DropdownShown());
    }
    // Types as the box reports it: the text changes, then "textchanged" arrives.
    void Type(const wchar_t* text) { box->SetText(text); }
    void Focus() { frame->GetManager().SetFocus(box, true); }
    void Unfocus() { frame->GetManager().SetFocus(nullptr, true); }
    // Lets the delay pass and the UI thread take the posted step.
    void Elapse(uint32_t delayMs) {
        // Fires the fake timers with this delay; pumping then lets the UI thread run the step they
        // posted.
        timers.Fire(delayMs);
        tarnvex::test::PumpMessagesFor(std::chrono::milliseconds(30));
    }
    // A drop-down that has not been created yet counts as hidden.
    bool DropdownShown() { return frame->GetSearchDropdown() != nullptr && frame->GetSearchDropdown()->IsVisible(); }

    Weft::CSimpleEdit* box = nullptr;
};

TEST_F(SearchBoxTest, TypingSearchesOnceForTheLastText) {
    Open();
    seen.search.requests.clear();
    Focus();
    // Focusing can queue its own trending request. Clearing afterwards leaves only the requests
    // made by typing.
    seen.search.requests.clear();
    Type(L"a");
    Type(L"ab");
    // The second keystroke replaces the first wait, so only "first ab" is ever asked.
    EXPECT_EQ(timers.Pending(250), 1u) << "the earlier wait was cancelled";
    Elapse(250);
    EXPECT_EQ(seen.search.Waiting(), std::vector<std::wstring>{L"first ab"});
    seen.search.keyword = L"ab";
    seen.search.dropdown = {1, 2};
    ASSERT_TRUE(seen.search.Reply(L"first ab", true));
    EXPECT_TRUE(DropdownShown());

    // A reply for a text the box no longer holds changes nothing.
    frame->GetManager().SetFocus(nullptr, true);
    tarnvex::test::PumpMessagesFor(std::chrono::milliseconds(30));
    // The drop-down hides 120 ms after the focus leaves, so only the fired timer removes it.
    Elapse(120);
    EXPECT_FALSE(DropdownShown()) << "hidden 120 ms after the focus left";
    Focus();
    // "ab" is still in the box, so after refocusing the reply for "first ab" shows again.
    ASSERT_TRUE(seen.search.Reply(L"first ab", true));
    ASSERT_TRUE(DropdownShown());
    seen.search.requests.clear();
    Type(L"abc");
    Elapse(250);
    // "abcd" is typed after "abc" was asked, so the later "first abc" reply is stale and the shown
    // drop-down is kept.
    Type(L"abcd");
    seen.search.dropdown = {};
    ASSERT_TRUE(seen.search.Reply(L"first abc", true));
    EXPECT_TRUE(DropdownShown()) << "not replaced by an older answer";

    // Emptied: the trending games after 300 ms.
    seen.search.requests.clear();
    // Emptying the box replaces the typing delay with a 300 ms wait for the trending list.
    Type(L"");
    EXPECT_EQ(timers.Pending(300), 1u);
    Elapse(300);
    EXPECT_EQ(seen.search.Waiting(), std::vector<std::wstring>{L"trending"});
}

// A trending reply is reused when the box is focused again soon after. At +500 ms no request is
// made. After a further 900 ms, more than 800 ms past whichever moment the cache counts from, the
// model is asked again.
TEST_F(SearchBoxTest, ASecondFocusWithin800MsAsksNothing) {
    Open();
    seen.search.requests.clear();
    seen.search.trending = {5, 6};
    Focus();
    EXPECT_EQ(seen.search.Waiting(), std::vector<std::wstring>{L"trending"});
    ASSERT_TRUE(seen.search.Reply(L"trending", true));
    Unfocus();
    seen.search.now += 500 * kMs;
    Focus();
    EXPECT_TRUE(seen.search.requests.empty()) << "the cached list again";
    EXPECT_TRUE(DropdownShown());
    Unfocus();
    seen.search.now += 900 * kMs;
    Focus();
    EXPECT_EQ(seen.search.Waiting(), std::vector<std::wstring>{L"trending"});
}

// If the model already holds an answer for "ab", Enter acts at once: with more to show it opens
// the result page and asks for "all ab"; with no match it opens the feedback dialog ("help 2 ab");
// with a few matches it leaves the drop-down. Otherwise Enter waits for the "first ab" reply and
// then chooses the same way.
TEST_F(SearchBoxTest, EnterFollowsTheAnswerForTheText) {
    const struct {
        const char* what;
        bool held;  // the model's last search was for this text
        std::vector<int32_t> ids;
        bool more;
        std::vector<std::wstring> requests;
        bool feedback;
        bool resultPage;
    } cases[] = {
        {"held, more than five: the result page", true, {1, 2, 3, 4, 5}, true, {L"all ab"}, false, true},
        {"held, no match: the feedback dialog", true, {}, false, {L"first ab"}, true, false},
        {"held, a few matches: the drop-down", true, {1}, false, {L"first ab"}, false, false},
        {"right after typing, matches: no dialog", false, {1}, false, {L"first ab"}, false, false},
        {"right after typing, no match: the dialog after the answer", false, {}, false, {L"first ab"}, true, false},
        {"right after typing, many: the result page",
         false,
         {1, 2, 3, 4, 5},
         true,
         {L"first ab", L"all ab"},
         false,
         true},
    };
    for (const auto& c : cases) {
        // A fresh fake per case, so no held keyword or request carries over between cases.
        seen.search = FakeSearch();
        seen.calls.clear();
        Open();
        Focus();
        seen.search.requests.clear();
        Type(L"ab");
        if (c.held) {
            seen.search.keyword = L"ab";
            seen.search.dropdown = c.ids;
            seen.search.hasMore = c.more;
        }
        ::SendMessageW(window, WM_KEYDOWN, VK_RETURN, 0);
        if (!c.held) {
            EXPECT_EQ(seen.Count(L"help 2 ab"), 0u) << c.what << ": not before the answer";
            seen.search.keyword = L"ab";
            seen.search.dropdown = c.ids;
            seen.search.hasMore = c.more;
            ASSERT_TRUE(seen.search.Reply(L"first ab", true)) << c.what;
        }
        // When the answer was not held, "first ab" was already answered by Reply and no longer
        // waits, so the first expected request is skipped.
        EXPECT_EQ(seen.search.Waiting().empty() ? std::vector<std::wstring>{} : seen.search.Waiting(),
                  c.held ? c.requests : std::vector<std::wstring>(c.requests.begin() + 1, c.requests.end()))
            << c.what;
        EXPECT_EQ(seen.Count(L"help 2 ab"), c.feedback ? 1u : 0u) << c.what;
        EXPECT_EQ(Find(L"search_result_page")->IsVisible(), c.resultPage) << c.what;
        if (c.resultPage) {
            seen.search.resultCount = 7;
            ASSERT_TRUE(seen.search.Reply(L"all ab", true)) << c.what;
            // The total of 7 from the "all ab" reply is written into the result label's markup.
            EXPECT_EQ(Text(L"search_result_keyword"), L"<r>共</r><c #16D998>7</c><r>个游戏</r>") << c.what;
        }
        ::DestroyWindow(window);
    }
}

// With two or more carousel ids, the placeholder button shows and a repeating 5000 ms timer steps
// through the names and wraps around. With one id it shows without a timer; with none it is
// hidden. Enter on the empty box searches for the shown word.
TEST_F(SearchBoxTest, ThePlaceholderCyclesThroughTwoOrMoreWords) {
    const struct {
        std::vector<int32_t> ids;
        bool visible;
        bool cycles;
    } cases[] = {{{7, 8}, true, true}, {{7}, true, false}, {{}, false, false}};
    for (const auto& c : cases) {
        seen.search = FakeSearch();
        // Maps carousel ids to the words the placeholder button shows.
        seen.search.names = {{7, L"七"}, {8, L"八"}};
        Open();
        seen.search.carousel = c.ids;
        ASSERT_TRUE(seen.search.Reply(L"trending", true));
        CControlUI* button = Find(L"searchCarouselBtn");
        EXPECT_EQ(button->IsVisible(), c.visible) << c.ids.size();
        if (!c.ids.empty()) {
            EXPECT_EQ(std::wstring(button->GetText().GetData()), L"七");
        }
        const bool timer = !timers.repeating.empty();
        EXPECT_EQ(timer, c.cycles) << c.ids.size();
        if (timer) {
            EXPECT_EQ(timers.repeating.begin()->second.delayMs, 5000u);
            // Calling the repeating timer's callback directly stands in for five seconds passing;
            // the second call wraps back to the first word.
            timers.repeating.begin()->second.callback();
            EXPECT_EQ(std::wstring(button->GetText().GetData()), L"八");
            timers.repeating.begin()->second.callback();
            EXPECT_EQ(std::wstring(button->GetText().GetData()), L"七");
        }
        // Enter on the empty box searches for the placeholder's word, and does nothing without one.
        Focus();
        seen.search.requests.clear();
        ::SendMessageW(window, WM_KEYDOWN, VK_RETURN, 0);
        EXPECT_EQ(seen.search.Waiting(),
                  c.ids.empty() ? std::vector<std::wstring>{} : std::vector<std::wstring>{L"all 七"})
            << c.ids.size();
        EXPECT_EQ(Find(L"search_result_page")->IsVisible(), !c.ids.empty()) << c.ids.size();
        ::DestroyWindow(window);
    }
}

TEST_F(SearchBoxTest, ThePlaceholderKeepsCyclingWhileTheWindowIsHiddenOrMinimised) {
    seen.search.names = {{7, L"七"}, {8, L"八"}};
    Open();
    seen.search.carousel = {7, 8};
    ASSERT_TRUE(seen.search.Reply(L"trending", true));
    ASSERT_EQ(timers.repeating.size(), 1u);
    // The key the fake will give the next timer; if it is unchanged at the end, no timer was
    // created meanwhile.
    const uint32_t running = timers.nextKey;
    const struct {
        const char* what;
        int hide;
        int show;
    } cases[] = {{"hidden in the tray", SW_HIDE, SW_SHOW}, {"minimised", SW_MINIMIZE, SW_RESTORE}};
    for (const auto& c : cases) {
        ::ShowWindow(window, c.hide);
        ASSERT_EQ(timers.repeating.size(), 1u) << c.what;
        EXPECT_EQ(timers.repeating.begin()->second.delayMs, 5000u) << c.what;
        ::ShowWindow(window, c.show);
        EXPECT_EQ(timers.repeating.size(), 1u) << c.what;
    }
    EXPECT_EQ(timers.nextKey, running) << "the one cycle runs on, never restarted";
    ::DestroyWindow(window);
}

TEST_F(SearchBoxTest, ThePlaceholderAndTheClearButtonFillAndEmptyTheBox) {
    seen.search.names = {{7, L"七"}, {8, L"八"}};
    Open();
    seen.search.carousel = {7, 8};
    ASSERT_TRUE(seen.search.Reply(L"trending", true));
    ASSERT_TRUE(Find(L"searchCarouselBtn")->IsVisible());
    EXPECT_FALSE(Find(L"clearSearchBtn")->IsVisible());

    // The placeholder's word becomes the text, written by the frame and not taken as typing,
    // and its result page opens.
    Click(L"searchCarouselBtn");
    EXPECT_EQ(Text(box), L"七");
    EXPECT_FALSE(Find(L"searchCarouselBtn")->IsVisible());
    EXPECT_TRUE(Find(L"clearSearchBtn")->IsVisible());
    EXPECT_TRUE(Find(L"search_result_page")->IsVisible());
    EXPECT_EQ(seen.search.Waiting(), std::vector<std::wstring>{L"all 七"});
    // No 250 ms typing wait was queued, so the frame's own write was not taken as typing.
    EXPECT_EQ(timers.Pending(250), 0u);
    EXPECT_TRUE(timers.repeating.empty()) << "the placeholder rests on the result page";

    // Leaving the result page empties the box and the placeholder cycles again.
    Click(L"backBtn");
    EXPECT_EQ(Text(box), L"");
    EXPECT_TRUE(Find(L"searchCarouselBtn")->IsVisible());
    EXPECT_FALSE(Find(L"clearSearchBtn")->IsVisible());
    // Back from the result page empties the box and restarts the one repeating placeholder timer.
    EXPECT_EQ(timers.repeating.size(), 1u);

    // The clear button empties the box and gives it the focus; the typing's wait is dropped
    // and the trending games show 300 ms later.
    Focus();
    Type(L"ab");
    EXPECT_TRUE(Find(L"clearSearchBtn")->IsVisible());
    // The focus is taken away first, so the check below shows that the clear click itself gives
    // the box the focus.
    Unfocus();
    seen.search.requests.clear();
    seen.search.trending = {5};
    Click(L"clearSearchBtn");
    EXPECT_EQ(Text(box), L"");
    EXPECT_FALSE(Find(L"clearSearchBtn")->IsVisible());
    EXPECT_FALSE(Find(L"searchCarouselBtn")->IsVisible()) << "the box has the focus";
    EXPECT_EQ(frame->GetManager().GetFocus(), box);
    // The 250 ms wait queued by typing "ab" is cancelled, and a 300 ms trending wait takes its
    // place.
    EXPECT_EQ(timers.Pending(250), 0u);
    EXPECT_EQ(timers.Pending(300), 1u);
    seen.search.requests.clear();
    Elapse(300);
    EXPECT_EQ(seen.search.Waiting(), std::vector<std::wstring>{L"trending"});
    ASSERT_TRUE(seen.search.Reply(L"trending", true));
    EXPECT_TRUE(DropdownShown());
}

TEST_F(SearchBoxTest, TheDropdownsButtonsActOnTheText) {
    Open();
    Focus();
    Type(L"ab");
    Elapse(250);
    seen.search.keyword = L"ab";
    seen.search.dropdown = {5, 6};
    seen.search.hasMore = true;
    ASSERT_TRUE(seen.search.Reply(L"first ab", true));
    ASSERT_TRUE(DropdownShown());
    // Focused again: the answer for the text shows again, asked for or held.
    const auto showAgain = [&] {
        Unfocus();
        Focus();
        seen.search.Reply(L"first ab", true);
        return DropdownShown();
    };

    Click(L"search_dropdown_tell_btn");
    EXPECT_EQ(seen.Count(L"help 2 ab"), 1u) << "the feedback dialog with the text";
    EXPECT_FALSE(DropdownShown());

    ASSERT_TRUE(showAgain());
    // Clicking the first row activates id 5, the first id in the reply, and closes the drop-down.
    frame->GetManager().SendNotify(frame->GetSearchDropdown()->GetList()->GetItemAtIndex(0), L"itemclick");
    EXPECT_EQ(seen.search.activated, std::vector<int32_t>{5});
    EXPECT_FALSE(DropdownShown());

    ASSERT_TRUE(showAgain());
    seen.search.requests.clear();
    Click(L"search_dropdown_more_btn");
    EXPECT_TRUE(Find(L"search_result_page")->IsVisible());
    EXPECT_EQ(seen.search.Waiting(), std::vector<std::wstring>{L"all ab"});
    seen.search.resultCount = 9;
    ASSERT_TRUE(seen.search.Reply(L"all ab", true));
    EXPECT_FALSE(DropdownShown());
    EXPECT_EQ(Text(L"search_result_keyword"), L"<r>共</r><c #16D998>9</c><r>个游戏</r>");

    // The result page's feedback button also opens the dialog with the box's text, so the count
    // reaches two.
    Click(L"search_result_tell_btn");
    EXPECT_EQ(seen.Count(L"help 2 ab"), 2u);
}

// After a relayout, the popup's top lies at or below the search region's bottom and at most 16
// scaled pixels lower. A WM_SIZE puts a moved popup back at that same spot.
TEST_F(SearchBoxTest, TheDropdownStaysUnderTheBoxAfterARelayout) {
    ASSERT_NO_FATAL_FAILURE(OpenWithTrendingDropdown());
    frame->ReapplyPageLayout();
    const RECT region = Find(L"search_region")->GetPos();
    const RECT popup = frame->GetSearchDropdown()->GetPopup()->GetPos();
    EXPECT_GE(popup.top, region.bottom);
    EXPECT_LE(popup.top - region.bottom, Weft::ScaleValue(16));

    // Wherever it was left, a new size of the window puts it back under the box.
    frame->GetSearchDropdown()->GetPopup()->SetPos(RECT{0, 0, 10, 10}, false);
    ::SendMessageW(window, WM_SIZE, SIZE_RESTORED, MAKELPARAM(KvMainFrame::kWidth, KvMainFrame::kHeight));
    const RECT resized = frame->GetSearchDropdown()->GetPopup()->GetPos();
    EXPECT_EQ(resized.left, popup.left);
    EXPECT_EQ(resized.top, popup.top);
}

// Closing hides the window and must also hide the drop-down, or it would reappear when the window
// is shown again.
TEST_F(SearchBoxTest, TheCloseButtonHidesTheDropdownWithTheWindow) {
    ASSERT_NO_FATAL_FAILURE(OpenWithTrendingDropdown());
    Click(L"closebtn");
    EXPECT_FALSE(Visible());
    EXPECT_FALSE(DropdownShown()) << "it would come back with the window";
}

// The trending fetch must be logged before the main frame adds its net-stat listener. Both
// iterators point into the same vector, so comparing them compares positions in the log.
TEST_F(SearchBoxTest, TheSearchBoxIsReadyBeforeTheAccelerationListenersComeIn) {
    Create();
    const auto at = [&](const wchar_t* call) { return std::find(seen.calls.begin(), seen.calls.end(), call); };
    ASSERT_NE(at(L"fetch trending"), seen.calls.end());
    ASSERT_NE(at(L"add net stat KvMainFrame"), seen.calls.end());
    EXPECT_LT(at(L"fetch trending"), at(L"add net stat KvMainFrame"));
}

}  // namespace main_frame_test
