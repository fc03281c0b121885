/*
 * Turns a damage package into lost hit points and takes the object through the results in a fixed
 * order: sound, subtraction, combat counters, bar, fire and, below 1 point, the "OnDead" message
 * and Dead(). Dead() raises mDestroyed, which closes ApplyDamage to later hits, then leaves the
 * wreck, destroys the object and reports the task.
 */
#include "game/player/DamageManager.h"

#include <algorithm>
#include <limits>

#include "engine/audio/Audio.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Registry.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/physics/Rigidbody.h"
#include "game/framework/GameManager.h"
#include "game/player/CombatEvents.h"

namespace {
const bool kRegistered = engine::Registry::Component<DamageManager>("DamageManager")
                             .Field("HitSound", &DamageManager::HitSound)
                             .Field("Effect", &DamageManager::Effect)
                             .Field("HP", &DamageManager::HP)
                             .Field("HPmax", &DamageManager::HPmax)
                             .Field("OnFireParticle", &DamageManager::OnFireParticle)
                             .Field("damageImage", &DamageManager::damageImage)
                             .Operation("ApplyDamage", &DamageManager::ApplyDamage)
                             .Operation("ApplyDamage", &DamageManager::ApplyDamageWithoutPackage);

// Hit points stay inside 32 bits whatever the package carries.
std::int32_t Subtract(std::int32_t hp, std::int32_t damage) {
    // The subtraction is done in 64 bits because it can leave the 32-bit range: 5 minus
    // -2147483648 is 2147483653, which is then clamped to 2147483647.
    const std::int64_t left = static_cast<std::int64_t>(hp) - damage;
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(
        left, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}
}  // namespace

void DamageManager::OnStart() {
    // Replaces any HPmax loaded from the scene, so the fire threshold always follows the starting
    // HP.
    HPmax = HP;
    if (engine::ParticleEffect* fire = OnFireParticle.Get())
        fire->Stop(true, engine::ParticleStopBehavior::StopEmitting);
}

void DamageManager::ApplyDamage(const engine::DamagePackage& package) {
    engine::Log::Info("Äpply Damage called with  Dead Functionality ------------");
    // Once destroyed, a second hit in the same frame would complete a second task.
    if (HP < 0 || mDestroyed) return;
    engine::SceneObject& self = Object();
    if (!HitSound.empty()) {
        // The upper bound is exclusive: three sounds give an index of 0, 1 or 2.
        const auto pick = static_cast<std::size_t>(
            engine::Random::Range(0, static_cast<int>(std::min<std::size_t>(
                                         HitSound.size(), std::numeric_limits<int>::max()))));
        engine::Audio::PlayClipAtPoint(HitSound[pick], self.Position());
    }
    HP = Subtract(HP, package.Damage);
    // A zero or negative amount still plays the sound and updates the bar, but is not counted as a
    // hit.
    if (package.Damage > 0) {
        // The player's flying truck carries one too: its hits hurt the player.
        if (self.CompareTag("Player"))
            player::NotePlayerHurt(package.Damage);
        else
            player::NoteEnemyHit(this);
    }
    if (engine::Image* bar = damageImage.Get()) bar->SetFillAmount(static_cast<float>(HP) / 100.0f);
    // Computed as a double, as half of any 32-bit count is exact there.
    const auto fireBelow = static_cast<std::int32_t>(static_cast<double>(HPmax) * 0.5);
    // The half is truncated and the test is strict: an HPmax of 75 gives 37, so the fire starts at
    // 36.
    if (engine::ParticleEffect* fire = OnFireParticle.Get(); fire && HP < fireBelow) fire->Play();
    if (HP < 1) {
        // Sent before Dead(), while the object has not yet been handed to Destroy, so its
        // receivers can still work with it.
        self.SendMessage("OnDead", engine::Arg(package.Owner),
                         engine::SendMode::DontRequireReceiver);
        Dead();
    }
}

void DamageManager::ApplyDamageWithoutPackage() {
    engine::Log::Info("Äpply Damage called without Dead Functionality ------------");
}

void DamageManager::Dead() {
    // HP < 0 alone would not stop later hits: 10 points less 10 leaves exactly 0, and then only
    // this flag does.
    mDestroyed = true;
    engine::SceneObject& self = Object();
    engine::Scene& scene = GetScene();
    if (const engine::SceneObject* effect = Effect.Get()) {
        if (engine::SceneObject* wreck =
                scene.Instantiate(*effect, self.Position(), self.Rotation())) {
            // Templates are kept inactive in the scene; the wreck left behind must play.
            wreck->SetActive(true);
            engine::Rigidbody* from = self.GetComponent<engine::Rigidbody>();
            engine::Rigidbody* to = wreck->GetComponent<engine::Rigidbody>();
            // The wreck carries on at the object's speed with a random spin, which needs a rigid
            // body on both.
            if (from && to) {
                to->SetVelocity(from->Velocity());
                const float spin = static_cast<float>(engine::Random::Range(100, 2000));
                to->AddTorque(engine::EulerAngles(engine::Random::Rotation()) * spin);
            }
        }
    }
    scene.Destroy(self);
    engine::Log::Info("Dead Dead Dead ");
    Orvan::GameManager::Instance().TaskComplete();
}
