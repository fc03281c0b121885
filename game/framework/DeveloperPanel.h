#pragma once

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

/// Shows the automation buttons of a scene (task done, lose, pause timer, …) only while the
/// developer tools are on: a player must not be able to win a level with them. The program turns
/// them on with its developer option (and for scripted runs); tests turn them on themselves.
class DeveloperPanel : public engine::Component {
public:
    /// The panel of automation buttons; kept inactive in the scene file.
    engine::Ref<engine::SceneObject> panel;

    /// Whether the developer tools are on; class-wide, off until turned on.
    static bool Enabled();
    static void SetEnabled(bool enabled);

    void OnStart() override;
    /// Follows the switch, so that it can be flipped while a scene runs.
    void OnUpdate() override;

private:
    void Apply();
};
