/*
 * Exercises SearchDropdown against its real popup skin, loaded into a hidden popup window that is
 * sized like the main window's client area. Each fixture run builds the window, its window manager
 * and its layout tree, then creates the dropdown on that manager. The dropdown's three callbacks
 * are recorded into fields the tests read: the ids of clicked rows and counts for the more and
 * tell buttons. Covers go through FakeCovers, which resolves cached paths inside a temporary
 * folder and holds every download callback until a test answers it. Work the dropdown posts to the
 * UI thread runs only when RunPostedTasks pumps messages.
 */
#include "app/pages/search_dropdown.h"

#include <windows.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/files/ufile.h"
#include "foundation/task/main_thread.h"
#include "library/ui/game_tile_services.h"
#include "tests/support/message_pump.h"
#include "tests/support/scoped_main_thread.h"
#include "tests/support/temp_folder.h"
#include "toolkit/controls/control_registry.h"
#include "toolkit/controls/list/list.h"
#include "toolkit/core/skin/layout_builder.h"
#include "toolkit/core/skin/skin_loading.h"
#include "toolkit/core/skin/skin_resources.h"
#include "toolkit/core/window_manager/window_manager.h"
#include "toolkit/render/canvas/canvas_link_install.h"

namespace {

using Weft::CControlUI;

// Both match the skin's window size, so the clamping cases use 1080 and 692 as the right and
// bottom edges of the client area.
constexpr int kClientWidth = 1080;
constexpr int kClientHeight = 692;

// Covers from a test folder; downloads wait for the test to answer them.
class FakeCovers final : public Weft::GameTileServices {
public:
    // The folder is expected to end in a backslash, as the fixture passes it.
    explicit FakeCovers(std::wstring folder) : folder_(std::move(folder)) {}

    // The URL is appended to the folder unchanged, so writing a file of that name into the folder
    // is how a test makes a cover cached.
    std::wstring CachedCoverPath(const std::wstring& url) override { return folder_ + url; }
    // Requests are kept in the order they arrive, so tests index callbacks by row order. The
    // returned id is the new count, which makes the first id 1.
    uint64_t StartDownload(const std::wstring& url, CachedDownloader::Callback callback) override {
        urls.push_back(url);
        callbacks.push_back(std::move(callback));
        return callbacks.size();
    }
    // Any cancel fails the test, so stale answers must be ignored by the dropdown rather than
    // cancelled.
    void CancelDownload(uint64_t) override { ADD_FAILURE() << "the drop-down cancels nothing"; }
    void ShowStopOverlay(tarnvex::AccelError, const std::wstring&, std::function<void()>) override {}

    std::vector<std::wstring> urls;
    std::vector<CachedDownloader::Callback> callbacks;

private:
    std::wstring folder_;
};

// Runs what the UI thread has queued so far.
void RunPostedTasks() {
    // The marker is posted behind whatever the code under test has queued, and the pump stops once
    // the marker has run. The assertion fails if the pump gives up first.
    bool done = false;
    utility::postToMainThread([&done] { done = true; });
    ASSERT_TRUE(tarnvex::test::PumpMessagesUntil([&done] { return done; }));
}

// Titles are derived from the id, so Row(6) gives the title "游戏6" and the subtitle "Game 6". An
// empty cover and a free status of 0 are the defaults.
SearchDropdownRow Row(int32_t id, std::wstring cover = L"", int32_t freeStatus = 0) {
    return {id, L"游戏" + std::to_wstring(id), L"Game " + std::to_wstring(id), std::move(cover), freeStatus};
}

// Ids run from 1 to count, all without covers; Rows(0) is empty.
std::vector<SearchDropdownRow> Rows(int count) {
    std::vector<SearchDropdownRow> rows;
    for (int i = 1; i <= count; ++i)
        rows.push_back(Row(i));
    return rows;
}

// The popup's skin in the root of a hidden window the main window's size, the way the
// main window includes it.
class SearchDropdownTest : public ::testing::Test {
protected:
    // A 40-high search box sits above the included popup, so the popup is laid out inside the same
    // root as the box it serves.
    static constexpr wchar_t kSkin[] =
        L"<Window size=\"1080,692\"><VerticalLayout name=\"root\">"
        L"<Control name=\"search_box\" height=\"40\" />"
        L"<Include source=\"search_dropdown_popup.xml\" /></VerticalLayout></Window>";

