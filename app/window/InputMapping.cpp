#include "app/window/InputMapping.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "engine/core/Application.h"
#include "engine/core/Keys.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/input/TouchInput.h"
#include "engine/render/UiDrawList.h"
#include "engine/ui/Button.h"
#include "engine/ui/LayoutRect.h"
#include "engine/ui/UiInput.h"

namespace app {

namespace {
std::set<std::string>& HeldKeys() {
    static std::set<std::string> held;
    return held;
}

constexpr float kStickDeadZone = 0.15f;

float StickValue(Sint16 raw) {
    const float v = std::max(-1.0f, static_cast<float>(raw) / 32767.0f);
    return std::abs(v) < kStickDeadZone ? 0.0f : v;
}

engine::Vec2 Centre(const engine::SceneObject& o) {
    const engine::ScreenRect r = engine::LayoutRect::OnScreen(o, engine::render::kReferenceScreen);
    return (r.min + r.max) * 0.5f;
}
}  // namespace

std::vector<std::string> HeldKeyNames() {
    return {HeldKeys().begin(), HeldKeys().end()};
}

void SetKeyHeld(const std::string& windowKeyName, bool held) {
    // The window's names are the engine's key names; keys the game never asks about are let by.
    if (!engine::IsKeyName(windowKeyName)) return;
    const std::string& name = windowKeyName;
    engine::Application::SetKeyHeld(name, held);
    if (held)
        HeldKeys().insert(name);
    else
        HeldKeys().erase(name);
}

void ReleaseHeldKeys() {
    for (const std::string& key : HeldKeys()) engine::Application::SetKeyHeld(key, false);
    HeldKeys().clear();
}

void ControllerMapper::Open(int deviceIndex) {
    if (!SDL_IsGameController(deviceIndex)) return;
    if (SDL_GameController* c = SDL_GameControllerOpen(deviceIndex)) mOpen.push_back(c);
}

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

void ControllerMapper::OnAxis(Uint8 axis, Sint16 value) {
    using engine::TouchInput;
    const float v = StickValue(value);
    switch (axis) {
        case SDL_CONTROLLER_AXIS_LEFTX:
            TouchInput::SetAxis("Joystick Move X", v);
            break;
        // Sticks report down as positive; the touch axes have up positive.
        case SDL_CONTROLLER_AXIS_LEFTY:
            TouchInput::SetAxis("Joystick Move Y", -v);
            break;
        case SDL_CONTROLLER_AXIS_RIGHTX:
            TouchInput::SetAxis("Mouse X", v);
            break;
        case SDL_CONTROLLER_AXIS_RIGHTY:
            TouchInput::SetAxis("Mouse Y", -v);
            break;
        case SDL_CONTROLLER_AXIS_TRIGGERRIGHT:
            if ((v > 0.5f) != mFire) TouchInput::SetButtonHeld("Fire", mFire = v > 0.5f);
            break;
        case SDL_CONTROLLER_AXIS_TRIGGERLEFT:
            if ((v > 0.5f) != mZoom) TouchInput::SetButtonHeld("Zoom", mZoom = v > 0.5f);
            break;
        default:
            break;
    }
}

void ControllerMapper::OnButton(Uint8 button, bool down) {
    using engine::TouchInput;
    if (button == SDL_CONTROLLER_BUTTON_A && down != mJump)
        TouchInput::SetButtonHeld("Jump", mJump = down);
    if (button == SDL_CONTROLLER_BUTTON_B && down != mSprint)
        TouchInput::SetButtonHeld("Sprint", mSprint = down);
}

void ControllerMapper::ReleaseAll() {
    using engine::TouchInput;
    for (const char* axis : {"Joystick Move X", "Joystick Move Y", "Mouse X", "Mouse Y"})
        TouchInput::SetAxis(axis, 0);
    for (auto [name, held] : {std::pair{"Fire", &mFire}, std::pair{"Zoom", &mZoom},
                              std::pair{"Jump", &mJump}, std::pair{"Sprint", &mSprint}}) {
        if (*held) TouchInput::SetButtonHeld(name, false);
        *held = false;
    }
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
    int index = it == all.end() ? (step > 0 ? -1 : n) : static_cast<int>(it - all.begin());
    index = ((index + step) % n + n) % n;
    mObject = all[static_cast<std::size_t>(index)];
}

bool UiFocus::Press(const engine::Scene& scene) {
    if (engine::SceneObject* current = Current(scene)) {
        engine::Button* button = current->GetComponent<engine::Button>();
        return button && button->Press();
    }
    const auto all = Candidates(scene);
    float best = 1e30f;
    mObject = nullptr;
    for (engine::SceneObject* o : all) {
        const float d = glm::length(Centre(*o) - engine::render::kReferenceScreen * 0.5f);
        if (d < best) {
            best = d;
            mObject = o;
        }
    }
    return false;
}

const std::vector<LegendLine>& ControlLegend() {
    static const std::vector<LegendLine> lines = {
        {"W A S D / left stick", "move, drive, fly"},
        {"Arrow keys / right stick", "look and aim"},
        {"Space / A", "jump; the car's hand brake"},
        {"R, C", "climb, dive (flying truck)"},
        {"Left Shift / B", "sprint"},
        {"F / right trigger", "fire"},
        {"Z / left trigger", "aim"},
        {"Tab, Shift+Tab", "choose a button"},
        {"Return", "press the chosen button"},
        {"Mouse, touch", "press buttons, on-screen controls"},
        {"F11 / Alt+Return", "full screen"},
        {"F1", "debug panel"},
    };
    return lines;
}

}  // namespace app
