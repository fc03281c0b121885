/*
 * Fires the player's weapon and starts the change to the flying truck. FindWeaponLauncher fills
 * the reference that Shoot uses; OnStart does not call it. StartFlying activates the pair of
 * objects that belongs to the character, and a delayed call then reaches ActiveFlyingControl,
 * which shows the flight panel and hands over to FlyControl.
 */
#include "game/player/ShootManager.h"

#include "engine/core/Log.h"
#include "engine/core/Registry.h"
#include "engine/core/Scene.h"
#include "game/player/CombatEvents.h"
#include "game/player/Entries.h"
#include "game/player/FlyControl.h"

namespace {
const bool kRegistered = engine::Registry::Component<ShootManager>("ShootManager")
                             .Field("weaponLauncher", &ShootManager::weaponLauncher)
                             .Field("FirstLeft", &ShootManager::FirstLeft)
                             .Field("FirstRight", &ShootManager::FirstRight)
                             .Field("SecondLeft", &ShootManager::SecondLeft)
                             .Field("SecondRight", &ShootManager::SecondRight)
                             .Field("ThirdLeft", &ShootManager::ThirdLeft)
                             .Field("ThirdRight", &ShootManager::ThirdRight)
                             .Field("FlyingPanel", &ShootManager::FlyingPanel)
                             .Field("activePalyerIndex", &ShootManager::activePalyerIndex)
                             .Field("flyControl", &ShootManager::flyControl)
                             .Operation("FindWeaponLauncher", &ShootManager::FindWeaponLauncher)
                             .Operation("Shoot", &ShootManager::Shoot)
                             .Operation("StartFlying", &ShootManager::StartFlying)
                             .Operation("ActiveFlyingControl", &ShootManager::ActiveFlyingControl);
}  // namespace

void ShootManager::OnStart() {
    // Read once here; StartFlying works with this copy, so a choice stored later does not reach
    // it.
    activePalyerIndex = player::ActivePlayerNo();
    flyControl = GetScene().FindComponent<FlyControl>();
}

// Null both when no object has the tag and when the tagged object found has no launcher on it.
engine::WeaponLauncher* ShootManager::LauncherByTag() const {
    engine::SceneObject* tagged = GetScene().FindWithTag("WeaponLauncher");
    return tagged ? tagged->GetComponent<engine::WeaponLauncher>() : nullptr;
}

void ShootManager::FindWeaponLauncher() {
    // Each search overwrites the earlier launcher, so one that fails at every step, including the
    // lookup by name, leaves the reference null.
    weaponLauncher = LauncherByTag();
    if (weaponLauncher) return;
    engine::Log::Info("Weapon Launche Not Found111");
    weaponLauncher = LauncherByTag();
    if (weaponLauncher) return;
    engine::Log::Info("Weapon Launche Not Found222");
    engine::SceneObject* shotgun = GetScene().Find("weapon_shotgun");
    weaponLauncher = shotgun ? shotgun->GetComponent<engine::WeaponLauncher>() : nullptr;
}

void ShootManager::Shoot() {
    engine::Log::Info("Shoot is called");
    // A shot is counted only when Fire() returns true; without a launcher the call does no more
    // than log.
    if (engine::WeaponLauncher* launcher = weaponLauncher.Get(); launcher && launcher->Fire())
        player::NotePlayerShot();
}

void ShootManager::StartFlying() {
    switch (activePalyerIndex) {
        case 0:
            player::SetActive(FirstLeft, true);
            player::SetActive(FirstRight, true);
            break;
        case 1:
            player::SetActive(SecondLeft, true);
            player::SetActive(SecondRight, true);
            break;
        case 2:
            player::SetActive(ThirdLeft, true);
            player::SetActive(ThirdRight, true);
            break;
        default:
            // Leaves before the delayed call is made: an index of 3 activates nothing and the
            // flight never begins.
            return;
    }
    // The method is given as a string, so renaming the operation registered above means changing
    // it here too.
    Invoke("ActiveFlyingControl", kFlySeconds);
}

void ShootManager::ActiveFlyingControl() {
    player::SetActive(FlyingPanel, true);
    FlyControl* fly = flyControl.Get();
    if (!fly) {
        engine::Log::Error("ShootManager on \"" + Object().Path() +
                           "\": no FlyControl in the scene to hand over to");
        return;
    }
    fly->FlyMosterTruck();
}
