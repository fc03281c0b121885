/*
 * Simulates wheels as downward rays with springs on a Rigidbody, through Bullet's
 * btRaycastVehicle. Wheel settings and driver inputs live in mWheels and outlast the Bullet
 * vehicle, which Update builds again when the chassis body or the wheel set has changed. Update
 * then hands over the inputs, and Bullet calls back into WheelCaster for the ground rays before it
 * pushes the chassis. Wheel and WheelsInContact read the results, so they have nothing from Bullet
 * until an Update has run.
 */
#include "engine/physics/RaycastVehicle.h"

#include <BulletDynamics/Vehicle/btRaycastVehicle.h>

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/detail/BulletState.h"

namespace engine {

using namespace physics_detail;

namespace {

// Wheel rays go through the engine's own queries, so they see static colliders as well as
// bodies (Bullet's default caster sees bodies only) and never the chassis itself.
class WheelCaster : public btVehicleRaycaster {
public:
    PhysicsWorld* world = nullptr;
    Ref<Rigidbody> chassis;
    LayerMask mask = kAllLayers;

    void* castRay(const btVector3& from, const btVector3& to,
                  btVehicleRaycasterResult& result) override {
        if (!world) return nullptr;
        const Vec3 a = FromBt(from);
        const Vec3 d = FromBt(to) - a;
        const float length = Length(d);
        // A ray of zero length has no direction, and the length is a divisor below.
        if (length <= 0) return nullptr;
        mHits = world->RaycastAll(a, d, length, mask, QueryTriggers::Ignore);
        // The first hit that is not the chassis wins, so the order of RaycastAll's results
        // matters. A hit without a rigidbody counts as ground.
        for (const RaycastHit& hit : mHits) {
            if (hit.rigidbody && hit.rigidbody == chassis) continue;
            result.m_hitPointInWorld = ToBt(hit.point);
            result.m_hitNormalInWorld = ToBt(Normalized(hit.normal));
            // Share of the ray travelled: a hit at 0.6 m on a 0.8 m ray gives 0.75.
            result.m_distFraction = hit.distance / length;
            // Bullet only tests the result for null; the ground is its fixed body anyway.
            return this;
        }
        return nullptr;
    }

private:
    std::vector<RaycastHit> mHits;
};

btRaycastVehicle::btVehicleTuning TuningOf(const WheelSettings& s) {
    btRaycastVehicle::btVehicleTuning t;
    t.m_suspensionStiffness = s.stiffness;
    t.m_suspensionCompression = s.dampingCompression;
    t.m_suspensionDamping = s.dampingRelaxation;
    // Bullet takes the travel in centimetres: 0.3 m becomes 30.
    t.m_maxSuspensionTravelCm = s.maxTravel * 100;
    t.m_frictionSlip = s.frictionSlip;
    t.m_maxSuspensionForce = s.maxForce;
    return t;
}

}  // namespace

struct RaycastVehicle::Impl {
    // The vehicle keeps a plain pointer to the caster. Declaring the caster first destroys it
    // last, and keeping Impl on the heap leaves its address unchanged when the RaycastVehicle
    // moves.
    WheelCaster caster;
    std::unique_ptr<btRaycastVehicle> vehicle;
    // The body the vehicle was built on; Update and Wheel compare it with the chassis's current
    // body to spot a stale vehicle.
    btRigidBody* builtOn = nullptr;
};

RaycastVehicle::RaycastVehicle() : mImpl(std::make_unique<Impl>()) {}
// Defaulted here, where Impl is complete, because unique_ptr needs that to delete it. A moved-from
// vehicle has no Impl and must be assigned to before it is used again.
RaycastVehicle::~RaycastVehicle() = default;
RaycastVehicle::RaycastVehicle(RaycastVehicle&&) noexcept = default;
RaycastVehicle& RaycastVehicle::operator=(RaycastVehicle&&) noexcept = default;

void RaycastVehicle::SetChassis(Rigidbody& chassis) {
    mChassis = Ref<Rigidbody>(&chassis);
    // The Bullet vehicle is tied to the old body. Wheels and their inputs stay in mWheels for the
    // rebuild.
    mImpl->vehicle.reset();
    mImpl->builtOn = nullptr;
}

int RaycastVehicle::AddWheel(const WheelSettings& settings) {
    // A new wheel starts with zero engine force, brake and steering. The rebuild adds wheels in
    // this order, so one index serves both mWheels and Bullet.
    mWheels.push_back({settings});
    mImpl->vehicle.reset();  // rebuilt with every wheel at the next update
    mImpl->builtOn = nullptr;
    return static_cast<int>(mWheels.size()) - 1;
}

bool RaycastVehicle::ValidWheel(int wheel) const {
    if (wheel >= 0 && wheel < WheelCount()) return true;
    Log::Error("RaycastVehicle: wheel " + std::to_string(wheel) + " does not exist (" +
               std::to_string(WheelCount()) + " wheels)");
    return false;
}

// A bad index is logged and gets default settings. The reference points into mWheels, so a later
// AddWheel can invalidate it.
const WheelSettings& RaycastVehicle::Settings(int wheel) const {
    static const WheelSettings none;
    return ValidWheel(wheel) ? mWheels[static_cast<std::size_t>(wheel)].settings : none;
}

// Only stores the value; Update applies it on each call, so the force lasts until it is set again.
void RaycastVehicle::SetEngineForce(int wheel, float newtons) {
    if (ValidWheel(wheel)) mWheels[static_cast<std::size_t>(wheel)].engine = newtons;
}

// A negative force becomes 0. Update turns the rest into an impulse per step: 500 N over 0.02 s
// gives 10 N·s.
void RaycastVehicle::SetBrake(int wheel, float newtons) {
    if (ValidWheel(wheel)) mWheels[static_cast<std::size_t>(wheel)].brake = std::max(0.0f, newtons);
}

void RaycastVehicle::SetSteering(int wheel, float radians) {
    if (ValidWheel(wheel)) mWheels[static_cast<std::size_t>(wheel)].steering = radians;
}

void RaycastVehicle::Update(float dt) {
    Rigidbody* rb = mChassis.Get();
    if (!rb || dt <= 0 || !rb->mState || !rb->mState->body || !rb->mState->inWorld) return;
    btRigidBody* body = rb->mState->body.get();
    Impl& impl = *mImpl;
    if (impl.builtOn != body || !impl.vehicle) {
        // The chassis joins the world with a fresh Bullet body each time it is enabled.
        impl.caster.world = rb->mState->world;
        impl.caster.chassis = mChassis;
        impl.vehicle = std::make_unique<btRaycastVehicle>(btRaycastVehicle::btVehicleTuning(), body,
                                                          &impl.caster);
        impl.vehicle->setCoordinateSystem(0, 1, 2);
        for (const WheelInput& w : mWheels) {
            btWheelInfo& info = impl.vehicle->addWheel(
                ToBt(w.settings.connection), btVector3(0, -1, 0), btVector3(-1, 0, 0),
                w.settings.restLength, w.settings.radius, TuningOf(w.settings), w.settings.front);
            info.m_rollInfluence = w.settings.rollInfluence;
        }
        impl.builtOn = body;
        impl.vehicle->resetSuspension();
    }
    // Copied on each update because groundMask is a public field that can change without a
    // rebuild.
    impl.caster.mask = groundMask;
    // The vehicle pushes the body every step; a sleeping chassis would ignore it.
    body->setActivationState(DISABLE_DEACTIVATION);
    for (int i = 0; i < WheelCount(); ++i) {
        const WheelInput& w = mWheels[static_cast<std::size_t>(i)];
        impl.vehicle->applyEngineForce(w.engine, i);
        // Bullet's brake is the rolling impulse a wheel may give in one step.
        impl.vehicle->setBrake(w.brake * dt, i);
        impl.vehicle->setSteeringValue(w.steering, i);
    }
    // Must come before updateVehicle, which reads the chassis pose to place the rays; a chassis
    // moved since the last step would otherwise cast from its old place.
    rb->mState->world->SyncTransforms();
    impl.vehicle->updateVehicle(dt);
}

// Does nothing before the vehicle is built; Update resets the suspension itself after a build.
void RaycastVehicle::ResetSuspension() {
    if (mImpl->vehicle) mImpl->vehicle->resetSuspension();
}

WheelState RaycastVehicle::Wheel(int wheel) const {
    WheelState s;
    if (!ValidWheel(wheel)) return s;
    const Rigidbody* rb = mChassis.Get();
    const WheelSettings& settings = mWheels[static_cast<std::size_t>(wheel)].settings;
    // Also true after AddWheel or SetChassis, until the next Update has rebuilt the vehicle.
    if (!mImpl->vehicle || !rb || !rb->mState || rb->mState->body.get() != mImpl->builtOn) {
        // Not simulated yet: the wheel hangs at rest length below its connection.
        if (rb) {
            const SceneObject& o = rb->Object();
            s.position = o.TransformPoint(settings.connection - Vec3(0, settings.restLength, 0));
            s.orientation = o.Rotation();
        }
        s.suspensionLength = settings.restLength;
        return s;
    }
    btRaycastVehicle& v = *mImpl->vehicle;
    btWheelInfo& info = v.getWheelInfo(wheel);
    // Placing the wheel on the chassis clears Bullet's contact flag; keep the step's result.
    const btWheelInfo::RaycastInfo cast = info.m_raycastInfo;
    // False selects the body's current transform instead of its interpolated one.
    v.updateWheelTransform(wheel, false);
    const btTransform placed = info.m_worldTransform;
    info.m_raycastInfo = cast;
    s.inContact = info.m_raycastInfo.m_isInContact;
    s.contactPoint = FromBt(info.m_raycastInfo.m_contactPointWS);
    s.contactNormal = FromBt(info.m_raycastInfo.m_contactNormalWS);
    s.suspensionLength = info.m_raycastInfo.m_suspensionLength;
    s.suspensionForce = info.m_wheelsSuspensionForce;
    s.rotation = info.m_rotation;
    s.skid = info.m_skidInfo;
    s.position = FromBt(placed.getOrigin());
    s.orientation = FromBt(placed.getRotation());
    return s;
}

// Projects the velocity on the chassis's forward axis, so sideways sliding does not count: (3, 0,
// 4) on an unrotated chassis gives 4.
float RaycastVehicle::ForwardSpeed() const {
    const Rigidbody* rb = mChassis.Get();
    if (!rb) return 0;
    return Dot(rb->Velocity(), rb->Rotation() * Axis::Forward);
}

// Counts the flags left by the last Update, which is why Wheel has to restore them.
int RaycastVehicle::WheelsInContact() const {
    if (!mImpl->vehicle) return 0;
    int n = 0;
    for (int i = 0; i < mImpl->vehicle->getNumWheels(); ++i)
        if (mImpl->vehicle->getWheelInfo(i).m_raycastInfo.m_isInContact) ++n;
    return n;
}

}  // namespace engine
