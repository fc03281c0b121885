/*
 * Links the Rigidbody component to its Bullet body, which exists for use only while the component
 * is in a PhysicsWorld. Enabling adds it to the scene's world; disabling, destroying or
 * destructing it takes it out. Setters write the public field first and then have the world apply
 * it, so a value set outside the world is kept. Velocity and force calls go straight to the live
 * body and are dropped when there is none, while pose calls fall back to the scene object.
 */
#include "engine/physics/Rigidbody.h"

#include "engine/core/Registry.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/detail/BulletState.h"

namespace engine {

using namespace physics_detail;

namespace {
// Initialised before kRegistered, as both are in one file and run in order of definition, so the
// enum is registered before the field that uses it.
const bool kEnum = Registry::Enum<RigidbodyConstraints>({
    {"None", RigidbodyConstraints::None},
    {"FreezePositionX", RigidbodyConstraints::FreezePositionX},
    {"FreezePositionY", RigidbodyConstraints::FreezePositionY},
    {"FreezePositionZ", RigidbodyConstraints::FreezePositionZ},
    {"FreezeRotationX", RigidbodyConstraints::FreezeRotationX},
    {"FreezeRotationY", RigidbodyConstraints::FreezeRotationY},
    {"FreezeRotationZ", RigidbodyConstraints::FreezeRotationZ},
    {"FreezePosition", RigidbodyConstraints::FreezePosition},
    {"FreezeRotation", RigidbodyConstraints::FreezeRotation},
    {"FreezeAll", RigidbodyConstraints::FreezeAll},
});
const bool kRegistered = Registry::Component<Rigidbody>("Rigidbody")
                             .Field("mass", &Rigidbody::mass)
                             .Field("drag", &Rigidbody::drag)
                             .Field("angularDrag", &Rigidbody::angularDrag)
                             .Field("useGravity", &Rigidbody::useGravity)
                             .Field("isKinematic", &Rigidbody::isKinematic)
                             .Field("constraints", &Rigidbody::constraints);
}  // namespace

Rigidbody::Rigidbody() = default;

// Covers a body that is destroyed while still in a world, so the world does not keep it.
Rigidbody::~Rigidbody() {
    if (mState && mState->world) mState->world->RemoveBody(*this);
}

namespace {
// The live Bullet body, or null when out of the world.
btRigidBody* Live(const std::unique_ptr<BodyState>& s) {
    // Null is the shared answer for no state, no world or no Bullet body; callers treat them all
    // as not simulated.
    return s && s->world && s->body ? s->body.get() : nullptr;
}
}  // namespace

// Expects the field to be written already, since the world takes the settings from the component
// itself.
#define ENGINE_APPLY_SETTINGS() \
    if (mState && mState->world) mState->world->ApplyBodySettings(*this)

void Rigidbody::SetMass(float kilograms) {
    mass = kilograms;
    ENGINE_APPLY_SETTINGS();
}
void Rigidbody::SetDrag(float perSecond) {
    drag = perSecond;
    ENGINE_APPLY_SETTINGS();
}
void Rigidbody::SetAngularDrag(float perSecond) {
    angularDrag = perSecond;
    ENGINE_APPLY_SETTINGS();
}
void Rigidbody::SetUseGravity(bool on) {
    useGravity = on;
    ENGINE_APPLY_SETTINGS();
}
void Rigidbody::SetKinematic(bool on) {
    isKinematic = on;
    ENGINE_APPLY_SETTINGS();
}
void Rigidbody::SetConstraints(RigidbodyConstraints set) {
    constraints = set;
    ENGINE_APPLY_SETTINGS();
}
// Changes the three rotation bits together and keeps the position bits. Unfreezing also clears a
// single axis that was frozen on its own.
void Rigidbody::FreezeRotation(bool freeze) {
    const auto bits = static_cast<std::uint32_t>(constraints);
    const auto rot = static_cast<std::uint32_t>(RigidbodyConstraints::FreezeRotation);
    SetConstraints(static_cast<RigidbodyConstraints>(freeze ? bits | rot : bits & ~rot));
}

#undef ENGINE_APPLY_SETTINGS

Vec3 Rigidbody::Velocity() const {
    const btRigidBody* b = Live(mState);
    return b ? FromBt(b->getLinearVelocity()) : Vec3(0);
}

void Rigidbody::SetVelocity(const Vec3& v) {
    btRigidBody* b = Live(mState);
    // Tests the applied flag, not the public field, which may have been changed without reaching
    // Bullet yet.
    if (!b || mState->applied.isKinematic) return;
    // The factor scales each axis: with (1, 0, 1), a velocity of (2, 5, 3) becomes (2, 0, 3).
    b->setLinearVelocity(ToBt(v) * b->getLinearFactor());
    // Setting zero does not wake a sleeping body.
    if (v != Vec3(0)) b->activate(true);
}

Vec3 Rigidbody::AngularVelocity() const {
    const btRigidBody* b = Live(mState);
    return b ? FromBt(b->getAngularVelocity()) : Vec3(0);
}

void Rigidbody::SetAngularVelocity(const Vec3& w) {
    btRigidBody* b = Live(mState);
    if (!b || mState->applied.isKinematic) return;
    b->setAngularVelocity(ToBt(w) * b->getAngularFactor());
    if (w != Vec3(0)) b->activate(true);
}

// Linear velocity plus spin cross offset: a body turning at (0, 2, 0) gives (0, 0, -6) at a point
// 3 m along +x from its centre.
Vec3 Rigidbody::PointVelocity(const Vec3& worldPoint) const {
    const btRigidBody* b = Live(mState);
    if (!b) return Vec3(0);
    return FromBt(b->getVelocityInLocalPoint(ToBt(worldPoint) - b->getCenterOfMassPosition()));
}

// Forces add up in Bullet until the next step, while impulses change the velocity at once. The two
// mass-independent modes multiply by mass so that Bullet's division cancels it: 3 m/s² on 1200 kg
// is applied as 3600 N.
void Rigidbody::AddForce(const Vec3& f, ForceMode mode) {
    btRigidBody* b = Live(mState);
    if (!b || mState->applied.isKinematic) return;
    // Keeps the scale positive when the mass field is zero or negative.
    const float m = std::max(mass, 1e-7f);
    switch (mode) {
        case ForceMode::Force:
            b->applyCentralForce(ToBt(f));
            break;
        case ForceMode::Acceleration:
            b->applyCentralForce(ToBt(f * m));
            break;
        case ForceMode::Impulse:
            b->applyCentralImpulse(ToBt(f));
            break;
        case ForceMode::VelocityChange:
            b->applyCentralImpulse(ToBt(f * m));
            break;
    }
    b->activate(true);
}

void Rigidbody::AddRelativeForce(const Vec3& localForce, ForceMode mode) {
    AddForce(Rotation() * localForce, mode);
}

void Rigidbody::AddForceAtPosition(const Vec3& f, const Vec3& worldPoint, ForceMode mode) {
    btRigidBody* b = Live(mState);
    if (!b || mState->applied.isKinematic) return;
    const float m = std::max(mass, 1e-7f);
    // Bullet wants the offset from the centre of mass in world axes; a push off centre also turns
    // the body.
    const btVector3 rel = ToBt(worldPoint) - b->getCenterOfMassPosition();
    switch (mode) {
        case ForceMode::Force:
            b->applyForce(ToBt(f), rel);
            break;
        case ForceMode::Acceleration:
            b->applyForce(ToBt(f * m), rel);
            break;
        case ForceMode::Impulse:
            b->applyImpulse(ToBt(f), rel);
            break;
        case ForceMode::VelocityChange:
            b->applyImpulse(ToBt(f * m), rel);
            break;
    }
    b->activate(true);
}

// Unlike in AddForce, the mass-independent modes do not scale by mass, because turning depends on
// inertia. Acceleration is summed in mState for the world to use, and VelocityChange adds to the
// spin directly, limited by the angular factor.
void Rigidbody::AddTorque(const Vec3& t, ForceMode mode) {
    btRigidBody* b = Live(mState);
    if (!b || mState->applied.isKinematic) return;
    switch (mode) {
        case ForceMode::Force:
            b->applyTorque(ToBt(t));
            break;
        case ForceMode::Acceleration:
            // Applied just before the next step, whatever the inertia.
            mState->pendingAngularAcceleration += t;
            break;
        case ForceMode::Impulse:
            b->applyTorqueImpulse(ToBt(t));
            break;
        case ForceMode::VelocityChange:
            b->setAngularVelocity(b->getAngularVelocity() + ToBt(t) * b->getAngularFactor());
            break;
    }
    b->activate(true);
}

void Rigidbody::AddRelativeTorque(const Vec3& localTorque, ForceMode mode) {
    AddTorque(Rotation() * localTorque, mode);
}

void Rigidbody::AddExplosionForce(float force, const Vec3& position, float radius,
                                  float upwardsModifier, ForceMode mode) {
    const Vec3 centre = Position();
    const float distance = Distance(centre, position);
    if (radius > 0 && distance > radius) return;
    // Falls linearly to 0 at the edge: force 1000 at 4 m of a 10 m radius gives 600. A radius of 0
    // or less means no limit and no falloff.
    const float falloff = radius > 0 ? 1.0f - distance / radius : 1.0f;
    // Lowering the blast point lifts what it throws.
    const Vec3 from = position - Axis::Up * upwardsModifier;
    // Only the direction uses the lowered point. A body 4 m to the side at blast height, with
    // modifier 3, is thrown along 0.8 sideways and 0.6 up.
    Vec3 direction = Normalized(centre - from);
    // A body exactly at the lowered point has no direction away from it.
    if (direction == Vec3(0)) direction = Axis::Up;
    AddForce(direction * (force * falloff), mode);
}

// With a unit direction, scale is the speed gained in m/s: scale 2 on 1200 kg is an impulse of
// 2400 N·s.
void Rigidbody::AddMassScaledRelativeImpulse(const Vec3& localDirection, float scale) {
    AddRelativeForce(localDirection * (mass * scale), ForceMode::Impulse);
}

// Scales by mass, not inertia, so the spin gained still depends on the body's shape.
void Rigidbody::AddMassScaledRelativeTorqueImpulse(const Vec3& localAxis, float scale) {
    AddRelativeTorque(localAxis * (mass * scale), ForceMode::Impulse);
}

// Reads the simulated pose while live, which can differ from the object's until one is synced to
// the other.
Vec3 Rigidbody::Position() const {
    if (const btRigidBody* b = Live(mState)) return FromBt(b->getWorldTransform().getOrigin());
    return Object().Position();
}

Quat Rigidbody::Rotation() const {
    if (const btRigidBody* b = Live(mState)) return FromBt(b->getWorldTransform().getRotation());
    return Object().Rotation();
}

// While live this only records a target for the world, and a later call replaces it. Outside the
// world the object moves at once.
void Rigidbody::MovePosition(const Vec3& position) {
    if (!Live(mState)) {
        Object().SetPosition(position);
        return;
    }
    mState->movePosition = position;
}

void Rigidbody::MoveRotation(const Quat& rotation) {
    if (!Live(mState)) {
        Object().SetRotation(rotation);
        return;
    }
    mState->moveRotation = rotation;
}

// Velocities are cleared first so the body does not resume its old motion on waking. Bullet keeps
// DISABLE_DEACTIVATION against this call, so a chassis driven by RaycastVehicle stops but stays
// awake.
void Rigidbody::Sleep() {
    btRigidBody* b = Live(mState);
    if (!b || mState->applied.isKinematic) return;
    b->setLinearVelocity(btVector3(0, 0, 0));
    b->setAngularVelocity(btVector3(0, 0, 0));
    b->setActivationState(ISLAND_SLEEPING);
}

void Rigidbody::WakeUp() {
    if (btRigidBody* b = Live(mState)) b->activate(true);
}

// False outside the world, and also while Bullet only wants to deactivate the body.
bool Rigidbody::IsSleeping() const {
    const btRigidBody* b = Live(mState);
    return b && b->getActivationState() == ISLAND_SLEEPING;
}

bool Rigidbody::InWorld() const {
    return Live(mState) != nullptr;
}

// A scene without a physics world leaves the body out, and its calls then take the not-live paths.
void Rigidbody::OnEnable() {
    if (PhysicsWorld* world = PhysicsWorld::Of(GetScene())) world->AddBody(*this);
}

void Rigidbody::OnDisable() {
    if (mState && mState->world) mState->world->RemoveBody(*this);
}

// May follow an earlier OnDisable; RemoveBody ignores a body that is not in the world.
void Rigidbody::OnDestroy() {
    OnDisable();
}

}  // namespace engine
