/*
 * Runs a monster as a state machine ticked by a coroutine. Each tick calls the method for
 * AttackState, which moves the agent, plays animations and requests the next state through
 * UpdateState; that state is acted on one wait later. The target comes from the FieldOfView, and
 * hits arrive through RecieveDamage, which only requests the Dead state. The attack states'
 * behaviour opens hit boxes through ArmHitBox, or through ReadyStrike followed by the clip event
 * OpenHitBox. OnCreate has to come before OnEnable, because the ticks use the components and the
 * delay it sets.
 */
#include "game/enemies/BaseBehaviour.h"

#include "engine/animation/Animator.h"
#include "engine/audio/Audio.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Registry.h"
#include "engine/core/Renderable.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/fx/ParticleEffect.h"
#include "engine/fx/Tween.h"
#include "engine/navigation/NavMeshAgent.h"
#include "engine/navigation/WaypointFollower.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/Collider.h"
#include "engine/physics/ConstantForce.h"
#include "engine/physics/Rigidbody.h"
#include "engine/ui/Image.h"
#include "game/enemies/AIHitBoxDamage.h"
#include "game/enemies/FieldOfView.h"
#include "game/framework/GameManager.h"
#include "game/player/CombatEvents.h"

namespace {
using Attack = BaseBehaviour::AnimationOverrideBaseAttack;
using Using = BaseBehaviour::UsingState;
using Name = BaseBehaviour::AnimationNameAttack;

// The && chain runs left to right, so the enum and both records are registered before the
// component whose fields use them. The casts on ApplyDamage choose between its two overloads.
const bool kRegistered =
    engine::Registry::Enum<Name>(
        {{"Attack1", Name::Attack1}, {"Attack2", Name::Attack2}, {"Attack3", Name::Attack3}}) &&
    engine::Registry::Record<Attack>("AnimationOverrideBaseAttack")
        .Field("ClipName", &Attack::ClipName)
        .Field("Type", &Attack::Type)
        .Field("Clip", &Attack::Clip)
        .Field("Damage", &Attack::Damage) &&
    engine::Registry::Record<Using>("UsingState")
        .Field("StateToWork", &Using::StateToWork)
        .Field("NextState", &Using::NextState)
        .Field("value", &Using::value) &&
    engine::Registry::Component<BaseBehaviour>("BaseBehaviour")
        .Field("AttackState", &BaseBehaviour::AttackState)
        .Field("UpdateDelay", &BaseBehaviour::UpdateDelay)
        .Field("AnimationSpeed", &BaseBehaviour::AnimationSpeed)
        .Field("Anim", &BaseBehaviour::Anim)
        .Field("EnemyLayer", &BaseBehaviour::EnemyLayer)
        .Field("Speed", &BaseBehaviour::Speed)
        .Field("Tracker", &BaseBehaviour::Tracker)
        .Field("Agent", &BaseBehaviour::Agent)
        .Field("DetectionRange", &BaseBehaviour::DetectionRange)
        .Field("AttackRange", &BaseBehaviour::AttackRange)
        .Field("AttackDelay", &BaseBehaviour::AttackDelay)
        .Field("View", &BaseBehaviour::View)
        .Field("BaseAttackAnimationOverrideController",
               &BaseBehaviour::BaseAttackAnimationOverrideController)
        .Field("IdleState", &BaseBehaviour::IdleState)
        .Field("WalkState", &BaseBehaviour::WalkState)
        .Field("DeadState", &BaseBehaviour::DeadState)
        .Field("SpecialState", &BaseBehaviour::SpecialState)
        .Field("HitState", &BaseBehaviour::HitState)
        .Field("AttackNumber", &BaseBehaviour::AttackNumber)
        .Field("useSpecial", &BaseBehaviour::useSpecial)
        .Field("SpecialDamage", &BaseBehaviour::SpecialDamage)
        .Field("SpecialParticle", &BaseBehaviour::SpecialParticle)
        .Field("SpecialAttackDelay", &BaseBehaviour::SpecialAttackDelay)
        .Field("StateConditions", &BaseBehaviour::StateConditions)
        .Field("HitBox", &BaseBehaviour::HitBox)
        .Field("HitBoxDamageCache", &BaseBehaviour::HitBoxDamageCache)
        .Field("FG", &BaseBehaviour::FG)
        .Field("Health", &BaseBehaviour::Health)
        .Field("MaxHealth", &BaseBehaviour::MaxHealth)
        .Field("isDead", &BaseBehaviour::isDead)
        .Field("Pelvis", &BaseBehaviour::Pelvis)
        .Field("body", &BaseBehaviour::body)
        .Field("Col", &BaseBehaviour::Col)
        .Field("useAnimation", &BaseBehaviour::useAnimation)
        .Field("EventDead", &BaseBehaviour::EventDead)
        .Field("DelayTime", &BaseBehaviour::DelayTime)
        .Field("DelayedEventDead", &BaseBehaviour::DelayedEventDead)
        .Field("isStarted", &BaseBehaviour::isStarted)
        .Field("isWaitingForRealTime", &BaseBehaviour::isWaitingForRealTime)
        .Field("WindUpClip", &BaseBehaviour::WindUpClip)
        .Field("WindUpTint", &BaseBehaviour::WindUpTint)
        .Operation("Idle", &BaseBehaviour::Idle)
        .Operation("Rampage", &BaseBehaviour::Rampage)
        .Operation("Patrol", &BaseBehaviour::Patrol)
        .Operation("Chase", &BaseBehaviour::Chase)
        .Operation("Attack", &BaseBehaviour::Attack)
        .Operation("Dead", &BaseBehaviour::Dead)
        .Operation("RecieveDamage", &BaseBehaviour::RecieveDamage)
        .Operation("Damage", &BaseBehaviour::Damage)
        .Operation("ApplyDamage",
                   static_cast<void (BaseBehaviour::*)(float)>(&BaseBehaviour::ApplyDamage))
        .Operation("ApplyDamage", static_cast<void (BaseBehaviour::*)(engine::DamagePackage)>(
                                      &BaseBehaviour::ApplyDamage))
        .Operation("UpdateState", &BaseBehaviour::UpdateState)
        .Operation("StartAttack", &BaseBehaviour::StartAttack)
        .Operation("StopAttack", &BaseBehaviour::StopAttack)
        .Operation("ResetAnimator", &BaseBehaviour::ResetAnimator)
        .Operation("SpecialAttack", &BaseBehaviour::SpecialAttack)
        .Operation("StartFireThrow", &BaseBehaviour::StartFireThrow)
        .Operation("StopFireThrow", &BaseBehaviour::StopFireThrow)
        .Operation("GiveDamage", &BaseBehaviour::GiveDamage)
        .Operation("RagdollActive", &BaseBehaviour::RagdollActive)
        .Operation("RetrieveAllCollider", &BaseBehaviour::RetrieveAllCollider)
        .Operation("DisableAllCollider", &BaseBehaviour::DisableAllCollider)
        .Operation("OpenHitBox", &BaseBehaviour::OpenHitBox);

// GiveIndex compares these texts with the animator's state, so they have to match the state names
// used in the animator controller.
const char* AttackName(Name name) {
    switch (name) {
        case Name::Attack1:
            return "Attack1";
        case Name::Attack2:
            return "Attack2";
        case Name::Attack3:
            return "Attack3";
    }
    return "";
}

// One bit per state, for the set of visited states in ChangeState: a state of value 3 gives 1 << 3
// = 8.
constexpr unsigned Bit(State s) {
    return 1u << static_cast<unsigned>(s);
}
}  // namespace

