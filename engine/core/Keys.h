#pragma once

#include <span>
#include <string_view>

namespace engine {

/// The names of the keyboard's keys, the one table shared by the held-key test
/// (Application::IsKeyHeld), the keyboard mapping of the touch controls and the window. They
/// are the names SDL gives its keys (SDL_GetKeyName), so that the window passes them on as they
/// come: "A" to "Z", "0" to "9", "F1" to "F12", "Space", "Left Shift", "Escape", ...
namespace Key {
inline constexpr std::string_view A = "A", B = "B", C = "C", D = "D", E = "E", F = "F", G = "G",
                                  H = "H", I = "I", J = "J", K = "K", L = "L", M = "M", N = "N",
                                  O = "O", P = "P", Q = "Q", R = "R", S = "S", T = "T", U = "U",
                                  V = "V", W = "W", X = "X", Y = "Y", Z = "Z";
inline constexpr std::string_view Up = "Up", Down = "Down", Left = "Left", Right = "Right";
inline constexpr std::string_view Space = "Space", Return = "Return", Escape = "Escape",
                                  Tab = "Tab", Backspace = "Backspace";
inline constexpr std::string_view LeftShift = "Left Shift", RightShift = "Right Shift",
                                  LeftCtrl = "Left Ctrl", RightCtrl = "Right Ctrl",
                                  LeftAlt = "Left Alt", RightAlt = "Right Alt";
}  // namespace Key

/// Every key name, in a fixed order.
std::span<const std::string_view> KeyNames();
/// Whether `name` is one of them, exactly (names are case-sensitive).
bool IsKeyName(std::string_view name);

}  // namespace engine
