#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace korvane {

// An advert of the pop-up, bubble or banner lists.
struct Advert {
    enum JumpType : int32_t { kJumpGame = 1, kJumpInternalPage = 2, kJumpExternalLink = 3 };

    std::wstring createTime;
    std::wstring updateTime;
    int32_t createUser = 0;
    int32_t updateUser = 0;
    int32_t id = 0;
    int32_t type = 0;  // 1 to 4
    std::wstring title;
    int32_t platform = 0;  // one of 1, 2, 4, 8, 16
    int32_t channelId = 0;
    std::wstring cover;    // image address
    int32_t jumpType = 0;  // what a click does, see JumpType
    std::wstring jumpUrl;
    int32_t gameId = 0;  // the server game id of kJumpGame
    int32_t status = 0;  // 1 or 2
    std::wstring takeUpTime;
    std::wstring takeDownTime;
    int32_t weight = 0;
    // 1 only once, 2 once per UTC day, 3 to 6 again after 3, 7, 10, 30 days.
    int32_t popNum = 0;

    static void FromJson(const nlohmann::json& value, Advert& out);
};

// A message of the message slot.
struct Msg {
    std::wstring createTime;
    std::wstring updateTime;
    int32_t createUser = 0;
    int32_t updateUser = 0;
    int32_t id = 0;
    std::wstring msgTitle;
    std::vector<int32_t> channelIds;
    std::vector<std::wstring> channelNameList;
    int32_t platform = 0;  // one of 1, 2, 4, 8, 16
    int32_t status = 0;    // 1 to 3
    std::wstring msgContent;
    std::wstring takeUpTime;
    std::wstring takeDownTime;
    int32_t readStatus = 0;  // 1 to 3

    static void FromJson(const nlohmann::json& value, Msg& out);
};

}  // namespace korvane
