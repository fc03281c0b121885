#pragma once

#include <string>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {

struct ScreenRect;

/// What an on-screen control does with a touch.
enum class TouchControlKind { Stick, Pad, Button };

/// One on-screen control of the touch-input package, laid out by its object's LayoutRect (with an
/// Image that catches touches): a stick sets two axes from where the touch is held inside it, a
/// pad sets two axes from how far the touch moved since the last frame (as the movement of a
/// 60 Hz frame), a button holds a touch
/// button while touched (or, with an axis value, holds `axisX` at that value: pedals, steering
/// pads). The window routes touches and mouse presses to it; a control that is switched off
/// (its panel hidden with the object) lets go, so nothing stays stuck.
class TouchControl : public Component {
public:
    TouchControlKind kind = TouchControlKind::Button;  ///< stick, pad or button
    std::string axisX = "Joystick Move X";  ///< stick and pad: the horizontal axis
    std::string axisY = "Joystick Move Y";  ///< stick and pad: the vertical axis
    std::string button = "Fire";  ///< button: the touch button held
    float sensitivity = 0.05f;  ///< pad: axis value per pixel moved in one 60 Hz frame
    /// Button: 0 holds `button`; otherwise `axisX` reads this value while held and 0 after.
    float axisValue = 0;

    /// A touch went down at `point` (layout pixels) inside the control's rectangle `rect`.
    void Press(const Vec2& point, const ScreenRect& rect);
    /// A touch landed on a button without a place (scenes' press lists, tests); does nothing
    /// on a stick or pad, or while the control is switched off.
    void Hold();
    /// The touch moved to `point`.
    void Drag(const Vec2& point);
    /// The touch let go (or was lost): axes back to 0, the button up.
    void Release();
    /// Once a frame before input is sampled: a pad whose touch did not move reads 0 again.
    void Settle();
    /// Whether a touch holds the control.
    bool Held() const { return mHeld; }
    /// Stick: where the knob is, -1..1 on each axis (0 when not held).
    Vec2 Knob() const { return mKnob; }

    /// A disabled control lets go.
    void OnDisable() override { Release(); }

private:
    bool mHeld = false;
    bool mMoved = false;
    Vec2 mCentre{0};
    float mReach = 1;  // pixels from the centre to a full axis
    Vec2 mLast{0};
    Vec2 mKnob{0};
};

}  // namespace engine
