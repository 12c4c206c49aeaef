#pragma once

namespace Weft {

// Gives the control base and the window manager the canvas's drawing
// functions; the program calls it once at start-up, before any window paints.
void InstallCanvasLink();

}  // namespace Weft
