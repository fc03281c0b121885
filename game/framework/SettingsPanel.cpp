/*
 * Turns presses on the panel into stored settings and shows the result. A press goes through
 * Change, which reads the settings, alters one field, writes them back and refreshes the labels
 * from the store. The panel keeps no copy of the settings, so the store is the state that presses
 * share. Range limits are left to player_settings; the steps here may overshoot them.
 */
#include "game/framework/SettingsPanel.h"

#include <cmath>
#include <string>

#include "engine/core/Application.h"
#include "engine/core/Registry.h"
#include "game/framework/PlayerSettings.h"
#include "game/framework/PlayerTexts.h"

namespace {
using C = SettingsPanel;
const bool kRegistered = engine::Registry::Component<C>("SettingsPanel")
                             .Field("MusicValue", &C::MusicValue)
                             .Field("EffectsValue", &C::EffectsValue)
                             .Field("LookValue", &C::LookValue)
                             .Field("InvertValue", &C::InvertValue)
                             .Field("VibrationValue", &C::VibrationValue)
                             .Field("ShadowsValue", &C::ShadowsValue)
                             .Field("ResolutionValue", &C::ResolutionValue)
                             .Field("VibrationRow", &C::VibrationRow)
                             .Operation("MusicDown", &C::MusicDown)
                             .Operation("MusicUp", &C::MusicUp)
                             .Operation("EffectsDown", &C::EffectsDown)
                             .Operation("EffectsUp", &C::EffectsUp)
                             .Operation("LookDown", &C::LookDown)
                             .Operation("LookUp", &C::LookUp)
                             .Operation("ToggleInvert", &C::ToggleInvert)
                             .Operation("ToggleVibration", &C::ToggleVibration)
                             .Operation("ToggleShadows", &C::ToggleShadows)
                             .Operation("ResolutionDown", &C::ResolutionDown)
                             .Operation("ResolutionUp", &C::ResolutionUp)
                             .Operation("Refresh", &C::Refresh);

using player_settings::Values;

// Steps land on whole hundredths, so ten presses up and ten down come back to where they began.
float Step(float value, float step) {
    // The result may leave the setting's range: a volume of 1 plus 0.1 gives 1.1 here, and Write
    // stores 1.
    return std::round((value + step) * 100.0f) / 100.0f;
}

// Runs `change` on a fresh read, so a setting altered elsewhere since the last press is kept.
// Refresh must come after Write, because it reads the store again and so shows the clamped value.
template <class Fn>
void Change(SettingsPanel& panel, Fn change) {
    Values v = player_settings::Read();
    change(v);
    player_settings::Write(v);
    panel.Refresh();
}

// Rounds to the nearest whole number, so a float slightly under 0.7 still shows as 70%.
std::string Percent(float v) {
    return std::to_string(static_cast<int>(std::lround(v * 100))) + "%";
}

std::string Times(float v) {
    // Whole hundredths give two fixed decimals: 1.25 becomes 125, split into 1 and 25 for "1.25x",
    // while 1 leaves a remainder of 0, padded to "00" for "1.00x".
    const long hundredths = std::lround(v * 100);
    std::string fraction = std::to_string(hundredths % 100);
    if (fraction.size() < 2) fraction.insert(0, "0");
    return std::to_string(hundredths / 100) + "." + fraction + "x";
}

void Write(const engine::Ref<engine::Text>& label, const std::string& text) {
    // An unset label is skipped, so a panel may leave out a value text.
    if (engine::Text* t = label.Get()) t->text = text;
}
}  // namespace

void SettingsPanel::OnEnable() {
    Refresh();
}

void SettingsPanel::Refresh() {
    const Values v = player_settings::Read();
    Write(MusicValue, Percent(v.musicVolume));
    Write(EffectsValue, Percent(v.effectsVolume));
    Write(LookValue, Times(v.lookSensitivity));
    Write(InvertValue, Say(v.invertLook ? PlayerText::SettingOn : PlayerText::SettingOff));
    Write(VibrationValue, Say(v.vibration ? PlayerText::SettingOn : PlayerText::SettingOff));
    Write(ShadowsValue, Say(v.shadows ? PlayerText::SettingOn : PlayerText::SettingOff));
    Write(ResolutionValue, Percent(v.resolutionScale));
    // A desktop has nothing to vibrate, so it offers no switch for it.
    if (engine::SceneObject* row = VibrationRow.Get())
        row->SetActive(engine::Application::RunningPlatform() == engine::Platform::Android);
}

void SettingsPanel::MusicDown() {
    // At 0 the step gives -0.1, which is stored as 0, so a further press changes nothing.
    Change(*this, [](Values& v) { v.musicVolume = Step(v.musicVolume, -0.1f); });
}
void SettingsPanel::MusicUp() {
    Change(*this, [](Values& v) { v.musicVolume = Step(v.musicVolume, 0.1f); });
}
void SettingsPanel::EffectsDown() {
    Change(*this, [](Values& v) { v.effectsVolume = Step(v.effectsVolume, -0.1f); });
}
void SettingsPanel::EffectsUp() {
    Change(*this, [](Values& v) { v.effectsVolume = Step(v.effectsVolume, 0.1f); });
}
void SettingsPanel::LookDown() {
    // From the default of 1, three presses down reach the lower limit 0.25 and eight up reach the
    // upper limit 3.
    Change(*this, [](Values& v) { v.lookSensitivity = Step(v.lookSensitivity, -0.25f); });
}
void SettingsPanel::LookUp() {
    Change(*this, [](Values& v) { v.lookSensitivity = Step(v.lookSensitivity, 0.25f); });
}
void SettingsPanel::ToggleInvert() {
    // Flips the value just read from the store, not the one on the label.
    Change(*this, [](Values& v) { v.invertLook = !v.invertLook; });
}
void SettingsPanel::ToggleVibration() {
    Change(*this, [](Values& v) { v.vibration = !v.vibration; });
}
void SettingsPanel::ToggleShadows() {
    Change(*this, [](Values& v) { v.shadows = !v.shadows; });
}
void SettingsPanel::ResolutionDown() {
    // Five presses take the scale from 1 to 0.5; a sixth asks for 0.4 and stays at 0.5.
    Change(*this, [](Values& v) { v.resolutionScale = Step(v.resolutionScale, -0.1f); });
}
void SettingsPanel::ResolutionUp() {
    Change(*this, [](Values& v) { v.resolutionScale = Step(v.resolutionScale, 0.1f); });
}
