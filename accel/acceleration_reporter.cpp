#include "accel/acceleration_reporter.h"

#include "foundation/strings/strings.h"

namespace tarnvex {

ReportedGame ReportedGameOf(const GameInfo& game, const RegionEntry& region, int memberType) {
    ReportedGame reported;
    reported.gameId = game.detail.id;
    reported.gameName = utility::wideToUtf8(game.detail.gameName);
    reported.packageName = utility::wideToUtf8(game.detail.packageId);
    reported.memberType = memberType;
    reported.regionId = utility::wideToUtf8(region.regionId);
    reported.regionName = utility::wideToUtf8(region.regionName);
    return reported;
}

}  // namespace tarnvex
