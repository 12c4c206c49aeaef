/*
 * Finds where one catalogue game is installed on this machine. The game's startup entries are
 * matched against shortcut and Steam records, which are passed in or fetched from the registered
 * LocalGameSources; when nothing matches, the registry value the record names is read instead.
 * Each answer, found or not, is cached by game id in one process-wide cache behind a mutex until
 * ResetLocalGameCache clears it. The sources pointer is atomic and is read once per call, so a
 * lookup uses whichever registration was current when it began.
 */
#include <algorithm>
#include <atomic>
#include <mutex>

#include "api/registry_query.h"
#include "discovery/path_text.h"
#include "discovery/platforms/local_game_helper.h"
#include "foundation/files/ufile.h"
#include "foundation/win/registry_value.h"

namespace {

// Null means no sources: lookups then see empty maps and can only answer from the registry.
std::atomic<LocalGameSources*> registeredSources{nullptr};

// Answers by game id; the lock is held only to look up and to store.
struct LookupCache {
    // Held only around map access, never across matching or the registry read.
    std::mutex mutex;
    // Positive answers; this map is checked before notFound.
    std::map<int64_t, GameInfo> found;
    // Ids that had no answer, so misses are not recomputed on every call either.
    std::set<int64_t> notFound;
};

// Lives for the whole process: lookups may run until exit.
LookupCache& cache() {
    // Function-local static initialisation is thread-safe, so concurrent first calls still create
    // a single instance.
    static LookupCache* instance = new LookupCache();
    return *instance;
}

// Keeps the local record's launch data and stamps it with the catalogue id and the whole catalogue
// record, so callers can tell which catalogue entry it answers.
GameInfo asFound(const GameInfo& local, const korvane::GameListPcVo& game) {
    GameInfo result = local;
    result.foundLocally = true;
    result.internalId = game.id;
    result.detail = game;
    return result;
}

GameInfo fromRegistry(const korvane::GameListPcVo& game) {
    const korvane::PcRegistryVo& registry = game.pcRegistry;
    // All four registry fields are required; any empty one gives a default record, which means not
    // found.
    if (registry.registryRoot.empty() || registry.registryPath.empty() || registry.registryName.empty() ||
        registry.registryType.empty())
        return {};
    const utility::RegistryValue value = utility::readRegistryValue(korvane::ToRegistryQuery(registry));
    // A value of kind None counts as not installed.
    if (value.kind == utility::RegistryValue::None) return {};
    GameInfo result;
    result.foundLocally = true;
    result.linkName = game.gameName;
    // Here linkPath holds the registry path, not a file path.
    result.linkPath = registry.registryPath;
    // Whatever it names is started by the desktop shell with the user's own token, and by this
    // program only where its token has no limited twin.
    if (value.kind == utility::RegistryValue::Text) result.targetPath = value.text;
    // When the value is not text, targetPath stays empty and the working directory is derived from
    // that empty path.
    result.workingDirectory = utility::ufile::getParentDir(result.targetPath);
    result.type = kLaunchShortcut;
    result.showCmd = 1;
    result.internalId = game.id;
    result.detail = game;
    return result;
}

}  // namespace

// Entries are tried in order and the first match wins. An entry of startupType 1 with a shortcut
// name is compared, ignoring case, with each shortcut's linkName; for example "Game.lnk" matches
// "game.lnk". An entry of startupType 2 with distributeType 1 compares distributeGameId with each
// Steam game's gameId. Every other entry is skipped.
GameInfo LocalGameHelper::MatchStartupEntries(const korvane::GameListPcVo& game,
                                              const std::map<std::wstring, GameInfo>& shortcuts,
                                              const std::map<std::wstring, GameInfo>& steamGames) {
    for (const korvane::PcStartupVo& entry : game.startup) {
        if (entry.startupType == 1 && !entry.shortcut.empty()) {
            const std::wstring wanted = LowerCased(entry.shortcut);
            // When several shortcuts share a name, the one with the smallest map key wins.
            for (const auto& [key, shortcut] : shortcuts)
                if (LowerCased(shortcut.linkName) == wanted) return asFound(shortcut, game);
        } else if (entry.startupType == 2 && entry.distributeType == 1) {
            const std::wstring wanted = LowerCased(entry.distributeGameId);
            for (const auto& [folder, steamGame] : steamGames)
                if (LowerCased(steamGame.gameId) == wanted) return asFound(steamGame, game);
        }
    }
    return {};
}