void BaseBehaviour::OnCreate() {
    const std::string& name = Object().Name();
    Anim = GetComponent<engine::Animator>();
    Agent = GetComponent<engine::NavMeshAgent>();
    Tracker = GetComponent<engine::WaypointFollower>();
    if (!Anim) engine::Log::Error("Monster \"" + name + "\" has no Animator");
    if (!Agent) engine::Log::Error("Monster \"" + name + "\" has no NavMeshAgent");
    if (!Tracker) engine::Log::Error("Monster \"" + name + "\" has no WaypointFollower");
    if (Anim) Anim->speed = AnimationSpeed;
    // The tick loop waits on this copy, not on UpdateDelay itself.
    mWaitDelay = UpdateDelay;
    if (Agent) Agent->speed = Speed;
    View = GetComponent<FieldOfView>();
    if (View)
        View->viewRadius = DetectionRange;
    else
        engine::Log::Error("Monster \"" + name + "\" has no FieldOfView");

    // A monster that dies by animation needs no Pelvis; it has no ragdoll to collect, so this is
    // not an error.
    if (useAnimation && !Pelvis) return;
    if (!Pelvis) {
        engine::Log::Error("Monster \"" + name + "\" has no Pelvis and useAnimation is off");
        return;
    }
    body.clear();
    Col.clear();
    for (auto* rb : Pelvis->GetComponentsInChildren<engine::Rigidbody>(true)) body.emplace_back(rb);
    for (auto* c : Pelvis->GetComponentsInChildren<engine::Collider>(true)) Col.emplace_back(c);
    if (auto* force = Pelvis->GetComponent<engine::ConstantForce>()) force->SetEnabled(false);
    // The ragdoll starts switched off: bodies kinematic, colliders disabled. Hit box colliders
    // below the Pelvis are in Col as well and are switched along with it.
    RagdollActive(false);
}

