#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace engine {

/// The on-screen touch controls: named axes and named buttons, read from this frame's input
/// snapshot (engine/core/Input.h). Fed by the window, the keyboard mapping, a scenario or the
/// controls themselves; changes made during a frame are seen from the next frame's input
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
