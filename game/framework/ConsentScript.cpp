/*
 * Decides at start whether the player must be asked for consent, and leads every answer through
 * Proceed. A stored agreement skips the dialog; otherwise the screen waits for Yes or No, which
 * the dialog's buttons can reach as registered operations. Only Yes writes to the store, so a
 * refusal leaves no trace there.
 */
#include "game/framework/ConsentScript.h"

#include "engine/core/Registry.h"
#include "engine/data/PersistentStore.h"
#include "engine/data/SceneManager.h"
#include "game/framework/GameSettings.h"
#include "game/framework/MenuSupport.h"
#include "game/framework/Orvan_AdsManager.h"

namespace {
using C = ConsentScript;
const bool kRegistered = engine::Registry::Component<C>("ConsentScript")
                             .Field("PrivacyPolicyLink", &C::PrivacyPolicyLink)
                             .Field("TermConditionsLink", &C::TermConditionsLink)
                             .Field("SplashScreen", &C::SplashScreen)
                             .Field("dialog", &C::dialog)
                             .Operation("Yes", &C::Yes)
                             .Operation("No", &C::No)
                             .Operation("openPrivacyPolicy", &C::openPrivacyPolicy)
                             .Operation("openTermPolicy", &C::openTermPolicy);

// Despite its name, a value other than 0 under this key means that the player has agreed; a
// missing key reads as 0.
constexpr const char* kFirstTime = "IsFirsttime";
}  // namespace

void ConsentScript::OnStart() {
    const GameSettings& settings = GameSettings::Current();
    if (PrivacyPolicyLink.empty()) PrivacyPolicyLink = settings.privacyPolicyUrl;
    if (TermConditionsLink.empty()) TermConditionsLink = settings.termsUrl;
    // Replaces whatever the scene set in the field, and does so before the branch because Proceed
    // hides the dialog too.
    dialog = Object().Child(0);
    if (engine::PersistentStore::GetInt(kFirstTime, 0) != 0) {
        // The player agreed on an earlier start.
        Proceed(true);
        return;
    }
    menus::SetActive(dialog, true);
}

void ConsentScript::Yes() {
    // Stored before Proceed, which leaves this scene.
    engine::PersistentStore::SetInt(kFirstTime, 1);
    Proceed(true);
}

void ConsentScript::No() {
    // A refusal is passed on as a refusal; the dialog asks again at the next start.
    Proceed(false);
}

// The advertising service gets the answer before the next scene is requested, so that scene does
// not start ahead of it.
void ConsentScript::Proceed(bool consent) {
    Orvan_AdsManager::Initialize(consent);
    menus::SetActive(dialog, false);
    engine::SceneManager::Load(SplashScreen);
}

void ConsentScript::openPrivacyPolicy() {
    menus::OpenAddress(PrivacyPolicyLink, "the privacy policy");
}

void ConsentScript::openTermPolicy() {
    menus::OpenAddress(TermConditionsLink, "the terms and conditions");
}
