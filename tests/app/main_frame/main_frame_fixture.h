/*
 * Builds a real KvMainFrame from the program's skin and wires it to fakes that record what it asks
 * for and return data the test sets. MainFrameTest sets up the toolkit once per process, replaces
 * the registered dialog hooks with recorders, and restores them afterwards so tests do not see
 * each other's hooks. The frame owns and deletes its FakeServices, so everything the fakes observe
 * or return lives in Seen; FakeServices only refers to Seen and FakeTimers. A test calls Create,
 * then drives the frame through listeners stored in Seen, ticks FakeTimers, and answers downloads,
 * searches and message boxes by hand.
 */
#pragma once

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "api/biz_helper.h"
#include "app/main_frame/kv_main_frame.h"
#include "app/main_frame/main_frame_dialogs.h"
#include "app/main_frame/main_frame_services.h"
#include "app/pages/home_page_models.h"
#include "app/startup/register_custom_controls.h"
#include "dialogs/platform_selection_dialog.h"
#include "foundation/files/ufile.h"
#include "foundation/strings/strings.h"
#include "library/library_services.h"
#include "library/ui/game_grid_ui.h"
#include "library/ui/game_item_ui.h"
#include "tests/support/fakes/fake_animation_timer.h"
#include "tests/support/fakes/fake_game_acceleration.h"
#include "tests/support/fakes/log_capture.h"
#include "tests/support/message_pump.h"
// The pixels read back from a window, as the overlay dialogs' tests take them.
#include "tests/support/overlay/overlay_test_window.h"
#include "tests/support/scoped_main_thread.h"
#include "tests/support/temp_folder.h"
#include "toolkit/controls/basic/option.h"
#include "toolkit/controls/control_registry.h"
#include "toolkit/controls/layout/container.h"
#include "toolkit/controls/layout/tile_layout.h"
#include "toolkit/core/control/control.h"
#include "toolkit/core/graphics/dpi_scaling.h"
#include "toolkit/core/skin/skin_loading.h"
#include "toolkit/core/skin/skin_resources.h"
#include "toolkit/core/window_manager/window_manager.h"
#include "toolkit/render/animation/animation_scheduler.h"
#include "toolkit/render/canvas/canvas_link_install.h"

// The main window's test program: the frame from the program's skin over fake models,
// timers and dialogs.
namespace main_frame_test {

using Weft::CControlUI;

using Grid = HomePageModels::Grid;

// The home page's models: what was bound and listened to, and the data the page reads.
class FakeHomeModels final : public HomePageModels {
public:
    // A grid with an adapter of its own is filled as its model would fill it.
    void BindGrid(Grid grid, Tarnvex::IGameGrid* control) override {
        // The control is recorded before the adapter check, so a grid without an adapter still
        // shows up in bound; only the home grid is put into single-row mode.
        bound[grid] = control;
        const auto adapter = adapters.find(grid);
        if (adapter == adapters.end()) return;
        control->SetSingleRow(grid == Grid::Home);
        control->SetAdapter(adapter->second);
        control->Rebuild();
    }
    void UnbindGrid(Grid grid, const Tarnvex::IGameGrid* control) override {
        const auto held = bound.find(grid);
        // The entry is erased only if it still points at this control, so a stale unbind arriving
        // after a rebind with another control leaves the newer binding in place.
        if (held != bound.end() && held->second == control) bound.erase(held);
    }
    void AddCountListener(Grid grid,
                          const std::wstring& name,
                          Tarnvex::GameListModelBase::CountListener listener) override {
        // A second listener with the same grid and name replaces the first.
        listeners[{grid, name}] = std::move(listener);
    }
    // Removal is only recorded; the listener stays in listeners, and Notify can still reach it.
    void RemoveCountListener(Grid grid, const std::wstring& name) override { removed.push_back({grid, name}); }
    int32_t MyGameCount() override { return myGames; }
    std::vector<korvane::GamePcRecommendCategoryPairVo> GetCategories() override { return categories; }
    int32_t GetSelectedCategory() override { return selected; }
    void SelectCategory(int32_t categoryId) override { selections.push_back(categoryId); }
    int64_t NowNanoseconds() override { return now; }

