#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace engine {

/// The on-screen touch controls: named axes and named buttons. Fed by the window, the keyboard
/// mapping or a scenario; changes made during a frame are seen from the next frame's input
/// sampling on, so "went down" and "went up" last exactly one frame.
class TouchInput {
public:
    /// The axis value (-1..1 for sticks and pads), 0 for an unknown axis.
    static float GetAxis(std::string_view name);
    /// Whether the button is held.
    static bool GetButton(std::string_view name);
    /// Whether the button went down this frame.
    static bool GetButtonDown(std::string_view name);
    /// Whether the button went up this frame.
    static bool GetButtonUp(std::string_view name);

    /// Sets an axis value (kept until changed).
    static void SetAxis(std::string_view name, float value);
    /// Holds or releases a button.
    static void SetButtonHeld(std::string_view name, bool held);
    /// A tap: down in the next frame, up in the frame after.
    static void PressButton(std::string_view name);
    /// Every axis 0 and every button up (tests, scene changes).
    static void Reset();
    /// What the feeders last asked for, by name: every axis value and button hold set so far
    /// (a recording compares them before and after the window's input).
    static std::vector<std::pair<std::string, float>> RequestedAxes();
    /// A button's request: held, and whether it went down since the last sampling (a press
    /// let go again before the sampling plays as a tap).
    struct ButtonRequest {
        bool held = false;
        bool pressedSince = false;
    };
    static std::vector<std::pair<std::string, ButtonRequest>> RequestedButtons();

    /// Names a control that something reads by default (from a static initialiser), so that
    /// scripts can tell a misspelt control from a real one. Returns true.
    static bool DeclareAxis(std::string_view name);
    /// The same for a button.
    static bool DeclareButton(std::string_view name);
    /// The declared axes, sorted by name.
    static const std::vector<std::string>& DeclaredAxes();
    /// The declared buttons, sorted by name.
    static const std::vector<std::string>& DeclaredButtons();
};

}  // namespace engine
