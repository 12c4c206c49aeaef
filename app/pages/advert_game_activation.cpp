/*
 * The advert routes, forwarded to the process-wide models. Activation by id goes to the my-games
 * or recommended-games model and returns that model's success. A GameInfo goes to the my-games
 * model's asynchronous activation. Merging and looking up supported games go to the acceleration
 * model, and the lookup's record is returned by value.
 */
#include "app/pages/advert_game_activation.h"

#include "accel/game_acceleration_model.h"
#include "library/my_game_model.h"
#include "library/recommend_game_model.h"

bool AdvertGameActivation::ActivateMyGameById(int32_t gameId) {
    return Tarnvex::MyGameModel::GetInstance().ActivateGameById(gameId);
}

bool AdvertGameActivation::ActivateRecommendedGameById(int32_t gameId) {
    return Tarnvex::RecommendGameModel::GetInstance().ActivateGameById(gameId);
}

void AdvertGameActivation::ActivateGame(const GameInfo& game) {
    Tarnvex::MyGameModel::GetInstance().AsyncActivateItem(game, false);
}

void AdvertGameActivation::MergeSupportedGames(const std::vector<korvane::GameListPcVo>& games) {
    GameAccelerationModel::GetInstance().MergeSupportedGames(games);
}

korvane::GameListPcVo AdvertGameActivation::FindSupportedGame(const GameInfo& game) {
    return GameAccelerationModel::GetInstance().FindSupportedGame(game);
}
