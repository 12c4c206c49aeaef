/*
 * Turns invalidation into painting for one window's control tree, in three ways: GDI into an
 * offscreen bitmap copied to the window, Direct2D onto the window DC, and per-pixel alpha layered
 * windows. Layered windows redraw an offscreen DIB and hand it to UpdateLayeredWindowIndirect.
 * Invalidate and InvalidateAll either mark the window's update region or, for layered windows,
 * grow m_rcLayeredUpdate and arm a timer. HandlePaint runs LayoutPass first and then picks a path
 * from m_d2dEnabled and m_bLayered. m_backdropVersion lets blurred controls tell whether what lies
 * under them changed. The same code keeps the process-wide list of live managers and the DPI
 * values that font rebuilding and control rescaling follow.
 */
#include <algorithm>

#include "foundation/task/main_thread.h"
#include "toolkit/core/control/container.h"
#include "toolkit/core/control/control.h"
#include "toolkit/core/control/control_blocks.h"
#include "toolkit/core/graphics/canvas_link.h"
#include "toolkit/core/graphics/dpi_scaling.h"
#include "toolkit/core/image/picture_budget.h"
#include "toolkit/core/window_manager/window_manager.h"

namespace Weft {

namespace {

constexpr uint32_t kDirtyOutline = 0xFFDC0000;
// How soon a layered window paints what waits: it has no WM_PAINT of its own.
constexpr UINT kLayeredPaintDelayMs = 10;

using UpdateLayeredWindowFn = BOOL(WINAPI*)(HWND, const UPDATELAYEREDWINDOWINFO*);

// The indirect form takes the dirty rectangle, so that a partial repaint copies only that.
UpdateLayeredWindowFn UpdateLayeredWindowFunction() {
    // Looked up once, on first use; a null result, on a system without the export, makes
    // SetLayered refuse and FinishLayered skip the update.
    static const auto function = reinterpret_cast<UpdateLayeredWindowFn>(
        reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleW(L"user32.dll"), "UpdateLayeredWindowIndirect")));
    return function;
}

// Every manager whose window was attached through Init, in attach order; ReloadAllImages walks it
// and DestroyControlState takes the manager out of it.
std::vector<CWindowManagerUI*>& LiveManagers() {
    // Lives as long as the process: managers of windows that close late
    // still leave it.
    static auto* managers = new std::vector<CWindowManagerUI*>();
    return *managers;
}

// FindControl callback for LayoutPass: adds each control whose layout is due to the CPointerArray
// passed as `data`, and returns null for every other control.
CControlUI* NeedsUpdate(CControlUI* control, void* data) {
    if (!control->IsUpdateNeeded()) return nullptr;
    static_cast<CPointerArray*>(data)->Add(control);
    return control;
}

// Whether `test` holds for a visible control in the tree from `control`, its own cover
// and containers' children included.
template <typename Test>
bool AnyVisibleControl(CControlUI* control, const Test& test) {
    // An invisible control hides its whole subtree and its cover, so the search stops there; the
    // cover is visited after the children.
    if (control == nullptr || !control->IsVisible()) return false;
    if (test(control)) return true;
    if (auto* container = static_cast<IContainerUI*>(control->QueryInterfaceByName(L"IContainer"))) {
        for (int i = 0; i < container->GetCount(); ++i) {
            if (AnyVisibleControl(container->GetItemAtIndex(i), test)) return true;
        }
    }
    return AnyVisibleControl(control->GetCover(), test);
}

bool IsBlurred(const CControlUI* control) {
    return control->GetBkBlurRadius() > 0;
}

