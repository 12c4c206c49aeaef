/*
 * Maps five layout element names to factories. Each time a layout names one of them, a new control
 * is allocated and handed to the toolkit as a CControlUI.
 */
#include "app/startup/register_custom_controls.h"

#include "accel/game_acceleration_model.h"
#include "app/main_frame/net_delay_wavform.h"
#include "library/ui/accel_animation.h"
#include "library/ui/game_grid_ui.h"
#include "library/ui/game_item_ui.h"
#include "toolkit/core/skin/custom_control_factory.h"
#include "web/kv_web_view.h"

void RegisterCustomControls() {
    RegisterCustomControl(L"KvWebView", [] { return static_cast<Weft::CControlUI*>(new WeftEx::KvWebView()); });
    RegisterCustomControl(L"GameGrid", [] { return static_cast<Weft::CControlUI*>(new Weft::CGameGridUI()); });
    // Every GameItem built from a layout gets the program's tile services and the shared
    // acceleration model, the same pair the wiring's GameItemUiFactory is given.
    RegisterCustomControl(L"GameItem", [] {
        return static_cast<Weft::CControlUI*>(
            new Weft::CGameItemUI(Weft::ProgramTileServices(), GameAccelerationModel::GetInstance()));
    });
    RegisterCustomControl(L"NetDelayWavformCtrl",
                          [] { return static_cast<Weft::CControlUI*>(new NetDelayWavformCtrl()); });
    RegisterCustomControl(L"AccelAnimation",
                          [] { return static_cast<Weft::CControlUI*>(new Weft::CAccelAnimationUI()); });
}
