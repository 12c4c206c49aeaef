#pragma once

#include <functional>
#include <vector>

#include "accel/game_acceleration.h"
#include "accel/region_entry.h"
#include "discovery/game_info.h"

namespace Weft {
class CControlUI;
}

// Lets the user pick the region a game is accelerated in, one option per region of the
// game's server list (the global region when it has none), each with the single node of
// automatic matching. It only reports the choice. UI thread only.
class NodeSelectionDialog {
public:
    // `confirmed` is true only when "立即加速" closed the dialog; the region is the
    // selection at that moment.
    using Callback = std::function<void(bool confirmed, const RegionEntry& region)>;

    // The callback runs once when the dialog closes; never when its skin cannot be built.
    // The acceleration tells the region already accelerated; it outlives the dialog.
    static void Show(GameAcceleration& acceleration,
                     Callback callback,
                     const GameInfo& game,
                     const RegionEntry& initial);

    NodeSelectionDialog(GameAcceleration& acceleration, const GameInfo& game, const RegionEntry& initial);
    NodeSelectionDialog(const NodeSelectionDialog&) = delete;
    NodeSelectionDialog& operator=(const NodeSelectionDialog&) = delete;

private:
    bool OnClose(void* param);
    bool OnAccelerate(void* param);
    bool OnRegion(void* param);
    Weft::CControlUI* Find(const wchar_t* name) const;
    void BuildRegionItems();
    void UpdateSelection();

    GameAcceleration& acceleration_;
    GameInfo game_;
    std::vector<RegionEntry> regions_;
    RegionEntry current_;
    Weft::CControlUI* dialog_ = nullptr;
};
