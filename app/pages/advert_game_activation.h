#pragma once

#include "adverts/advert_services.h"

// The three game routes of an advert click, over the my-games and recommended-games
// models and the acceleration model's supported list. UI thread.
class AdvertGameActivation final : public Tarnvex::GameActivation {
public:
    bool ActivateMyGameById(int32_t gameId) override;
    bool ActivateRecommendedGameById(int32_t gameId) override;
    void ActivateGame(const GameInfo& game) override;
    void MergeSupportedGames(const std::vector<korvane::GameListPcVo>& games) override;
    korvane::GameListPcVo FindSupportedGame(const GameInfo& game) override;
};