// Calls `visit` for every pixel of a bottom-up DIB inside `rect`.
template <typename Visit>
void ForEachPixel(uint32_t* bits, int width, int height, const RECT& rect, Visit visit) {
    // Clamps the rectangle to the bitmap. The index handed to `visit` is the pixel's offset from
    // `bits`, so a second bitmap of the same size and layout (the mask in FinishLayered) can be
    // read at the same place.
    const int right = std::min<int>(rect.right, width);
    const int bottom = std::min<int>(rect.bottom, height);
    for (int y = std::max<int>(rect.top, 0); y < bottom; ++y) {
        // Bottom-up rows: y 0 is the last row in memory, so with height 100 the top line is row
        // 99.
        uint32_t* row = bits + static_cast<size_t>(height - 1 - y) * width;
        for (int x = std::max<int>(rect.left, 0); x < right; ++x)
            visit(row[x], static_cast<size_t>(&row[x] - bits));
    }
}

}  // namespace

const std::vector<CWindowManagerUI*>& CWindowManagerUI::GetManagers() {
    return LiveManagers();
}

void CWindowManagerUI::AttachToLiveManagers() {
    LiveManagers().push_back(this);
}

void CWindowManagerUI::DestroyControlState() {
    DeleteDelayedCleanup();
    m_aAsyncNotify.clear();
    m_mNameHash.RemoveAll();
    if (m_pRoot != nullptr) {
        // The root pointer is cleared before the tree is deleted, so anything reached during the
        // deletion finds no root.
        CControlUI* root = m_pRoot;
        m_pRoot = nullptr;
        root->Delete();
    }
    RemoveAllOptionGroups();
    RemoveAllTimers();
    DeleteOffscreen();
    auto& managers = LiveManagers();
    // Erase-remove drops every entry for this manager, and leaves the list as it was if the
    // manager was never attached.
    managers.erase(std::remove(managers.begin(), managers.end(), this), managers.end());
    // No window is left to make controls in again.
    if (managers.empty()) ReleaseControlBlocks();
}

SIZE CWindowManagerUI::GetClientSize() const {
    RECT client = {};
    ::GetClientRect(m_window, &client);
    return {client.right - client.left, client.bottom - client.top};
}

void CWindowManagerUI::Invalidate(RECT rect, const CControlUI* source) {
    CHECK_ON_MAIN_THREAD();
    // A change that lies inside every visible blurred control leaves the backdrop version as it
    // is; any other change bumps it.
    if (!IsInsideEveryBlur(source)) ++m_backdropVersion;
    // The rectangle is forced into non-negative, non-inverted form: {-5, 10, -8, 4} becomes {0,
    // 10, 0, 10}, an empty rectangle.
    if (rect.left < 0) rect.left = 0;
    if (rect.top < 0) rect.top = 0;
    if (rect.right < rect.left) rect.right = rect.left;
    if (rect.bottom < rect.top) rect.bottom = rect.top;
    if (m_bLayered) {
        AddLayeredUpdate(rect);
    } else if (m_window != nullptr) {
        ::InvalidateRect(m_window, &rect, FALSE);
    }
}

void CWindowManagerUI::InvalidateAll() {
    CHECK_ON_MAIN_THREAD();
    // A repaint of the whole window always counts as a backdrop change.
    ++m_backdropVersion;
    if (m_bLayered) {
        RECT client = {};
        ::GetClientRect(m_window, &client);
        AddLayeredUpdate(client);
    } else if (m_window != nullptr) {
        ::InvalidateRect(m_window, nullptr, FALSE);
    }
}

void CWindowManagerUI::AddLayeredUpdate(const RECT& rect) {
    // Read before the union: only the move from nothing waiting to something waiting starts the
    // timer.
    const bool waiting = !::IsRectEmpty(&m_rcLayeredUpdate);
    ::UnionRect(&m_rcLayeredUpdate, &m_rcLayeredUpdate, &rect);
    // The timer runs only while an area waits, so that an unchanging window never wakes.
    if (!waiting && !::IsRectEmpty(&m_rcLayeredUpdate) && m_window != nullptr)
        ::SetTimer(m_window, kLayeredTimerId, kLayeredPaintDelayMs, nullptr);
}

