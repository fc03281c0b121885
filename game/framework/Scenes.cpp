/*
 * Ties the scene numbers to their names in one registered list, which SceneName searches and
 * LoadScene relies on for the name it hands to the scene manager.
 */
#include "game/framework/Scenes.h"

#include "engine/core/Component.h"
#include "engine/core/FieldCodec.h"
#include "engine/core/Log.h"
#include "engine/core/Registry.h"
#include "engine/data/SceneManager.h"

namespace {
const bool kRegistered = engine::Registry::Enum<Scenes>({
    {"SplashScreen", Scenes::SplashScreen},
    {"MainMenu", Scenes::MainMenu},
    {"LevelSelection", Scenes::LevelSelection},
    {"PlayerSelection", Scenes::PlayerSelection},
    {"GamePlay", Scenes::GamePlay},
});
}  // namespace

std::string SceneName(Scenes scene) {
    for (const auto& [name, value] : engine::EnumInfo<Scenes>::Values())
        if (value == scene) return name;
    return {};
}

bool LoadScene(Scenes scene) {
    const std::string name = SceneName(scene);
    // A number outside the list, such as 7 cast to Scenes, yields an empty name and stops here,
    // before the scene manager is asked.
    if (name.empty()) {
        engine::Log::Error("Scene number " + std::to_string(static_cast<std::int32_t>(scene)) +
                           " is not one of the game's scenes !");
        return false;
    }
    return engine::SceneManager::Load(name);
}
