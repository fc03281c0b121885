#include "engine/kits/KeyboardMapping.h"

#include "engine/core/Math.h"
#include "engine/kits/TouchInput.h"

namespace engine {

namespace {
constexpr KeyBinding kDefault[] = {
    {"W", "Joystick Move Y", 1},
    {"S", "Joystick Move Y", -1},
    {"D", "Joystick Move X", 1},
    {"A", "Joystick Move X", -1},
    {"Right", "Mouse X", 1},
    {"Left", "Mouse X", -1},
    {"Up", "Mouse Y", 1},
    {"Down", "Mouse Y", -1},
    {"Space", "Jump", 0},
    // The car's hand brake and the flying truck's climb and dive share keys with the robot's
    // controls: only one body is active at a time.
    {"Space", "Handbrake", 0},
    {"R", "Fly Up", 0},
    {"C", "Fly Down", 0},
    {"Left Shift", "Sprint", 0},
    {"F", "Fire", 0},
    {"Z", "Zoom", 0},
};

// The keyboard layout stands in for the on-screen controls, so it names them.
const bool kDeclared = [] {
    for (const KeyBinding& b : kDefault)
        b.axisValue != 0 ? TouchInput::DeclareAxis(b.control)
                         : TouchInput::DeclareButton(b.control);
    return true;
}();
}  // namespace

std::span<const KeyBinding> DefaultKeyBindings() {
    return kDefault;
}

KeyboardMapper::KeyboardMapper(std::span<const KeyBinding> bindings)
    : mBindings(bindings), mHeld(bindings.size(), false) {}

bool KeyboardMapper::OnKey(std::string_view key, bool down) {
    bool bound = false;
    for (std::size_t i = 0; i < mBindings.size(); ++i) {
        if (mBindings[i].key != key) continue;
        bound = true;
        if (mHeld[i] == down) continue;  // key repeat
        mHeld[i] = down;
        Apply(mBindings[i].control, mBindings[i].axisValue != 0);
    }
    return bound;
}

void KeyboardMapper::ReleaseAll() {
    for (std::size_t i = 0; i < mBindings.size(); ++i) {
        if (!mHeld[i]) continue;
        mHeld[i] = false;
        Apply(mBindings[i].control, mBindings[i].axisValue != 0);
    }
}

void KeyboardMapper::Apply(std::string_view control, bool isAxis) {
    // Every key on the control counts, so that releasing A while D is held keeps moving right.
    float sum = 0;
    bool held = false;
    for (std::size_t i = 0; i < mBindings.size(); ++i) {
        if (mBindings[i].control != control || !mHeld[i]) continue;
        sum += mBindings[i].axisValue;
        held = true;
    }
    if (isAxis)
        TouchInput::SetAxis(control, Clamp(sum, -1.0f, 1.0f));
    else
        TouchInput::SetButtonHeld(control, held);
}

}  // namespace engine
