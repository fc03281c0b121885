/*
 * A thin layer over Input: the getters look names up in the current frame's snapshot, and the
 * setters hand their changes to Input without touching that snapshot. Beside this it keeps two
 * sorted lists of declared control names, one for axes and one for buttons.
 */
#include "engine/input/TouchInput.h"

#include <algorithm>

#include "engine/core/Input.h"

namespace engine {

namespace {
HoldFrame ButtonFrame(std::string_view name) {
    // Looked up with find, so an unknown name yields a default HoldFrame and adds no entry to the
    // snapshot.
    const auto& buttons = Input::Frame().buttons;
    auto it = buttons.find(name);
    return it == buttons.end() ? HoldFrame{} : it->second;
}
}  // namespace

float TouchInput::GetAxis(std::string_view name) {
    const auto& axes = Input::Frame().axes;
    auto it = axes.find(name);
    return it == axes.end() ? 0.0f : it->second;
}

bool TouchInput::GetButton(std::string_view name) {
    return ButtonFrame(name).held;
}

bool TouchInput::GetButtonDown(std::string_view name) {
    return ButtonFrame(name).down;
}

bool TouchInput::GetButtonUp(std::string_view name) {
    return ButtonFrame(name).up;
}

void TouchInput::SetAxis(std::string_view name, float value) {
    Input::SetAxis(name, value);
}

void TouchInput::SetButtonHeld(std::string_view name, bool held) {
    Input::SetButtonHeld(name, held);
}

void TouchInput::PressButton(std::string_view name) {
    Input::TapButton(name);
}

namespace {
std::vector<std::string>& Declared(bool axes) {
    // Function-local statics are built on the first call, so a static initialiser in another file
    // can declare a name before this file's own initialisers have run.
    static std::vector<std::string> axisNames, buttonNames;
    return axes ? axisNames : buttonNames;
}
bool Declare(bool axes, std::string_view name) {
    std::vector<std::string>& names = Declared(axes);
    // Kept sorted: static initialisers across files run in no fixed order.
    auto at = std::lower_bound(names.begin(), names.end(), name);
    // The search stops at the first name not less than the new one, so a duplicate is skipped and
    // "Jump" goes between "Fire" and "Sprint".
    if (at == names.end() || *at != name) names.emplace(at, name);
    return true;
}
}  // namespace

bool TouchInput::DeclareAxis(std::string_view name) {
    return Declare(true, name);
}

bool TouchInput::DeclareButton(std::string_view name) {
    return Declare(false, name);
}

const std::vector<std::string>& TouchInput::DeclaredAxes() {
    return Declared(true);
}

const std::vector<std::string>& TouchInput::DeclaredButtons() {
    return Declared(false);
}

}  // namespace engine