void BaseBehaviour::OnEnable() {
    // Has to be true before the routine's first check, or UpdateEnum would end without a single
    // tick.
    isStarted = true;
    StartTicking();
    RetrieveAllCollider();
    // Walks the list RetrieveAllCollider has just built, so the order matters; hit boxes stay shut
    // until an attack opens them.
    DisableAllCollider();
    // The health at enabling counts as full: 80 gives MaxHealth 80 and a bar filled to 1. At 0 or
    // below the bar is set to 0 and nothing is divided.
    MaxHealth = Health;
    if (FG) FG->SetFillAmount(MaxHealth > 0 ? Health / Health : 0);
}

void BaseBehaviour::StartTicking() {
    // At most one tick routine per monster: a new one ends the one still waiting.
    if (mTick != 0 && IsRoutineRunning(mTick)) StopRoutine(mTick);
    mTick = StartRoutine(UpdateEnum());
}

engine::Routine BaseBehaviour::UpdateEnum() {
    // SpecialAttack clears isStarted, which ends this loop at its next check; StopFireThrow starts
    // a new one.
    while (isStarted) {
        // Every state but Attack keeps this wait.
        double wait = mWaitDelay;
        if (StandDown()) {
            // The state is left alone while standing down, so the loop just asks again after the
            // usual wait.
            co_await engine::Wait::Seconds(wait);
            continue;
        }
        switch (AttackState) {
            case State::Idle:
                StopAttack();
                Idle();
                break;
            case State::Rampage:
                StopAttack();
                Rampage();
                break;
            case State::Patrol:
                StopAttack();
                Patrol();
                break;
            case State::Chase:
                StopAttack();
                Chase();
                break;
            case State::Attack:
                StartAttack();
                // With an AttackDelay of 3 the next tick comes 1 to 3 seconds later, even if
                // StartAttack has just moved the state back to Chase.
                wait = engine::Random::Range(1.0f, AttackDelay);
                break;
            case State::Dead:
                StopAttack();
                Dead();
                break;
        }
        co_await engine::Wait::Seconds(wait);
    }
}

void BaseBehaviour::UpdateState(State NextState) {
    ChangeState(NextState);
}

