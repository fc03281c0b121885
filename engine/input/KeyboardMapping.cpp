#include "engine/input/KeyboardMapping.h"

#include "engine/core/Keys.h"
#include "engine/core/Math.h"
#include "engine/input/TouchInput.h"

namespace engine {

namespace {
constexpr KeyBinding kDefault[] = {
    {Key::W, "Joystick Move Y", 1},
    {Key::S, "Joystick Move Y", -1},
    {Key::D, "Joystick Move X", 1},
    {Key::A, "Joystick Move X", -1},
    {Key::Right, "Mouse X", 1},
    {Key::Left, "Mouse X", -1},
    {Key::Up, "Mouse Y", 1},
    {Key::Down, "Mouse Y", -1},
    {Key::Space, "Jump", 0},
    // The car's hand brake and the flying truck's climb and dive share keys with the robot's
    // controls: only one body is active at a time.
    {Key::Space, "Handbrake", 0},
    {Key::R, "Fly Up", 0},
    {Key::C, "Fly Down", 0},
    {Key::LeftShift, "Sprint", 0},
    {Key::F, "Fire", 0},
    {Key::Z, "Zoom", 0},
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
