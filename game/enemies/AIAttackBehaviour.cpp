/*
 * Turns a monster's attack animation states into attack windows on its hit boxes. OnCreate finds
 * the controller, the first entry looks up the table row and hit box and keeps them, and each
 * entry then arms the box or leaves that to a clip event. Leaving the state closes the window
 * whichever way it was opened. The arming itself is done by BaseBehaviour, whose parallel hit box
 * lists HitBoxNumber indexes.
 */
#include "game/enemies/AIAttackBehaviour.h"

#include "engine/animation/Animator.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/physics/Collider.h"
#include "game/enemies/AIHitBoxDamage.h"
#include "game/enemies/BaseBehaviour.h"

namespace {
const bool kRegistered = engine::StateBehaviours::Register<AIAttackBehaviour>("AIAttackBehaviour")
                             .Field("EnemyLayer", &AIAttackBehaviour::EnemyLayer)
                             .Field("DamageAmount", &AIAttackBehaviour::DamageAmount)
                             .Field("HitBoxNumber", &AIAttackBehaviour::HitBoxNumber)
                             .Field("animationIndex", &AIAttackBehaviour::animationIndex)
                             .Field("armOnEvent", &AIAttackBehaviour::armOnEvent);
}  // namespace

void AIAttackBehaviour::OnCreate(engine::Animator& animator) {
    // The monster whose animation this is, not whichever monster the scene lists first.
    Controller = animator.Object().GetComponentInParent<BaseBehaviour>();
    if (Controller) EnemyLayer = Controller->EnemyLayer;
}

void AIAttackBehaviour::OnStateEnter(engine::Animator&, const engine::AnimatorStateInfo& state) {
    BaseBehaviour* controller = Controller.Get();
    if (!controller) return;
    const std::string& monster = controller->Object().Name();
    engine::Log::Info(monster);
    const auto& table = controller->BaseAttackAnimationOverrideController;
    // `Damage` doubles as the mark that the lookup is done: later entries reuse the stored index
    // and amount, so a change to the table after that is not picked up.
    if (!Damage) {
        // Both GiveIndex overloads fall back to 0 when nothing matches, so row 0 and box 0 must
        // exist before either result is used as an index.
        if (table.empty() || controller->HitBoxDamageCache.empty()) {
            engine::Log::Error("Monster \"" + monster + "\": attack state \"" +
                               std::string(state.name) +
                               "\" needs at least one attack-table row and one hit box");
            return;
        }
        // Two lookups in a row: a state named "Attack2" listed in the second row gives 1, and if
        // that row's Type first occurs at the third cached box, HitBoxNumber becomes 2.
        animationIndex = controller->GiveIndex(state);
        const auto& row = table[static_cast<std::size_t>(animationIndex)];
        HitBoxNumber = controller->GiveIndex(row.Type);
        AIHitBoxDamage* box =
            controller->HitBoxDamageCache[static_cast<std::size_t>(HitBoxNumber)].Get();
        if (!box) return;
        engine::Log::Info(box->Object().Name());
        Damage = box;
        DamageAmount = row.Damage;
    }
    if (armOnEvent) {
        controller->ReadyStrike(HitBoxNumber, DamageAmount, EnemyLayer);
        return;
    }
    controller->ArmHitBox(HitBoxNumber, DamageAmount, EnemyLayer);
}

void AIAttackBehaviour::OnStateExit(engine::Animator&, const engine::AnimatorStateInfo&) {
    BaseBehaviour* controller = Controller.Get();
    if (!controller) return;
    // Drops a strike still waiting for its clip event, so a wind-up cut short cannot arm the box
    // after the state has ended.
    controller->CancelStrike();
    // A negative number becomes a huge unsigned one and fails the range test below.
    const auto index = static_cast<std::size_t>(HitBoxNumber);
    if (index < controller->HitBox.size() && controller->HitBox[index])
        controller->HitBox[index]->SetEnabled(false);
    if (Damage) Damage->Attack = false;
}
