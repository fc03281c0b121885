#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace engine {

class Projectile;

/// A gun of the weapon kit (its object is tagged "WeaponLauncher" where the game looks for it).
/// Fire() launches one projectile from the object pool out of the muzzle, unless the launcher
/// is not ready: switched off, out of ammunition, or still inside its fire interval; then it
/// does nothing at all. Plays the muzzle effect and the shot sound.
class WeaponLauncher : public Component {
public:
    /// Template of the shots (an inactive object with a Projectile).
    Ref<SceneObject> projectile;
    /// Pool the shots come from; made on first use when the scene has none of that name.
    std::string poolName = "WeaponProjectiles";
    /// Where shots leave, along its forward axis; empty: this object.
    Ref<SceneObject> muzzle;
    /// Shots left; −1 never runs out.
    int ammo = -1;
    /// Ammunition after Reload().
    int maxAmmo = 30;
    /// Shortest time between two shots, seconds of game time.
    float fireInterval = 0.25f;
    /// Speed given to each shot, m/s; 0 keeps the template's.
    float projectileSpeed = 0;
    /// Damage given to each shot; 0 or less keeps the template's.
    int damage = 0;
    /// Tag given to each shot ("EnemyBullet" for an enemy truck's); empty keeps the template's.
    std::string projectileTag;
    /// Shots home on `target` (as do the template's own homing shots).
    bool homing = false;
    /// What homing shots follow; may be empty.
    Ref<SceneObject> target;
    /// Named in the damage packages as their cause; empty: the top of this object's hierarchy.
    Ref<SceneObject> owner;
    /// Effect object played at each shot (a particle effect, usually below the muzzle).
    Ref<SceneObject> muzzleEffect;
    /// Played at the muzzle at each shot.
    AudioClipRef fireSound;
    /// TouchInput button that fires while held (as often as the interval allows); empty: only
    /// Fire() fires.
    std::string fireButton;
    /// Aim assist: Fire() sends the shot at the nearest active object of this tag whose centre
    /// lies within `aimAssistAngle` degrees of the muzzle's forward axis and `aimAssistRange`
    /// metres of it. Empty: shots go straight along the muzzle.
    std::string aimAssistTag;
    /// Half-angle of the assist's cone, degrees.
    float aimAssistAngle = 8;
    /// Reach of the assist, metres.
    float aimAssistRange = 80;

    /// Fires once if ready; returns whether a shot left.
    bool Fire();
    /// Fire() for press lists and messages.
    void FireOperation() { Fire(); }
    /// Where the aim assist would send a shot now: the centre of its chosen target, led by the
    /// target's motion over the shot's flight, or none.
    std::optional<Vec3> AssistedAimPoint() const;
    /// Fires at `aimPoint` (world) instead of along the muzzle if ready.
    bool FireAt(const Vec3& aimPoint);
    /// Whether Fire() would shoot now.
    bool IsReady() const;
    /// Refills the ammunition to maxAmmo.
    void Reload();
    /// Shots fired since the launcher was created.
    int ShotsFired() const { return mShots; }
    /// The shot fired last, or empty once it is back in its pool.
    Ref<SceneObject> LastShot() const { return mLastShot; }

    /// Fires while the fire button is held; follows the assist's target.
    void OnUpdate() override;

private:
    bool Launch(const Vec3& direction);

    double mLastFire = 0;
    bool mHasFired = false;
    int mShots = 0;
    Ref<SceneObject> mLastShot;
    SceneObject* AssistTarget() const;
    // The assist's target as last seen, to lead a moving one.
    Ref<SceneObject> mTracked;
    Vec3 mTrackedAt{0};
    Vec3 mTrackedVelocity{0};
    // The assist's search buffer, kept so the per-frame look allocates nothing.
    mutable std::vector<SceneObject*> mCandidates;
};

}  // namespace engine
