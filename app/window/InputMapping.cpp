/*
 * Turns SDL game-controller events into the engine's input state, and lets the keyboard step
 * through and press on-screen buttons. Controller events arrive without an instance id, so the
 * open controllers share one state and the latest event wins. Each handler copies that state,
 * changes it and passes both versions to a common routine, which publishes the new state and
 * forwards the differences to named axes and buttons. The focus half keeps one object pointer and
 * checks it against a candidate list rebuilt from the scene on each call.
 */
#include "app/window/InputMapping.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/render/UiDrawList.h"
#include "engine/ui/Button.h"
#include "engine/ui/LayoutRect.h"
#include "engine/ui/UiInput.h"

namespace app {

namespace {
// Fraction of full travel that counts as rest. There is no rescaling above it: raw 4915 gives 0,
// raw 4916 gives about 0.15.
constexpr float kStickDeadZone = 0.15f;

// The raw range is lopsided: -32768 / 32767 falls just below -1, hence the clamp. Triggers pass
// through here too, so they share the dead zone.
float StickValue(Sint16 raw) {
    const float v = std::max(-1.0f, static_cast<float>(raw) / 32767.0f);
    return std::abs(v) < kStickDeadZone ? 0.0f : v;
}

engine::Vec2 Centre(const engine::SceneObject& o) {
    const engine::ScreenRect r = engine::LayoutRect::OnScreen(o, engine::render::kReferenceScreen);
    return (r.min + r.max) * 0.5f;
}
}  // namespace

void ControllerMapper::Open(int deviceIndex) {
    if (!SDL_IsGameController(deviceIndex)) return;
    if (SDL_GameController* c = SDL_GameControllerOpen(deviceIndex)) {
        mOpen.push_back(c);
        mState.connected = true;
        engine::Input::SetController(mState);
    }
}

// Takes the instance id, not the device index `Open` takes, and an id that matches no open
// controller changes nothing. The handle is erased before `ReleaseAll`, which reads `mOpen` to
// decide whether a controller is still connected.
void ControllerMapper::Close(int instanceId) {
    for (auto it = mOpen.begin(); it != mOpen.end(); ++it) {
        SDL_Joystick* j = SDL_GameControllerGetJoystick(*it);
        if (j && SDL_JoystickInstanceID(j) == instanceId) {
            SDL_GameControllerClose(*it);
            mOpen.erase(it);
            ReleaseAll();
            return;
        }
    }
}

void ControllerMapper::CloseAll() {
    for (SDL_GameController* c : mOpen) SDL_GameControllerClose(c);
    mOpen.clear();
}

namespace {
// The controller's state, and the touch controls it stands in for where they changed: a
// controller at rest leaves what the keyboard holds alone.
void Feed(const engine::ControllerInput& before, const engine::ControllerInput& c) {
    using engine::Input;
    Input::SetController(c);
    const auto axis = [](const char* name, float was, float now) {
        if (was != now) Input::SetAxis(name, now);
    };
    axis("Joystick Move X", before.leftStick.x, c.leftStick.x);
    axis("Joystick Move Y", before.leftStick.y, c.leftStick.y);
    axis("Mouse X", before.rightStick.x, c.rightStick.x);
    axis("Mouse Y", before.rightStick.y, c.rightStick.y);
    const auto button = [](const char* name, bool was, bool now) {
        if (was != now) Input::SetButtonHeld(name, now);
    };
    // A trigger acts as a button at half travel and only a crossing is sent: 0.4 to 0.6 presses
    // Fire once, 0.6 to 0.9 sends nothing.
    button("Fire", before.rightTrigger > 0.5f, c.rightTrigger > 0.5f);
    button("Zoom", before.leftTrigger > 0.5f, c.leftTrigger > 0.5f);
    const auto held = [](const engine::ControllerInput& s, int b) {
        return (s.buttons >> b & 1u) != 0;
    };
    button("Jump", held(before, SDL_CONTROLLER_BUTTON_A), held(c, SDL_CONTROLLER_BUTTON_A));
    button("Sprint", held(before, SDL_CONTROLLER_BUTTON_B), held(c, SDL_CONTROLLER_BUTTON_B));
}
}  // namespace

void ControllerMapper::OnAxis(Uint8 axis, Sint16 value) {
    const float v = StickValue(value);
    const engine::ControllerInput before = mState;
    switch (axis) {
        case SDL_CONTROLLER_AXIS_LEFTX:
            mState.leftStick.x = v;
            break;
        // Sticks report down as positive; the touch axes have up positive.
        case SDL_CONTROLLER_AXIS_LEFTY:
            mState.leftStick.y = -v;
            break;
        case SDL_CONTROLLER_AXIS_RIGHTX:
            mState.rightStick.x = v;
            break;
        case SDL_CONTROLLER_AXIS_RIGHTY:
            mState.rightStick.y = -v;
            break;
        case SDL_CONTROLLER_AXIS_TRIGGERRIGHT:
            mState.rightTrigger = std::max(v, 0.0f);
            break;
        case SDL_CONTROLLER_AXIS_TRIGGERLEFT:
            mState.leftTrigger = std::max(v, 0.0f);
            break;
        default:
            break;
    }
    Feed(before, mState);
}

void ControllerMapper::OnButton(Uint8 button, bool down) {
    // The mask has 32 bits, and shifting a 32-bit value by 32 or more is undefined.
    if (button >= 32) return;
    const std::uint32_t bit = 1u << button;
    const std::uint32_t buttons = down ? mState.buttons | bit : mState.buttons & ~bit;
    const engine::ControllerInput before = mState;
    mState.buttons = buttons;
    Feed(before, mState);
}

void ControllerMapper::ReleaseAll() {
    const engine::ControllerInput before = mState;
    // Everything but `connected` returns to its default. Going through `Feed` releases just the
    // controls that were held, and leaves the others to the keyboard.
    mState = engine::ControllerInput{.connected = !mOpen.empty()};
    Feed(before, mState);
}

std::vector<engine::SceneObject*> UiFocus::Candidates(const engine::Scene& scene) {
    std::vector<engine::SceneObject*> out;
    for (const engine::render::UiDrawItem& item :
         engine::render::BuildUiDrawList(scene, engine::render::kReferenceScreen)) {
        auto* object = const_cast<engine::SceneObject*>(item.object);
        const engine::Button* button = object->GetComponent<engine::Button>();
        if (item.kind != engine::render::UiDrawItem::Kind::Image || !button) continue;
        // Only what a click at its centre would press: not covered, pressable now.
        if (engine::UiInput::ButtonAt(scene, Centre(*object), engine::render::kReferenceScreen) !=
            button)
            continue;
        // An object can own several image items; it is listed once, at its first place in drawing
        // order, so Tab does not stop on it twice.
        if (std::find(out.begin(), out.end(), object) == out.end()) out.push_back(object);
    }
    return out;
}

engine::SceneObject* UiFocus::Current(const engine::Scene& scene) const {
    if (!mObject) return nullptr;
    const auto all = Candidates(scene);
    return std::find(all.begin(), all.end(), mObject) != all.end() ? mObject : nullptr;
}

void UiFocus::Refresh(const engine::Scene& scene) {
    if (!Current(scene)) mObject = nullptr;
}

void UiFocus::Move(const engine::Scene& scene, int step) {
    const auto all = Candidates(scene);
    if (all.empty()) {
        mObject = nullptr;
        return;
    }
    const auto n = static_cast<int>(all.size());
    const auto it = std::find(all.begin(), all.end(), mObject);
    // With no valid focus the start lies just outside the list: -1 + 1 gives the first entry, n -
    // 1 the last.
    int index = it == all.end() ? (step > 0 ? -1 : n) : static_cast<int>(it - all.begin());
    // C++ remainders keep the dividend's sign, so n is added before the second one: with n = 3,
    // index 0 and step -1, -1 becomes 2.
    index = ((index + step) % n + n) % n;
    mObject = all[static_cast<std::size_t>(index)];
}

bool UiFocus::Press(const engine::Scene& scene) {
    if (engine::SceneObject* current = Current(scene)) {
        engine::Button* button = current->GetComponent<engine::Button>();
        // The result is the button's own answer, so false can also come from a focused button.
        return button && button->Press();
    }
    const auto all = Candidates(scene);
    float best = 1e30f;
    mObject = nullptr;
    for (engine::SceneObject* o : all) {
        const float d = glm::length(Centre(*o) - engine::render::kReferenceScreen * 0.5f);
        // The strict comparison lets the earlier drawn of two equally near buttons win. With no
        // candidates the focus stays null.
        if (d < best) {
            best = d;
            mObject = o;
        }
    }
    return false;
}

}  // namespace app
