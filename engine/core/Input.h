#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Math.h"

namespace engine {

/// How a held control (an on-screen button or a keyboard key) reads in one frame.
struct HoldFrame {
    bool held = false;  ///< held this frame
    bool down = false;  ///< went down this frame
    bool up = false;  ///< went up this frame
};

/// What the writers last asked of a held control: held, and whether it went down since the last
/// sampling (a press let go again before the sampling plays as a one-frame hold).
struct HoldRequest {
    bool held = false;
    bool pressedSince = false;
    friend bool operator==(const HoldRequest&, const HoldRequest&) = default;
};

/// A game controller as its driver last reported it.
struct ControllerInput {
    bool connected = false;
    Vec2 leftStick{0};  ///< -1..1, up positive
    Vec2 rightStick{0};  ///< -1..1, up positive
    float leftTrigger = 0;  ///< 0..1
    float rightTrigger = 0;  ///< 0..1
    std::uint32_t buttons = 0;  ///< bit n: the driver's button n is held
    friend bool operator==(const ControllerInput&, const ControllerInput&) = default;
};

/// One finger (or the mouse, id -1) on the screen, in layout pixels (origin bottom-left, y up).
struct TouchPoint {
    std::int64_t id = 0;
    Vec2 position{0};
    friend bool operator==(const TouchPoint&, const TouchPoint&) = default;
};

/// Everything one frame of play is given: the on-screen controls' axes and buttons, the held
/// keyboard keys, the pointer, the touch points and the game controller. Taken once, at the
/// start of the frame, from what the writers asked for since the last one.
struct InputSnapshot {
    std::map<std::string, float, std::less<>> axes;  ///< by name; values kept until changed
    std::map<std::string, HoldFrame, std::less<>> buttons;  ///< the on-screen buttons, by name
    std::map<std::string, HoldFrame, std::less<>> keys;  ///< keys by name (Keys.h)
    Vec2 pointer{0};  ///< layout pixels
    bool pointerHeld = false;  ///< the pointer's primary button
    std::vector<TouchPoint> touches;  ///< in the order they went down
    ControllerInput controller;
};

/// What the writers have asked for so far and not yet seen sampled (a recording compares it
/// before and after the window's input).
struct InputRequest {
    std::map<std::string, float, std::less<>> axes;
    std::map<std::string, HoldRequest, std::less<>> buttons;
    std::map<std::string, HoldRequest, std::less<>> keys;
};

/// The one way into the game for input. The window, the scenario player and any other front end
/// write here; the touch controls (TouchInput), the held-key test (Application::IsKeyHeld) and
/// the recorder read from here. Writes are seen from the next frame's sampling on, so "went
/// down" and "went up" last exactly one frame. The state lives in the current engine::Context:
/// every Engine starts with idle input.
class Input {
public:
    /// Sets an on-screen axis (kept until changed); a value that is not a number is a logged
    /// error and is ignored.
    static void SetAxis(std::string_view name, float value);
    /// Holds or lets go of an on-screen button.
    static void SetButtonHeld(std::string_view name, bool held);
    /// A tap on an on-screen button: down in the next frame, up in the frame after.
    static void TapButton(std::string_view name);
    /// Holds or lets go of a keyboard key; false (and nothing changes) for a name outside the
    /// key table (Keys.h).
    static bool SetKeyHeld(std::string_view key, bool held);
    /// Lets go of every key (a window that lost the focus).
    static void ReleaseKeys();
    /// Where the pointer is (layout pixels) and whether its primary button is held.
    static void SetPointer(const Vec2& position, bool held);
    /// A touch point went down or moved.
    static void SetTouch(std::int64_t id, const Vec2& position);
    /// A touch point went up (or was lost).
    static void EndTouch(std::int64_t id);
    /// Every touch point went up (a window that lost the focus).
    static void EndTouches();
    /// The game controller's whole state, as its driver reports it.
    static void SetController(const ControllerInput& state);

    /// This frame's input.
    static const InputSnapshot& Frame();
    /// What the writers asked for, not yet sampled.
    static const InputRequest& Requested();
    /// Takes what the writers asked for into this frame's snapshot; the engine calls it at the
    /// start of every frame.
    static void Sample();
};

}  // namespace engine
