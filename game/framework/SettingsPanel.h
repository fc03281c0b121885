#pragma once

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/Text.h"

/// The settings panel of the main menu and the pause panel: each press changes one setting and
/// stores it at once, so whoever applies it sees the change on its next frame.
class SettingsPanel : public engine::Component {
public:
    engine::Ref<engine::Text> MusicValue;
    engine::Ref<engine::Text> EffectsValue;
    engine::Ref<engine::Text> LookValue;
    engine::Ref<engine::Text> InvertValue;
    engine::Ref<engine::Text> VibrationValue;
    engine::Ref<engine::Text> ShadowsValue;
    engine::Ref<engine::Text> ResolutionValue;
    engine::Ref<engine::SceneObject> VibrationRow;  ///< shown only where the device vibrates

    /// Shows what is stored each time the panel opens.
    void OnEnable() override;

    void MusicDown();
    void MusicUp();
    void EffectsDown();
    void EffectsUp();
    void LookDown();
    void LookUp();
    void ToggleInvert();
    void ToggleVibration();
    void ToggleShadows();
    void ResolutionDown();
    void ResolutionUp();
    /// Writes the stored settings into the value texts.
    void Refresh();
};
