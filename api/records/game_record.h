#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

// How a game is started: through a shortcut or through its platform's launcher.
enum LaunchPlatformType : int32_t {
    kLaunchNone = 0,
    kLaunchShortcut = 1,
    kLaunchSteam = 2,
    kLaunchWegame = 3,
    kLaunchEpic = 4,
    kLaunchBattlenet = 5,
    kLaunchEa = 6,
    kLaunchUbisoft = 7,
    kLaunchPurple = 8,
    kLaunchRockstar = 9,
};

namespace korvane {

// The registry trace of a game as the service names it: a root key, a key
// path, a value name and a value type, all as text (see ToRegistryQuery).
struct PcRegistryVo {
    std::wstring registryRoot;
    std::wstring registryPath;
    std::wstring registryName;
    std::wstring registryType;

    static void FromJson(const nlohmann::json& value, PcRegistryVo& out);
    static nlohmann::json ToJson(const PcRegistryVo& registry);
};

// One way of starting the game on this computer.
struct PcStartupVo {
    int32_t startupType = 0;
    std::wstring shortcut;
    std::wstring exePath;
    int32_t distributeType = 0;
    std::wstring distributeGameId;
    int32_t supportedStart = 0;
    int32_t supportedAcc = 0;

    static void FromJson(const nlohmann::json& value, PcStartupVo& out);
    static nlohmann::json ToJson(const PcStartupVo& startup);
};

// A region the game can be accelerated to; the region id is text.
struct AccelerationServerVo {
    std::wstring regionId;
    std::wstring regionName;
    std::wstring regionCode;

    static void FromJson(const nlohmann::json& value, AccelerationServerVo& out);
    static nlohmann::json ToJson(const AccelerationServerVo& region);
};

// The service's description of one PC game.
struct GameListPcVo {
    int32_t id = 0;
    std::wstring gameName;
    std::wstring englishName;
    std::wstring icon;
    std::wstring icon2;
    int32_t platform = 0;
    std::wstring packageId;
    std::wstring pcBackgroundImg;
    int32_t freeStatus = 0;
    int32_t digitalDistribution = 0;
    int32_t distributionType = 0;
    int32_t regionRequired = 0;
    std::wstring downloadUrl;
    std::vector<PcStartupVo> startup;
    int32_t status = 0;
    std::vector<AccelerationServerVo> accelerationServerVos;
    PcRegistryVo pcRegistry;
    int32_t releaseArea = 0;
    int32_t tool = 0;
    std::vector<int32_t> syncAcceleration;

    static void FromJson(const nlohmann::json& value, GameListPcVo& out);
    static nlohmann::json ToJson(const GameListPcVo& game);

    LaunchPlatformType GetLaunchPlatformType() const;
};

// The slim game item of the trending-search lists.
struct SearchGameVo {
    int32_t id = 0;
    std::wstring gameName;
    std::wstring englishName;
    std::wstring icon;
    std::wstring icon2;
    std::wstring packageId;
    int32_t freeStatus = 0;

    static void FromJson(const nlohmann::json& value, SearchGameVo& out);
};

}  // namespace korvane
