#pragma once

#include <string>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/SceneObject.h"

/// The consent screen: on a first start it shows the consent dialog with the policy links;
/// once the player agreed it goes straight on. Either way it starts the advertising service and
/// loads the splash scene.
class ConsentScript : public engine::Component {
public:
    /// Opened by the privacy link; an empty field takes the address from the settings.
    std::string PrivacyPolicyLink;
    /// Opened by the terms link; an empty field takes the address from the settings.
    std::string TermConditionsLink;
    std::string SplashScreen = "SplashScreen";  ///< scene loaded after the consent step
    engine::Ref<engine::SceneObject> dialog;  ///< always this object's first child at start

    void OnStart() override;

    /// The player agrees: remembered, so the dialog is not shown again.
    void Yes();
    /// The player declines: the dialog comes back at the next start.
    void No();
    void openPrivacyPolicy();
    void openTermPolicy();

private:
    void Proceed(bool consent);
};
