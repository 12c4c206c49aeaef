#pragma once

#include <windows.h>

#include <cstdint>

namespace Weft {

class CContainerUI;

// What the rich text engine's host asks of the control it serves: the control itself
// (its window manager, scroll bars, focus and timers), the formats it starts from, and
// where the engine's view changes and notifications go. UI thread only.
class ITextHostOwnerUI {
public:
    virtual CContainerUI* GetHostControl() = 0;
    virtual bool IsRich() const = 0;
    virtual int GetFont() const = 0;
    virtual uint32_t GetTextColor() const = 0;
    virtual int GetLimitText() const = 0;
    // True when the control must repaint.
    virtual bool OnTxViewChanged() = 0;
    virtual void OnTxNotify(DWORD code, void* data) = 0;

protected:
    ~ITextHostOwnerUI() = default;
};

}  // namespace Weft
