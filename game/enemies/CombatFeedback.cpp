/*
 * Polls the shared combat counters once a frame and turns any change into countdown timers that
 * drive the marker, the flash and the camera shake. OnStart takes the counters' starting values
 * and builds a fixed pool of bars, which PlaceBars then hands out afresh each frame to monsters
 * that pass its tests. The shake spans two callbacks: OnLateUpdate adds an offset to the camera
 * and remembers it, and the next OnUpdate takes it off again, so offsets do not pile up.
 */
#include "game/enemies/CombatFeedback.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Camera.h"
#include "engine/core/Registry.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/ui/Image.h"
#include "engine/ui/LayoutRect.h"
#include "engine/ui/PanelGroup.h"
#include "game/enemies/BaseBehaviour.h"
#include "game/player/CombatEvents.h"

namespace {
// Registration happens as this constant is initialised, so no function has to be called for it.
const bool kRegistered = engine::Registry::Component<CombatFeedback>("CombatFeedback")
                             .Field("hitMarker", &CombatFeedback::hitMarker)
                             .Required()
                             .Field("hitMarkerSeconds", &CombatFeedback::hitMarkerSeconds)
                             .Field("damageFlash", &CombatFeedback::damageFlash)
                             .Required()
                             .Field("flashAlpha", &CombatFeedback::flashAlpha)
                             .Field("flashSeconds", &CombatFeedback::flashSeconds)
                             .Field("shakeMetres", &CombatFeedback::shakeMetres)
                             .Field("shakeSeconds", &CombatFeedback::shakeSeconds)
                             .Field("bars", &CombatFeedback::bars)
                             .Field("barRange", &CombatFeedback::barRange)
                             .Field("barSize", &CombatFeedback::barSize)
                             .Field("barHeight", &CombatFeedback::barHeight)
                             .StartOrder(10);

// Monsters come and go only with the level's objects: a look every second is plenty.
constexpr double kScanSeconds = 1;

// Does nothing when the group is unset; otherwise the value is held to 0..1.
void SetAlpha(const engine::Ref<engine::PanelGroup>& group, float alpha) {
    if (engine::PanelGroup* g = group.Get()) g->alpha = std::clamp(alpha, 0.0f, 1.0f);
}
}  // namespace

void CombatFeedback::OnStart() {
    // Starting from the current counts keeps hits made before this point from showing as new ones.
    mHits = player::Combat().enemyHits;
    mHurts = player::Combat().playerHurts;
    SetAlpha(hitMarker, 0);
    SetAlpha(damageFlash, 0);
    engine::Scene& scene = GetScene();
    for (int i = 0; i < bars; ++i) {
        engine::SceneObject& bar = scene.CreateObject("MonsterBar", &Object());
        auto& rect = bar.AddComponent<engine::LayoutRect>();
        // The pivot is the middle of the bottom edge, so the bar stands on the projected point and
        // grows upwards.
        rect.pivot = {0.5f, 0};
        rect.sizeDelta = barSize;
        auto& back = bar.AddComponent<engine::Image>();
        back.color = engine::Color{0.05f, 0.05f, 0.05f, 0.75f};
        back.raycastTarget = false;
        engine::SceneObject& fill = scene.CreateObject("Fill", &bar);
        auto& inner = fill.AddComponent<engine::LayoutRect>();
        inner.anchorMin = {0, 0};
        inner.anchorMax = {1, 1};
        // With anchors stretched over the parent, a negative size is an inset: a 96 by 12 bar gets
        // a 92 by 8 fill.
        inner.sizeDelta = {-4, -4};
        auto& front = fill.AddComponent<engine::Image>();
        front.color = engine::Color{0.9f, 0.12f, 0.1f, 1};
        front.raycastTarget = false;
        bar.SetActive(false);
        // Both lists grow together, so one index finds a bar and its fill; PlaceBars relies on
        // this.
        mBars.emplace_back(&bar);
        mFills.emplace_back(&front);
    }
}

void CombatFeedback::OnUpdate() {
    // Taken off before anything places the camera this frame; left alone if something did.
    if (engine::SceneObject* camera = mShaken.Get())
        if (engine::Distance(camera->Position(), mShakenAt) < 1e-5f)
            camera->SetPosition(camera->Position() - mShakeOffset);
    // Forgotten even if the camera had been moved, so an old offset can't be subtracted later.
    mShaken = nullptr;
}