// Stores the requested state, or follows StateConditions when it is switched off, and returns
// whether it was redirected. With the rows Rampage off, Patrol on, a request for Rampage matches
// row 0, moves to row 1's StateToWork, finds Patrol not switched off, stores it and returns true.
bool BaseBehaviour::ChangeState(State NextState) {
    const State requested = NextState;
    unsigned redirectedFrom = 0;
    bool redirected = false;
    for (;;) {
        std::size_t row = 0;
        // Stops at the first row that switches this state off; a state without such a row is
        // accepted as it is.
        while (row < StateConditions.size() &&
               !(StateConditions[row].StateToWork == NextState && !StateConditions[row].value))
            ++row;
        if (row == StateConditions.size()) {
            AttackState = NextState;
            return redirected;
        }
        // A switched-off row with nothing after it, or a chain that comes back, has no state to
        // go to: the request stands as it was made.
        const bool cycle = (redirectedFrom & Bit(NextState)) != 0;
        if (cycle || row + 1 == StateConditions.size()) {
            // The same request can come up on tick after tick, so the warning is given once per
            // monster.
            if (!mWarnedRedirect) {
                mWarnedRedirect = true;
                engine::Log::Warning(
                    "Monster \"" + Object().Name() + "\": " +
                    (cycle ? std::string("the StateConditions redirections from ") +
                                 StateName(requested) + " lead back to " + StateName(NextState)
                           : std::string("state ") + StateName(NextState) +
                                 " is switched off in the last row of StateConditions") +
                    "; keeping " + StateName(requested));
            }
            AttackState = requested;
            return false;
        }
        // Remembering each state left behind also bounds the loop. With Idle off, Patrol off, Idle
        // on, a request for Idle goes to Patrol and back to Idle, whose bit is now set, so Idle is
        // kept and false returned.
        redirectedFrom |= Bit(NextState);
        NextState = StateConditions[row + 1].StateToWork;
        redirected = true;
    }
}

// OnCreate only logs a missing Animator, so every use has to allow for one, or for one without a
// controller.
void BaseBehaviour::Play(const std::string& state) {
    if (Anim && Anim->Controller()) Anim->Play(state);
}

// True only for a target that exists and is active; after it returns true, TargetObject() can be
// dereferenced. TargetObject() alone also returns an inactive one.
bool BaseBehaviour::TargetPresent() const {
    const engine::SceneObject* target = TargetObject();
    return target && target->ActiveInHierarchy();
}

engine::SceneObject* BaseBehaviour::TargetObject() const {
    return View ? View->Target.Get() : nullptr;
}

void BaseBehaviour::Idle() {
    Play(IdleState);
    // Idle and Rampage each last one tick on the way to Patrol, unless StateConditions redirects
    // them.
    UpdateState(State::Rampage);
}

void BaseBehaviour::Rampage() {
    engine::Log::Info("Rampage");
    UpdateState(State::Patrol);
}

void BaseBehaviour::Patrol() {
    if (Agent && Agent->isStopped) Agent->isStopped = false;
    Play(WalkState);
    if (Agent && Tracker && Tracker->target) Agent->SetDestination(Tracker->target->Position());
    // A remembered target counts even when its object is inactive: Chase then sends it back.
    if (TargetObject()) {
        UpdateState(State::Chase);
        // The follower rests during the chase; Chase switches it on again when the target is lost.
        if (Tracker) Tracker->SetEnabled(false);
    }
}

void BaseBehaviour::Chase() {
    if (Agent) {
        // Attack switches the agent off and sets its speed to 0, so the chase has to restore both,
        // here and below. isStopped is touched only once the agent really is enabled.
        Agent->SetEnabled(true);
        if (Agent->IsEnabled() && Agent->isStopped) Agent->isStopped = false;
    }
    if (!TargetPresent()) {
        UpdateState(State::Patrol);
        if (View) View->SetEnabled(true);
        if (Tracker) Tracker->SetEnabled(true);
        return;
    }
    const engine::SceneObject& target = *TargetObject();
    Play(WalkState);
    if (Agent) {
        Agent->speed = Speed;
        Agent->SetDestination(target.Position());
    }
    // Strictly less here, strictly greater in Attack: with an AttackRange of 2, a chasing monster
    // at exactly 2 keeps chasing and an attacking one at exactly 2 keeps attacking.
    if (engine::Distance(Object().Position(), target.Position()) < AttackRange) {
        UpdateState(State::Attack);
        // The view is paused while attacking, but its Target is still read; Attack switches it on
        // again when it returns to Chase.
        if (View) View->SetEnabled(false);
        return;
    }
    // Asking for the current state again runs it through StateConditions, so a row switched off
    // during the chase takes effect.
    UpdateState(State::Chase);
}

