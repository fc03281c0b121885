#pragma once

#include <SDL.h>

#include <string>
#include <vector>

#include "engine/core/Input.h"

namespace engine {
class Scene;
class SceneObject;
}  // namespace engine

namespace app {

/// Feeds the input snapshot from SDL game controllers: the controller's own state, and the touch
/// controls it stands in for: the left stick moves, the right stick aims, the right trigger
/// fires, the left trigger aims down the sights, A jumps, B sprints.
class ControllerMapper {
public:
    /// Opens the controller at a joystick device index.
    void Open(int deviceIndex);
    /// Closes the controller of an instance id.
    void Close(int instanceId);
    /// Closes every controller.
    void CloseAll();
    /// A stick or trigger moved (SDL's raw value).
    void OnAxis(Uint8 axis, Sint16 value);
    /// A button went down or up.
    void OnButton(Uint8 button, bool down);
    /// Every axis back to 0 and every button up.
    void ReleaseAll();

private:
    std::vector<SDL_GameController*> mOpen;
    engine::ControllerInput mState;
};

/// The button the keyboard would press: Tab moves it among the buttons that can be pressed and
/// are drawn, Return presses it.
class UiFocus {
public:
    /// The pressable, drawn buttons in drawing order.
    static std::vector<engine::SceneObject*> Candidates(const engine::Scene& scene);
    /// Moves the focus by `step` places (wrapping); from none, to the first or the last.
    void Move(const engine::Scene& scene, int step);
    /// Presses the focused button and returns true; with none, focuses the candidate nearest the
    /// screen's centre (where dialogs sit) and returns false, so a stray key presses nothing.
    bool Press(const engine::Scene& scene);
    /// Forgets a focus that can no longer be pressed (its panel closed, the scene changed).
    void Refresh(const engine::Scene& scene);
    /// The focused button's object, or null.
    engine::SceneObject* Current(const engine::Scene& scene) const;

private:
    // Only compared against live candidates, never followed on its own.
    engine::SceneObject* mObject = nullptr;
};

}  // namespace app