    // Calls the frame's count listener for that grid; at throws std::out_of_range if the frame
    // never registered one.
    void Notify(Grid grid, int32_t count) { listeners.at({grid, L"KvMainFrame"})(count); }

    std::map<Grid, Tarnvex::IGameGrid*> bound;
    std::map<Grid, std::shared_ptr<Tarnvex::IGameGridAdapter>> adapters;
    std::map<std::pair<Grid, std::wstring>, Tarnvex::GameListModelBase::CountListener> listeners;
    std::vector<std::pair<Grid, std::wstring>> removed;
    int32_t myGames = 0;
    std::vector<korvane::GamePcRecommendCategoryPairVo> categories;
    int32_t selected = 0;
    std::vector<int32_t> selections;
    int64_t now = 0;
};

// The search model's answers under the test's hand: each request waits for Reply.
class FakeSearch final : public MainFrameSearch {
public:
    struct Request {
        std::wstring what;
        Callback callback;
    };
    void FetchTrending(Callback callback) override {
        if (onTrending) onTrending();
        requests.push_back({L"trending", std::move(callback)});
    }
    void SearchFirstPage(const std::wstring& keyword, Callback callback) override {
        requests.push_back({L"first " + keyword, std::move(callback)});
    }
    void SearchAllPages(const std::wstring& keyword, Callback callback) override {
        requests.push_back({L"all " + keyword, std::move(callback)});
    }
    void CancelKeywordSearch() override { ++keywordCancels; }
    void CancelAll() override { ++allCancels; }
    std::wstring GetKeyword() override { return keyword; }
    std::vector<int32_t> GetTrendingList() override { return trending; }
    std::vector<int32_t> GetCarouselIds() override { return carousel; }
    std::wstring GetCarouselName(int32_t gameId) override {
        const auto found = names.find(gameId);
        return found != names.end() ? found->second : L"";
    }
    std::vector<int32_t> GetDropdownIds() override { return dropdown; }
    bool HasMore() override { return hasMore; }
    int32_t GetResultCount() override { return resultCount; }
    GameInfo BuildGameInfoById(int32_t gameId) override {
        GameInfo game;
        game.detail.id = gameId;
        game.detail.gameName = L"Game " + std::to_wstring(gameId);
        return game;
    }
    void ActivateGameById(int32_t gameId) override { activated.push_back(gameId); }
    int64_t NowNanoseconds() override { return now; }

    // Answers the oldest request still waiting that starts with the text.
    bool Reply(const std::wstring& what, bool applied) {
        for (auto it = requests.begin(); it != requests.end(); ++it) {
            // rfind at position 0 is a prefix test, so "first" matches the request "first abc".
            if (it->what.rfind(what, 0) != 0) continue;
            // The callback is moved out and the request erased before the call, so a callback that
            // issues a new request cannot disturb the iteration.
            const Callback callback = std::move(it->callback);
            requests.erase(it);
            if (callback) callback(applied);
            return true;
        }
        // False when nothing waiting matches, which lets a test assert that a request was never
        // made.
        return false;
    }
    std::vector<std::wstring> Waiting() const {
        std::vector<std::wstring> waiting;
        for (const Request& request : requests)
            waiting.push_back(request.what);
        return waiting;
    }

    std::vector<Request> requests;
    int keywordCancels = 0;
    int allCancels = 0;
    std::wstring keyword;
    std::vector<int32_t> trending;
    std::vector<int32_t> carousel;
    std::map<int32_t, std::wstring> names;
    std::vector<int32_t> dropdown;
    bool hasMore = false;
    int32_t resultCount = 0;
    std::vector<int32_t> activated;
    // Starts at one second in nanoseconds rather than at zero.
    int64_t now = 1'000'000'000;
    // Sees the trending request when it is made, among the frame's other calls.
    std::function<void()> onTrending;
};

// What the fakes saw, kept by the test: the frame owns (and deletes) its services.
struct Seen {
    // The hooks capture this, which is why Seen can be neither copied nor moved: a copy would send
    // its notes to the original.
    Seen() {
        search.onTrending = [this] { Note(L"fetch trending"); };
        acceleration.note = [this](const std::wstring& change) { Note(change); };
    }
    Seen(const Seen&) = delete;
    Seen& operator=(const Seen&) = delete;