bool CWindowManagerUI::IsInsideEveryBlur(const CControlUI* source) const {
    // Counts the blurred controls on the source's parent chain, then the visible blurred controls
    // in the whole tree. With one blurred panel around the source and no other visible blur, 1 <=
    // 1 holds and the result is true. A null source, or one outside any blur, gives false.
    int blurredAncestors = 0;
    for (const CControlUI* control = source; control != nullptr; control = control->GetParent()) {
        if (IsBlurred(control)) ++blurredAncestors;
    }
    if (blurredAncestors == 0) return false;
    int blurred = 0;
    // The test returns false for every control, so the search never stops early and counts the
    // whole visible tree.
    AnyVisibleControl(m_pRoot, [&blurred](CControlUI* control) {
        if (IsBlurred(control)) ++blurred;
        return false;
    });
    return blurred <= blurredAncestors;
}

void CWindowManagerUI::SetLayered(bool on) {
    CHECK_ON_MAIN_THREAD();
    // Nothing happens when there is no window, when the state is unchanged, when the system's
    // major version is below 6, or when the system draws round corners.
    if (m_window == nullptr || on == m_bLayered || GetOsMajorVersion() < 6 || m_bSystemRoundCorner) return;
    const LONG style = ::GetWindowLongW(m_window, GWL_STYLE);
    // Child windows are left as they are, as is any system without UpdateLayeredWindowIndirect.
    if ((style & WS_CHILD) != 0 || UpdateLayeredWindowFunction() == nullptr) return;
    const LONG exStyle = ::GetWindowLongW(m_window, GWL_EXSTYLE);
    const LONG newExStyle = on ? (exStyle | WS_EX_LAYERED) : (exStyle & ~WS_EX_LAYERED);
    // Leaving layered mode drops the waiting area and its timer, since painting then comes through
    // WM_PAINT again.
    if (!on) {
        ::KillTimer(m_window, kLayeredTimerId);
        ::SetRectEmpty(&m_rcLayeredUpdate);
    }
    if (newExStyle != exStyle) ::SetWindowLongW(m_window, GWL_EXSTYLE, newExStyle);
    m_bLayered = on;
    // The root is laid out again because LayoutPass applies the layered inset only in layered
    // mode.
    if (m_pRoot != nullptr) m_pRoot->NeedUpdate();
    InvalidateAll();
}

void CWindowManagerUI::SetLayeredOpacity(BYTE opacity) {
    CHECK_ON_MAIN_THREAD();
    // The opacity becomes the constant alpha of FinishLayered's blend. m_bLayeredChanged makes the
    // next layered paint clear the offscreen, place the root again and repaint the mask.
    m_nOpacity = opacity;
    m_bLayeredChanged = true;
    InvalidateAll();
}

void CWindowManagerUI::SetOpacity(BYTE opacity) {
    CHECK_ON_MAIN_THREAD();
    m_nOpacity = opacity;
    // This form sets one alpha for the whole window through SetLayeredWindowAttributes rather than
    // per-pixel layering. For that reason m_bLayered is cleared and painting returns to WM_PAINT.
    if (m_window == nullptr || GetOsMajorVersion() < 6) return;
    using SetAttributesFn = BOOL(WINAPI*)(HWND, COLORREF, BYTE, DWORD);
    static const auto setAttributes = reinterpret_cast<SetAttributesFn>(
        reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleW(L"user32.dll"), "SetLayeredWindowAttributes")));
    if (setAttributes == nullptr) return;
    const LONG exStyle = ::GetWindowLongW(m_window, GWL_EXSTYLE);
    if ((exStyle & WS_EX_LAYERED) == 0) ::SetWindowLongW(m_window, GWL_EXSTYLE, exStyle | WS_EX_LAYERED);
    setAttributes(m_window, 0, opacity, LWA_ALPHA);
    m_bLayered = false;
    InvalidateAll();
}

