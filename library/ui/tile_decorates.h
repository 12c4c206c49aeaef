#pragma once

namespace Weft {

class CControlUI;

// The decorates of the game tiles (kept apart from the button's header, whose image
// kinds differ from the decorates').

// The tiles' hover zoom of a control's background: under the mouse it zooms in by 15 %
// over 300 ms (again from the start when it was zoomed before); otherwise it zooms back.
// Nothing for a null control. UI thread only.
void HoverZoom(CControlUI* control, bool hovered);
// Plays or stops the animated background of the accelerating panel's border; nothing
// unless the background has frames to play.
void PlayAnimatedBackground(CControlUI* control, bool play);

}  // namespace Weft