    FakeHomeModels home;
    FakeSearch search;
    std::vector<std::wstring> calls;
    UserInfo user;
    bool quitWhenClose = false;
    std::optional<size_t> shortcuts;
    std::map<std::wstring, std::function<void(bool)>> loginListeners;
    std::map<std::wstring, Tarnvex::UserInfoModel::AccountListener> accountListeners;
    std::map<std::wstring, Tarnvex::UserInfoModel::UserInfoListener> userInfoListeners;
    std::map<std::wstring, Tarnvex::UserInfoModel::LoginRequiredListener> loginRequiredListeners;
    UpdateManager::Listener updateListener;
    tarnvex::test::FakeGameAcceleration acceleration;
    tarnvex::IcmpProbeManager::Callback probe;
    bool probeSet = false;
    tarnvex::ProbeResult lastProbe;
    std::atomic<int> connectionType{0};
    std::atomic<DWORD> connectionThread{0};
    std::map<int32_t, GameStartType> startTypes;
    std::vector<std::pair<int32_t, RegionEntry>> storedRegions;
    std::vector<int32_t> installed;
    std::vector<std::wstring> opened;
    bool openSucceeds = true;
    std::vector<std::pair<int32_t, bool>> gameStarts;
    std::vector<int32_t> offeredToday;
    std::vector<std::wstring> urls;
    std::vector<bool> networkWifi;
    int32_t memberState = 0;
    // Download callbacks by the id StartDownload returned; ids count up from 1 and are never
    // reused.
    std::map<uint64_t, CachedDownloader::Callback> downloads;
    std::vector<std::wstring> downloadUrls;
    // Id of the newest download, 0 before the first.
    uint64_t nextDownload = 0;
    // The advert model's lists and its picture cache (the program's when null); its one
    // fetch runs only when the test calls advertFetch.
    std::map<Tarnvex::AdvertKind, std::vector<korvane::Advert>> advertLists;
    CachedDownloader* advertPictures = nullptr;
    std::function<void()> advertFetch;

    void Note(const std::wstring& call) { calls.push_back(call); }
    // The end of an acceleration, as the frame's wait for an idle model hears it.
    void EndAcceleration() {
        // at throws if the frame has not registered a listener under the idle-listener name.
        acceleration.stopped.at(KvMainFrame::kIdleListenerName)(acceleration.currentGame,
                                                                tarnvex::AccelError::EngineStopped, L"", 0, {});
    }
    size_t Count(const std::wstring& call) const { return std::count(calls.begin(), calls.end(), call); }
};

// Pool timers that fire when the test says, repeating timers the test ticks, and pool
// tasks run at once on a thread of their own.
class FakeTimers final : public Tarnvex::LibraryTimers {
public:
    struct Call {
        uint32_t delayMs;
        std::function<void()> callback;
    };
    // Ids start at 1 and only grow, so walking the map visits calls in creation order, which is
    // what gives Fire its oldest-first order.
    uint64_t CallAfter(uint32_t delayMs, std::function<void()> callback) override {
        calls[++next] = {delayMs, std::move(callback)};
        return next;
    }
    // True only while the call was still pending.
    bool Cancel(uint64_t id) override { return calls.erase(id) > 0; }
    void StartRepeating(utility::MainThreadTimerKey& key,
                        uint32_t intervalMs,
                        std::function<void()> callback) override {
        // The id travels back to the frame in the key, and StopRepeating resets the key to 0.
        key.id = ++nextKey;
        repeating[key.id] = {intervalMs, std::move(callback)};
    }
    void StopRepeating(utility::MainThreadTimerKey& key) override {
        repeating.erase(key.id);
        key.id = 0;
    }
    // A posted task runs on a fresh thread that is joined before Post returns, so the work
    // finishes synchronously while still running off the test's thread.
    void Post(std::function<void()> task) override { std::thread(std::move(task)).join(); }

