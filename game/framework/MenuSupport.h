#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "engine/core/SceneManager.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/Image.h"

// Small steps the menu screens share.
namespace menus {

/// The fill a loading bar shows for a load's progress: the progress itself, and a full bar from
/// 0.9 on (the last stretch of a load is the scene switch, which the bar would never show).
float LoadingFill(float progress);

/// Sets `bar`'s fill from `load`, when both exist.
void ShowLoadProgress(const std::shared_ptr<engine::AsyncLoad>& load,
                      const engine::Ref<engine::Image>& bar);

/// How a selection screen leaves: with `loadingSequence`, the loading screen's interstitial
/// (`sequenceId`) and 3 seconds of game time first; then the asynchronous load of `scene`, kept
/// in `load` (a member of the calling component, whose routines end with it) for the bar.
engine::Routine LoadBehindTheLoadingScreen(bool loadingSequence, std::int32_t sequenceId,
                                           std::string scene,
                                           std::shared_ptr<engine::AsyncLoad>& load);

/// Activates or deactivates the object, when it is set.
void SetActive(const engine::Ref<engine::SceneObject>& object, bool active);

/// Whether the Android back key (the escape key) is held; always false on other platforms.
bool BackKeyHeld();

/// Opens an address in the browser or store; an empty address is an error line naming `what`.
void OpenAddress(std::string_view url, std::string_view what);

}  // namespace menus
