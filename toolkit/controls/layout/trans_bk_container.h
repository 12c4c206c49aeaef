#pragma once

#include <windows.h>

#include "toolkit/controls/layout/container.h"
#include "toolkit/core/graphics/memory_surface.h"

namespace Weft {

// A container that paints a captured snapshot of a window or the screen as
// its background ("TransBkContainer"). UI thread only.
class CTransBkContainerUI : public CContainerUI {
public:
    ~CTransBkContainerUI() override;

    const wchar_t* GetControlClass() const override;
    void* QueryInterfaceByName(const wchar_t* name) override;
    void PaintBkImage(HDC dc) override;

    // Copies what `window` shows (the screen without one) from the corner of
    // `area` (or the origin), `area`'s size or else the window's (or the
    // screen's). False for an empty size or when nothing could be copied.
    bool CaptureBackground(HWND window, const RECT* area);
    void FreeSnapshot();

private:
    CMemorySurface m_snapshot;
};

}  // namespace Weft