void CombatFeedback::OnLateUpdate() {
    const float dt = engine::Time::Delta();
    const player::CombatEvents& events = player::Combat();
    // Several hits within one frame restart the marker once; time is reset, not added up.
    if (events.enemyHits != mHits) {
        mHits = events.enemyHits;
        mMarkerLeft = hitMarkerSeconds;
    }
    if (events.playerHurts != mHurts) {
        mHurts = events.playerHurts;
        mFlashLeft = flashSeconds;
        mShakeLeft = shakeSeconds;
    }
    mMarkerLeft = std::max(0.0f, mMarkerLeft - dt);
    mFlashLeft = std::max(0.0f, mFlashLeft - dt);
    mShakeLeft = std::max(0.0f, mShakeLeft - dt);
    SetAlpha(hitMarker, mMarkerLeft > 0 ? 1.0f : 0.0f);
    // Fades linearly: with alpha 0.8 and 0.5 s, 0.25 s left gives 0.4. The test avoids dividing by
    // zero.
    SetAlpha(damageFlash, flashSeconds > 0 ? flashAlpha * mFlashLeft / flashSeconds : 0.0f);

    engine::Camera* camera = engine::Camera::Current();
    if (camera && mShakeLeft > 0 && shakeSeconds > 0) {
        // A quick wobble that dies away; not the game's random sequence, which plays must keep.
        const double t = engine::Time::Now();
        const float size = shakeMetres * mShakeLeft / shakeSeconds;
        mShakeOffset = engine::Vec3(std::sin(t * 71.0), std::sin(t * 53.0 + 1.3), 0) * size;
        engine::SceneObject& view = camera->Object();
        // Turns the sideways and up-down wobble into the camera's own axes, so the view doesn't
        // shift along its line of sight.
        mShakeOffset = view.Rotation() * mShakeOffset;
        view.SetPosition(view.Position() + mShakeOffset);
        mShaken = engine::Ref<engine::SceneObject>(&view);
        // Must be read after the move, as OnUpdate compares the camera's position with it.
        mShakenAt = view.Position();
    }
    PlaceBars();
}

void CombatFeedback::PlaceBars() {
    if (mBars.empty()) return;
    const double now = engine::Time::Now();
    if (now >= mNextScan) {
        mNextScan = now + kScanSeconds;
        // References are kept between scans, so a new monster may wait up to a second for its bar,
        // and one that has gone is skipped by the null test below.
        mMonsters.clear();
        GetScene().FindComponents(engine::Registry::TypeOf<BaseBehaviour>(), false, mFound);
        for (engine::Component* c : mFound)
            if (auto* m = engine::ComponentAs<BaseBehaviour>(*c)) mMonsters.emplace_back(m);
    }
    const engine::Camera* camera = engine::Camera::Current();
    std::size_t used = 0;
    if (camera) {
        const engine::Mat4 toClip = camera->ProjectionMatrix() * camera->DrawnViewMatrix();
        const engine::Vec3 eye = camera->Object().Position();
        for (const auto& ref : mMonsters) {
            // Bars go out in list order, not by distance; once the pool is used up, later monsters
            // get none.
            if (used == mBars.size()) break;
            const BaseBehaviour* monster = ref.Get();
            if (!monster || monster->isDead || !monster->FG) continue;
            const engine::SceneObject* holder = monster->FG->Object().Parent();
            if (!holder || !holder->ActiveInHierarchy()) continue;
            const engine::Vec3 at = holder->Position() + engine::Vec3(0, barHeight, 0);
            if (engine::Distance(at, eye) > barRange) continue;
            const glm::vec4 clip = toClip * glm::vec4(at, 1);
            // A point behind the camera would come out mirrored onto the screen after the division
            // by w.
            if (clip.w <= 0) continue;
            const engine::Vec2 ndc(clip.x / clip.w, clip.y / clip.w);
            if (std::abs(ndc.x) > 1 || std::abs(ndc.y) > 1) continue;
            engine::SceneObject& bar = *mBars[used++];
            auto* rect = bar.GetComponent<engine::LayoutRect>();
            // Maps -1..1 to the 0..1 anchor range: (0, 0) becomes (0.5, 0.5), the centre.
            rect->anchorMin = rect->anchorMax = (ndc + engine::Vec2(1)) * 0.5f;
            if (engine::Image* fill = mFills[used - 1].Get())
                fill->SetFillAmount(monster->FG->FillAmount());
            bar.SetActive(true);
        }
    }
    // Hides bars left over from the previous frame; without a camera `used` is 0, so this covers
    // the whole pool.
    for (std::size_t i = used; i < mBars.size(); ++i)
        if (mBars[i]) mBars[i]->SetActive(false);
}
