#include "engine/input/ButtonShortcut.h"

#include "engine/core/Registry.h"
#include "engine/core/SceneObject.h"
#include "engine/input/TouchInput.h"
#include "engine/ui/Button.h"
#include "engine/ui/LayoutRect.h"
#include "engine/ui/PanelGroup.h"
#include "engine/ui/UiInput.h"

namespace engine {

namespace {
const bool kRegistered =
    Registry::Component<ButtonShortcut>("ButtonShortcut").Field("button", &ButtonShortcut::button);
}  // namespace

void ButtonShortcut::OnUpdate() {
    if (!TouchInput::GetButtonDown(button)) return;
    Button* target = Object().GetComponent<Button>();
    if (!target || PanelGroup::EffectiveAlpha(Object()) <= 0) return;
    // The tap test on the reference screen: the same answer a finger at its centre would get.
    const ScreenRect r = LayoutRect::OnScreen(Object(), kReferenceScreen);
    if (UiInput::ButtonAt(GetScene(), (r.min + r.max) * 0.5f, kReferenceScreen) != target) return;
    target->Press();
}

}  // namespace engine
