#pragma once

#include <span>
#include <string_view>
#include <vector>

namespace engine {

/// One key of the keyboard layout and the touch control it stands in for.
struct KeyBinding {
    std::string_view key;  ///< key name from the key table (Keys.h), as the window reports it
    std::string_view control;  ///< touch axis or button name
    float axisValue = 0;  ///< 0: the key holds the button; else the axis value while held
};

/// The desktop layout: WASD moves (and drives and flies), the arrows are the touch pad (and
/// climb and turn in flight), Space jumps (and is the car's hand brake), Left Shift sprints,
/// F fires, Z aims, R and C climb and dive.
std::span<const KeyBinding> DefaultKeyBindings();

/// Feeds TouchInput from key presses through a binding table (the window owns one).
class KeyboardMapper {
public:
    /// The table must outlive the mapper.
    explicit KeyboardMapper(std::span<const KeyBinding> bindings = DefaultKeyBindings());
    /// A key went down or up. Returns whether the key is bound; unbound keys are ignored.
    bool OnKey(std::string_view key, bool down);
    /// Lets go of every key (the window lost focus).
    void ReleaseAll();

private:
    void Apply(std::string_view control, bool isAxis);

    std::span<const KeyBinding> mBindings;
    std::vector<bool> mHeld;  // per binding
};

}  // namespace engine
