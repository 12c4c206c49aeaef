#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "accel/accel_error.h"
#include "foundation/net/cached_downloader.h"

namespace Weft {

// What a game tile needs of the program besides the acceleration model: cover
// downloads and the stop overlay. Tests give fakes. UI thread only.
class GameTileServices {
public:
    virtual ~GameTileServices() = default;
    // Where the cover of the URL lies when it was downloaded before.
    virtual std::wstring CachedCoverPath(const std::wstring& url) = 0;
    virtual uint64_t StartDownload(const std::wstring& url, CachedDownloader::Callback callback) = 0;
    virtual void CancelDownload(uint64_t id) = 0;
    // Stops the acceleration behind the overlay, then runs the completion.
    virtual void ShowStopOverlay(tarnvex::AccelError reason,
                                 const std::wstring& text,
                                 std::function<void()> completion) = 0;
};

// The largest a game's cover is drawn (a tile's picture): what its decoding may cost.
void AllowCoverPicture(const std::wstring& path);

// The program's services: the process's downloader and the activation dialogs
// registered for the game lists. Lives until the process ends.
GameTileServices& ProgramTileServices();

}  // namespace Weft
