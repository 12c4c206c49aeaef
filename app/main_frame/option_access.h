#pragma once

namespace Weft {
class CControlUI;
}

// The option (tab) state of a control found by name, for the window's handlers that
// hold only a control pointer.
namespace option_access {

// False for a null control or one that is not an option.
bool IsSelected(Weft::CControlUI* control);
// Selects with notification: "selectchanged" arrives before the call returns, and only
// when the state changes.
void Select(Weft::CControlUI* control);

}  // namespace option_access
