/*
 * Out-of-line parts of the library test helpers: a memoised local-game lookup, a catalogue game
 * builder, the harness that wires its fakes into services_, the reporter and the event bus, and
 * the loop that drains tasks posted to the UI thread. The harness constructor and destructor pair
 * each global registration with its removal, and the destructor drains what is still posted last.
 */
#include "tests/library/library_fakes.h"

#include "discovery/platforms/local_game_helper.h"

namespace Tarnvex::test {

// The first answer for a catalogue id is kept and returned even when later calls pass other maps,
// until ResetLocalGameCache clears answers.
GameInfo FakeDiscovery::FindLocalGameCached(const korvane::GameListPcVo& game,
                                            const GameMap& shortcutMap,
                                            const GameMap& steamMap) {
    const auto held = answers.find(game.id);
    if (held != answers.end()) return held->second;
    GameInfo found = LocalGameHelper::MatchStartupEntries(game, shortcutMap, steamMap);
    answers[game.id] = found;
    return found;
}

// An empty name becomes "Game N"; the region gets id "rN" and code "asia", and one shortcut entry
// of startup type 1 names "<gameName>.lnk".
korvane::GameListPcVo CatalogueGame(int32_t id, const std::wstring& name) {
    korvane::GameListPcVo game;
    game.id = id;
    game.gameName = name.empty() ? L"Game " + std::to_wstring(id) : name;
    game.packageId = L"pkg." + std::to_wstring(id);
    game.accelerationServerVos.push_back({L"r" + std::to_wstring(id), L"Asia", L"asia"});
    korvane::PcStartupVo shortcut;
    shortcut.startupType = 1;
    shortcut.shortcut = game.gameName + L".lnk";
    game.startup.push_back(shortcut);
    return game;
}

// The reporter and the main frame event server registered here are global, so the destructor
// undoes both.
LibraryHarness::LibraryHarness() {
    services_.acceleration = &acceleration_;
    services_.discovery = &discovery_;
    services_.business = &business_;
    services_.timers = &timers_;
    services_.users = &users_;
    services_.dialogs = &dialogs_;
    services_.items = &items_;
    services_.regions = &regions_;
    tarnvex::SetAccelerationReporter(&reporter_);
    EventBus::GetInstance().RegisterServer(L"MainFrameEventServer",
                                           [this](std::wstring payload) { mainFrameEvents_.push_back(payload); });
}

// The prompt handler and the event server are removed before the last posted tasks run, so those
// tasks cannot add to prompts_ or mainFrameEvents_ while the harness is going away.
LibraryHarness::~LibraryHarness() {
    SetPromptHandler(nullptr);
    EventBus::GetInstance().UnregisterServer(L"MainFrameEventServer");
    tarnvex::SetAccelerationReporter(nullptr);
    RunPostedTasks();
}

// A chain of more than six nested posts can still be left waiting afterwards. ASSERT_TRUE fails
// the test but returns from this helper only.
void LibraryHarness::RunPostedTasks() {
    // Tasks run in posting order, so a marker posted last runs after them; a few
    // rounds cover tasks that post again.
    for (int round = 0; round < 6; ++round) {
        bool reached = false;
        utility::postToMainThread([&reached] { reached = true; });
        ASSERT_TRUE(tarnvex::test::PumpMessagesUntil([&] { return reached; }));
    }
}

void LibraryHarness::RecordPrompts() {
    SetPromptHandler([this](const std::wstring& title, const std::wstring& text, int32_t buttons,
                            std::function<void(PromptResult)> callback) {
        prompts_.push_back({title, text, buttons, std::move(callback)});
    });
}

}  // namespace Tarnvex::test