    // Runs every pending call of that delay, oldest first.
    void Fire(uint32_t delayMs) {
        // Ids are gathered first because a callback may add calls to the map; calls added while
        // firing are not run in this pass, even with the same delay.
        std::vector<uint64_t> due;
        for (const auto& [id, call] : calls) {
            if (call.delayMs == delayMs) due.push_back(id);
        }
        for (uint64_t id : due) {
            // The callback is moved out and erased before it runs, so a callback that cancels its
            // own id finds nothing to cancel.
            const std::function<void()> callback = std::move(calls[id].callback);
            calls.erase(id);
            // Runs on a thread of its own, as a pool timer would, and is joined before the next
            // one starts.
            std::thread(callback).join();
        }
    }
    size_t Pending(uint32_t delayMs) const {
        return std::count_if(calls.begin(), calls.end(),
                             [delayMs](const auto& c) { return c.second.delayMs == delayMs; });
    }

    // Pending one-shot calls, keyed by the id CallAfter returned.
    std::map<uint64_t, Call> calls;
    // Running repeating timers, keyed by the id stored in the caller's key.
    std::map<uint32_t, Call> repeating;
    uint64_t next = 0;
    uint32_t nextKey = 0;
};

// Answers every MainFrameServices call from Seen and FakeTimers, and notes calls that have nothing
// to return. It holds only references, so Seen and the timers must outlive the frame that owns it.
class FakeServices final : public MainFrameServices {
public:
    FakeServices(Seen& seen, FakeTimers& timers) : seen_(seen), timers_(timers) {}

    void CountRecordedShortcuts(std::function<void(size_t count)> counted) override {
        // When the test has set no count, the callback is never called.
        if (seen_.shortcuts) counted(*seen_.shortcuts);
    }
    UserInfo GetCurrentUser() override { return seen_.user; }
    void AddLoginListener(const std::wstring& name, Tarnvex::UserInfoModel::LoginListener listener) override {
        seen_.loginListeners[name] = std::move(listener);
    }
    void AddAccountListener(const std::wstring& name, Tarnvex::UserInfoModel::AccountListener listener) override {
        seen_.accountListeners[name] = std::move(listener);
    }
    void AddUserInfoListener(const std::wstring& name, Tarnvex::UserInfoModel::UserInfoListener listener) override {
        seen_.userInfoListeners[name] = std::move(listener);
    }
    void AddLoginRequiredListener(const std::wstring& name,
                                  Tarnvex::UserInfoModel::LoginRequiredListener listener) override {
        seen_.loginRequiredListeners[name] = std::move(listener);
    }
    void RemoveUserListeners(const std::wstring& name) override { seen_.Note(L"remove user listeners " + name); }
    void AddUpdateListener(const std::wstring& name, UpdateManager::Listener listener) override {
        // The frame must register its update listener under its own name.
        EXPECT_EQ(name, L"KvMainFrame");
        seen_.updateListener = std::move(listener);
    }
    void RemoveUpdateListener(const std::wstring& name) override { seen_.Note(L"remove update listener " + name); }
    uint64_t StartDownload(const std::wstring& url, CachedDownloader::Callback callback) override {
        // The pre-increment gives the first download id 1, and the returned id matches the key in
        // downloads.
        seen_.downloads[++seen_.nextDownload] = std::move(callback);
        seen_.downloadUrls.push_back(url);
        return seen_.nextDownload;
    }
    // Cancelling only notes the id; the callback stays in downloads, so a test can still answer it
    // late.
    void CancelDownload(uint64_t id) override { seen_.Note(L"cancel download " + std::to_wstring(id)); }
    void StartMessageSlot() override { seen_.Note(L"message slot"); }
    // A model whose fetch comes when the test says, answered with the test's lists.
    Tarnvex::AdvertModel& Adverts() override {
        // The model is built on first use and then kept. Its scheduling hook stores the fetch
        // instead of running it, its clock always reads 0, and list requests succeed at once with
        // the test's list for that kind.
        if (!adverts_) {
            seen_.Note(L"adverts");
            adverts_ = std::make_unique<Tarnvex::AdvertModel>(
                [this](uint32_t, std::function<void()> fetch) { seen_.advertFetch = std::move(fetch); },
                [] { return int64_t{0}; },
                [this](Tarnvex::AdvertKind kind, Tarnvex::AdvertModel::ListReply reply) {
                    korvane::ResponseViewListAdvert answer;
                    answer.data = seen_.advertLists[kind];
                    reply(true, answer, "");
                },
                seen_.advertPictures != nullptr ? *seen_.advertPictures : CachedDownloader::Instance());
        }
        return *adverts_;
    }
    bool QuitWhenClose() override { return seen_.quitWhenClose; }
    HomePageModels& HomeModels() override { return seen_.home; }
    MainFrameSearch& Search() override { return seen_.search; }

