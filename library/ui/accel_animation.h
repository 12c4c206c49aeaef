#pragma once

#include <windows.h>

#include "foundation/task/main_thread.h"
#include "toolkit/core/control/control.h"
#include "toolkit/core/image/image_draw_info.h"

namespace Weft {

// The spinner of a tile that is starting its acceleration: a ring image turning about
// the control's centre over the control's own background. Direct2D only: a GDI pass
// paints the background alone. Never takes the mouse. UI thread only.
class CAccelAnimationUI : public CControlUI {
public:
    // One turn takes 120 steps of 3 degrees.
    static constexpr float kStepDegrees = 3.0f;
    static constexpr uint32_t kIntervalMs = 16;

    CAccelAnimationUI();
    ~CAccelAnimationUI() override;

    const wchar_t* GetControlClass() const override;
    void* QueryInterfaceByName(const wchar_t* name) override;
    void DoInit() override {}
    void OnDpiScaleChanged() override;
    void SetAttribute(const wchar_t* name, const wchar_t* value) override;
    void PaintStatusImage(HDC dc) override;

    // Begins again at 0 degrees unless already running.
    void Start();
    void Stop();
    bool IsRunning() const { return running_; }
    float GetAngle() const { return angle_; }
    // One step of the timer; public so that a test steps without waiting.
    void Tick();

private:
    void LoadRing();

    bool running_ = false;
    float angle_ = 0.0f;
    utility::MainThreadTimerKey timer_;
    ImageDrawInfo ring_;
};

}  // namespace Weft
