#include "accel/games/supported_game_list_manager.h"

#include <cwctype>
#include <utility>

#include <nlohmann/json.hpp>

#include "foundation/json/bounded_json.h"
#include "foundation/log/log.h"

namespace {

constexpr int32_t kDistributionPlatform = 1;
constexpr int32_t kDistributionTool = 3;
constexpr wchar_t kGlobalRegionCode[] = L"global";

// A tool is filed as a platform of the tool's own distribution type.
void ApplyRecordRule(korvane::GameListPcVo& game) {
    if (game.tool == 0) return;
    game.digitalDistribution = kDistributionTool;
    game.distributionType = game.tool;
}

bool IsGlobalCode(const std::wstring& code) {
    const std::wstring global = kGlobalRegionCode;
    if (code.size() != global.size()) return false;
    for (size_t i = 0; i < code.size(); ++i) {
        if (std::towlower(code[i]) != global[i]) return false;
    }
    return true;
}

}  // namespace

bool SupportedGameListManager::LoadFromJsonString(const std::string& utf8Json) {
    std::lock_guard<std::mutex> lock(mutex_);
    try {
        const nlohmann::json document = utility::parseBoundedJson(utf8Json);
        if (!document.is_array()) return false;
        std::vector<korvane::GameListPcVo> games;
        games.reserve(document.size());
        for (const nlohmann::json& item : document) {
            korvane::GameListPcVo game;
            korvane::GameListPcVo::FromJson(item, game);
            games.push_back(std::move(game));
        }
        games_ = std::move(games);
    } catch (const nlohmann::json::exception& e) {
        ULOG(L"SupportedGameListManager: failed to parse json: %hs", e.what());
        return false;
    }
    RebuildIndexes();
    return true;
}

void SupportedGameListManager::SetGames(const std::vector<korvane::GameListPcVo>& games) {
    std::lock_guard<std::mutex> lock(mutex_);
    games_ = games;
    RebuildIndexes();
}

void SupportedGameListManager::MergeGames(const std::vector<korvane::GameListPcVo>& games) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (const korvane::GameListPcVo& incoming : games) {
        if (incoming.id <= 0) continue;
        korvane::GameListPcVo game = incoming;
        ApplyRecordRule(game);
        IndexPlatformAndRegion(game);
        if (const auto held = indexById_.find(game.id); held != indexById_.end()) {
            games_[held->second] = std::move(game);
        } else {
            indexById_[game.id] = games_.size();
            games_.push_back(std::move(game));
        }
    }
}

korvane::GameListPcVo SupportedGameListManager::FindGame(const GameInfo& game) const {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto held = indexById_.find(game.internalId);
    return held == indexById_.end() ? korvane::GameListPcVo() : games_[held->second];
}

korvane::AccelerationServerVo SupportedGameListManager::GetGlobalRegion() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return globalRegion_;
}

std::unordered_map<int32_t, korvane::GameListPcVo> SupportedGameListManager::GetPlatformMap() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return platformByDistributionType_;
}

std::vector<korvane::GameListPcVo> SupportedGameListManager::GetGames() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return games_;
}

void SupportedGameListManager::RebuildIndexes() {
    indexById_.clear();
    globalRegion_ = korvane::AccelerationServerVo();
    platformByDistributionType_.clear();
    for (size_t i = 0; i < games_.size(); ++i) {
        korvane::GameListPcVo& game = games_[i];
        ApplyRecordRule(game);
        // A later record of the same id takes the entry over.
        if (game.id > 0) indexById_[game.id] = i;
        IndexPlatformAndRegion(game);
    }
}

void SupportedGameListManager::IndexPlatformAndRegion(const korvane::GameListPcVo& game) {
    if ((game.digitalDistribution == kDistributionPlatform || game.digitalDistribution == kDistributionTool) &&
        game.distributionType != 0)
        platformByDistributionType_[game.distributionType] = game;
    if (!globalRegion_.regionCode.empty()) return;
    for (const korvane::AccelerationServerVo& region : game.accelerationServerVos) {
        if (IsGlobalCode(region.regionCode)) {
            globalRegion_ = region;
            return;
        }
    }
}
