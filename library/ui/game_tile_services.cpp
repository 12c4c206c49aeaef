/*
 * Supplies the program's GameTileServices by forwarding cover lookups, downloads and cancels to
 * the process-wide CachedDownloader, and stop requests to the activation dialogs registered with
 * LibraryServices.
 */
#include "library/ui/game_tile_services.h"

#include "foundation/log/log.h"
#include "library/library_services.h"

namespace Weft {

namespace {

class ProgramServices final : public GameTileServices {
public:
    std::wstring CachedCoverPath(const std::wstring& url) override {
        return CachedDownloader::Instance().CachedPath(url);
    }
    uint64_t StartDownload(const std::wstring& url, CachedDownloader::Callback callback) override {
        return CachedDownloader::Instance().StartDownload(url, std::move(callback));
    }
    void CancelDownload(uint64_t id) override { CachedDownloader::Instance().Cancel(id); }
    void ShowStopOverlay(tarnvex::AccelError reason,
                         const std::wstring& text,
                         std::function<void()> completion) override {
        // The dialogs are looked up on every call instead of being kept, so a registration made
        // later is still seen; without one the request is logged and dropped, and the completion
        // never runs.
        Tarnvex::ActivationDialogs* dialogs = Tarnvex::LibraryServices::Registered().dialogs;
        if (dialogs == nullptr) {
            ULOG(L"No stop overlay registered");
            return;
        }
        dialogs->ShowStopAccelOverlay(reason, text, std::move(completion));
    }
};

}  // namespace

GameTileServices& ProgramTileServices() {
    // Tiles of the last window may still ask while the process ends.
    static ProgramServices* const services = new ProgramServices();
    return *services;
}

}  // namespace Weft