    void SetGatewayProbeCallback(tarnvex::IcmpProbeManager::Callback callback) override {
        // An empty callback clears probeSet; this is how a test sees that the probe no longer
        // reports to the frame.
        seen_.probeSet = static_cast<bool>(callback);
        seen_.probe = std::move(callback);
    }
    void StopGatewayProbe() override { seen_.Note(L"stop probe"); }
    tarnvex::ProbeResult GetLastProbeResult() override { return seen_.lastProbe; }
    int GetConnectionType() override {
        // Records the calling thread, so a test can check that the frame asked off the UI thread.
        seen_.connectionThread = ::GetCurrentThreadId();
        return seen_.connectionType;
    }
    bool GetStartType(int32_t gameId, GameStartType& startType) override {
        const auto found = seen_.startTypes.find(gameId);
        // An unknown game id reports false and leaves startType untouched.
        if (found == seen_.startTypes.end()) return false;
        startType = found->second;
        return true;
    }
    void SetGameRegion(int32_t gameId, const RegionEntry& region) override {
        seen_.storedRegions.emplace_back(gameId, region);
    }
    bool IsPlatformInstalled(int32_t platform) override {
        return std::find(seen_.installed.begin(), seen_.installed.end(), platform) != seen_.installed.end();
    }
    bool ShellOpen(const std::wstring& target) override {
        seen_.opened.push_back(target);
        return seen_.openSucceeds;
    }
    void ReportGameStart(const korvane::GameListPcVo& game, bool ok) override {
        seen_.gameStarts.emplace_back(game.id, ok);
    }
    Tarnvex::LibraryTimers& Timers() override { return timers_; }
    bool WasReportOfferedToday(int32_t gameId) override {
        // Reads the same list MarkReportOfferedToday appends to; the day itself is not modelled,
        // so a recorded id counts for the whole test.
        return std::find(seen_.offeredToday.begin(), seen_.offeredToday.end(), gameId) != seen_.offeredToday.end();
    }
    void MarkReportOfferedToday(int32_t gameId) override { seen_.offeredToday.push_back(gameId); }
    void ClearUserInfo() override {
        seen_.Note(L"clear user");
        seen_.user = UserInfo();
    }
    void OpenUrl(const std::wstring& url) override { seen_.urls.push_back(url); }
    void ReportLogoutClick() override { seen_.Note(L"report logout"); }
    void ReportLoginPageView() override { seen_.Note(L"report login page"); }
    void ReportDetailPageView() override { seen_.Note(L"report detail page"); }
    void SetReportNetworkWifi(bool wifi) override { seen_.networkWifi.push_back(wifi); }
    int32_t GetMemberState() override { return seen_.memberState; }

private:
    Seen& seen_;
    FakeTimers& timers_;
    std::unique_ptr<Tarnvex::AdvertModel> adverts_;
};

// The stop overlay and the region choice of the game list models' dialog interface.
class FakeStopOverlay final : public Tarnvex::ActivationDialogs {
public:
    struct Request {
        tarnvex::AccelError reason;
        std::wstring text;
        std::function<void()> continuation;
    };
    void ShowNodeSelection(const GameInfo&,
                           const RegionEntry& initial,
                           std::function<void(bool, const RegionEntry&)> callback) override {
        // Keeps the initial region and the callback so a test can answer the choice later.
        regionDialogs.emplace_back(initial, std::move(callback));
    }
    void ShowRealNameAuth() override {}
    void ShowStopAccelOverlay(tarnvex::AccelError reason,
                              const std::wstring& text,
                              std::function<void()> continuation) override {
        // The continuation is only stored; whatever follows the overlay happens only when a test
        // calls it.
        requests.push_back({reason, text, std::move(continuation)});
    }
    void SubmitFeedback(const FeedbackRecord&) override {}

