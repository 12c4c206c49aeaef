#pragma once

// What advert clicks and server messages reach outside the adverts: the game models,
// the embedded web dialog, the user's browser and the corner notifier. The program
// registers each once at start-up; each must outlive its registration, and null
// unregisters. Tests register recording fakes. Registration: any thread; the
// services are called on the UI thread.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "api/records/game_record.h"
#include "discovery/game_info.h"

namespace Tarnvex {

// How an advert starts a game: the three routes of a game click.
class GameActivation {
public:
    // True when the my-games model holds the game and has started its activation.
    virtual bool ActivateMyGameById(int32_t gameId) = 0;
    // True when the recommended categories hold the game and its activation has started.
    virtual bool ActivateRecommendedGameById(int32_t gameId) = 0;
    // Starts the game as a click on its accelerate action does, without a forced
    // region choice.
    virtual void ActivateGame(const GameInfo& game) = 0;
    // Adds the records to the acceleration model's list of supported games.
    virtual void MergeSupportedGames(const std::vector<korvane::GameListPcVo>& games) = 0;
    // The supported-game record of the game's server id; an empty record (id 0) when none.
    virtual korvane::GameListPcVo FindSupportedGame(const GameInfo& game) = 0;

protected:
    ~GameActivation() = default;
};

// Where advert links open.
class LinkOpener {
public:
    // The embedded web dialog on the address, without a close callback.
    virtual void ShowEmbeddedPage(const std::wstring& url) = 0;
    // The user's browser (utility::openUrlInBrowser).
    virtual void OpenInBrowser(const std::wstring& url) = 0;

protected:
    ~LinkOpener() = default;
};

// The corner notifier: one new window per call, which never takes the focus.
class MessageNotifier {
public:
    // onClosed runs once, on the UI thread, after the window is gone. False when no window
    // could open: onClosed then never runs.
    virtual bool Show(std::function<void()> onClosed, const std::wstring& title, const std::wstring& message) = 0;

protected:
    ~MessageNotifier() = default;
};

void SetGameActivation(GameActivation* activation);
GameActivation* CurrentGameActivation();
void SetLinkOpener(LinkOpener* opener);
LinkOpener* CurrentLinkOpener();
void SetMessageNotifier(MessageNotifier* notifier);
MessageNotifier* CurrentMessageNotifier();

}  // namespace Tarnvex
