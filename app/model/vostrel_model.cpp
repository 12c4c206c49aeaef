/*
 * Runs the application model's life. Construction loads the channel, and SetCommandLine publishes
 * the parsed server environment. Start moves runState_ from created to started, and Stop moves it
 * from started to stopped, each only once, so the model never restarts. Start creates the three
 * discovery services under the exclusive lock, feeds shortcut folders to the Steam monitor, and
 * issues the sign-in and catalogue requests that a timer then repeats. Every asynchronous callback
 * works only while its copy of gate_ can be entered, and Stop closes the gate before tearing the
 * services down.
 */
#include "app/model/vostrel_model.h"

#include <map>
#include <mutex>

#include "discovery/path_text.h"
#include "discovery/platforms/epic_monitor.h"
#include "discovery/platforms/steam_monitor.h"
#include "discovery/shortcuts/shortcut_manager.h"
#include "foundation/files/ufile.h"
#include "foundation/json/bounded_json.h"
#include "foundation/log/log.h"
#include "foundation/strings/strings.h"

namespace {

constexpr int32_t kCreated = 0;
constexpr int32_t kStarted = 1;
constexpr int32_t kStopped = 2;

// Startup types and distribution of the catalogue's entries.
constexpr int32_t kStartupShortcut = 1;
constexpr int32_t kStartupPlatform = 2;
constexpr int32_t kDistributedBySteam = 1;

}  // namespace

VostrelModel& VostrelModel::GetInstance() {
    static VostrelModel model(ProgramNeighbours(), ChannelSources{.programFolder = utility::ufile::getExeDir()});
    return model;
}

VostrelModel::VostrelModel(Neighbours& neighbours, const ChannelSources& sources, uint32_t catalogueIntervalMs)
    : neighbours_(neighbours), catalogueIntervalMs_(catalogueIntervalMs), channel_(LoadChannel(sources)) {}

VostrelModel::~VostrelModel() {
    Stop();
}

// Parsing starts from the current environment, so a command line without a recognised --env= value
// keeps it. For example, --env=test selects Test, while --env=staging changes nothing.
void VostrelModel::SetCommandLine(const std::wstring& commandLine) {
    CHECK_ON_MAIN_THREAD();
    commandLine_ = commandLine;
    environment_ = ParseEnvironment(commandLine, environment_);
    neighbours_.PublishEnvironment(environment_);
}

void VostrelModel::Start() {
    CHECK_ON_MAIN_THREAD();
    int32_t expected = kCreated;
    // Only the first call from the created state gets past this point; a second Start, or a Start
    // after Stop, returns here.
    if (!runState_.compare_exchange_strong(expected, kStarted)) return;
    gate_.Reopen();
    // Repeats the catalogue fetch every catalogueIntervalMs_ (3,600,000 ms by default), in
    // addition to the direct _getGameInfo call at the end of Start. The callback captures a copy
    // of the gate, so it does nothing after Stop.
    neighbours_.StartRepeating(catalogueTimer_, catalogueIntervalMs_, [this, gate = gate_] {
        if (auto guard = gate.TryEnter()) _getGameInfo();
    });

    {
        std::unique_lock<std::shared_mutex> lock(discoveryMutex_);
        if (!shortcuts_) shortcuts_ = neighbours_.MakeShortcutManager();
        if (!steam_) steam_ = neighbours_.MakeSteamMonitor();
        if (!epic_) epic_ = neighbours_.MakeEpicMonitor();
    }
    shortcuts_->SetAppMatchRulesJson(kDefaultAppMatchRules);
    // Added shortcuts, and every entry of a reload, pass their target folders to the Steam
    // monitor; removals are ignored.
    shortcuts_->SetChangeListener(
        kListenerName,
        [this, gate = gate_](const GameInfo& game) {
            if (auto guard = gate.TryEnter()) _addSteamFolderOf(game.targetPath);
        },
        [](const GameInfo&) {},
        [this, gate = gate_](const std::map<std::wstring, GameInfo>& all) {
            if (auto guard = gate.TryEnter())
                for (const auto& entry : all)
                    _addSteamFolderOf(entry.second.targetPath);
        });
    epic_->Start();
    steam_->Start();
    shortcuts_->Start();

    neighbours_.AddLoginListener(kListenerName, [](bool) {});
    _login();
    _getGameInfo();
    neighbours_.StartUpdateChecks();
    neighbours_.StartLatencyProber();
}

// Exchanging before the thread check lets the destructor of a never-started model return without
// tripping the check. A second Stop also returns here.
void VostrelModel::Stop() {
    int32_t expected = kStarted;
    if (!runState_.compare_exchange_strong(expected, kStopped)) return;
    CHECK_ON_MAIN_THREAD();
    neighbours_.StopRepeating(catalogueTimer_);
    // Closed after the timer stops, so any callback still queued fails TryEnter from here on.
    gate_.Close();

    shortcuts_->RemoveChangeListener(kListenerName);
    shortcuts_->Stop();
    steam_->Stop();
    epic_->Stop();
    {
        // Readers on other threads hold the services through WithDiscovery.
        std::unique_lock<std::shared_mutex> lock(discoveryMutex_);
        shortcuts_.reset();
        steam_.reset();
        epic_.reset();
    }
    neighbours_.StopUpdateChecks();
}

