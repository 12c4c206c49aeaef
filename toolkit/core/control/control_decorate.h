#pragma once

#include <windows.h>

#include <d2d1.h>

namespace Weft {

// An animation attached to a control under a name; the control owns it and,
// to destroy it, stops it first. UI thread only.
class CControlDecorate {
public:
    virtual ~CControlDecorate() = default;
    virtual void Stop() = 0;
};

// Draws over a control with Direct2D once per paint, in the phase it names:
// 0 inside the control's clip and opacity, 1 after them. The control owns it
// and ends it with Release.
class IControlPaintHook {
public:
    virtual void Paint(ID2D1RenderTarget* target, const RECT& rect, class CControlUI* control) = 0;
    virtual int GetPhase() const = 0;
    virtual void Release() = 0;

protected:
    ~IControlPaintHook() = default;
};

}  // namespace Weft
