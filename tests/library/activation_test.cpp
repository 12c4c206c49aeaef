// The road from a click to a start: the checks, the region choice, the start request
// and a failed start.

#include <optional>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "library/game_list_model_base.h"
#include "tests/library/library_fakes.h"

namespace Tarnvex::test {
namespace {

using testing::ElementsAre;

// A model with no items whose hooks only append a label to hooks, so a test can read which hooks
// the base ran and in what order. StopCallbacks is called from this destructor, while hooks still
// exists.
class StartingModel : public GameListModelBase {
public:
    explicit StartingModel(const LibraryServices& services) : GameListModelBase(L"StartingModel", services) {}
    ~StartingModel() override { StopCallbacks(); }

    int32_t GetItemCount() override { return 0; }
    GameInfo GetItemInfoAt(int32_t) override { return {}; }
    bool RemoveItem(const GameInfo&) override { return false; }
    void PinItem(const GameInfo&) override {}
    void SaveToDisk() override {}
    void RecordRecentGame(const GameInfo& game) override {
        // The label carries the game's internalId, so the start test can expect exactly "record 1"
        // between "before" and "recorded".
        hooks.push_back(L"record " + std::to_wstring(game.internalId));
    }
    void OnBeforeStartAcceleration(const GameInfo&) override { hooks.push_back(L"before"); }
    void OnRecentGameRecorded(const GameInfo&) override { hooks.push_back(L"recorded"); }
    // The reason is printed as its integer value followed by the message; the failed-start test
    // expects StartFailed to print as 8.
    void OnAccelerationFailed(const GameInfo&, tarnvex::AccelError reason, const std::wstring& message) override {
        hooks.push_back(L"failed " + std::to_wstring(static_cast<int>(reason)) + L" " + message);
    }

    std::vector<std::wstring> hooks;
};

// Prompt titles, compared by exact string. kSwitchGame titles both the switch-game question and
// the later region question, which differs only in its text, kRegionText.
const std::wstring kLogin = L"需要登录";
const std::wstring kMinor = L"温馨提示";
const std::wstring kPaid = L"需要充值";
const std::wstring kSwitchGame = L"确认切换";
const std::wstring kRegionText = L"更换区服将会中断现有加速，可能导致游戏重连，是否确认切换？";

// Game N has key "keyN" and two regions: id "11" with code "tokyo" and id "12" with code "GLOBAL".
// Rows that start without a cache or a choice expect "12", the GLOBAL entry, rather than the first
// one.
GameInfo Game(int32_t id) {
    GameInfo game(CatalogueGame(id, L"Game"));
    game.gameId = L"key" + std::to_wstring(id);
    game.detail.accelerationServerVos = {{L"11", L"Tokyo", L"tokyo"}, {L"12", L"Global", L"GLOBAL"}};
    return game;
}

// Records every prompt and signs users_ in, so an activation with no arrangement passes every
// check and starts at once.
class ActivationTest : public LibraryTest {
protected:
    ActivationTest() {
        RecordPrompts();
        SignIn(users_);
    }

    // Static so each row can sign in its own FakeUsers. It sets a uid, a sign, a real name, an
    // adult and member state 2, which the paid-game rows show is the state that passes.
    static void SignIn(FakeUsers& users) {
        users.current = UserInfo();
        users.current.uid = L"42";
        users.current.sign = L"sign";
        users.current.realname = L"Name";
        users.current.isadult = true;
        users.memberState = 2;
    }