void VostrelModel::_login() {
    if (neighbours_.HasUserCentreSid()) {
        neighbours_.AutoLogin();
        return;
    }
    neighbours_.InitUserCentre([this, gate = gate_](const utility::RESTTaskResult& result) {
        auto guard = gate.TryEnter();
        if (!guard) return;
        // Any 2xx status, such as 200 or 204, signs in; any other status is only logged.
        if (result.status >= 200 && result.status <= 299) {
            neighbours_.AutoLogin();
        } else {
            ULOG(L"InitSDK failed in _login: %s", utility::ansiToWide(result.error).c_str());
        }
    });
}

void VostrelModel::_getGameInfo() {
    CHECK_ON_MAIN_THREAD();
    if (runState_.load() != kStarted) return;
    auto guard = gate_.TryEnter();
    if (!guard) return;
    neighbours_.GetAllPcGames(
        [this, gate = gate_](bool ok, const korvane::ResponseViewListGameListPcVo& response, const std::string& error) {
            auto entered = gate.TryEnter();
            if (!entered) return;
            if (!ok) {
                ULOG(L"GetAllPcGames failed: %s", utility::utf8ToWide(error).c_str());
                return;
            }
            _onCatalogue(response.data);
        });
    neighbours_.GetAllPcGameSignatures(
        [this, gate = gate_](bool ok, const std::string& text, const std::string& error) {
            auto entered = gate.TryEnter();
            if (!entered) return;
            if (!ok) {
                ULOG(L"GetAllPcGameSignatures failed: %s", utility::utf8ToWide(error).c_str());
                return;
            }
            _onSignatures(text);
        });
    neighbours_.EnsureRecommendedGames();
    neighbours_.GetTrendingSearch(
        [gate = gate_](bool ok, const korvane::ResponseViewTrendingSearchVo&, const std::string& error) {
            auto entered = gate.TryEnter();
            if (entered && !ok) ULOG(L"GetTrendingSearch failed: %s", utility::utf8ToWide(error).c_str());
        });
}

// A game is added once per matching startup entry. One with two type-1 entries appears twice in
// shortcutGames, one with a type-1 entry and a Steam type-2 entry appears in both lists, and other
// entries add nothing.
VostrelModel::CatalogueLists VostrelModel::SplitCatalogue(const std::vector<korvane::GameListPcVo>& games) {
    CatalogueLists lists;
    for (const korvane::GameListPcVo& game : games) {
        for (const korvane::PcStartupVo& entry : game.startup) {
            if (entry.startupType == kStartupShortcut)
                lists.shortcutGames.push_back(game);
            else if (entry.startupType == kStartupPlatform && entry.distributeType == kDistributedBySteam)
                lists.steamGames.push_back(game);
        }
    }
    return lists;
}

void VostrelModel::_onCatalogue(const std::vector<korvane::GameListPcVo>& games) {
    ULOG(L"GetAllPcGames success: entries=%u", static_cast<unsigned>(games.size()));
    // The split is made now and captured together with a copy of the games. Both are applied in a
    // later main-thread task, and only while the gate is open.
    utility::postToMainThread([this, gate = gate_, games, lists = SplitCatalogue(games)] {
        if (auto guard = gate.TryEnter()) _applyCatalogue(games, lists);
    });
}

void VostrelModel::_applyCatalogue(const std::vector<korvane::GameListPcVo>& games, const CatalogueLists& lists) {
    // After Stop the services are gone, and nothing is updated, not even the supported list.
    if (!shortcuts_ || !steam_) return;
    neighbours_.SetSupportedGameList(games);
    shortcuts_->SetMatchGames(lists.shortcutGames);
    steam_->SetServerGames(lists.steamGames);
}

void VostrelModel::_onSignatures(const std::string& text) {
    size_t entries = 0;
    // The text is parsed only to validate and count it, and only JSON exceptions are caught.
    // Invalid text never reaches SetSignData, while a valid non-array counts as 0 and is still
    // passed on.
    try {
        const nlohmann::json parsed = utility::parseBoundedJson(text);
        if (parsed.is_array()) entries = parsed.size();
    } catch (const nlohmann::json::exception& error) {
        ULOG(L"GetAllPcGameSignatures: invalid JSON data array: %s", utility::utf8ToWide(error.what()).c_str());
        return;
    }
    ULOG(L"GetAllPcGameSignatures success, entries=%d", static_cast<int>(entries));
    neighbours_.SetSignData(text);
}

std::wstring VostrelModel::SteamFolderOf(const std::wstring& targetPath) {
    const std::wstring lowered = LowerCased(targetPath);
    // For example, D:\Stream\Games\x.exe gives d:\stream\games. The result is lower-cased, and a
    // path with no separator is returned whole.
    if (lowered.find(L"stream") == std::wstring::npos) return std::wstring();
    const size_t separator = lowered.find_last_of(L"\\/");
    return separator == std::wstring::npos ? lowered : lowered.substr(0, separator);
}

void VostrelModel::_addSteamFolderOf(const std::wstring& targetPath) {
    const std::wstring folder = SteamFolderOf(targetPath);
    if (!folder.empty() && steam_) steam_->AddSteamDirectory(folder);
}