void BaseBehaviour::StartAttack() {
    if (Anim && Anim->Controller() && !Anim->GetBool("AttackEnter")) {
        Anim->SetBool("AttackEnter", true);
        Anim->SetBool("AttackExit", false);
    }
    // Lets ResetAnimator tell a reset falling due in this same frame from one due later.
    mAttackFrame = engine::Time::FrameCount();
    Attack();
    // The count of clips playing, not a clip length: normally one second.
    Invoke("ResetAnimator", static_cast<float>(Anim ? Anim->ClipCount(0) : 0));
}

void BaseBehaviour::Attack() {
    if (Agent) Agent->speed = 0;
    AttackNumber = engine::Random::Range(1, 3);
    if (Anim && Anim->Controller()) Anim->SetInteger("AttackNumber", AttackNumber);
    if (Agent) {
        // Stopped before it is disabled, since isStopped is set only on an enabled agent; Chase
        // undoes both.
        if (Agent->IsEnabled()) Agent->isStopped = true;
        Agent->SetEnabled(false);
    }
    // Attack runs on every attack tick; the IsInvoking test keeps one pending special attack from
    // being joined by more.
    if (useSpecial && !IsInvoking("SpecialAttack")) Invoke("SpecialAttack", SpecialAttackDelay);
    if (!TargetPresent()) {
        // Without a target the way back leads through Chase, which hands over to Patrol on its
        // next tick.
        UpdateState(State::Chase);
        if (View) View->SetEnabled(true);
        return;
    }
    const engine::SceneObject* target = TargetObject();
    LookAtCustom(target);
    if (engine::Distance(Object().Position(), target->Position()) > AttackRange) {
        UpdateState(State::Chase);
        if (View) View->SetEnabled(true);
        // Takes back the attack number and flag set earlier in this tick, as the target is already
        // out of reach.
        ClearAttack();
    }
}

void BaseBehaviour::StopAttack() {
    // Called on every non-attack tick, so it returns early once AttackExit is set. StartAttack
    // sets the two flags the other way round.
    if (!Anim || !Anim->Controller() || Anim->GetBool("AttackExit")) return;
    Anim->SetBool("AttackExit", true);
    Anim->SetBool("AttackEnter", false);
}

void BaseBehaviour::ResetAnimator() {
    // A reset left over from an earlier tick that falls due in the frame of a new attack tick
    // would clear the attack just started, before the animator ever sees it.
    if (mAttackFrame == engine::Time::FrameCount()) return;
    ClearAttack();
}

// Holds a chasing or attacking monster in its idle animation once the fight is over, and returns
// true when the tick is to be skipped. Other states go on ticking, so a monster in Dead still gets
// its Dead() call. AttackState is not changed.
bool BaseBehaviour::StandDown() {
    if (AttackState != State::Chase && AttackState != State::Attack) return false;
    if (!enemies::FightOver(GetScene())) return false;
    StopAttack();
    ClearAttack();
    if (Agent && Agent->IsEnabled()) Agent->isStopped = true;
    // Played only when another state is showing, so the idle clip is not restarted on each tick.
    if (Anim && Anim->Controller() && Anim->CurrentStateName(0) != IdleState) Play(IdleState);
    return true;
}

void BaseBehaviour::ClearAttack() {
    AttackNumber = 0;
    if (!Anim || !Anim->Controller()) return;
    Anim->SetInteger("AttackNumber", 0);
    Anim->SetBool("AttackEnter", false);
}

void BaseBehaviour::SpecialAttack() {
    StopAttack();
    // Ends the tick routine at its next check, so no tick replaces the special animation;
    // StopFireThrow brings the ticks back.
    isStarted = false;
    Play(SpecialState);
    GiveDamage(SpecialDamage);
}

void BaseBehaviour::StartFireThrow() {
    if (SpecialParticle) SpecialParticle->Play();
}

void BaseBehaviour::StopFireThrow() {
    if (SpecialParticle) SpecialParticle->Stop();
    isStarted = true;
    // The old routine may still be in its wait and would carry on now that isStarted is true
    // again; StartTicking stops it, so two never tick together.
    StartTicking();
}

