/*
 * Turns what is cached about a game's start, plus its launcher list, into a decision: mode 1 with
 * a platform, mode 2 with a link, or mode 0 to ask the user.
 */
#include "accel/engine/start_mode.h"

#include <algorithm>

namespace {

constexpr int32_t kAsk = 0;
constexpr int32_t kThroughPlatform = 1;
constexpr int32_t kThroughLink = 2;

}  // namespace

StartModeDecision ResolveStartMode(const StartModeRequest& request) {
    const std::vector<int32_t>& available = request.availablePlatforms;
    if (!request.hasCached) {
        // Only one way to start: no need to ask.
        if (available.size() == 1) return {kThroughPlatform, available.front(), std::wstring()};
        return {kAsk, 0, std::wstring()};
    }
    // A nonzero cached platform takes priority over any link; if that platform is no longer
    // offered, the user is asked and the link is not tried.
    if (request.cachedPlatform != 0) {
        const bool listed = std::find(available.begin(), available.end(), request.cachedPlatform) != available.end();
        if (request.cachedPlatformAvailable && listed)
            return {kThroughPlatform, request.cachedPlatform, std::wstring()};
        return {kAsk, 0, std::wstring()};
    }
    if (request.cachedLinkUsable) return {kThroughLink, 0, request.cachedLink};
    return {kAsk, 0, std::wstring()};
}
