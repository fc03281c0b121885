/*
 * Passes a finger's hold on to TouchInput as a button or an axis, with mHeld pairing each accepted
 * Hold with a single release, whether the touch lifts or the control is disabled.
 */
#include "engine/kits/TouchControl.h"

#include "engine/core/Log.h"
#include "engine/core/Registry.h"
#include "engine/core/SceneObject.h"
#include "engine/kits/TouchInput.h"

namespace engine {

namespace {
const bool kRegistered = Registry::Component<TouchControl>("TouchControl")
                             .Field("control", &TouchControl::control)
                             .Field("axisValue", &TouchControl::axisValue)
                             .Operation("Hold", &TouchControl::Hold)
                             .Operation("Release", &TouchControl::Release);
}  // namespace

void TouchControl::Hold() {
    if (control.empty()) {
        Log::Error("TouchControl \"" + Object().Path() + "\": no control name");
        return;
    }
    // A control that is already off gets no later OnDisable to let it go, so it must not take a
    // hold.
    if (mHeld || !IsActiveAndEnabled()) return;
    mHeld = true;
    if (axisValue != 0)
        TouchInput::SetAxis(control, axisValue);
    else
        TouchInput::SetButtonHeld(control, true);
}

void TouchControl::Release() {
    // When two pedals share an axis, hiding the idle one must not zero the value the other is
    // holding.
    if (!mHeld) return;
    mHeld = false;
    if (axisValue != 0)
        TouchInput::SetAxis(control, 0);
    else
        TouchInput::SetButtonHeld(control, false);
}

void TouchControl::OnDisable() {
    Release();
}

}  // namespace engine
