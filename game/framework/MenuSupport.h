#pragma once

#include <memory>
#include <string_view>

#include "engine/core/Ref.h"
#include "engine/core/SceneObject.h"
#include "engine/data/SceneManager.h"
#include "engine/ui/Image.h"

// Small steps the menu screens share.
namespace menus {

/// The fill a loading bar shows for a load's progress: the progress itself, and a full bar from
/// 0.9 on (the last stretch of a load is the scene switch, which the bar would never show).
float LoadingFill(float progress);

/// Sets `bar`'s fill from `load`, when both exist.
void ShowLoadProgress(const std::shared_ptr<engine::AsyncLoad>& load,
                      const engine::Ref<engine::Image>& bar);

/// Activates or deactivates the object, when it is set.
void SetActive(const engine::Ref<engine::SceneObject>& object, bool active);

/// Whether the Android back key (the escape key) is held; always false on other platforms.
bool BackKeyHeld();

/// Opens an address in the browser or store; an empty address is an error line naming `what`.
void OpenAddress(std::string_view url, std::string_view what);

}  // namespace menus
