#pragma once

#include <string>

#include "adverts/advert_listener_registry.h"

namespace Weft {
class CControlUI;
}

namespace Tarnvex {

// What the three advert presenters share: what a click on an advert does, and the
// pictures. UI thread only. The two playback operations are defined with the advert
// windows (adverts/ui), which link the toolkit.
class AdvertHelper {
public:
    AdvertHelper() = delete;

    // By the advert's jumpType: 1 starts its game, 2 opens its page in the embedded web
    // dialog, 3 opens its link in the user's browser with the user's token where the
    // link says "{TOKEN}"; any other type only logs. source names the presenter in
    // every log line of the click.
    static void HandleAdvertClick(const AdvertWithPath& item, const std::wstring& source);

    // Replaces every occurrence, left to right; a replacement is not searched again.
    // An empty search text changes nothing.
    static void ReplaceAll(std::wstring& text, const std::wstring& search, const std::wstring& replacement);

    // Whether the path's last extension is ".webp", in any letter case.
    static bool IsWebpImage(const std::wstring& path);

    // Plays the control's background picture from its first frame: the playback
    // attached on first use, restarted afterwards. A null control does nothing.
    static void PlayAnimatedImage(Weft::CControlUI* control);
    // Ends that playback; the current frame stays.
    static void StopAnimatedImage(Weft::CControlUI* control);

private:
    static void ActivateGame(const korvane::Advert& advert, const std::wstring& source);
    static void OpenExternalLink(const korvane::Advert& advert, const std::wstring& source);
};

}  // namespace Tarnvex
