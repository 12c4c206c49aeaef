/*
 * Fakes for the advert services. Each one installs itself as the current service when constructed
 * and removes itself when destroyed, so a fixture member is in effect for exactly the fixture's
 * lifetime. The fakes record what they are asked and answer from public fields that the test sets.
 */
#pragma once

#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "accel/games/supported_game_list_manager.h"
#include "adverts/advert_services.h"

namespace Tarnvex::test {

// The game models as a type-1 advert reaches them, recording each call.
class FakeGameActivation : public GameActivation {
public:
    FakeGameActivation() { SetGameActivation(this); }
    ~FakeGameActivation() { SetGameActivation(nullptr); }

    // Records the call and reports success only for ids in myGames, so a test chooses which model
    // holds a game; the recommended method works the same way with its own set.
    bool ActivateMyGameById(int32_t gameId) override {
        calls.push_back(L"my " + std::to_wstring(gameId));
        return myGames.count(gameId) != 0;
    }
    bool ActivateRecommendedGameById(int32_t gameId) override {
        calls.push_back(L"recommended " + std::to_wstring(gameId));
        return recommendedGames.count(gameId) != 0;
    }
    void ActivateGame(const GameInfo& game) override { activated.push_back(game); }
    // Merging and lookup go to a real SupportedGameListManager, so tests can read the resulting
    // list back.
    void MergeSupportedGames(const std::vector<korvane::GameListPcVo>& games) override { supported.MergeGames(games); }
    korvane::GameListPcVo FindSupportedGame(const GameInfo& game) override { return supported.FindGame(game); }

    std::set<int32_t> myGames;
    std::set<int32_t> recommendedGames;
    std::vector<std::wstring> calls;
    std::vector<GameInfo> activated;
    SupportedGameListManager supported;
};

// Records each URL under the way it was asked to open.
class FakeLinkOpener : public LinkOpener {
public:
    FakeLinkOpener() { SetLinkOpener(this); }
    ~FakeLinkOpener() { SetLinkOpener(nullptr); }

    void ShowEmbeddedPage(const std::wstring& url) override { pages.push_back(url); }
    void OpenInBrowser(const std::wstring& url) override { browsed.push_back(url); }

    std::vector<std::wstring> pages;
    std::vector<std::wstring> browsed;
};

// Keeps each notifier open until the test closes it; while `opens` is false none opens.
class FakeMessageNotifier : public MessageNotifier {
public:
    struct Shown {
        std::function<void()> onClosed;
        std::wstring title;
        std::wstring message;
    };

    FakeMessageNotifier() { SetMessageNotifier(this); }
    ~FakeMessageNotifier() { SetMessageNotifier(nullptr); }

    // A refused open keeps nothing, so the test has no onClosed to call.
    bool Show(std::function<void()> onClosed, const std::wstring& title, const std::wstring& message) override {
        if (!opens) return false;
        shown.push_back({std::move(onClosed), title, message});
        return true;
    }

    bool opens = true;
    std::vector<Shown> shown;
};

}  // namespace Tarnvex::test
