#pragma once

#include <windows.h>

#include <d2d1_1.h>

#include <functional>
#include <memory>
#include <vector>

#include <wrl/client.h>

namespace Weft {

class IPaintResourcesUI;

// One pushed clip of a Direct2D paint pass.
struct D2DClipEntry {
    enum Kind { kClip = 1, kLayer = 2 };

    Kind kind = kClip;
    D2D1_RECT_F clipRect = {};
    D2D1_ANTIALIAS_MODE antialiasMode = D2D1_ANTIALIAS_MODE_PER_PRIMITIVE;
    // Where the entry lets drawing through, in the target's pixels: a clip's
    // rectangle as pushed; for a layer, the part of its bounds and mask that
    // the clips below leave visible, the only pixels it clears and composes.
    D2D1_RECT_F deviceRect = {};
    // A layer's parameters; the mask and the opacity brush are held here.
    D2D1_LAYER_PARAMETERS parameters = {};
    Microsoft::WRL::ComPtr<ID2D1Geometry> geometricMask;
    Microsoft::WRL::ComPtr<ID2D1Brush> opacityBrush;
    // A layer draws into a target bitmap of its own, composed onto the target
    // below it when popped: Direct2D layers are not available everywhere the
    // program runs, and this form behaves the same wherever they are.
    Microsoft::WRL::ComPtr<ID2D1Bitmap1> layer;
    Microsoft::WRL::ComPtr<ID2D1Image> targetBelow;
    // A layer that only masks is made when something draws that may reach
    // outside the mask; until then drawing that stays inside it goes straight
    // to the target below. Each layer costs a clear and a compose, and under
    // Wine every draw has a high fixed price.
    bool deferred = false;
    // The transform the layer was pushed under: the mask lies in its space.
    D2D1_MATRIX_3X2_F world = {1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f};
};

// The clip and layer stack of one Direct2D paint pass. UI thread only.
class CD2DRenderStateManager {
public:
    // `owner` lends its layer pool; without one, layers are made per push.
    CD2DRenderStateManager(Microsoft::WRL::ComPtr<ID2D1DeviceContext> deviceContext, IPaintResourcesUI* owner);
    ~CD2DRenderStateManager();
    CD2DRenderStateManager(const CD2DRenderStateManager&) = delete;
    CD2DRenderStateManager& operator=(const CD2DRenderStateManager&) = delete;

    ID2D1DeviceContext* GetDeviceContext() const { return m_deviceContext.Get(); }
    int GetDepth() const { return static_cast<int>(m_entries.size()); }

    void PushClipRect(const D2D1_RECT_F& rect, D2D1_ANTIALIAS_MODE mode);
    void PushLayer(const D2D1_LAYER_PARAMETERS& parameters);
    // Ends the top entry; nothing on an empty stack.
    void PopClip();

    // Makes the deferred layer on top, if any: what draws next may reach
    // outside its mask. Finding a pass's render state does this.
    void RealizeDeferred();
    // Whether a deferred layer is on top, drawn under the transform it was
    // pushed under, and `bounds` covers all of its masked area.
    bool CoversDeferredMask(const D2D1_RECT_F& bounds);
    // Fills `bounds` with `brush` through the mask of the deferred layer on
    // top, straight onto the target below: the same pixels as the layer would
    // give. False (nothing drawn) unless CoversDeferredMask(bounds).
    bool FillWithinDeferredMask(const D2D1_RECT_F& bounds, ID2D1Brush* brush);
    // Runs `draw`, whose drawing the caller knows to lie inside the mask of
    // the deferred layer on top, straight onto the target below; false (not
    // run) without such a layer or under another transform.
    bool DrawWithinDeferredMask(const std::function<void()>& draw);

