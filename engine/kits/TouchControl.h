#pragma once

#include <string>

#include "engine/core/Component.h"

namespace engine {

/// An on-screen control held down by a finger: while held it holds the TouchInput button of
/// its name, or, with an axis value, sets that axis (pedals, steering pads, flight buttons).
/// The window calls Hold when a touch lands on it and Release when the touch lifts; a control
/// that is switched off (its panel hidden with the object) lets go, so nothing stays stuck.
class TouchControl : public Component {
public:
    /// TouchInput button or axis name.
    std::string control;
    /// 0: a button; otherwise the axis value while held (the axis goes back to 0 on release).
    float axisValue = 0;

    /// A touch landed on the control.
    void Hold();
    /// The touch lifted.
    void Release();
    /// Whether a touch holds it.
    bool IsHeld() const { return mHeld; }
    /// Lets go.
    void OnDisable() override;

private:
    bool mHeld = false;
};

}  // namespace engine
