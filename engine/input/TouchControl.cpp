/*
 * Turns a touch on an on-screen control into TouchInput axis values or a held button. Press
 * records the control's centre, its reach and the touch point, and Drag works from those, so Drag
 * and Release do nothing unless the control is held. Release puts back what the kind had set, and
 * Settle zeroes a held pad that has had no Drag since the previous Settle.
 */
#include "engine/input/TouchControl.h"

#include <algorithm>

#include "engine/core/Registry.h"
#include "engine/core/Time.h"
#include "engine/input/TouchInput.h"
#include "engine/ui/LayoutRect.h"

namespace engine {

namespace {
const bool kRegistered = Registry::Enum<TouchControlKind>({{"Stick", TouchControlKind::Stick},
                                                           {"Pad", TouchControlKind::Pad},
                                                           {"Button", TouchControlKind::Button}}) &&
                         Registry::Component<TouchControl>("TouchControl")
                             .Field("kind", &TouchControl::kind)
                             .Field("axisX", &TouchControl::axisX)
                             .Field("axisY", &TouchControl::axisY)
                             .Field("button", &TouchControl::button)
                             .Field("sensitivity", &TouchControl::sensitivity)
                             .Field("axisValue", &TouchControl::axisValue)
                             .Operation("Hold", &TouchControl::Hold)
                             .Operation("Release", &TouchControl::Release);

void HoldButton(const TouchControl& c, bool held) {
    if (c.axisValue != 0)
        TouchInput::SetAxis(c.axisX, held ? c.axisValue : 0.0f);
    else
        TouchInput::SetButtonHeld(c.button, held);
}
}  // namespace

void TouchControl::Hold() {
    // A repeated Hold is ignored. Sticks and pads are turned away because no centre or last point
    // is recorded here for a later Drag to measure from.
    if (kind != TouchControlKind::Button || mHeld || !IsActiveAndEnabled()) return;
    mHeld = true;
    HoldButton(*this, true);
}

void TouchControl::Press(const Vec2& point, const ScreenRect& rect) {
    if (mHeld) Release();
    mHeld = true;
    mCentre = (rect.min + rect.max) * 0.5f;
    // Half the shorter side: a 200 by 120 rectangle gives a reach of 60. The floor of 1 keeps Drag
    // from dividing by zero on an empty rectangle.
    mReach = std::max(std::min(rect.Size().x, rect.Size().y) * 0.5f, 1.0f);
    mLast = point;
    // A stick deflects at once by where the touch landed, while a pad starts at 0 because mLast
    // already equals the point.
    if (kind == TouchControlKind::Button)
        HoldButton(*this, true);
    else
        Drag(point);
}

void TouchControl::Drag(const Vec2& point) {
    if (!mHeld) return;
    if (kind == TouchControlKind::Stick) {
        Vec2 v = (point - mCentre) / mReach;
        // The knob stays on the stick's rim however far the finger goes.
        if (const float length = glm::length(v); length > 1) v /= length;
        mKnob = v;
        TouchInput::SetAxis(axisX, v.x);
        TouchInput::SetAxis(axisY, v.y);
    } else if (kind == TouchControlKind::Pad) {
        // As the movement of a 60 Hz frame, so that what reads it per frame turns as far per
        // second at any frame rate.
        const float last = Time::UnscaledDelta();
        // At 30 frames a second this is 2, so a 10 pixel move at sensitivity 0.05 gives 0.25, the
        // same as 5 pixels in one 60 Hz frame. A zero delta counts as one frame.
        const float frames = last > 0 ? last * 60.0f : 1.0f;
        const Vec2 d = (point - mLast) * (sensitivity / frames);
        mLast = point;
        mMoved = true;
        TouchInput::SetAxis(axisX, Clamp(d.x, -1.0f, 1.0f));
        TouchInput::SetAxis(axisY, Clamp(d.y, -1.0f, 1.0f));
    }
}

void TouchControl::Release() {
    if (!mHeld) return;
    mHeld = false;
    mKnob = Vec2(0);
    if (kind == TouchControlKind::Button) {
        HoldButton(*this, false);
    } else {
        TouchInput::SetAxis(axisX, 0);
        TouchInput::SetAxis(axisY, 0);
    }
}

void TouchControl::Settle() {
    if (kind != TouchControlKind::Pad || !mHeld) return;
    if (!mMoved) {
        TouchInput::SetAxis(axisX, 0);
        TouchInput::SetAxis(axisY, 0);
    }
    // Cleared on each pass so that only a Drag before the next Settle keeps the axes from being
    // zeroed.
    mMoved = false;
}

}  // namespace engine
