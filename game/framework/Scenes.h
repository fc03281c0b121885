#pragma once

#include <cstdint>
#include <string>

/// The scenes components load by name; the value's name is the scene's name.
enum class Scenes : std::int32_t {
    SplashScreen = 0,
    MainMenu = 1,
    LevelSelection = 2,
    PlayerSelection = 3,
    GamePlay = 4,
};

/// The scene name of a value ("MainMenu"), or empty for a number that names no scene.
std::string SceneName(Scenes scene);

/// Loads the scene named after `scene` at the end of the frame; true when the switch is on its
/// way. A number that names no scene, or a scene that cannot be loaded, is an error line.
bool LoadScene(Scenes scene);
