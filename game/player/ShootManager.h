#pragma once

#include <cstdint>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/SceneObject.h"
#include "engine/weapons/WeaponLauncher.h"

class FlyControl;

/// The car's weapon and the take-off: finds the launcher of the car now out, fires it from the
/// fire button, and on the fly button shows the character's take-off parts and, kFlySeconds
/// later, hands over to the flying truck. One in the gameplay scene.
class ShootManager : public engine::Component {
public:
    engine::Ref<engine::WeaponLauncher> weaponLauncher;  ///< the car's weapon, once found
    engine::Ref<engine::SceneObject> FirstLeft;  ///< take-off parts of character 0
    engine::Ref<engine::SceneObject> FirstRight;
    engine::Ref<engine::SceneObject> SecondLeft;  ///< take-off parts of character 1
    engine::Ref<engine::SceneObject> SecondRight;
    engine::Ref<engine::SceneObject> ThirdLeft;  ///< take-off parts of character 2
    engine::Ref<engine::SceneObject> ThirdRight;
    engine::Ref<engine::SceneObject> FlyingPanel;  ///< shown when the flying truck takes over
    std::int32_t activePalyerIndex = 0;  ///< "ActivePlayerNo", read at start
    engine::Ref<FlyControl> flyControl;  ///< the scene's FlyControl, found at start

    /// Game seconds between the take-off parts showing and the flying truck taking over.
    static constexpr float kFlySeconds = 2;

    void OnStart() override;

    /// Looks up the launcher on the active object tagged "WeaponLauncher", then on the object
    /// named "weapon_shotgun"; call it once the car body is active.
    void FindWeaponLauncher();
    /// Fires the car's weapon once, as far as its ammunition and fire rate allow.
    void Shoot();
    /// Starts the take-off of the current character.
    void StartFlying();
    /// Second half of the take-off, called by name.
    void ActiveFlyingControl();

private:
    engine::WeaponLauncher* LauncherByTag() const;
};
