#pragma once

#include <windows.h>

namespace Weft {

class CControlUI;

// The control that owns a scroll bar, as the bar sees it: the control that takes the
// bar's events, focus and updates, and the scroll position the bar moves with its line and
// page steps. Every container is one for its own bars. UI thread only.
class IScrollOwnerUI {
public:
    virtual CControlUI* GetOwnerControl() = 0;
    virtual SIZE GetScrollPos() const = 0;
    virtual void SetScrollPos(SIZE position) = 0;
    virtual void ScrollLineUp() = 0;
    virtual void ScrollLineDown() = 0;
    virtual void ScrollPageUp() = 0;
    virtual void ScrollPageDown() = 0;
    virtual void ScrollLineLeft() = 0;
    virtual void ScrollLineRight() = 0;
    virtual void ScrollPageLeft() = 0;
    virtual void ScrollPageRight() = 0;

protected:
    ~IScrollOwnerUI() = default;
};

}  // namespace Weft