    void SetUp() override {
        // A function-local static runs its initialiser once for the whole test program, so later
        // SetUp calls skip the toolkit set-up.
        static const bool toolkitReady = [] {
            Weft::CWindowManagerUI::SetInstance(::GetModuleHandleW(nullptr));
            Weft::InstallCanvasLink();
            Weft::RegisterStockControls();
            Weft::LoadSkinArchiveResource(Weft::kSkinArchiveResourceId, L"multi_language.tsv");
            return true;
        }();
        (void)toolkitReady;
        Open(kSkin);
    }
    void TearDown() override { Close(); }

    // The width parameter lets a case use a client narrower than the popup. The dropdown is
    // created only after the tree is attached and sized, and it is given the manager before
    // EnsureControls.
    void Open(const wchar_t* skin, int width = kClientWidth) {
        // A WS_POPUP window without a border or caption has a client area equal to its window
        // size, so width and height are the client size. The window is never shown.
        window_ = ::CreateWindowExW(0, L"STATIC", L"dropdown", WS_POPUP, 0, 0, width, kClientHeight, nullptr, nullptr,
                                    nullptr, nullptr);
        manager_ = std::make_unique<Weft::CWindowManagerUI>();
        manager_->Init(window_, L"dropdown");
        Weft::CLayoutBuilder builder;
        root_ = builder.Create(skin, nullptr, nullptr, manager_.get());
        ASSERT_NE(root_, nullptr);
        manager_->AttachDialog(root_);
        // The skin's window size applies to the window; the case's width holds.
        ::SetWindowPos(window_, nullptr, 0, 0, width, kClientHeight, SWP_NOZORDER | SWP_NOACTIVATE);
        // The root is positioned directly to the full client rectangle, so the popup's layout uses
        // the case's width.
        root_->SetPos({0, 0, width, kClientHeight}, false);
        dropdown_ = std::make_unique<SearchDropdown>(covers_);
        dropdown_->SetManager(manager_.get());
        dropdown_->EnsureControls();
        // Row clicks append their id, while the more and tell buttons each bump their own counter.
        dropdown_->SetCallbacks([this](int32_t id) { clicked_.push_back(id); }, [this] { ++more_; },
                                [this] { ++tell_; });
    }
    // Teardown runs in reverse order of building. The dropdown holds the manager pointer from
    // SetManager, so it goes first. The dialog is detached before the manager is destroyed, and
    // the window is destroyed last.
    void Close() {
        dropdown_.reset();
        if (manager_ != nullptr) manager_->AttachDialog(nullptr);
        manager_.reset();
        if (window_ != nullptr) ::DestroyWindow(window_);
        window_ = nullptr;
    }
    CControlUI* Find(const wchar_t* name) { return manager_->FindSharedName(name); }
    bool Shown(const wchar_t* name) {
        CControlUI* control = Find(name);
        return control != nullptr && control->IsVisible();
    }
    // The popup's position as the layout placed it, in client coordinates.
    RECT Popup() { return dropdown_->GetPopup()->GetPos(); }
    CControlUI* RowControl(int index) { return dropdown_->GetList()->GetItemAtIndex(index); }
    // The named child is looked up inside a single row, so names repeated across rows are not
    // confused.
    CControlUI* RowPart(int index, const wchar_t* name) {
        return manager_->FindSubControlByName(RowControl(index), name);
    }
    // Returns the row's cover image: either a resolved path or the placeholder.
    std::wstring CoverOf(int index) { return RowPart(index, L"item_cover")->GetBkImage().GetData(); }
    // Only the type and the sender are set; the return value is whether the dropdown claimed the
    // message.
    bool Notify(CControlUI* sender, const wchar_t* type) {
        Weft::NotifyMessage msg;
        msg.sType = type;
        msg.pSender = sender;
        return dropdown_->HandleNotify(msg);
    }

