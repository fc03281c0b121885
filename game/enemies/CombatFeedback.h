#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"

namespace engine {
class Image;
class PanelGroup;
class SceneObject;
}  // namespace engine

class BaseBehaviour;

/// The HUD's answer to the fight, on the gameplay canvas: a marker at the screen's centre when a
/// shot hurts an enemy, the health bar of each living monster in view drawn over its head (the
/// monster's own bar, whose fill it copies), and, when the player is hurt, a red flash at the
/// screen's edges and a small shake of the main camera.
class CombatFeedback : public engine::Component {
public:
    engine::Ref<engine::PanelGroup> hitMarker;  ///< shown for hitMarkerSeconds after a hit
    float hitMarkerSeconds = 0.25f;
    engine::Ref<engine::PanelGroup> damageFlash;  ///< the edge flash; its opacity is animated
    float flashAlpha = 0.8f;  ///< opacity right after a hurt
    float flashSeconds = 0.5f;  ///< fades to nothing over this
    float shakeMetres = 0.08f;  ///< the camera's largest offset right after a hurt
    float shakeSeconds = 0.3f;
    int bars = 6;  ///< monster bars drawn at most
    float barRange = 45;  ///< metres from the camera within which a monster shows its bar
    engine::Vec2 barSize{96, 12};  ///< layout pixels
    float barHeight = -0.25f;  ///< metres over the monster's own bar object

    /// Makes the bars (children of this object) and takes the counts as they stand.
    void OnStart() override;
    /// Gives the camera back its unshaken place when nothing else moved it.
    void OnUpdate() override;
    /// Marker, flash, shake and the bars for this frame.
    void OnLateUpdate() override;

    /// Seconds the marker stays on (0: off); for tests and the inspector.
    float HitMarkerLeft() const { return mMarkerLeft; }
    /// The bar objects made at start.
    const std::vector<engine::Ref<engine::SceneObject>>& Bars() const { return mBars; }

private:
    void PlaceBars();

    std::vector<engine::Ref<engine::SceneObject>> mBars;
    std::vector<engine::Ref<engine::Image>> mFills;  // each bar's front image
    std::vector<engine::Ref<BaseBehaviour>> mMonsters;
    std::vector<engine::Component*> mFound;  // the scan's buffer, kept so a scan allocates nothing
    double mNextScan = 0;
    std::uint64_t mHits = 0, mHurts = 0;
    float mMarkerLeft = 0, mFlashLeft = 0, mShakeLeft = 0;
    engine::Ref<engine::SceneObject> mShaken;  // the camera given an offset last frame
    engine::Vec3 mShakeOffset{0}, mShakenAt{0};
};
