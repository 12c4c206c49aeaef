#pragma once

namespace Weft {
class CControlUI;
class CWindowManagerUI;
}  // namespace Weft

namespace Tarnvex {

// What the bubble and pop presenters share about their layer's picture and tree.
// UI thread only.
struct AdvertLayer {
    AdvertLayer() = delete;

    // Removes and destroys the control through its parent container; false when it has
    // no parent that is one.
    static bool RemoveFromParent(Weft::CControlUI* control);
    // The picture's pixel size through the window's image cache; false when it cannot
    // be loaded.
    static bool PictureSize(Weft::CWindowManagerUI* manager, const wchar_t* path, int& width, int& height);
};

}  // namespace Tarnvex