void CWindowManagerUI::SetLayeredImage(const wchar_t* image) {
    CHECK_ON_MAIN_THREAD();
    // Only the attribute string is kept here; FinishLayered paints it into the mask, and
    // PaintLayeredGdi stops clearing pixels while it is set.
    m_layeredImage.Clear();
    m_layeredImage.attributeString = image;
    if (ICanvasLink* canvas = GetCanvasLink()) canvas->PaintImage(nullptr, this, RECT{}, RECT{}, m_layeredImage);
}

bool CWindowManagerUI::HasVisibleBlur(CControlUI* control) const {
    return AnyVisibleControl(control, IsBlurred);
}

// A blur is stale when its control is visible but reports no current blurred backdrop.
bool CWindowManagerUI::HasStaleBlur(CControlUI* control) const {
    return AnyVisibleControl(
        control, [](const CControlUI* visible) { return IsBlurred(visible) && !visible->HasCurrentBlurredBackdrop(); });
}

void CWindowManagerUI::ReleaseControlDeviceResources(CControlUI* control) {
    // Walks the same order as AnyVisibleControl, children then cover, but reaches hidden controls
    // too.
    if (control == nullptr) return;
    control->ReleaseDeviceResources();
    if (auto* container = static_cast<IContainerUI*>(control->QueryInterfaceByName(L"IContainer"))) {
        for (int i = 0; i < container->GetCount(); ++i)
            ReleaseControlDeviceResources(container->GetItemAtIndex(i));
    }
    ReleaseControlDeviceResources(control->GetCover());
}

void CWindowManagerUI::HandleSize(WPARAM wParam, LPARAM lParam) {
    CHECK_ON_MAIN_THREAD();
    // The focused control hears of the size change before any layout is asked for.
    if (m_pFocus != nullptr) {
        ControlEvent event;
        event.Type = kEventWindowSize;
        event.pSender = m_pFocus;
        event.dwTimestamp = ::GetTickCount64();
        event.ptMouse = m_ptLastMousePos;
        event.wParam = wParam;
        event.lParam = lParam;
        m_pFocus->Event(event);
    }
    if (m_pRoot != nullptr) m_pRoot->NeedUpdate();
    // A layered window repaints only its waiting area, so a size change must add all of it.
    if (m_bLayered) InvalidateAll();
}

bool CWindowManagerUI::LayoutPass(const RECT& client) {
    // A waiting focus move comes first; while a layout is still due it waits again, for
    // the paint after this one.
    if (m_bFocusNeeded) FocusNextTabStop(true);
    // Cleared again by HandlePaint after the paint, or here when the layered first-layout path
    // gives up.
    m_bIsPainting = true;
    if (m_bUpdateNeeded) {
        m_bUpdateNeeded = false;
        // An empty client area, as for a minimised window, lays nothing out; the owed layout is
        // already marked done.
        if (::IsRectEmpty(&client)) return true;
        if (m_pRoot->IsUpdateNeeded()) {
            // The offscreen is dropped because a full layout may come with a new client size;
            // HandlePaint makes it again at the current size.
            DeleteOffscreen();
            RECT rect = client;
            if (m_bLayered) {
                rect.left += m_rcLayeredInset.left;
                rect.top += m_rcLayeredInset.top;
                rect.right -= m_rcLayeredInset.right;
                rect.bottom -= m_rcLayeredInset.bottom;
            }
            m_pRoot->SetPos(rect, true);
        } else {
            m_aFoundControls.Empty();
            // Only the controls marked for update are laid out again, each at the rectangle it
            // already has; a floating control is placed from its relative position.
            m_pRoot->FindControl(NeedsUpdate, &m_aFoundControls, kFindVisible | kFindUpdateTest | kFindMeFirst);
            for (int i = 0; i < m_aFoundControls.GetSize(); ++i) {
                auto* control = static_cast<CControlUI*>(m_aFoundControls[i]);
                control->SetPos(control->IsFloat() ? control->GetRelativePos() : control->GetPos(), true);
            }
        }
        if (m_bFirstLayout) {
            m_bFirstLayout = false;
            // The first layout sends windowinit. A layered window whose look changed meanwhile
            // then starts over with a full invalidation and skips this paint.
            SendNotify(m_pRoot, L"windowinit", 0, 0, false);
            if (m_bLayered && m_bLayeredChanged) {
                InvalidateAll();
                m_bIsPainting = false;
                return false;
            }
        }
    } else if (m_bLayered && m_bLayeredChanged) {
        // The layered look changed without a layout being due: the offscreen is set to all zero,
        // then the root is placed again inside the inset.
        if (uint32_t* bits = m_offscreen.Bits()) {
            const SIZE size = GetClientSize();
            std::fill(bits, bits + static_cast<size_t>(size.cx) * size.cy, 0u);
        }
        m_pRoot->SetPos({client.left + m_rcLayeredInset.left, client.top + m_rcLayeredInset.top,
                         client.right - m_rcLayeredInset.right, client.bottom - m_rcLayeredInset.bottom},
                        true);
    }
    return true;
}