    std::vector<Request> requests;
    std::vector<std::pair<RegionEntry, std::function<void(bool, const RegionEntry&)>>> regionDialogs;
};

// A message box the frame asked for, with its callback, kept for Answer.
struct ShownBox {
    MainFrameDialogs::Box box;
    MainFrameDialogs::MessageBoxCallback callback;
};

// Takes WM_QUIT off the queue: whether the frame ended the loop.
inline bool QuitPosted() {
    MSG msg = {};
    bool quit = false;
    // Removes every queued WM_QUIT, so a quit left behind by one test cannot be seen by the next.
    while (::PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE))
        quit = true;
    return quit;
}

// The program's own animation timer and clock, after a test that put fakes in their place
// has closed its window: a later test's animations must not run on a stopped fake.
inline void RestoreAnimationTimer() {
    // Puts back a real main-thread timer and a steady clock reading nanoseconds.
    Weft::AnimationScheduler::Instance().SetTimerAndClockForTesting(
        Weft::AnimationScheduler::CreateMainThreadTimer(), [] {
            return std::chrono::duration_cast<std::chrono::nanoseconds>(
                       std::chrono::steady_clock::now().time_since_epoch())
                .count();
        });
}

class MainFrameTest : public ::testing::Test {
protected:
    MainFrameTest() {
        // On the UI thread, which the member above makes this one.
        static const bool toolkitReady = [] {
            Weft::CWindowManagerUI::SetInstance(::GetModuleHandleW(nullptr));
            Weft::InstallCanvasLink();
            Weft::RegisterStockControls();
            RegisterCustomControls();
            Weft::LoadSkinArchiveResource(Weft::kSkinArchiveResourceId, L"multi_language.tsv");
            return true;
        }();
        (void)toolkitReady;
        // Each dialog hook becomes a recorder that notes the call or keeps its arguments; the
        // destructor puts back a default-constructed set.
        MainFrameDialogs& dialogs = MainFrameDialogs::Registered();
        dialogs.initOverlay = [this](Weft::CWindowManagerUI* manager, Weft::IDialogBuilderCallback*) {
            seen.Note(manager != nullptr ? L"overlay bound" : L"overlay emptied");
        };
        dialogs.escape = [this] { seen.Note(L"escape"); };
        dialogs.showMessageBox = [this](const MainFrameDialogs::Box& box,
                                        MainFrameDialogs::MessageBoxCallback callback) {
            boxes.push_back({box, std::move(callback)});
        };
        dialogs.showLogin = [this] { seen.Note(L"login dialog"); };
        dialogs.showUpdate = [this](const UpdateInfo&) { seen.Note(L"update dialog"); };
        // Reads the fixture's overlayOpen flag each time it is asked, so a test can change it
        // between calls.
        dialogs.isOverlayOpen = [this] { return overlayOpen; };
        dialogs.showAccelReport = [this](const AccelReportContext& report) { reports.push_back(report); };
        dialogs.hideAccelReports = [this] { seen.Note(L"hide reports"); };
        dialogs.showPlatformSelection = [this](const korvane::GameListPcVo& game,
                                               MainFrameDialogs::PlatformCallback callback) {
            platformDialogs.emplace_back(game.id, std::move(callback));
        };
        dialogs.showSettings = [this](int32_t page) { seen.Note(L"settings " + std::to_wstring(page)); };
        dialogs.showHelp = [this](const HelpDialogOptions& options) {
            seen.Note(L"help " + std::to_wstring(options.problemType.value_or(0)) + L" " +
                      options.description.value_or(L""));
        };
        dialogs.showMyMessages = [this] { seen.Note(L"messages"); };
        dialogs.layoutTopOverlay = [this] { seen.Note(L"layout overlay"); };
        // Points the library's dialog hook at this test's overlay fake; the destructor clears it
        // again.
        Tarnvex::LibraryServices::Registered().dialogs = &stopOverlay;
        // Drops any quit message left from before this test.
        QuitPosted();
    }

