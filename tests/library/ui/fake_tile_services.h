/*
 * Stands in for the tile's services and records every call for the test. Downloads get ids 1, 2, 3
 * in request order, and each callback is kept in pending under its id so the test can complete it
 * later. Cancellations and stop overlays are only logged, and only the latest overlay's completion
 * is kept.
 */
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "library/ui/game_tile_services.h"

namespace tile_test {

// The tile's neighbours, steered and observed by the test.
struct FakeTileServices : Weft::GameTileServices {
    std::wstring cacheFolder;
    std::vector<std::wstring> downloads;
    std::map<uint64_t, CachedDownloader::Callback> pending;
    std::vector<uint64_t> cancelled;
    std::vector<std::pair<int32_t, std::wstring>> stops;
    std::function<void()> stopCompletion;

    // The cover path is the cache folder plus the URL without its first 8 characters; a URL
    // shorter than that makes substr throw.
    std::wstring CachedCoverPath(const std::wstring& url) override { return cacheFolder + L"\\" + url.substr(8); }
    uint64_t StartDownload(const std::wstring& url, CachedDownloader::Callback callback) override {
        downloads.push_back(url);
        pending[downloads.size()] = std::move(callback);
        return downloads.size();
    }
    void CancelDownload(uint64_t id) override { cancelled.push_back(id); }
    void ShowStopOverlay(tarnvex::AccelError reason, const std::wstring& text, std::function<void()> done) override {
        stops.push_back({static_cast<int32_t>(reason), text});
        stopCompletion = std::move(done);
    }
};

}  // namespace tile_test