void CWindowManagerUI::HandlePaint() {
    CHECK_ON_MAIN_THREAD();
    PAINTSTRUCT ps = {};
    if (m_pRoot == nullptr) {
        const HDC dc = ::BeginPaint(m_window, &ps);
        if (ICanvasLink* canvas = GetCanvasLink()) canvas->FillColor(dc, ps.rcPaint, 0xFF000000);
        ::EndPaint(m_window, &ps);
        return;
    }
    RECT client = {};
    ::GetClientRect(m_window, &client);
    RECT paint = {};
    if (m_bLayered) {
        // Nothing waits: BeginPaint and EndPaint still validate the region, so WM_PAINT stops
        // coming.
        if (::IsRectEmpty(&m_rcLayeredUpdate)) {
            ::BeginPaint(m_window, &ps);
            ::EndPaint(m_window, &ps);
            return;
        }
        // The waiting area is taken and emptied before painting, so an invalidation made while
        // painting starts the timer afresh.
        paint = m_rcLayeredUpdate;
        ::SetRectEmpty(&m_rcLayeredUpdate);
        paint.right = std::min(paint.right, client.right);
        paint.bottom = std::min(paint.bottom, client.bottom);
    } else if (!::GetUpdateRect(m_window, &paint, FALSE)) {
        return;
    }
    // LayoutPass returns false only after it has already asked for a fresh full paint.
    if (!LayoutPass(client)) return;
    // A background blur needs everything beneath it redrawn, but only when it must be
    // made again: what lies under it changed, or it moved.
    if (m_d2dEnabled && HasStaleBlur(m_pRoot)) paint = client;
    // A plain window that paints with Direct2D draws onto the window itself: a GDI
    // bitmap of its size would be made again after every layout of the root and never
    // drawn into.
    const bool needsOffscreen = m_bLayered || !m_d2dEnabled;
    // When the offscreen can't be made the region is still validated, so the window doesn't loop
    // on WM_PAINT.
    if (needsOffscreen && !m_offscreen && !MakeOffscreen(client)) {
        ::BeginPaint(m_window, &ps);
        ::EndPaint(m_window, &ps);
        m_bIsPainting = false;
        return;
    }
    ::BeginPaint(m_window, &ps);
    // While the paint runs, m_paintBackdropVersion holds the version the paint is based on; it
    // goes back to 0 afterwards.
    m_paintBackdropVersion = m_backdropVersion;
    // Only the plain GDI path leaves a full copy of the painted window in the offscreen.
    m_offscreenHoldsPaint = !m_d2dEnabled && !m_bLayered;
    bool direct2DFailed = false;
    if (m_d2dEnabled) {
        direct2DFailed = !(m_bLayered ? PaintDirect2DLayered(client, paint) : PaintDirect2DWindow(client, paint));
    } else if (m_bLayered) {
        PaintLayeredGdi(paint);
        FinishLayered(client, paint);
    } else {
        PaintOffscreenGdi(paint);
    }
    m_paintBackdropVersion = 0;
    m_bIsPainting = false;
    m_bLayeredChanged = false;
    // A focus move that waits for this layout asked for its paint before BeginPaint,
    // which swallowed the request: ask again, or the move would wait for a repaint
    // that nothing may ever ask for.
    if (m_bUpdateNeeded || m_bFocusNeeded) InvalidateAll();
    ::EndPaint(m_window, &ps);
    if (!m_d2dEnabled) return;
    // A successful pass re-arms the single retry.
    if (!direct2DFailed) {
        m_bD2DRetry = false;
    } else if (!m_bD2DRetry) {
        // New Direct2D objects get one more try; a second failure in a row
        // asks for nothing more.
        m_bD2DRetry = true;
        InvalidateAll();
    }
}