    ~MainFrameTest() override {
        // A test that destroyed the window itself sets frame to null, and IsWindow also guards
        // against a window that is already gone.
        if (frame != nullptr && ::IsWindow(window)) ::DestroyWindow(window);
        MainFrameDialogs::Registered() = MainFrameDialogs();
        Tarnvex::LibraryServices::Registered().dialogs = nullptr;
        QuitPosted();
    }

    void Create() {
        // The frame takes ownership of a new FakeServices that refers back to seen and timers, and
        // uses the fake acceleration model by reference.
        frame = new KvMainFrame(std::make_unique<FakeServices>(seen, timers), seen.acceleration);
        window = frame->CreateDefault(
            nullptr, L"澜岳加速器",
            WS_POPUP | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX, 0);
        // ASSERT_NE in a void helper returns only from Create; the calling test goes on unless it
        // checks for failure itself.
        ASSERT_NE(window, nullptr);
    }
    // Looks a control up by its shared name through the frame's manager; the result is null when
    // no control has that name.
    CControlUI* Find(const wchar_t* name) { return frame->GetManager().FindSharedName(name); }
    void Click(const wchar_t* name) {
        CControlUI* control = Find(name);
        ASSERT_NE(control, nullptr) << name;
        // Sends a click notification straight to the control, without any mouse input.
        frame->GetManager().SendNotify(control, L"click");
    }
    std::wstring Text(const wchar_t* name) { return Text(Find(name)); }
    static std::wstring Text(CControlUI* control) { return control->GetText().GetData(); }
    std::wstring BkImage(const wchar_t* name) { return Find(name)->GetBkImage().GetData(); }
    bool Visible() const { return ::IsWindowVisible(window) != FALSE; }
    std::wstring LogoImage() { return Find(L"user_logo")->GetBkImage().GetData(); }
    std::wstring LogoTip() { return Find(L"user_logo")->GetToolTip().GetData(); }
    // Answers the newest message box.
    void Answer(int32_t result) {
        ASSERT_FALSE(boxes.empty());
        // The callback is copied out first, so a callback that opens another box, and so grows
        // boxes, cannot invalidate it.
        const MainFrameDialogs::MessageBoxCallback callback = boxes.back().callback;
        if (callback) callback(result);
    }

    // Declared first so it is built before the constructor body runs, making this thread the UI
    // thread for the toolkit set-up; it is also destroyed last.
    tarnvex::test::ScopedMainThread mainThread;
    Seen seen;
    FakeTimers timers;
    std::vector<AccelReportContext> reports;
    std::vector<std::pair<int32_t, MainFrameDialogs::PlatformCallback>> platformDialogs;
    FakeStopOverlay stopOverlay;
    std::vector<ShownBox> boxes;
    // Never deleted by the fixture.
    KvMainFrame* frame = nullptr;
    HWND window = nullptr;
    bool overlayOpen = false;
};

}  // namespace main_frame_test
