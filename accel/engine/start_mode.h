#pragma once

#include <cstdint>
#include <string>
#include <vector>

// What the start button knows of a game's cached start type and its launchers.
struct StartModeRequest {
    bool hasCached = false;
    int32_t cachedPlatform = 0;
    std::wstring cachedLink;
    bool cachedPlatformAvailable = false;  // cachedPlatform is among the game's launchers
    bool cachedLinkUsable = false;         // cachedLink names an existing .exe, .url or .lnk file
    std::vector<int32_t> availablePlatforms;
};

// 0 ask the user, 1 start through the platform, 2 run the link.
struct StartModeDecision {
    int32_t mode = 0;
    int32_t platform = 0;
    std::wstring link;
};

StartModeDecision ResolveStartMode(const StartModeRequest& request);