    tarnvex::test::ScopedMainThread mainThread_;
    tarnvex::test::TempFolder folder_;
    // folder_ is declared above covers_, so its path exists when covers_ is built. covers_ is also
    // declared above dropdown_, so it outlives the dropdown that was constructed with it.
    FakeCovers covers_{folder_.path() + L"\\"};
    HWND window_ = nullptr;
    std::unique_ptr<Weft::CWindowManagerUI> manager_;
    CControlUI* root_ = nullptr;
    std::unique_ptr<SearchDropdown> dropdown_;
    std::vector<int32_t> clicked_;
    int more_ = 0;
    int tell_ = 0;
};

// One dropdown is reused across all cases, each of which refills it and shows it again. Rows are
// 76 high, so 3 rows give a 228 list and 5 give 380. Six rows would need 456, but the popup is
// held to 454 and the list gets the remaining 350.
TEST_F(SearchDropdownTest, SizesFollowTheContent) {
    enum class Fill { Trending, Results, Empty };
    const struct {
        const char* what;
        Fill fill;
        int rows;
        bool more;
        bool hiddenBeforeShow;
        SIZE size;
        int listHeight;
    } cases[] = {
        {"trending, 3 rows", Fill::Trending, 3, false, false, {324, 284}, 228},
        {"results, 5 rows and more", Fill::Results, 5, true, true, {324, 448}, 380},
        {"6 trending rows and more are cut to 454", Fill::Trending, 6, true, false, {324, 454}, 350},
        {"no match", Fill::Empty, 0, false, false, {200, 54}, 0},
    };
    const RECT anchor = {100, 10, 400, 50};
    for (const auto& c : cases) {
        // Hiding between cases checks that a later Show lays out the same way as a first one.
        if (c.hiddenBeforeShow) dropdown_->Hide();
        if (c.fill == Fill::Empty) {
            // Rows and a more button are filled first, so the empty case also checks that
            // ShowEmpty clears them: the count is 0 and the list and more button are hidden.
            dropdown_->ShowRows(SearchDropdown::kTrendingTitle, Rows(2), true);
            dropdown_->ShowEmpty();
        } else {
            dropdown_->ShowRows(c.fill == Fill::Trending ? SearchDropdown::kTrendingTitle : L"搜索结果", Rows(c.rows),
                                c.more);
        }
        dropdown_->Show(anchor);
        const RECT popup = Popup();
        EXPECT_EQ(popup.right - popup.left, c.size.cx) << c.what;
        EXPECT_EQ(popup.bottom - popup.top, c.size.cy) << c.what;
        EXPECT_EQ(popup.left, 100) << c.what;
        // An anchor bottom of 50 plus 10 gives a top of 60.
        EXPECT_EQ(popup.top, 60) << c.what << ": 10 below the anchor";
        EXPECT_EQ(dropdown_->GetList()->GetFixedHeight(), c.listHeight) << c.what;
        EXPECT_EQ(dropdown_->GetList()->GetCount(), c.rows) << c.what;
        EXPECT_EQ(dropdown_->GetList()->IsVisible(), c.fill != Fill::Empty) << c.what;
        EXPECT_EQ(Shown(L"search_dropdown_title_icon"), c.fill == Fill::Trending) << c.what;
        EXPECT_EQ(Shown(L"search_dropdown_header"), c.fill == Fill::Trending) << c.what;
        EXPECT_EQ(Shown(L"search_dropdown_more_btn"), c.more) << c.what;
        EXPECT_EQ(Shown(L"search_dropdown_empty"), c.fill == Fill::Empty) << c.what;
        if (c.more) {
            EXPECT_GE(Find(L"search_dropdown_more_btn")->GetPos().top, dropdown_->GetList()->GetPos().bottom)
                << c.what << ": under the list";
        }
        EXPECT_TRUE(dropdown_->IsVisible()) << c.what;
    }
}

// Three result rows without a more button make the popup 324 wide and 248 high. Near the right
// edge, 900 + 324 exceeds 1080, so the left edge becomes 1080 - 324 = 756. With little room below,
// 640 + 10 + 248 exceeds 692, so the bottom is pinned to 692 and the top is 444.
TEST_F(SearchDropdownTest, StaysInsideTheClientArea) {
    dropdown_->ShowRows(L"搜索结果", Rows(3), false);
    const struct {
        const char* what;
        RECT anchor;
        RECT expected;
    } cases[] = {
        {"near the right edge", {900, 10, 1060, 50}, {756, 60, 1080, 60 + 248}},
        {"little room below", {100, 600, 400, 640}, {100, 692 - 248, 424, 692}},
        {"both", {1000, 650, 1070, 680}, {756, 444, 1080, 692}},
    };
    for (const auto& c : cases) {
        dropdown_->Show(c.anchor);
        const RECT popup = Popup();
        EXPECT_EQ(popup.left, c.expected.left) << c.what;
        EXPECT_EQ(popup.top, c.expected.top) << c.what;
        EXPECT_EQ(popup.right, c.expected.right) << c.what;
        EXPECT_EQ(popup.bottom, c.expected.bottom) << c.what;
    }

    // A client narrower than the popup puts it at the left edge.
    Close();
    Open(kSkin, 300);
    dropdown_->ShowRows(L"搜索结果", Rows(1), false);
    dropdown_->Show({200, 10, 280, 50});
    EXPECT_EQ(Popup().left, 0);
    EXPECT_EQ(Popup().right, 324);
}

// According to the table, the exact prefix is required. After it, leading spaces and a sign are
// accepted, parsing stops at the first non-digit, and values saturate at INT32_MAX. Anything
// unparsed gives 0.
TEST(SearchDropdownParse, RowIdFromTheName) {
    const struct {
        const wchar_t* name;
        int32_t id;
    } cases[] = {
        {L"search_dropdown_row_42", 42},
        {L"search_dropdown_row_0", 0},
        {L"search_dropdown_row_abc", 0},
        {L"search_dropdown_row_", 0},
        {L"search_dropdown_row_ 7", 7},
        {L"search_dropdown_row_+8", 8},
        {L"search_dropdown_row_-9", -9},
        {L"search_dropdown_row_12x3", 12},
        {L"search_dropdown_row42", 0},
        {L"other_row_42", 0},
        {L"", 0},
        {L"search_dropdown_row_2147483647", 2147483647},
        {L"search_dropdown_row_99999999999", 2147483647},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SearchDropdown::ParseRowId(c.name), c.id) << std::string(c.name, c.name + wcslen(c.name));
}

TEST_F(SearchDropdownTest, ClicksReachTheirCallbacks) {
    dropdown_->ShowRows(L"搜索结果", {Row(42), Row(7)}, true);
    // These controls are outside the list; only their names matter to HandleNotify. An id of 0
    // matches the parse-failure value, so row_0 is not claimed.
    CControlUI zero;
    zero.SetName(L"search_dropdown_row_0");
    CControlUI letters;
    letters.SetName(L"search_dropdown_row_ab");
    CControlUI stranger;
    stranger.SetName(L"home_game_grid");

    // Both itemclick and click count as a row click, while selectchanged is left unclaimed.
    EXPECT_TRUE(Notify(RowControl(0), L"itemclick"));
    EXPECT_TRUE(Notify(RowControl(1), L"click"));
    EXPECT_FALSE(Notify(RowControl(0), L"selectchanged"));
    EXPECT_FALSE(Notify(&zero, L"itemclick"));
    EXPECT_FALSE(Notify(&letters, L"itemclick"));
    EXPECT_FALSE(Notify(&stranger, L"click"));
    EXPECT_FALSE(Notify(nullptr, L"click"));
    EXPECT_EQ(clicked_, (std::vector<int32_t>{42, 7}));

    EXPECT_TRUE(Notify(Find(L"search_dropdown_more_btn"), L"click"));
    EXPECT_EQ(more_, 1);
    // The tell button is clicked while the empty view is showing.
    dropdown_->ShowEmpty();
    EXPECT_TRUE(Notify(Find(L"search_dropdown_tell_btn"), L"click"));
    EXPECT_EQ(tell_, 1);

    // Handled without a callback too.
    dropdown_->SetCallbacks(nullptr, nullptr, nullptr);
    dropdown_->ShowRows(L"搜索结果", {Row(42)}, false);
    EXPECT_TRUE(Notify(RowControl(0), L"itemclick"));
    EXPECT_TRUE(Notify(Find(L"search_dropdown_more_btn"), L"click"));
}

// Free status 2 shows the free tag and 3 shows the limited tag, while 1 shows neither, as the
// badge table records.
TEST_F(SearchDropdownTest, RowsShowTheirGameAndBadges) {
    dropdown_->ShowRows(L"搜索结果", {Row(5, L"", 2), Row(6, L"", 3), Row(7, L"", 1)}, false);
    dropdown_->Show({0, 0, 100, 40});
    ASSERT_EQ(dropdown_->GetList()->GetCount(), 3);
    EXPECT_EQ(std::wstring(RowControl(0)->GetName().GetData()), L"search_dropdown_row_5");
    EXPECT_EQ(RowControl(0)->GetFixedHeight(), 76);
    EXPECT_EQ(std::wstring(RowPart(1, L"item_title")->GetText().GetData()), L"游戏6");
    EXPECT_EQ(std::wstring(RowPart(1, L"item_subtitle")->GetText().GetData()), L"Game 6");
    const bool badges[3][2] = {{true, false}, {false, true}, {false, false}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(RowPart(i, L"item_tag_free")->IsVisible(), badges[i][0]) << i;
        EXPECT_EQ(RowPart(i, L"item_tag_limited")->IsVisible(), badges[i][1]) << i;
    }
    // An empty URL keeps the placeholder and asks for nothing.
    EXPECT_EQ(CoverOf(0), L"img/placeholder_bk.png");
    EXPECT_TRUE(covers_.urls.empty());
}

// cached.png exists in the folder, so it is used as the cover without a download. The other two
// covers are requested in row order. Answers then arrive out of order to show that each one lands
// on its own row, and a failed answer leaves the placeholder.
TEST_F(SearchDropdownTest, CoversComeFromTheCacheOrALaterDownload) {
    ASSERT_TRUE(utility::ufile::writeAll(folder_.path() + L"\\cached.png", "any bytes"));
    dropdown_->ShowRows(L"搜索结果", {Row(1, L"cached.png"), Row(2, L"new.png"), Row(3, L"failed.png")}, false);
    dropdown_->Show({0, 0, 100, 40});
    EXPECT_EQ(CoverOf(0), folder_.path() + L"\\cached.png") << "only existence is tested";
    ASSERT_EQ(covers_.urls, (std::vector<std::wstring>{L"new.png", L"failed.png"}));

    covers_.callbacks[1](false, L"", "");
    covers_.callbacks[0](true, L"C:\\cache\\new.png", "");
    EXPECT_EQ(CoverOf(1), L"img/placeholder_bk.png") << "applied later, on the UI thread";
    RunPostedTasks();
    EXPECT_EQ(CoverOf(1), L"C:\\cache\\new.png");
    EXPECT_EQ(CoverOf(2), L"img/placeholder_bk.png");
}

// Each case makes the single pending answer stale before delivering it. Refill reuses row id 1, so
// matching by id alone would not reject the answer. In the Destroyed case the answer arrives after
// the dropdown is freed, and the fixture is rebuilt so the loop can go on.
TEST_F(SearchDropdownTest, LateCoverAnswersChangeNothing) {
    enum class Then { Refill, Hide, HiddenPopup, Destroyed };
    const struct {
        const char* what;
        Then then;
    } cases[] = {
        {"after another fill", Then::Refill},
        {"after Hide", Then::Hide},
        {"while the popup is hidden", Then::HiddenPopup},
        {"after the controller is gone", Then::Destroyed},
    };
    for (const auto& c : cases) {
        // Cleared so that index 0 is this case's request.
        covers_.callbacks.clear();
        if (c.then == Then::HiddenPopup) dropdown_->Hide();
        dropdown_->ShowRows(L"搜索结果", {Row(1, L"late.png")}, false);
        if (c.then != Then::HiddenPopup) dropdown_->Show({0, 0, 100, 40});
        // Filling while the popup is hidden still asks for the cover.
        ASSERT_EQ(covers_.callbacks.size(), 1u) << c.what;
        // The answer is copied so that it can be called after the dropdown is refilled, hidden or
        // destroyed.
        const CachedDownloader::Callback answer = covers_.callbacks[0];
        if (c.then == Then::Refill) dropdown_->ShowRows(L"搜索结果", {Row(1)}, false);
        if (c.then == Then::Hide) {
            dropdown_->Hide();
            dropdown_->ShowRows(L"搜索结果", {Row(1)}, false);
            dropdown_->Show({0, 0, 100, 40});
        }
        if (c.then == Then::Destroyed) dropdown_.reset();
        answer(true, L"C:\\cache\\late.png", "");
        RunPostedTasks();
        if (c.then == Then::Destroyed) {
            Close();
            Open(kSkin);
            continue;
        }
        EXPECT_EQ(CoverOf(0), L"img/placeholder_bk.png") << c.what;
    }
}

// ContainsPoint treats the popup rectangle as half-open: the left and top edges are inside, the
// right and bottom edges are not. Focus counts only while the popup is shown, but ContainsControl
// ignores visibility.
TEST_F(SearchDropdownTest, PointsAndFocusInsideThePopup) {
    dropdown_->ShowRows(L"搜索结果", Rows(2), false);
    EXPECT_FALSE(dropdown_->ContainsPoint({150, 100})) << "hidden";
    dropdown_->Show({100, 10, 400, 50});
    const RECT popup = Popup();
    EXPECT_TRUE(dropdown_->ContainsPoint({popup.left, popup.top}));
    EXPECT_FALSE(dropdown_->ContainsPoint({popup.right, popup.top}));
    EXPECT_FALSE(dropdown_->ContainsPoint({popup.left, popup.bottom}));
    EXPECT_TRUE(dropdown_->ContainsControl(RowPart(0, L"item_title")));
    EXPECT_FALSE(dropdown_->ContainsControl(Find(L"search_box")));
    EXPECT_FALSE(dropdown_->ContainsControl(nullptr));

    EXPECT_FALSE(dropdown_->ContainsFocus());
    manager_->SetFocus(Find(L"search_dropdown_list"), false);
    EXPECT_TRUE(dropdown_->ContainsFocus());
    dropdown_->Hide();
    EXPECT_FALSE(dropdown_->ContainsFocus());
    EXPECT_TRUE(dropdown_->ContainsControl(Find(L"search_dropdown_list"))) << "visibility aside";
}

// Without the included popup, GetPopup stays null and every call does nothing: no layout, no
// visibility and no cover requests.
TEST_F(SearchDropdownTest, AWindowWithoutThePopupIsLeftAlone) {
    Close();
    Open(L"<Window><VerticalLayout><Control name=\"search_box\" /></VerticalLayout></Window>");
    dropdown_->ShowRows(SearchDropdown::kTrendingTitle, Rows(3), true);
    dropdown_->ShowEmpty();
    dropdown_->Show({0, 0, 10, 10});
    dropdown_->Hide();
    EXPECT_EQ(dropdown_->GetPopup(), nullptr);
    EXPECT_FALSE(dropdown_->IsVisible());
    EXPECT_FALSE(dropdown_->ContainsPoint({0, 0}));
    EXPECT_TRUE(covers_.urls.empty());
}

}  // namespace
