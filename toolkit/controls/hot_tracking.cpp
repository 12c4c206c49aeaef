/*
 * Keeps the hot bit of a caller-owned state word in step with mouse enter and leave events on a
 * control. A leave while the pointer is still inside keeps the control on the manager's
 * input-control list; a real leave clears the bit and takes it off.
 */
#include "toolkit/controls/hot_tracking.h"

#include "toolkit/controls/control_state.h"
#include "toolkit/core/control/control.h"
#include "toolkit/core/control/notify.h"
#include "toolkit/core/window_manager/window_manager.h"

namespace Weft {

HotEvent TrackHot(CControlUI& control, uint32_t& state, const ControlEvent& event, bool& changed) {
    changed = false;
    const bool inside = ::PtInRect(&control.GetPos(), event.ptMouse) != FALSE;
    CWindowManagerUI* manager = control.GetManager();
    if (event.Type == kEventMouseEnter) {
        // Enter sets the bit only for an enabled control under the pointer, and only if it was
        // clear, so changed stays false on repeats.
        if (control.IsEnabled() && inside && (state & kStateHot) == 0) {
            state |= kStateHot;
            changed = true;
        }
        return HotEvent::kEnter;
    }
    if (event.Type != kEventMouseLeave) return HotEvent::kOther;
    if (inside) {
        if (manager != nullptr) manager->RegisterInputControl(&control);
        return HotEvent::kLeaveInside;
    }
    if ((state & kStateHot) != 0) {
        state &= ~kStateHot;
        changed = true;
    }
    if (manager != nullptr) manager->UnregisterInputControl(&control);
    return HotEvent::kLeave;
}

}  // namespace Weft
