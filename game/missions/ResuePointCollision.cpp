/*
 * Handles the drop-off in two phases: the player's first contact closes the point, and the delayed
 * FadeOut hides the figure and reports the task. Two flags guard them separately, isCollisionDone
 * the contact and mReported the report.
 */
#include "game/missions/ResuePointCollision.h"

#include "engine/core/Log.h"
#include "engine/core/Registry.h"
#include "engine/minimap/MinimapMarker.h"
#include "engine/physics/Collision.h"
#include "game/framework/GameManager.h"
#include "game/missions/ScreenFader.h"

namespace {
using C = ResuePointCollision;
const bool kRegistered = engine::Registry::Component<C>("ResuePointCollision")
                             .Field("ResueMan", &C::ResueMan)
                             .Field("isCollisionDone", &C::isCollisionDone)
                             .Operation("FadeOut", &C::FadeOut);
}  // namespace

void ResuePointCollision::OnCollisionEnter(const engine::Collision& collision) {
    const engine::SceneObject* other = collision.object.Get();
    if (!other || !other->CompareTag("Player") || isCollisionDone) return;
    engine::Log::Info("Collision Enter called in ResuePointCollision ");
    // Set ahead of the fade and the delayed call, so further contacts cannot start them again.
    isCollisionDone = true;
    Object().SetActive(false);
    if (ScreenFader* fader = ScreenFader::Find(*this)) fader->FadeIn();
    Invoke("FadeOut", 1);
}

void ResuePointCollision::FadeOut() {
    engine::Log::Info("FadeOut called  ");
    // FadeOut is a registered operation and may run without a contact; setting the flag here
    // refuses a later one.
    isCollisionDone = true;
    if (engine::SceneObject* figure = ResueMan.Get()) figure->SetActive(false);
    if (auto* marker = Object().GetComponent<engine::MinimapMarker>()) marker->Hide();
    if (ScreenFader* fader = ScreenFader::Find(*this)) fader->FadeOut();
    // One point is one task, however the call was reached.
    if (mReported) return;
    // Set before the call, so a FadeOut reached from within TaskComplete would not report again.
    mReported = true;
    Orvan::GameManager::Instance().TaskComplete();
}
