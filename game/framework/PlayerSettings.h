#pragma once

#include <string_view>

/// The player's settings, kept in the persistent store under keys of our own (never the game's
/// saved keys). Whoever applies one reads its key when it changes: the mixer the volumes, the
/// look the sensitivity and invert, the window shadows and the resolution scale.
namespace player_settings {

inline constexpr std::string_view kMusicVolume = "Settings.MusicVolume";  ///< 0..1, default 1
inline constexpr std::string_view kEffectsVolume = "Settings.EffectsVolume";  ///< 0..1, default 1
inline constexpr std::string_view kLookSensitivity = "Settings.LookSensitivity";  ///< default 1
inline constexpr std::string_view kInvertLook = "Settings.InvertLook";  ///< 0/1, default 0
inline constexpr std::string_view kVibration = "Settings.Vibration";  ///< 0/1, default 1
inline constexpr std::string_view kShadows = "Settings.Shadows";  ///< 0/1, default 1
inline constexpr std::string_view kResolutionScale = "Settings.ResolutionScale";  ///< 0.5..1

/// Every setting, as stored or at its default; a stored value out of its range is brought back
/// into it.
struct Values {
    float musicVolume = 1;
    float effectsVolume = 1;
    float lookSensitivity = 1;
    bool invertLook = false;
    bool vibration = true;
    bool shadows = true;
    float resolutionScale = 1;
    friend bool operator==(const Values&, const Values&) = default;
};

/// The limits of the look sensitivity the panel offers.
inline constexpr float kMinLook = 0.25f;
inline constexpr float kMaxLook = 3.0f;

/// The settings in the store now.
Values Read();
/// Stores every setting (each within its range).
void Write(const Values& values);

}  // namespace player_settings
