/*
 * Switches each wheel's particle effect on or off by comparing the car's wheel contact and skid
 * values with the thresholds, every frame.
 */
#include "engine/vehicles/WheelDust.h"

#include "engine/core/Registry.h"
#include "engine/core/SceneObject.h"
#include "engine/fx/ParticleEffect.h"
#include "engine/physics/Rigidbody.h"
#include "engine/vehicles/CarController.h"

namespace engine {

namespace {
const bool kRegistered = Registry::Component<WheelDust>("WheelDust")
                             .Field("effects", &WheelDust::effects)
                             .Field("grip", &WheelDust::grip)
                             .Field("minSpeed", &WheelDust::minSpeed);
}  // namespace

void WheelDust::OnUpdate() {
    const CarController* car = GetComponent<CarController>();
    const Rigidbody* body = GetComponent<Rigidbody>();
    if (!car || !body) return;
    const RaycastVehicle& vehicle = car->Vehicle();
    // Uses the full velocity, not the forward part, so a car sliding sideways counts as moving.
    const bool moving = Length(body->Velocity()) > minSpeed;
    for (std::size_t i = 0; i < effects.size(); ++i) {
        ParticleEffect* effect = effects[i].Get();
        if (!effect) continue;
        const int wheel = static_cast<int>(i);
        bool sliding = false;
        // Effects beyond the car's wheel count never count as sliding, so they are stopped if
        // emitting.
        if (moving && wheel < vehicle.WheelCount()) {
            const WheelState state = vehicle.Wheel(wheel);
            sliding = state.inContact && state.skid < grip;
        }
        // Acts only when the wanted state differs from the current one, so a running effect isn't
        // started again each frame.
        if (sliding && !effect->IsEmitting())
            effect->Play(false);
        else if (!sliding && effect->IsEmitting())
            effect->Stop(false);
    }
}

}  // namespace engine
