#pragma once

#include "engine/core/Component.h"

namespace engine {

/// The minimap's place on the HUD: while a scene has one, the minimap is drawn only while one
/// is enabled on an active object, so switching the object off hides the minimap. A scene
/// without any draws the minimap whenever there are markers.
class MinimapView : public Component {
public:
    /// Whether the minimap is to be drawn now.
    static bool Shown();

    /// Counted among the views.
    void OnCreate() override;
    /// Counted as showing.
    void OnEnable() override;
    /// No longer showing.
    void OnDisable() override;
    /// No longer counted.
    void OnDestroy() override;

private:
    bool mEnabled = false;
};

}  // namespace engine
