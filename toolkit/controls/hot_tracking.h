#pragma once

#include <cstdint>

namespace Weft {

class CControlUI;
struct ControlEvent;

// What TrackHot made of an event.
enum class HotEvent { kOther, kEnter, kLeaveInside, kLeave };

// The hot bit (0x08 of `state`) as the list rows, header items and combo box
// keep it: MouseEnter over the enabled control sets it; MouseLeave while the
// pointer is still inside registers the control with the window's
// input-control list and keeps it, else clears it and unregisters. `changed`
// says whether the bit flipped, so the caller repaints.
HotEvent TrackHot(CControlUI& control, uint32_t& state, const ControlEvent& event, bool& changed);

}  // namespace Weft