bool CWindowManagerUI::MakeOffscreen(const RECT& client) {
    // A layered window needs a DIB whose 32-bit pixels can be cleared and masked; otherwise a
    // bitmap compatible with the window DC serves BitBlt.
    const int width = client.right - client.left;
    const int height = client.bottom - client.top;
    return m_bLayered ? m_offscreen.CreateDib(m_paintDc, width, height)
                      : m_offscreen.CreateCompatible(m_paintDc, width, height);
}

void CWindowManagerUI::DeleteOffscreen() {
    m_offscreen.Reset();
    m_mask.Reset();
    m_offscreenHoldsPaint = false;
}

void CWindowManagerUI::PaintTree(HDC dc, const RECT& paint) {
    // Held for the whole tree paint, the post-paint overlays included.
    const PicturePaint pictures;
    m_pRoot->Paint(dc, paint, nullptr);
    // Post-paint controls draw after the whole tree, on top of it, within the same paint
    // rectangle.
    for (CControlUI* overlay : m_aPostPaintControls)
        overlay->DoPostPaint(dc, paint);
    // "showdirty": each repainted area outlined in red, to see what a change repaints.
    ICanvasLink* canvas = GetCanvasLink();
    if (m_bShowUpdateRect && !m_bLayered && canvas != nullptr) canvas->DrawRect(dc, paint, 1, kDirtyOutline, 0);
}

bool CWindowManagerUI::PaintTreeInto(HDC dc, SIZE size, const RECT& paint, CControlUI* stopControl) {
    CHECK_ON_MAIN_THREAD();
    if (m_pRoot == nullptr) return true;
    const PicturePaint pictures;
    // Paints only the root's tree, stopping at stopControl; unlike PaintTree it adds no post-paint
    // overlays and no dirty outline.
    const auto content = [this, stopControl](HDC target, const RECT& rect) {
        m_pRoot->Paint(target, rect, stopControl);
    };
    if (!m_d2dEnabled) {
        // SaveDC and RestoreDC undo whatever DC state the controls leave behind.
        const int saved = ::SaveDC(dc);
        content(dc, paint);
        ::RestoreDC(dc, saved);
        return true;
    }
    // Under Direct2D the pass is bound as a client area of `size` with its origin at 0, 0.
    return RunDirect2DPass(dc, {0, 0, size.cx, size.cy}, paint, content);
}

bool CWindowManagerUI::PaintDirect2DWindow(const RECT& client, const RECT& paint) {
    // m_failPassesForTesting forces that many failed passes, releasing resources as a real failure
    // would, so HandlePaint's retry can run.
    if (m_failPassesForTesting > 0) {
        --m_failPassesForTesting;
        ReleaseDeviceResources();
        return false;
    }
    return RunDirect2DPass(m_paintDc, client, paint, [this](HDC key, const RECT& rect) { PaintTree(key, rect); });
}

