/*
 * A replaceable source for the current acceleration: the registered object when one is set,
 * otherwise the model singleton.
 */
#include "dialogs/dialog_acceleration.h"

#include "accel/game_acceleration_model.h"

namespace {

CurrentAcceleration* registered = nullptr;

}  // namespace

CurrentAcceleration& DialogAcceleration() {
    return registered != nullptr ? *registered : GameAccelerationModel::GetInstance();
}

void SetDialogAcceleration(CurrentAcceleration* acceleration) {
    registered = acceleration;
}