// Only the first startupType 1 entry is considered, even if a later one would match. Example:
// exePath "C:\Games\X\x.exe" gives "x.exe", which matches a shortcut whose targetPath is
// "D:\X\X.EXE".
bool LocalGameHelper::FindShortcutPath(const std::map<std::wstring, GameInfo>& shortcuts,
                                       const korvane::GameListPcVo& game,
                                       std::wstring& path) {
    path.clear();
    if (shortcuts.empty()) return false;
    const auto entry = std::find_if(game.startup.begin(), game.startup.end(),
                                    [](const korvane::PcStartupVo& startup) { return startup.startupType == 1; });
    if (entry == game.startup.end()) return false;
    const GameInfo* match = nullptr;
    if (!entry->shortcut.empty()) {
        const std::wstring wanted = LowerCased(entry->shortcut);
        for (const auto& [key, shortcut] : shortcuts) {
            // Shortcuts without a linkName are skipped, so an empty name never matches.
            if (!shortcut.linkName.empty() && LowerCased(shortcut.linkName) == wanted) {
                match = &shortcut;
                break;
            }
        }
    }
    if (match == nullptr) {
        const std::wstring exe = entry->exePath.empty() ? std::wstring() : LowerCased(FileNameOf(entry->exePath));
        // An entry without a program path ends the search here.
        if (exe.empty()) return false;
        for (const auto& [key, shortcut] : shortcuts) {
            const std::wstring target = FileNameOf(shortcut.targetPath);
            if (!target.empty() && LowerCased(target) == exe) {
                match = &shortcut;
                break;
            }
        }
        if (match == nullptr) return false;
    }
    path = match->linkPath.empty() ? match->targetPath : match->linkPath;
    // A match whose linkPath and targetPath are both empty still returns false.
    return !path.empty();
}

bool LocalGameHelper::FindShortcutPathForGame(const korvane::GameListPcVo& game, std::wstring& path) {
    LocalGameSources* sources = registeredSources.load();
    path.clear();
    if (sources == nullptr) return false;
    // The freshly scanned map lives only for the duration of this call.
    return FindShortcutPath(sources->ScanShortcuts(), game, path);
}

std::wstring LocalGameHelper::FileNameOf(const std::wstring& path) {
    // Forwards to the free function of the same name.
    return ::FileNameOf(path);
}

GameInfo LocalGameHelper::FindLocalGame(const korvane::GameListPcVo& game) {
    LocalGameSources* sources = registeredSources.load();
    std::map<std::wstring, GameInfo> shortcuts, steamGames;
    if (sources != nullptr) {
        // Both sources are scanned on every call, even when the cache already holds the answer.
        shortcuts = sources->ScanShortcuts();
        steamGames = sources->GetSteamGames();
    }
    return FindLocalGameCached(game, shortcuts, steamGames);
}

GameInfo LocalGameHelper::FindLocalGameCached(const korvane::GameListPcVo& game,
                                              const std::map<std::wstring, GameInfo>& shortcuts,
                                              const std::map<std::wstring, GameInfo>& steamGames) {
    const int64_t key = game.id;
    LookupCache& answers = cache();
    {
        std::lock_guard<std::mutex> lock(answers.mutex);
        auto found = answers.found.find(key);
        if (found != answers.found.end()) return found->second;
        if (answers.notFound.count(key) != 0) return {};
    }
    // The lock is released while matching, so two threads that miss on the same id may both
    // compute, and the later store wins.
    GameInfo result = MatchStartupEntries(game, shortcuts, steamGames);
    if (!result.foundLocally) result = fromRegistry(game);
    // Misses are cached as well: a game installed afterwards stays not found until
    // ResetLocalGameCache.
    std::lock_guard<std::mutex> lock(answers.mutex);
    if (result.foundLocally)
        answers.found[key] = result;
    else
        answers.notFound.insert(key);
    return result;
}

void LocalGameHelper::ResetLocalGameCache() {
    LookupCache& answers = cache();
    std::lock_guard<std::mutex> lock(answers.mutex);
    answers.found.clear();
    answers.notFound.clear();
}

void LocalGameHelper::SetSources(LocalGameSources* sources) {
    // A plain atomic store. It does not wait for lookups that already loaded the old pointer,
    // which is why the header requires the sources to outlive their registration.
    registeredSources = sources;
}