bool CWindowManagerUI::PaintDirect2DLayered(const RECT& client, const RECT& paint) {
    // Direct2D draws into the offscreen DIB's DC, and the layered window is updated only after a
    // successful pass.
    if (!RunDirect2DPass(m_offscreen.Dc(), client, paint,
                         [this](HDC key, const RECT& rect) { PaintTree(key, rect); })) {
        return false;
    }
    FinishLayered(client, paint);
    return true;
}

void CWindowManagerUI::PaintOffscreenGdi(const RECT& paint) {
    // Paints into the offscreen, then copies just the paint rectangle to the window, at the same
    // coordinates in both.
    const HDC offscreen = m_offscreen.Dc();
    const int saved = ::SaveDC(offscreen);
    PaintTree(offscreen, paint);
    ::RestoreDC(offscreen, saved);
    ::BitBlt(m_paintDc, paint.left, paint.top, paint.right - paint.left, paint.bottom - paint.top, offscreen,
             paint.left, paint.top, SRCCOPY);
}

void CWindowManagerUI::PaintLayeredGdi(const RECT& paint) {
    const HDC offscreen = m_offscreen.Dc();
    const int saved = ::SaveDC(offscreen);
    const SIZE size = GetClientSize();
    // Without a layered image the paint area is zeroed first, so pixels drawn there earlier don't
    // show through new transparent ones; with an image the pixels stay.
    if (m_layeredImage.attributeString.IsEmpty()) {
        ForEachPixel(m_offscreen.Bits(), size.cx, size.cy, paint, [](uint32_t& pixel, size_t) { pixel = 0; });
    }
    PaintTree(offscreen, paint);
    ::RestoreDC(offscreen, saved);
}

void CWindowManagerUI::FinishLayered(const RECT& client, const RECT& paint) {
    const int width = client.right - client.left;
    const int height = client.bottom - client.top;
    ICanvasLink* canvas = GetCanvasLink();
    if (!m_layeredImage.attributeString.IsEmpty() && canvas != nullptr) {
        const RECT area = {client.left + m_rcLayeredInset.left, client.top + m_rcLayeredInset.top,
                           client.right - m_rcLayeredInset.right, client.bottom - m_rcLayeredInset.bottom};
        // The mask DIB is made once and kept until DeleteOffscreen; a freshly made mask is marked
        // changed so that it is painted before use.
        bool ready = static_cast<bool>(m_mask);
        if (!ready && m_mask.CreateDib(m_paintDc, width, height)) {
            ready = true;
            m_bLayeredChanged = true;
        }
        if (ready && m_bLayeredChanged) {
            // The mask is cleared and the image painted inside the inset area whenever the layered
            // look changed.
            std::fill(m_mask.Bits(), m_mask.Bits() + static_cast<size_t>(width) * height, 0u);
            canvas->PaintImage(m_mask.Dc(), this, area, area, m_layeredImage);
        }
        // When the image has alpha, each offscreen pixel in the paint area takes the mask's alpha
        // and has its colour scaled by it, the premultiplied form AC_SRC_ALPHA expects: alpha 128
        // and red 200 give red 200 * 128 / 255 = 100.
        if (ready && m_layeredImage.image != nullptr && m_layeredImage.image->hasAlpha) {
            const uint32_t* mask = m_mask.Bits();
            ForEachPixel(m_offscreen.Bits(), width, height, paint, [mask](uint32_t& pixel, size_t index) {
                const uint32_t a = mask[index] >> 24;
                const uint32_t r = ((pixel >> 16) & 0xFF) * a / 255;
                const uint32_t g = ((pixel >> 8) & 0xFF) * a / 255;
                const uint32_t b = (pixel & 0xFF) * a / 255;
                pixel = (a << 24) | (r << 16) | (g << 8) | b;
            });
        }
    }
    RECT window = {};
    ::GetWindowRect(m_window, &window);
    // The window keeps its screen position; the size handed over is the client size.
    POINT position = {window.left, window.top};
    SIZE size = {width, height};
    POINT source = {0, 0};
    BLENDFUNCTION blend = {AC_SRC_OVER, 0, m_nOpacity, AC_SRC_ALPHA};
    // A change of size or opacity invalidates the whole window, so the dirty rectangle is
    // then all of it; a call that resizes the window takes none, as all of it is new.
    const bool resizes = window.right - window.left != width || window.bottom - window.top != height;
    UPDATELAYEREDWINDOWINFO info = {};
    info.cbSize = sizeof(info);
    info.hdcDst = m_paintDc;
    info.pptDst = &position;
    info.psize = &size;
    info.hdcSrc = m_offscreen.Dc();
    info.pptSrc = &source;
    info.pblend = &blend;
    info.dwFlags = ULW_ALPHA;
    info.prcDirty = resizes ? nullptr : &paint;
    if (UpdateLayeredWindowFn update = UpdateLayeredWindowFunction()) update(m_window, &info);
}