    // services_ belongs to the harness base, which is built and wired before this member, so the
    // model sees the fakes from the start.
    StartingModel model_{services_};
};

// One scenario: arrange edits the row's fresh fakes and game, force and answer drive the
// activation, and the other fields are what must be seen. The defaults expect no prompt, dialog,
// overlay, login or start.
struct Row {
    const char* name;
    std::function<void(FakeUsers&, FakeAcceleration&, GameRegionCache&, GameInfo&)> arrange;
    bool force = false;
    // Given to every prompt of the row; a confirm also confirms each node selection, and a cancel
    // closes it.
    PromptResult answer = kPromptConfirm;
    // When false, overlay continuations are never run, as when the overlay drops the switch.
    bool overlayContinues = true;
    std::vector<std::wstring> promptTitles = {};
    int realNameDialogs = 0;
    // When set, exactly one node selection is expected, with this region id and code preselected;
    // RegionEntry{} expects an empty preselection.
    std::optional<RegionEntry> nodeSelectionInitial = {};
    std::vector<std::pair<tarnvex::AccelError, std::wstring>> overlays = {};
    std::vector<std::string> loginViews = {};
    int loginRequests = 0;
    std::vector<std::wstring> mainFrameEvents = {};
    // When set, exactly one start request at this region id is expected; "77" is the region the
    // loop answers each node selection with.
    std::optional<std::wstring> startedRegionId = {};
};

// Puts gameId into state and makes the running region id "5" with regionCode; the last rows
// compare that code with the cached region's code.
void Busy(FakeAcceleration& acceleration, int32_t gameId, AccelState state, const std::wstring& regionCode) {
    acceleration.Set(Game(gameId), state);
    acceleration.currentRegion = {L"5", L"Current", regionCode, {}};
}

std::vector<Row> Rows() {
    using U = FakeUsers;
    using M = FakeAcceleration;
    using C = GameRegionCache;
    // The overlays expected when a running acceleration is stopped first; reason and text are
    // compared exactly.
    const std::pair<tarnvex::AccelError, std::wstring> switchGame{tarnvex::AccelError::SwitchGame, L"切换游戏"};
    const std::pair<tarnvex::AccelError, std::wstring> switchRegion{tarnvex::AccelError::SwitchRegion, L"切换区服"};
    // Region "31" with code "cached", stored for game 1 by the rows that test the cache.
    const RegionEntry cached{L"31", L"Cached", L"cached", {}};
    return {
        {.name = "signed out, going to the login",
         .arrange = [](U& u, M&, C&, GameInfo&) { u.current.uid.clear(); },
         .promptTitles = {kLogin},
         .loginViews = {"点击加速"},
         .loginRequests = 1},
        {.name = "an empty sign is signed out; cancelled",
         .arrange = [](U& u, M&, C&, GameInfo&) { u.current.sign.clear(); },
         .answer = kPromptCancel,
         .promptTitles = {kLogin}},
        {.name = "area 1 without a real name opens the verification, also for an adult",
         .arrange =
             [](U& u, M&, C&, GameInfo& g) {
                 // Area 1 with no real name opens one real-name dialog and starts nothing, even
                 // though SignIn made the user an adult.
                 u.current.realname.clear();
                 g.detail.releaseArea = 1;
             },
         .realNameDialogs = 1},
        {.name = "area 1 for a minor",
         .arrange =
             [](U& u, M&, C&, GameInfo& g) {
                 // The real name is present, but a minor in area 1 gets the kMinor prompt, and
                 // even a confirm starts nothing.
                 u.current.isadult = false;
                 g.detail.releaseArea = 1;
             },
         .promptTitles = {kMinor}},
        {.name = "another area skips both checks; the GLOBAL item is preferred",
         .arrange =
             [](U& u, M&, C&, GameInfo& g) {
                 u.current.isadult = false;
                 u.current.realname.clear();
                 g.detail.releaseArea = 2;
             },
         .startedRegionId = L"12"},
        {.name = "paid game, member state 0",
         .arrange =
             [](U& u, M&, C&, GameInfo& g) {
                 // freeStatus 1 marks a paid game. Member states 0 and 1 are asked kPaid and start
                 // nothing whatever the answer; state 2 passes.
                 g.detail.freeStatus = 1;
                 u.memberState = 0;
             },
         .promptTitles = {kPaid}},
        {.name = "paid game, member state 1",
         .arrange =
             [](U& u, M&, C&, GameInfo& g) {
                 g.detail.freeStatus = 1;
                 u.memberState = 1;
             },
         .answer = kPromptCancel,
         .promptTitles = {kPaid}},
        {.name = "paid game, member state 2 passes",
         .arrange = [](U&, M&, C&, GameInfo& g) { g.detail.freeStatus = 1; },
         .startedRegionId = L"12"},
        {.name = "this game accelerating shows its details, also when forced",
         .arrange = [](U&, M& m, C&, GameInfo&) { Busy(m, 1, AccelState::Accelerating, L"tokyo"); },
         .force = true,
         .mainFrameEvents = {L"ShowAccelDetailEvent"}},
        {.name = "this game starting shows its details",
         .arrange = [](U&, M& m, C&, GameInfo&) { Busy(m, 1, AccelState::Starting, L"tokyo"); },
         .mainFrameEvents = {L"ShowAccelDetailEvent"}},
        {.name = "another game running: switching, stopped behind the overlay",
         .arrange = [](U&, M& m, C&, GameInfo&) { Busy(m, 2, AccelState::Accelerating, L"GLOBAL"); },
         .promptTitles = {kSwitchGame},
         .overlays = {switchGame},
         .startedRegionId = L"12"},
        {.name = "another game running: not switching",
         .arrange = [](U&, M& m, C&, GameInfo&) { Busy(m, 2, AccelState::Accelerating, L"GLOBAL"); },
         .answer = kPromptCancel,
         .promptTitles = {kSwitchGame}},
        {.name = "another game running: the overlay drops the switch",
         .arrange = [](U&, M& m, C&, GameInfo&) { Busy(m, 2, AccelState::Accelerating, L"GLOBAL"); },
         .overlayContinues = false,
         .promptTitles = {kSwitchGame},
         .overlays = {switchGame}},
        {.name = "a cached region starts without a dialog, also when a region is required",
         .arrange =
             [cached](U&, M&, C& c, GameInfo& g) {
                 // A cached region wins over regionRequired: "31" starts with no node selection.
                 g.detail.regionRequired = 1;
                 c.Set(1, cached);
             },
         .startedRegionId = L"31"},
        {.name = "forcing the choice selects the cached region; the choice is kept",
         .arrange = [cached](U&, M&, C& c, GameInfo&) { c.Set(1, cached); },
         .force = true,
         .nodeSelectionInitial = cached,
         .startedRegionId = L"77"},
        {.name = "a required region asks with nothing selected",
         .arrange = [](U&, M&, C&, GameInfo& g) { g.detail.regionRequired = 1; },
         .nodeSelectionInitial = RegionEntry{},
         .startedRegionId = L"77"},
        {.name = "a closed node selection starts nothing",
         .arrange = [](U&, M&, C&, GameInfo&) {},
         .force = true,
         .answer = kPromptCancel,
         .nodeSelectionInitial = RegionEntry{}},
        {.name = "no region on the record",
         .arrange = [](U&, M&, C&, GameInfo& g) { g.detail.accelerationServerVos.clear(); }},
        {.name = "the chosen region has no id",
         .arrange =
             [](U&, M&, C&, GameInfo& g) {
                 // A lone region with an empty id starts nothing and asks nothing.
                 g.detail.accelerationServerVos = {{L"", L"Global", L"global"}};
             }},
        {.name = "the same region code while busy starts at once (the busy model then refuses)",
         .arrange =
             [cached](U&, M& m, C& c, GameInfo&) {
                 // The running code equals the cached code, so there is one switch question and
                 // one SwitchGame overlay, no region question, then one start request at "31".
                 Busy(m, 2, AccelState::Accelerating, L"cached");
                 c.Set(1, cached);
             },
         .promptTitles = {kSwitchGame},
         .overlays = {switchGame},
         .startedRegionId = L"31"},
        {.name = "region codes compare with case: another region is confirmed and stopped first",
         .arrange =
             [cached](U&, M& m, C& c, GameInfo&) {
                 // "CACHED" differs from "cached" only in case, yet it counts as another region. A
                 // second kSwitchGame prompt and a SwitchRegion overlay follow the first pair.
                 Busy(m, 2, AccelState::Accelerating, L"CACHED");
                 c.Set(1, cached);
             },
         .promptTitles = {kSwitchGame, kSwitchGame},
         .overlays = {switchGame, switchRegion},
         .startedRegionId = L"31"},
    };
}

// Each row gets fresh fakes, a fresh model and its own data folder, so nothing carries over; only
// the harness recorders are shared, and they are cleared first. An ASSERT failure returns from the
// whole test, so later rows do not run.
TEST_F(ActivationTest, ChecksAndRegionChoice) {
    for (const Row& row : Rows()) {
        SCOPED_TRACE(row.name);
        prompts_.clear();
        reporter_.loginViews.clear();
        mainFrameEvents_.clear();
        tarnvex::test::TempFolder rowFolder;
        // Points the data folder at the row's own temporary folder until this iteration ends.
        AppPaths::ScopedOverride rowData(rowFolder.path());
        FakeAcceleration acceleration;
        FakeDialogs dialogs;
        FakeUsers users;
        SignIn(users);
        GameRegionCache regions;
        // The copy keeps the harness's other services while the four row fakes replace their
        // members.
        LibraryServices services = services_;
        services.acceleration = &acceleration;
        services.dialogs = &dialogs;
        services.users = &users;
        services.regions = &regions;
        StartingModel model(services);

        GameInfo game = Game(1);
        row.arrange(users, acceleration, regions, game);
        // AsyncActivateItem only posts the activation; RunPostedTasks runs it.
        model.AsyncActivateItem(game, row.force);
        RunPostedTasks();
        size_t prompts = 0, overlays = 0, selections = 0;
        // Answering one question can raise the next: a confirmed switch shows an overlay, and its
        // continuation may ask about the region or open a node selection. Each pass answers every
        // item added since the last, and the loop stops after a pass that finds none. The counters
        // keep each item answered once.
        for (bool progressed = true; progressed;) {
            progressed = false;
            for (; prompts < prompts_.size(); ++prompts, progressed = true)
                prompts_[prompts].callback(row.answer);
            for (; overlays < dialogs.overlays.size(); ++overlays, progressed = true)
                if (row.overlayContinues) dialogs.overlays[overlays].continuation();
            // Every node selection is answered with region "77", confirmed only when the row's
            // answer is confirm.
            for (; selections < dialogs.nodeSelections.size(); ++selections, progressed = true)
                dialogs.nodeSelections[selections].callback(row.answer == kPromptConfirm,
                                                            {L"77", L"Chosen", L"chosen", {}});
            RunPostedTasks();
        }

        std::vector<std::wstring> titles;
        for (const AskedPrompt& prompt : prompts_)
            titles.push_back(prompt.title);
        EXPECT_EQ(titles, row.promptTitles);
        EXPECT_EQ(dialogs.realNameDialogs, row.realNameDialogs);
        // ASSERT, so that nodeSelections[0] is read only when a selection was shown.
        ASSERT_EQ(dialogs.nodeSelections.size(), row.nodeSelectionInitial ? 1u : 0u);
        if (row.nodeSelectionInitial) {
            EXPECT_EQ(dialogs.nodeSelections[0].initial.regionId, row.nodeSelectionInitial->regionId);
            EXPECT_EQ(dialogs.nodeSelections[0].initial.regionCode, row.nodeSelectionInitial->regionCode);
        }
        std::vector<std::pair<tarnvex::AccelError, std::wstring>> shownOverlays;
        for (const auto& overlay : dialogs.overlays)
            shownOverlays.emplace_back(overlay.reason, overlay.text);
        EXPECT_EQ(shownOverlays, row.overlays);
        EXPECT_EQ(reporter_.loginViews, row.loginViews);
        EXPECT_EQ(users.loginRequests, row.loginRequests);
        EXPECT_EQ(mainFrameEvents_, row.mainFrameEvents);
        ASSERT_EQ(acceleration.starts.size(), row.startedRegionId ? 1u : 0u);
        if (!row.startedRegionId) continue;
        EXPECT_EQ(acceleration.starts[0].region.regionId, *row.startedRegionId);
        // The start request is expected to carry the region with an empty node list.
        EXPECT_TRUE(acceleration.starts[0].region.nodes.empty());
        CachedRegion kept;
        // A region chosen in a node selection is expected to be kept in the cache for game 1.
        if (row.nodeSelectionInitial) {
            ASSERT_TRUE(regions.Get(1, kept));
            EXPECT_EQ(kept.id, L"77");
        }
        // The default region "12", taken from the record, must not be written to the cache.
        if (*row.startedRegionId == L"12") {
            EXPECT_FALSE(regions.Get(1, kept)) << "a server region is not cached";
        }
    }
}

// No prompt is answered, so each case stops at its first prompt and checks its title, text and
// buttons. users_ is signed in again for each case because the arrangements change it.
TEST_F(ActivationTest, PromptTexts) {
    struct Case {
        std::function<void(FakeUsers&, GameInfo&)> arrange;
        std::wstring title;
        std::wstring text;
        int32_t buttons;
    };
    const Case cases[] = {
        {[](FakeUsers& u, GameInfo&) { u.current.uid.clear(); }, kLogin, L"加速服务需要登录后才能使用，是否前往登录？",
         kPromptOkCancel},
        {[](FakeUsers& u, GameInfo& g) {
             u.current.isadult = false;
             g.detail.releaseArea = 1;
         },
         kMinor, L"你当前登录的账号实名信息为未成年人，无法使用加速服务。", kPromptOk},
        {[](FakeUsers& u, GameInfo& g) {
             u.memberState = 0;
             g.detail.freeStatus = 1;
         },
         kPaid, L"此游戏需要充值才能使用，是否前往充值？", kPromptOkCancel},
        {[this](FakeUsers&, GameInfo&) { Busy(acceleration_, 2, AccelState::Accelerating, L"x"); }, kSwitchGame,
         L"当前有游戏正在加速，是否切换到新游戏？", kPromptOkCancel},
    };
    for (const Case& c : cases) {
        prompts_.clear();
        SignIn(users_);
        GameInfo game = Game(1);
        c.arrange(users_, game);
        // Called directly, so the prompt is expected at once, without running posted tasks.
        model_.OnItemActivate(game, false);
        ASSERT_EQ(prompts_.size(), 1u);
        EXPECT_EQ(prompts_[0].title, c.title);
        EXPECT_EQ(prompts_[0].text, c.text);
        EXPECT_EQ(prompts_[0].buttons, c.buttons);
    }
    // The region question comes after a switch of game was confirmed.
    prompts_.clear();
    // Game 2 still runs with code "x" from the last case, and the cached code "cached" differs.
    // After the switch is confirmed and the overlay continues, a second prompt asks about the
    // region.
    regions_.Set(1, {L"31", L"Cached", L"cached", {}});
    model_.OnItemActivate(Game(1), false);
    prompts_[0].callback(kPromptConfirm);
    dialogs_.overlays.back().continuation();
    ASSERT_EQ(prompts_.size(), 2u);
    EXPECT_EQ(prompts_[1].text, kRegionText);
    EXPECT_EQ(prompts_[1].buttons, kPromptOkCancel);
}

// A plain start. The request carries key "key1", and the hooks run before, record and recorded in
// that order. One click report names the default region "12"/"Global", the package id from
// CatalogueGame and member state 2 from SignIn.
TEST_F(ActivationTest, AStartReportsRecordsAndShowsTheStartingItem) {
    FakeGrid grid;
    model_.OnItemActivate(Game(1), false);
    ASSERT_EQ(acceleration_.starts.size(), 1u);
    EXPECT_EQ(acceleration_.starts[0].key, L"key1");
    EXPECT_EQ(acceleration_.starts[0].game.internalId, 1);
    EXPECT_THAT(model_.hooks, ElementsAre(L"before", L"record 1", L"recorded"));
    ASSERT_EQ(reporter_.clicks.size(), 1u);
    const RecordingReporter::Click& click = reporter_.clicks[0];
    EXPECT_EQ(click.sourceEntrance, "PC");
    EXPECT_EQ(click.gameId, 1);
    EXPECT_EQ(click.gameName, "Game");
    EXPECT_EQ(click.packageName, "pkg.1");
    EXPECT_EQ(click.regionId, "12");
    EXPECT_EQ(click.regionName, "Global");
    EXPECT_EQ(click.memberType, 2);
}

TEST_F(ActivationTest, AFailedStartSubmitsFeedbackAndSaysSo) {
    model_.OnItemActivate(Game(1), false);
    ASSERT_EQ(acceleration_.starts.size(), 1u);
    // Runs the failure callback that the start request handed to the fake.
    acceleration_.starts[0].onStartFailed(Game(1), tarnvex::AccelError::StartFailed, L"engine refused");

    EXPECT_EQ(model_.hooks.back(), L"failed 8 engine refused");
    ASSERT_EQ(dialogs_.feedback.size(), 1u);
    const FeedbackRecord& record = dialogs_.feedback[0];
    EXPECT_EQ(record.feedbackProblemType, 1);
    EXPECT_EQ(record.questionType, 3);
    EXPECT_EQ(record.description, L"加速失败，错误信息：engine refused");
    EXPECT_EQ(record.feedbackInlet, 4);
    EXPECT_EQ(record.gameName, L"Game");
    // Compared with a default record, so this only requires isUploadLog to be left at its default.
    EXPECT_EQ(record.isUploadLog, FeedbackRecord().isUploadLog);
    ASSERT_EQ(prompts_.size(), 1u);
    EXPECT_EQ(prompts_[0].title, L"加速失败");
    EXPECT_EQ(prompts_[0].text, L"engine refused");
    EXPECT_EQ(prompts_[0].buttons, kPromptOk);
}

// With no prompt handler, a check that needs a question stops there. The signed-out case neither
// requests a login nor reports a login view, and the busy case shows no overlay and starts
// nothing.
TEST_F(ActivationTest, WithoutAPromptHandlerNothingRuns) {
    SetPromptHandler(nullptr);
    users_.current.uid.clear();
    model_.OnItemActivate(Game(1), false);
    EXPECT_EQ(users_.loginRequests, 0);
    EXPECT_TRUE(reporter_.loginViews.empty());

    users_.current.uid = L"42";
    Busy(acceleration_, 2, AccelState::Accelerating, L"x");
    model_.OnItemActivate(Game(1), false);
    EXPECT_TRUE(dialogs_.overlays.empty());
    EXPECT_TRUE(acceleration_.starts.empty());
}

}  // namespace
}  // namespace Tarnvex::test
