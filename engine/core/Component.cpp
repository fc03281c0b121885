/*
 * Passes a component's requests for timers, routines and enabling on to the scene of its object.
 * They reach that scene through mObject, so the component must already be attached.
 */
#include "engine/core/Component.h"

#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"

namespace engine {

Component::~Component() {
    HandleTable::Release(mHandle);
}

Scene& Component::GetScene() const {
    return mObject->GetScene();
}

void Component::SetEnabled(bool enabled) {
    // Setting the same value again stops here, so the scene hears of real changes only.
    if (mEnabled == enabled) return;
    mEnabled = enabled;
    GetScene().RefreshComponent(*this);
}

bool Component::IsActiveAndEnabled() const {
    // Reads the state between OnEnable and OnDisable, not the mEnabled flag that SetEnabled
    // writes.
    return mEnabledState && mObject->ActiveInHierarchy();
}

void Component::Invoke(std::string_view name, float seconds) {
    GetScene().AddTimer(*this, name, seconds, 0, false);
}

void Component::InvokeRepeating(std::string_view name, float first, float interval) {
    GetScene().AddTimer(*this, name, first, interval, true);
}

void Component::CancelInvoke() {
    GetScene().CancelTimers(*this, std::nullopt);
}
void Component::CancelInvoke(std::string_view name) {
    GetScene().CancelTimers(*this, name);
}
bool Component::IsInvoking() const {
    return GetScene().HasTimer(*this, std::nullopt);
}
bool Component::IsInvoking(std::string_view name) const {
    return GetScene().HasTimer(*this, name);
}

RoutineId Component::StartRoutine(Routine routine) {
    return GetScene().StartRoutine(*this, std::move(routine));
}
void Component::StopRoutine(RoutineId id) {
    GetScene().StopRoutine(id);
}
void Component::StopAllRoutines() {
    GetScene().StopRoutines(*this);
}
bool Component::IsRoutineRunning(RoutineId id) const {
    return GetScene().IsRoutineRunning(id);
}

void Routine::promise_type::unhandled_exception() {
    // An exception that escapes a routine's body ends the program instead of reaching the code
    // that resumed it.
    std::terminate();
}

}  // namespace engine
