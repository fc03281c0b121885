/*
 * Holds one fixed list of accepted key names, which callers can either walk or test a name
 * against.
 */
#include "engine/core/Keys.h"

#include <algorithm>

namespace engine {

namespace {
// A constant added to Key is not accepted until it is listed here too; digits and function keys
// have no constant and stand as literals.
constexpr std::string_view kNames[] = {
    Key::A,
    Key::B,
    Key::C,
    Key::D,
    Key::E,
    Key::F,
    Key::G,
    Key::H,
    Key::I,
    Key::J,
    Key::K,
    Key::L,
    Key::M,
    Key::N,
    Key::O,
    Key::P,
    Key::Q,
    Key::R,
    Key::S,
    Key::T,
    Key::U,
    Key::V,
    Key::W,
    Key::X,
    Key::Y,
    Key::Z,
    "0",
    "1",
    "2",
    "3",
    "4",
    "5",
    "6",
    "7",
    "8",
    "9",
    "F1",
    "F2",
    "F3",
    "F4",
    "F5",
    "F6",
    "F7",
    "F8",
    "F9",
    "F10",
    "F11",
    "F12",
    Key::Up,
    Key::Down,
    Key::Left,
    Key::Right,
    Key::Space,
    Key::Return,
    Key::Escape,
    Key::Tab,
    Key::Backspace,
    Key::LeftShift,
    Key::RightShift,
    Key::LeftCtrl,
    Key::RightCtrl,
    Key::LeftAlt,
    Key::RightAlt,
};
}  // namespace

// The span views static storage, so it stays valid after the call.
std::span<const std::string_view> KeyNames() {
    return kNames;
}

// Scans the list from the front, so "a" or an empty name runs to its end and gives false.
bool IsKeyName(std::string_view name) {
    return std::find(std::begin(kNames), std::end(kNames), name) != std::end(kNames);
}

}  // namespace engine
