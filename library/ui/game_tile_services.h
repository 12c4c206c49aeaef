#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "accel/accel_error.h"
#include "api/game_info.h"
#include "foundation/net/cached_downloader.h"

namespace Weft {

// What a game tile needs of the program: the acceleration state of its game, the
// supported list, cover downloads and the stop overlay. The program's set is made by
// the item factory; tests give fakes. UI thread only.
class GameTileServices {
public:
    virtual ~GameTileServices() = default;
    // 1 idle, 2 starting, 3 accelerating, for the game by its server id.
    virtual int32_t GetAccelState(const GameInfo& game) = 0;
    // Whole seconds of the current acceleration.
    virtual uint64_t GetElapsedSeconds() = 0;
    // The supported list's record of the game; id 0 when the list lacks it.
    virtual korvane::GameListPcVo FindSupportedGame(const GameInfo& game) = 0;
    // Where the cover of the URL lies when it was downloaded before.
    virtual std::wstring CachedCoverPath(const std::wstring& url) = 0;
    virtual uint64_t StartDownload(const std::wstring& url, CachedDownloader::Callback callback) = 0;
    virtual void CancelDownload(uint64_t id) = 0;
    // Stops the acceleration behind the overlay, then runs the completion.
    virtual void ShowStopOverlay(tarnvex::AccelError reason,
                                 const std::wstring& text,
                                 std::function<void()> completion) = 0;
};

// The program's services: the acceleration model, the process's downloader and the
// activation dialogs registered for the game lists. Lives until the process ends.
GameTileServices& ProgramTileServices();

}  // namespace Weft
