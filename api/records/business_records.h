#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "api/records/game_record.h"

namespace korvane {

// The signed-in user's account.
struct AccountInfoVo {
    std::wstring nickname;
    std::wstring avatar;
    int32_t memberState = 0;  // 1, 2 or 3, as the service defines them
    int32_t planType = 0;     // 10, 15, 20, 25, 30 or 35
    std::wstring startTime;   // as the service wrote it
    std::wstring endTime;
    int32_t duration = 0;

    static void FromJson(const nlohmann::json& value, AccountInfoVo& out);
};

// The answer to the new-version request.
struct UpdateInfoVo {
    enum : int32_t { kNewVersion = 1, kNoNewVersion = 2 };

    std::wstring latestVersion;
    int32_t hasNewVersion = 0;  // 1 or 2; 0 for anything else
    int32_t forceUpdate = 0;    // 1 or 2
    std::wstring content;
    std::wstring packageUrl;
    std::wstring packageMd5;

    static void FromJson(const nlohmann::json& value, UpdateInfoVo& out);
};

// Temporary credentials for uploading one file to object storage.
struct AliStsVo {
    std::wstring accessKeyId;
    std::wstring accessKeySecret;
    std::wstring securityToken;
    std::wstring expiration;
    std::wstring cdnHost;
    std::wstring objectNamePrefix;

    static void FromJson(const nlohmann::json& value, AliStsVo& out);
};

// The answer to a feedback submission; only its id is read.
struct MapStringObject {
    int64_t userFeedbackId = 0;

    static void FromJson(const nlohmann::json& value, MapStringObject& out);
};

// One page of games.
struct PageVoGameListPcVo {
    std::vector<GameListPcVo> records;
    int64_t current = 0;
    int64_t size = 0;
    int64_t total = 0;
    int64_t totalPage = 0;

    static void FromJson(const nlohmann::json& value, PageVoGameListPcVo& out);
};

struct RecommendGameCountPcVo {
    int64_t total = 0;

    static void FromJson(const nlohmann::json& value, RecommendGameCountPcVo& out);
};

// One recommended category.
struct GamePcRecommendCategoryPairVo {
    int32_t categoryId = 0;
    std::wstring categoryName;

    static void FromJson(const nlohmann::json& value, GamePcRecommendCategoryPairVo& out);
};

struct TrendingSearchVo {
    std::vector<SearchGameVo> builtInSearchGames;
    std::vector<SearchGameVo> allSearchGames;

    static void FromJson(const nlohmann::json& value, TrendingSearchVo& out);
};

// The paging part of the category-games and search requests.
struct PageDto {
    std::vector<std::wstring> sort;
    int32_t current = 0;
    int32_t size = 0;
};

void to_json(nlohmann::json& j, const PageDto& page);

}  // namespace korvane