void BaseBehaviour::RecieveDamage(float DamageAmount) {
    engine::Log::Info("Receive Damage Called     " + enemies::FormatAmount(DamageAmount));
    // Health can be used up some time before the Dead tick sets isDead; testing both ignores hits
    // in between as well.
    if (Health <= 0 || isDead) return;
    if (DamageAmount > 0) player::NoteEnemyHit(this);
    // The literal name, whatever HitState says.
    if (!Anim || Anim->CurrentStateName(0) != "Hit") Play(HitState);
    // With a MaxHealth of 100, a hit of 30 on full health leaves 70 and slides the bar to 0.7 in a
    // quarter of a second. A hit beyond the remaining health makes it negative, and Clamp01 holds
    // the bar at 0.
    Health -= DamageAmount;
    if (FG)
        engine::Tween::FillAmount(*FG, engine::Clamp01(MaxHealth > 0 ? Health / MaxHealth : 0),
                                  0.25f);
    // Only requests the state; the death itself runs in Dead() on the next tick.
    if (Health <= 0) UpdateState(State::Dead);
}

void BaseBehaviour::Dead() {
    // The Dead state keeps ticking until DelayCall disables the component; this check lets the
    // events and TaskComplete run once.
    if (isDead) return;
    isDead = true;
    engine::Log::Info("Dead");
    RunEvents(EventDead, "EventDead");
    Play(DeadState);
    if (View) View->SetEnabled(false);
    if (Tracker) Tracker->SetEnabled(false);
    if (auto* capsule = GetComponent<engine::CapsuleCollider>()) capsule->SetEnabled(false);
    if (Agent) Agent->SetEnabled(false);
    if (FG && FG->Object().Parent()) FG->Object().Parent()->SetActive(false);
    StartRoutine(DelayCall(DelayTime));
    Orvan::GameManager::Instance().TaskComplete();
}

engine::Routine BaseBehaviour::DelayCall(float delay) {
    co_await engine::Wait::Seconds(delay);
    RunEvents(DelayedEventDead, "DelayedEventDead");
    SetEnabled(false);
}

void BaseBehaviour::RunEvents(const std::vector<engine::PressAction>& events, const char* list) {
    // Names the source of an action: the second EventDead entry of a monster called "Brute" runs
    // with owner "Brute.EventDead" and index 1.
    const std::string owner = Object().Name() + "." + list;
    for (std::size_t i = 0; i < events.size(); ++i) engine::RunPressAction(events[i], owner, i);
}

// Returns the first row whose clip name matches the state. 0 can mean row 0 or no match, so the
// caller has to make sure the table is not empty.
int BaseBehaviour::GiveIndex(const engine::AnimatorStateInfo& state) const {
    for (std::size_t i = 0; i < BaseAttackAnimationOverrideController.size(); ++i)
        if (state.IsName(AttackName(BaseAttackAnimationOverrideController[i].ClipName)))
            return static_cast<int>(i);
    return 0;
}

// Skips entries whose hit box is gone; of several boxes of one type the first wins, and 0 is again
// the fallback.
int BaseBehaviour::GiveIndex(ColliderType type) const {
    for (std::size_t i = 0; i < HitBoxDamageCache.size(); ++i)
        if (HitBoxDamageCache[i] && HitBoxDamageCache[i]->Type == type) return static_cast<int>(i);
    return 0;
}

// Writes the amount to the log; for a normal hit AIHitBoxDamage sends the damage to the struck
// object itself, right after this call.
void BaseBehaviour::GiveDamage(float Damage) {
    engine::Log::Info("Damage" + enemies::FormatAmount(Damage));
}

void BaseBehaviour::LookAtCustom(const engine::SceneObject* target) {
    if (!target) return;
    engine::Vec3 direction = target->Position() - Object().Position();
    // Drops the height difference so the monster turns without tilting: from the origin, a target
    // at (3, 5, 4) gives (3, 0, 4), of length 5. A target straight above gives length 0, and the
    // rotation is kept.
    direction.y = 0;
    if (engine::Length(direction) > 1e-6f) Object().SetRotation(engine::LookRotation(direction));
}