    // Ends every entry on the device context (layers composed), keeping them on
    // the stack, and starts them all again: the drawing so far can then be read.
    void SuspendAll();
    void ResumeAll();

private:
    // The deferred layer on top drawn under the transform it was pushed under; null otherwise.
    D2DClipEntry* DeferredTop();
    // Where a layer lets drawing through, in the target's pixels.
    D2D1_RECT_F LayerDeviceRect(const D2DClipEntry& entry) const;
    void Apply(D2DClipEntry& entry);
    void Unapply(D2DClipEntry& entry);
    // The target's pixels that every entry on the stack lets drawing through.
    D2D1_RECT_F VisibleDeviceRect() const;
    // Runs `draw` with drawing limited to `deviceRect`, whatever the transform.
    template <typename Draw>
    void WithinDeviceRect(const D2D1_RECT_F& deviceRect, Draw draw);

    Microsoft::WRL::ComPtr<ID2D1DeviceContext> m_deviceContext;
    IPaintResourcesUI* m_owner;
    std::vector<D2DClipEntry> m_entries;
};

// What a Direct2D paint pass registers under its key for the drawing functions.
struct D2DRenderState {
    Microsoft::WRL::ComPtr<ID2D1DeviceContext> deviceContext;
    // What the pass draws into: the render target's own surface, bound to the paint
    // rectangle (the world transform moves client coordinates onto it).
    Microsoft::WRL::ComPtr<ID2D1Bitmap1> target;
    std::shared_ptr<CD2DRenderStateManager> manager;
    int width = 1;
    int height = 1;
    HDC dc = nullptr;

    // A copy of the drawing made so far (pushed layers composed in); null
    // without a target or a device context.
    static Microsoft::WRL::ComPtr<ID2D1Bitmap1> Snapshot(D2DRenderState* state);
};

// Registers a render state under a fresh key for the object's life: the drawing
// functions given the key as their DC find the state (CWindowManagerUI::FindRenderState).
// Keys only grow, so a key kept after its registration never finds a later state.
class D2DRenderStateRegistration {
public:
    explicit D2DRenderStateRegistration(D2DRenderState* state);
    ~D2DRenderStateRegistration();
    D2DRenderStateRegistration(const D2DRenderStateRegistration&) = delete;
    D2DRenderStateRegistration& operator=(const D2DRenderStateRegistration&) = delete;

    HDC key() const { return reinterpret_cast<HDC>(m_key); }
    // The state registered under `key`, or null.
    static D2DRenderState* Find(HDC key);

private:
    intptr_t m_key;
};

// Draws the scope's content at alpha / 255 and, given a mask, only inside it.
class D2DLayerScope {
public:
    D2DLayerScope(std::shared_ptr<CD2DRenderStateManager> manager, ID2D1Geometry* mask, const RECT& rect, BYTE alpha);
    ~D2DLayerScope();
    D2DLayerScope(const D2DLayerScope&) = delete;
    D2DLayerScope& operator=(const D2DLayerScope&) = delete;

private:
    std::shared_ptr<CD2DRenderStateManager> m_manager;
};

D2D1_RECT_F ToRectF(const RECT& rect);

// Whether `matrix` only moves by whole pixels: drawing under it lands on the same pixel
// grid as without it.
bool IsWholePixelShift(const D2D1_MATRIX_3X2_F& matrix);

// A bitmap that a device context can draw into: 32-bit premultiplied, 96 DPI.
Microsoft::WRL::ComPtr<ID2D1Bitmap1> CreateTargetBitmap(ID2D1DeviceContext* deviceContext, D2D1_SIZE_U size);

// A cleared picture of `size` that `draw` fills in untransformed pixels, made in the middle
// of a pass: the pass's clips and layers end meanwhile, and its target and transform come
// back after. Null when the picture cannot be made. The state must have its manager.
Microsoft::WRL::ComPtr<ID2D1Bitmap1> DrawPicture(D2DRenderState& state,
                                                 D2D1_SIZE_U size,
                                                 const std::function<void(ID2D1DeviceContext*)>& draw);

}  // namespace Weft
