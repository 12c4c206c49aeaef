/*
 * Keeps a stack of clips and layers on a Direct2D device context, drawing each layer into its own
 * target-sized bitmap and composing it back through a bitmap brush. A layer that only masks, at
 * full opacity, is deferred: the next push realizes it, and while it is on top, callers can fill
 * or draw within its mask through the deferred-mask helpers without a bitmap ever being made.
 * SuspendAll and ResumeAll unwind and reapply every realized entry, which DrawPicture and Snapshot
 * use around retargeting the context. A registry maps integer keys to the render state of each
 * pass in progress, and D2DLayerScope pushes a layer on construction and pops it on destruction.
 */
#include "toolkit/core/graphics/render_state.h"

#include <algorithm>
#include <atomic>
#include <cfloat>
#include <cmath>
#include <unordered_map>
#include <utility>

#include "toolkit/core/graphics/graphics_factories.h"
#include "toolkit/core/graphics/paint_resources.h"

namespace Weft {

using Microsoft::WRL::ComPtr;

namespace {

D2D1_MATRIX_3X2_F Identity() {
    return {1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f};
}

// The inverse of an invertible transform; the identity otherwise.
D2D1_MATRIX_3X2_F Inverse(D2D1_MATRIX_3X2_F matrix) {
    // D2D1InvertMatrix inverts in place and returns false for a singular matrix; the identity is
    // then used instead.
    return D2D1InvertMatrix(&matrix) ? matrix : Identity();
}

ComPtr<ID2D1Bitmap1> CreatePixelBitmap(ID2D1DeviceContext* deviceContext,
                                       D2D1_SIZE_U size,
                                       D2D1_BITMAP_OPTIONS options) {
    // Zero sizes and a missing context are refused up front, so callers get null without a create
    // call.
    if (deviceContext == nullptr || size.width == 0 || size.height == 0) return nullptr;
    D2D1_BITMAP_PROPERTIES1 properties = {};
    // Premultiplied BGRA at 96 DPI makes one DIP one pixel, so device-pixel rectangles such as
    // deviceRect address these bitmaps directly.
    properties.pixelFormat = {DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED};
    properties.dpiX = 96.0f;
    properties.dpiY = 96.0f;
    properties.bitmapOptions = options;
    ComPtr<ID2D1Bitmap1> bitmap;
    if (FAILED(deviceContext->CreateBitmap(size, nullptr, 0, &properties, &bitmap))) return nullptr;
    return bitmap;
}

// The result is not normalized: disjoint inputs such as {0,0,10,10} and {20,0,30,10} give
// {20,0,10,10}, which WholePixels turns into an empty rectangle.
D2D1_RECT_F Intersect(const D2D1_RECT_F& a, const D2D1_RECT_F& b) {
    return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
}

// The axis-aligned bounds of `rect` under `matrix`.
D2D1_RECT_F TransformedBounds(const D2D1_RECT_F& rect, const D2D1_MATRIX_3X2_F& matrix) {
    // Example: a 90-degree rotation (_11=0, _12=1, _21=-1, _22=0) maps rect {0,0,10,5} to corners
    // (0,0), (0,10), (-5,0), (-5,10), giving bounds {-5,0,0,10}.
    const D2D1_POINT_2F corners[] = {
        {rect.left, rect.top}, {rect.right, rect.top}, {rect.left, rect.bottom}, {rect.right, rect.bottom}};
    // Starts inverted, so the first corner sets all four sides.
    D2D1_RECT_F bounds = {FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX};
    for (const D2D1_POINT_2F& corner : corners) {
        const float x = corner.x * matrix._11 + corner.y * matrix._21 + matrix._31;
        const float y = corner.x * matrix._12 + corner.y * matrix._22 + matrix._32;
        bounds = {std::min(bounds.left, x), std::min(bounds.top, y), std::max(bounds.right, x),
                  std::max(bounds.bottom, y)};
    }
    return bounds;
}

// The bounds of `mask` under `matrix`. The common shapes are measured from
// their own figures: Wine gives no usable bounds for them, and a layer bounded by
// the whole target costs a full-target clear and compose per control.
bool MaskBounds(ID2D1Geometry* mask, const D2D1_MATRIX_3X2_F& matrix, D2D1_RECT_F* bounds) {
    ComPtr<ID2D1RoundedRectangleGeometry> rounded;
    ComPtr<ID2D1EllipseGeometry> ellipse;
    ComPtr<ID2D1RectangleGeometry> rectangle;
    // Each shape is bounded by its defining rectangle, so a rounded rectangle gets the same bounds
    // as its square-cornered rectangle, and an ellipse its centre plus and minus the radii.
    if (SUCCEEDED(mask->QueryInterface(IID_PPV_ARGS(&rounded)))) {
        D2D1_ROUNDED_RECT shape;
        rounded->GetRoundedRect(&shape);
        *bounds = TransformedBounds(shape.rect, matrix);
    } else if (SUCCEEDED(mask->QueryInterface(IID_PPV_ARGS(&ellipse)))) {
        D2D1_ELLIPSE shape;
        ellipse->GetEllipse(&shape);
        *bounds = TransformedBounds({shape.point.x - shape.radiusX, shape.point.y - shape.radiusY,
                                     shape.point.x + shape.radiusX, shape.point.y + shape.radiusY},
                                    matrix);
    } else if (SUCCEEDED(mask->QueryInterface(IID_PPV_ARGS(&rectangle)))) {
        D2D1_RECT_F shape;
        rectangle->GetRect(&shape);
        *bounds = TransformedBounds(shape, matrix);
    } else {
        // Any other geometry falls back to Direct2D's own bounds, and the call fails when those
        // fail.
        return SUCCEEDED(mask->GetBounds(&matrix, bounds));
    }
    return true;
}

// Whole pixels covering `rect`; an empty rectangle when it covers none.
D2D1_RECT_F WholePixels(const D2D1_RECT_F& rect) {
    // The negated test also turns NaN sides into an empty rectangle. Example: {2.5,1.2,7.1,3.0}
    // becomes {2,1,8,3}.
    if (!(rect.right > rect.left && rect.bottom > rect.top)) return {};
    return {std::floor(rect.left), std::floor(rect.top), std::ceil(rect.right), std::ceil(rect.bottom)};
}

bool Overlap(const D2D1_RECT_F& a, const D2D1_RECT_F& b) {
    // Comparisons are strict, so rectangles that only share an edge, such as {0,0,10,10} and
    // {10,0,20,10}, do not overlap.
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

bool Whole(float value) {
    return std::floor(value) == value;
}

// The rectangle, in the coordinates it was pushed in, that clips as a mask-only layer
// does when the layer is a rounded rectangle on whole pixels and what it lets through
// reaches none of its rounded corners: there the mask's straight edges are all that
// shows. False when the corners may show.
bool StraightPartOfRoundedMask(const D2DClipEntry& entry, D2D1_RECT_F* clip) {
    const D2D1_MATRIX_3X2_F& world = entry.world;
    ComPtr<ID2D1RoundedRectangleGeometry> rounded;
    // Only a pure whole-number translation keeps a whole-pixel rectangle on whole device pixels;
    // any scale, rotation or fractional offset keeps the real layer.
    if (!IsWholePixelShift(world) || !entry.geometricMask ||
        FAILED(entry.geometricMask->QueryInterface(IID_PPV_ARGS(&rounded)))) {
        return false;
    }
    D2D1_ROUNDED_RECT shape;
    rounded->GetRoundedRect(&shape);
    const D2D1_RECT_F& r = shape.rect;
    if (!Whole(r.left) || !Whole(r.top) || !Whole(r.right) || !Whole(r.bottom)) return false;
    // Radii round up so each corner box covers every pixel the curve touches: a radius of 3.2
    // gives a 4-by-4 box.
    const float rx = std::ceil(shape.radiusX);
    const float ry = std::ceil(shape.radiusY);
    // Example: rect {0,0,100,40} with radius 8 and world shift (10,20) puts the corner boxes at
    // device {10,20,18,28}, {102,20,110,28}, {10,52,18,60} and {102,52,110,60}; a deviceRect of
    // {30,40,80,50} meets none of them, so the clip is used.
    const D2D1_RECT_F corners[] = {{r.left, r.top, r.left + rx, r.top + ry},
                                   {r.right - rx, r.top, r.right, r.top + ry},
                                   {r.left, r.bottom - ry, r.left + rx, r.bottom},
                                   {r.right - rx, r.bottom - ry, r.right, r.bottom}};
    for (const D2D1_RECT_F& corner : corners) {
        if (Overlap(TransformedBounds(corner, world), entry.deviceRect)) return false;
    }
    *clip = Intersect(r, entry.parameters.contentBounds);
    return true;
}

// Render states of the passes in progress by key; UI thread only.
std::unordered_map<intptr_t, D2DRenderState*>& RenderStates() {
    // Function-local static, so the map exists before the first registration uses it.
    static std::unordered_map<intptr_t, D2DRenderState*> states;
    return states;
}

// Keys start at 1 and only grow, so a key is not reused within the process and 0 is never
// registered.
std::atomic<intptr_t> g_lastRenderStateKey{0};

}  // namespace

// The state stays findable for as long as this object lives; the destructor removes the key, after
// which Find returns null for it.
D2DRenderStateRegistration::D2DRenderStateRegistration(D2DRenderState* state) : m_key(++g_lastRenderStateKey) {
    RenderStates()[m_key] = state;
}

D2DRenderStateRegistration::~D2DRenderStateRegistration() {
    RenderStates().erase(m_key);
}

D2DRenderState* D2DRenderStateRegistration::Find(HDC key) {
    // The handle's value is looked up as a key; any value that was not registered yields null.
    const auto found = RenderStates().find(reinterpret_cast<intptr_t>(key));
    return found == RenderStates().end() ? nullptr : found->second;
}

// Comparisons are exact: a scale of 1.0001 or an offset of 0.5 is not a whole-pixel shift.
bool IsWholePixelShift(const D2D1_MATRIX_3X2_F& matrix) {
    return matrix._11 == 1.0f && matrix._12 == 0.0f && matrix._21 == 0.0f && matrix._22 == 1.0f && Whole(matrix._31) &&
           Whole(matrix._32);
}

D2D1_RECT_F ToRectF(const RECT& rect) {
    return {static_cast<float>(rect.left), static_cast<float>(rect.top), static_cast<float>(rect.right),
            static_cast<float>(rect.bottom)};
}

ComPtr<ID2D1Bitmap1> CreateTargetBitmap(ID2D1DeviceContext* deviceContext, D2D1_SIZE_U size) {
    return CreatePixelBitmap(deviceContext, size, D2D1_BITMAP_OPTIONS_TARGET);
}

// Unwinds the whole stack first, so draw sees an unclipped, target-sized canvas under the identity
// transform. The saved target is restored before ResumeAll, because reapplied layers save the
// current target as the one below them.
ComPtr<ID2D1Bitmap1> DrawPicture(D2DRenderState& state,
                                 D2D1_SIZE_U size,
                                 const std::function<void(ID2D1DeviceContext*)>& draw) {
    ID2D1DeviceContext* context = state.deviceContext.Get();
    ComPtr<ID2D1Bitmap1> picture = CreateTargetBitmap(context, size);
    if (!picture) return nullptr;
    state.manager->SuspendAll();
    ComPtr<ID2D1Image> target;
    context->GetTarget(&target);
    D2D1_MATRIX_3X2_F transform;
    context->GetTransform(&transform);
    context->SetTarget(picture.Get());
    context->SetTransform(D2D1_MATRIX_3X2_F{1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f});
    // Pixels that draw leaves untouched stay transparent in the picture.
    context->Clear(D2D1_COLOR_F{0.0f, 0.0f, 0.0f, 0.0f});
    draw(context);
    context->SetTarget(target.Get());
    context->SetTransform(transform);
    state.manager->ResumeAll();
    return picture;
}

CD2DRenderStateManager::CD2DRenderStateManager(ComPtr<ID2D1DeviceContext> deviceContext, IPaintResourcesUI* owner)
    : m_deviceContext(std::move(deviceContext)), m_owner(owner) {}

CD2DRenderStateManager::~CD2DRenderStateManager() = default;

void CD2DRenderStateManager::PushClipRect(const D2D1_RECT_F& rect, D2D1_ANTIALIAS_MODE mode) {
    // Realizing first keeps the rule that only the top entry can be deferred.
    RealizeDeferred();
    D2DClipEntry entry;
    entry.kind = D2DClipEntry::kClip;
    entry.clipRect = rect;
    entry.antialiasMode = mode;
    D2D1_MATRIX_3X2_F world = Identity();
    if (m_deviceContext) m_deviceContext->GetTransform(&world);
    // deviceRect holds the device-space bounds so that VisibleDeviceRect can bound layers pushed
    // later.
    entry.deviceRect = TransformedBounds(rect, world);
    entry.parameters.maskTransform = Identity();
    entry.parameters.opacity = 1.0f;
    Apply(entry);
    m_entries.push_back(std::move(entry));
}

void CD2DRenderStateManager::PushLayer(const D2D1_LAYER_PARAMETERS& parameters) {
    RealizeDeferred();
    D2DClipEntry entry;
    entry.kind = D2DClipEntry::kLayer;
    entry.parameters = parameters;
    entry.geometricMask = parameters.geometricMask;
    entry.opacityBrush = parameters.opacityBrush;
    // A layer that only masks at full opacity waits: the next push realizes it, and a pop while it
    // is still deferred discards it without making a bitmap.
    entry.deferred = m_deviceContext && entry.geometricMask && !entry.opacityBrush && parameters.opacity == 1.0f;
    if (entry.deferred) {
        // The push-time transform is saved, because realization may come later under a different
        // one.
        m_deviceContext->GetTransform(&entry.world);
        entry.deviceRect = LayerDeviceRect(entry);
    } else {
        Apply(entry);
    }
    m_entries.push_back(std::move(entry));
}

void CD2DRenderStateManager::PopClip() {
    if (m_entries.empty()) return;
    // A deferred entry never reached the context, so there is nothing to undo.
    if (!m_entries.back().deferred) Unapply(m_entries.back());
    m_entries.pop_back();
}

void CD2DRenderStateManager::RealizeDeferred() {
    // Every push realizes the one below it, so only the top can wait.
    if (m_entries.empty() || !m_entries.back().deferred) return;
    D2DClipEntry& entry = m_entries.back();
    entry.deferred = false;
    // The layer is made as it would have been when pushed.
    D2D1_MATRIX_3X2_F world;
    m_deviceContext->GetTransform(&world);
    // With the push-time transform set, LayerDeviceRect and the clip see the coordinates they
    // would have seen at push.
    m_deviceContext->SetTransform(entry.world);
    // A repaint inside a rounded control away from its corners (an animation over it)
    // gets a clip instead of a layer: the same pixels without a bitmap and a compose.
    D2D1_RECT_F straight;
    if (StraightPartOfRoundedMask(entry, &straight)) {
        entry.kind = D2DClipEntry::kClip;
        entry.clipRect = straight;
        // The clip sits on whole pixels under a whole-pixel shift, so no edge pixel is partly
        // covered and aliasing changes nothing.
        entry.antialiasMode = D2D1_ANTIALIAS_MODE_ALIASED;
        entry.deviceRect = TransformedBounds(straight, entry.world);
    }
    Apply(entry);
    m_deviceContext->SetTransform(world);
}

// The top is returned only if it is deferred and the current transform equals the push-time one
// exactly; the mask's coordinates are push-time ones, so under another transform drawing it would
// land elsewhere.
D2DClipEntry* CD2DRenderStateManager::DeferredTop() {
    if (m_entries.empty() || !m_entries.back().deferred) return nullptr;
    D2D1_MATRIX_3X2_F world;
    m_deviceContext->GetTransform(&world);
    const D2D1_MATRIX_3X2_F& pushed = m_entries.back().world;
    const bool same = world._11 == pushed._11 && world._12 == pushed._12 && world._21 == pushed._21 &&
                      world._22 == pushed._22 && world._31 == pushed._31 && world._32 == pushed._32;
    return same ? &m_entries.back() : nullptr;
}

// Example: a mask {0,0,100,40} with content bounds {0,0,120,40} gives masked {0,0,100,40}; bounds
// of {0,0,100,40} or larger cover it, {1,0,100,40} does not.
bool CD2DRenderStateManager::CoversDeferredMask(const D2D1_RECT_F& bounds) {
    const D2DClipEntry* entry = DeferredTop();
    D2D1_RECT_F masked;
    if (entry == nullptr || !MaskBounds(entry->geometricMask.Get(), Identity(), &masked)) return false;
    masked = Intersect(masked, entry->parameters.contentBounds);
    return bounds.left <= masked.left && bounds.top <= masked.top && bounds.right >= masked.right &&
           bounds.bottom >= masked.bottom;
}

// When the fill covers the whole mask, filling the mask shape itself gives the same pixels the
// layer would, with no bitmap; true tells the caller the fill is done.
bool CD2DRenderStateManager::FillWithinDeferredMask(const D2D1_RECT_F& bounds, ID2D1Brush* brush) {
    if (brush == nullptr || !CoversDeferredMask(bounds)) return false;
    const D2DClipEntry& entry = m_entries.back();
    WithinDeviceRect(entry.deviceRect, [&] { m_deviceContext->FillGeometry(entry.geometricMask.Get(), brush); });
    return true;
}

// Only the axis-aligned deviceRect clips here; the mask's shape itself does not.
bool CD2DRenderStateManager::DrawWithinDeferredMask(const std::function<void()>& draw) {
    D2DClipEntry* entry = DeferredTop();
    if (entry == nullptr) return false;
    WithinDeviceRect(entry->deviceRect, draw);
    return true;
}

// Top to bottom, so each layer composes onto the one below it and each clip pop matches the latest
// push.
void CD2DRenderStateManager::SuspendAll() {
    for (auto entry = m_entries.rbegin(); entry != m_entries.rend(); ++entry) {
        if (!entry->deferred) Unapply(*entry);
    }
}

// Bottom to top, so each layer saves the right target below and clips nest as before; reapplied
// layers start cleared, since suspending composed their earlier contents down.
void CD2DRenderStateManager::ResumeAll() {
    for (D2DClipEntry& entry : m_entries) {
        if (!entry.deferred) Apply(entry);
    }
}

// An empty stack gives the whole target; deferred entries narrow it too.
D2D1_RECT_F CD2DRenderStateManager::VisibleDeviceRect() const {
    const D2D1_SIZE_U size = m_deviceContext->GetPixelSize();
    D2D1_RECT_F visible = {0.0f, 0.0f, static_cast<float>(size.width), static_cast<float>(size.height)};
    for (const D2DClipEntry& entry : m_entries)
        visible = Intersect(visible, entry.deviceRect);
    return visible;
}

// The clip is pushed under the identity so deviceRect is read as device pixels, then the caller's
// transform is restored for draw.
template <typename Draw>
void CD2DRenderStateManager::WithinDeviceRect(const D2D1_RECT_F& deviceRect, Draw draw) {
    D2D1_MATRIX_3X2_F world;
    m_deviceContext->GetTransform(&world);
    m_deviceContext->SetTransform(Identity());
    m_deviceContext->PushAxisAlignedClip(deviceRect, D2D1_ANTIALIAS_MODE_ALIASED);
    m_deviceContext->SetTransform(world);
    draw();
    m_deviceContext->PopAxisAlignedClip();
}

// Narrows a layer to the pixels that can show: the visible part of the stack, the transformed
// content bounds and, when measurable, the mask's bounds, rounded out to whole pixels. Example:
// visible {0,0,800,600}, content {10.5,10,50,30.2} at the identity and no mask give {10,10,50,31}.
D2D1_RECT_F CD2DRenderStateManager::LayerDeviceRect(const D2DClipEntry& entry) const {
    D2D1_MATRIX_3X2_F world;
    m_deviceContext->GetTransform(&world);
    D2D1_RECT_F region = Intersect(VisibleDeviceRect(), TransformedBounds(entry.parameters.contentBounds, world));
    D2D1_RECT_F maskBounds;
    if (entry.geometricMask && MaskBounds(entry.geometricMask.Get(), world, &maskBounds)) {
        region = Intersect(region, maskBounds);
    }
    return WholePixels(region);
}

void CD2DRenderStateManager::Apply(D2DClipEntry& entry) {
    if (!m_deviceContext) return;
    if (entry.kind == D2DClipEntry::kClip) {
        m_deviceContext->PushAxisAlignedClip(entry.clipRect, entry.antialiasMode);
        return;
    }
    // Recomputed on each apply, since on resume the transform and the stack below may differ from
    // push time.
    entry.deviceRect = LayerDeviceRect(entry);
    // Layers are target-sized, so drawing keeps the target's coordinates; only
    // the entry's own pixels are cleared and later composed, which is what
    // keeps a layer's cost to the size of what it covers.
    const D2D1_SIZE_U size = m_deviceContext->GetPixelSize();
    entry.layer = m_owner != nullptr ? m_owner->AcquireLayer(m_deviceContext.Get(), size)
                                     : CreateTargetBitmap(m_deviceContext.Get(), size);
    // Without a layer bitmap the content draws straight onto the target below:
    // it stays visible and the stack stays balanced.
    if (!entry.layer) return;
    // The current target is saved so Unapply can put it back; ReleaseAndGetAddressOf drops any
    // target left from before.
    m_deviceContext->GetTarget(entry.targetBelow.ReleaseAndGetAddressOf());
    m_deviceContext->SetTarget(entry.layer.Get());
    WithinDeviceRect(entry.deviceRect, [this] { m_deviceContext->Clear(D2D1_COLOR_F{0.0f, 0.0f, 0.0f, 0.0f}); });
}

void CD2DRenderStateManager::Unapply(D2DClipEntry& entry) {
    if (!m_deviceContext) return;
    if (entry.kind == D2DClipEntry::kClip) {
        m_deviceContext->PopAxisAlignedClip();
        return;
    }
    // A layer whose bitmap could not be made never retargeted the context, so there is nothing to
    // compose.
    if (!entry.layer) return;
    m_deviceContext->SetTarget(entry.targetBelow.Get());
    entry.targetBelow.Reset();

    D2D1_MATRIX_3X2_F world;
    m_deviceContext->GetTransform(&world);
    ComPtr<ID2D1BitmapBrush> brush;
    if (SUCCEEDED(m_deviceContext->CreateBitmapBrush(entry.layer.Get(), &brush))) {
        // The layer holds device pixels: the brush undoes the world transform.
        brush->SetTransform(Inverse(world));
        brush->SetOpacity(entry.parameters.opacity);
        WithinDeviceRect(entry.deviceRect, [&] {
            // A mask or an opacity brush needs FillGeometry; without a mask, the content bounds
            // become the geometry so the opacity brush still applies.
            if (entry.geometricMask || entry.opacityBrush) {
                ComPtr<ID2D1Geometry> shape = entry.geometricMask;
                ComPtr<ID2D1RectangleGeometry> bounds;
                const ComPtr<ID2D1Factory> factory = GetD2DFactory();
                if (!shape && factory &&
                    SUCCEEDED(factory->CreateRectangleGeometry(entry.parameters.contentBounds, &bounds))) {
                    shape = bounds;
                }
                if (shape) m_deviceContext->FillGeometry(shape.Get(), brush.Get(), entry.opacityBrush.Get());
            } else {
                // A plain opacity layer composes as a rectangle over its content bounds.
                m_deviceContext->FillRectangle(entry.parameters.contentBounds, brush.Get());
            }
        });
    }
    // The bitmap goes back to the owner's pool; without an owner, the Reset below drops it.
    if (m_owner != nullptr) m_owner->ReleaseLayer(std::move(entry.layer));
    entry.layer.Reset();
}

// Copies the target with every layer composed down: suspending writes the layers onto the target,
// Flush lands pending drawing before the copy, and resuming restores the stack. Null when the
// state, target, manager or context is missing, or when the copy fails.
ComPtr<ID2D1Bitmap1> D2DRenderState::Snapshot(D2DRenderState* state) {
    if (state == nullptr || !state->target || !state->manager || state->manager->GetDeviceContext() == nullptr) {
        return nullptr;
    }
    ID2D1DeviceContext* deviceContext = state->manager->GetDeviceContext();
    state->manager->SuspendAll();
    ComPtr<ID2D1Bitmap1> copy =
        CreatePixelBitmap(deviceContext, state->target->GetPixelSize(), D2D1_BITMAP_OPTIONS_NONE);
    if (copy) {
        deviceContext->Flush(nullptr, nullptr);
        if (FAILED(copy->CopyFromBitmap(nullptr, state->target.Get(), nullptr))) copy.Reset();
    }
    state->manager->ResumeAll();
    return copy;
}

D2DLayerScope::D2DLayerScope(std::shared_ptr<CD2DRenderStateManager> manager,
                             ID2D1Geometry* mask,
                             const RECT& rect,
                             BYTE alpha) {
    // Opaque and unmasked needs no layer: nothing is pushed, m_manager stays empty and the
    // destructor pops nothing, keeping pushes and pops paired. A mask at alpha 255 is deferred by
    // PushLayer.
    if (!manager || (alpha == 255 && mask == nullptr)) return;
    D2D1_LAYER_PARAMETERS parameters = {};
    parameters.contentBounds = ToRectF(rect);
    parameters.geometricMask = mask;
    parameters.maskAntialiasMode = D2D1_ANTIALIAS_MODE_PER_PRIMITIVE;
    parameters.maskTransform = Identity();
    // Example: alpha 128 gives an opacity of about 0.502.
    parameters.opacity = static_cast<float>(alpha) / 255.0f;
    parameters.layerOptions = D2D1_LAYER_OPTIONS_INITIALIZE_FOR_CLEARTYPE;
    manager->PushLayer(parameters);
    // The manager is held only after a push, which the destructor's check relies on.
    m_manager = std::move(manager);
}

D2DLayerScope::~D2DLayerScope() {
    if (m_manager) m_manager->PopClip();
}

}  // namespace Weft
