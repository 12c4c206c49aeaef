#include "library/ui/accel_animation.h"

#include <d2d1_1.h>

#include "toolkit/core/graphics/render_state.h"
#include "toolkit/core/window_manager/window_manager.h"
#include "toolkit/render/canvas/canvas.h"

namespace Weft {

CAccelAnimationUI::CAccelAnimationUI() {
    SetMouseEnabled(false);
    SetScaledSize(SIZE{0, 0});
}

CAccelAnimationUI::~CAccelAnimationUI() {
    utility::CancelMainThreadTasks(timer_);
}

const wchar_t* CAccelAnimationUI::GetControlClass() const {
    return L"AccelAnimation";
}

void* CAccelAnimationUI::QueryInterfaceByName(const wchar_t* name) {
    if (name != nullptr && wcscmp(name, L"AccelAnimation") == 0) return this;
    return CControlUI::QueryInterfaceByName(name);
}

void CAccelAnimationUI::Start() {
    if (running_) return;
    running_ = true;
    angle_ = 0.0f;
    utility::CancelMainThreadTasks(timer_);
    utility::StartMainThreadTimer(timer_, kIntervalMs, [this] { Tick(); });
    Invalidate();
}

void CAccelAnimationUI::Stop() {
    if (!running_) return;
    running_ = false;
    utility::CancelMainThreadTasks(timer_);
    Invalidate();
}

void CAccelAnimationUI::Tick() {
    if (!running_) return;
    angle_ += kStepDegrees;
    if (angle_ >= 360.0f) angle_ = 0.0f;
    Invalidate();
}

void CAccelAnimationUI::LoadRing() {
    // Drawing with no DC parses and loads the image without painting it.
    DrawImage(nullptr, ring_);
    // A floating spinner without a size of its own takes the ring's.
    if (IsFloat() && GetFixedWidth() == 0 && GetFixedHeight() == 0 && ring_.image != nullptr)
        SetScaledSize(SIZE{ring_.image->width, ring_.image->height});
}

void CAccelAnimationUI::SetAttribute(const wchar_t* name, const wchar_t* value) {
    if (wcscmp(name, L"ringimage") != 0) {
        CControlUI::SetAttribute(name, value);
        return;
    }
    if (ring_.parsed && ring_.attributeString == value) return;
    ring_.Clear();
    ring_.attributeString = value;
    LoadRing();
    Invalidate();
}

void CAccelAnimationUI::OnDpiScaleChanged() {
    CControlUI::OnDpiScaleChanged();
    ring_.Reset();
    LoadRing();
}

void CAccelAnimationUI::PaintStatusImage(HDC dc) {
    if (!running_) return;
    D2DRenderState* state = CWindowManagerUI::FindRenderState(dc);
    if (state == nullptr || state->deviceContext == nullptr) return;
    const RECT rc = m_rcItem;
    const D2D1_POINT_2F centre = {rc.left + (rc.right - rc.left) * 0.5f, rc.top + (rc.bottom - rc.top) * 0.5f};
    ID2D1DeviceContext* target = state->deviceContext.Get();
    D2D1_MATRIX_3X2_F saved;
    target->GetTransform(&saved);
    // The ring turns in its own place first, then goes wherever the pass has moved it.
    const D2D1::Matrix3x2F rotation = D2D1::Matrix3x2F::Rotation(angle_, centre);
    target->SetTransform(rotation * *D2D1::Matrix3x2F::ReinterpretBaseType(&saved));
    CCanvas::PaintImage(dc, m_pManager, rc, rc, ring_);
    target->SetTransform(saved);
}

}  // namespace Weft