void CWindowManagerUI::SetDpiAwareness(int mode) {
    CHECK_ON_MAIN_THREAD();
    m_dpiAwareness = mode;
    // Only mode 1 reads the system scale; any other mode is only recorded.
    if (mode != 1) return;
    m_bScaling = IsDpiScaling();
    m_scale = (m_bScaling && GetDpiScale() > 0.0f) ? GetDpiScale() : 1.0f;
    // The DPI is the scale times 96, rounded: a scale of 1.25 gives 120.
    m_dpiX = m_dpiY = static_cast<int>(m_scale * 96.0f + 0.5f);
}

bool CWindowManagerUI::SetDpiValues(int dpiX, int dpiY, float scale) {
    CHECK_ON_MAIN_THREAD();
    // Non-positive values fall back: dpiX to 96, dpiY to dpiX and scale to 1; scaling counts as on
    // only above 1.
    if (dpiX <= 0) dpiX = 96;
    if (dpiY <= 0) dpiY = dpiX;
    if (scale <= 0.0f) scale = 1.0f;
    const bool scaling = scale > 1.0f;
    // The result tells the caller whether anything changed, so an unchanged DPI costs no rebuild.
    const bool changed = dpiX != m_dpiX || dpiY != m_dpiY || scale != m_scale || scaling != m_bScaling;
    m_dpiX = dpiX;
    m_dpiY = dpiY;
    m_scale = scale;
    m_bScaling = scaling;
    return changed;
}

bool CWindowManagerUI::OnDpiChanged(int dpiX, int dpiY) {
    CHECK_ON_MAIN_THREAD();
    // Acts only in mode 1 of SetDpiAwareness.
    if (m_dpiAwareness != 1) return false;
    if (dpiX == 0) dpiX = 96;
    if (dpiY == 0) dpiY = dpiX;
    // The scale follows the horizontal DPI alone: 144 gives 1.5.
    const float scale = static_cast<float>(static_cast<unsigned int>(dpiX)) / 96.0f;
    if (!SetDpiValues(dpiX, dpiY, scale)) return false;
    // Global scaling is updated first; RebuildAllFonts then computes sizes through SizeInUse,
    // which reads IsDpiScaling and GetDpiScale.
    SetDpiScaling(m_bScaling);
    SetDpiScale(m_scale > 0.0f ? m_scale : 1.0f);
    RebuildAllFonts();
    // Controls rescale and are laid out again; with no root, the manager's own layout flag is set
    // instead.
    if (m_pRoot != nullptr) {
        m_pRoot->OnDpiScaleChanged();
        m_pRoot->NeedUpdate();
    } else {
        NeedUpdate();
    }
    InvalidateAll();
    return true;
}

}  // namespace Weft