void BaseBehaviour::RagdollActive(bool value) {
    // A kinematic body ignores forces, hence the negation: the ragdoll is on when the bodies are
    // not kinematic and their colliders are enabled.
    for (auto& rb : body)
        if (rb) rb->SetKinematic(!value);
    for (auto& c : Col)
        if (c) c->SetEnabled(value);
}

void BaseBehaviour::RetrieveAllCollider() {
    HitBoxDamageCache.clear();
    HitBox.clear();
    // Judged by the objects' own flags: while this object is being activated its children may
    // not count as active in the hierarchy yet.
    for (AIHitBoxDamage* box : Object().GetComponentsInChildren<AIHitBoxDamage>(true)) {
        bool switchedOn = true;
        // Climbs from the box to just below the monster; one switched-off object on the way leaves
        // the box out.
        for (const engine::SceneObject* o = &box->Object(); o && o != &Object(); o = o->Parent())
            switchedOn = switchedOn && o->ActiveSelf();
        if (!switchedOn) continue;
        HitBoxDamageCache.emplace_back(box);
        // Added even when the box has no collider, so that one index means the same hit box in
        // both lists.
        HitBox.emplace_back(box->GetComponent<engine::Collider>());
    }
}

void BaseBehaviour::DisableAllCollider() {
    for (auto& c : HitBox)
        if (c) c->SetEnabled(false);
}

// Opens one hit box. The two lists are checked separately, and a negative index becomes huge and
// fails both range tests. Amount and layer are written on every arming, because AIHitBoxDamage
// reads them at contact.
void BaseBehaviour::ArmHitBox(int index, float amount, int layer) {
    const auto i = static_cast<std::size_t>(index);
    if (i < HitBox.size() && HitBox[i]) HitBox[i]->SetEnabled(true);
    if (i >= HitBoxDamageCache.size() || !HitBoxDamageCache[i]) return;
    AIHitBoxDamage& box = *HitBoxDamageCache[i];
    box.Attack = true;
    box.DamageAmount = amount;
    box.LayerNumber = layer;
}

void BaseBehaviour::ReadyStrike(int index, float amount, int layer) {
    // Replaces a strike still waiting; OpenHitBox uses it up and CancelStrike drops it.
    mStrike = Strike{index, amount, layer};
    if (!WindUpClip.Empty()) engine::Audio::PlayClipAtPoint(WindUpClip, Object().Position());
    engine::Renderable* body = GetComponent<engine::Renderable>();
    if (!body || !(WindUpTint.a > 0)) return;
    // Saved once per tint: a second wind-up before Untint would otherwise store the tinted colour
    // as the original.
    if (!mUntinted) mUntinted = body->color;
    const engine::Color& base = *mUntinted;
    // The tint's alpha is the blend strength, capped at 1: red 0.2 towards 1 at alpha 0.5 gives
    // 0.2 + 0.8 * 0.5 = 0.6. The body keeps its own alpha.
    const float t = std::min(WindUpTint.a, 1.0f);
    body->color = {base.r + (WindUpTint.r - base.r) * t, base.g + (WindUpTint.g - base.g) * t,
                   base.b + (WindUpTint.b - base.b) * t, base.a};
}

void BaseBehaviour::Untint() {
    if (!mUntinted) return;
    if (engine::Renderable* body = GetComponent<engine::Renderable>()) body->color = *mUntinted;
    mUntinted.reset();
}

void BaseBehaviour::OpenHitBox() {
    // Comes before the checks, so the wind-up colour ends even when no strike is waiting or it is
    // no longer allowed.
    Untint();
    if (!mStrike) return;
    const Strike strike = *mStrike;
    // Emptied before the checks below, so a second event in the same clip arms nothing, and a
    // strike refused because of death or a finished fight is not kept for later.
    mStrike.reset();
    if (isDead || enemies::FightOver(GetScene())) return;
    ArmHitBox(strike.index, strike.amount, strike.layer);
}

// Called when an attack state is left; after a strike that has already landed it finds nothing to
// undo.
void BaseBehaviour::CancelStrike() {
    Untint();
    mStrike.reset();
}
