/*
 * Gives the menu screens null-tolerant helpers for loading bars, object activation, the back key
 * and opening addresses, so that callers need not check references themselves.
 */
#include "game/framework/MenuSupport.h"

#include <string>

#include "engine/core/Application.h"
#include "engine/core/Log.h"

namespace menus {

float LoadingFill(float progress) {
    // A progress of 0.89 is shown as it is, while 0.9 jumps to 1.
    return progress >= 0.9f ? 1.0f : progress;
}

void ShowLoadProgress(const std::shared_ptr<engine::AsyncLoad>& load,
                      const engine::Ref<engine::Image>& bar) {
    if (!load) return;
    if (engine::Image* image = bar.Get()) image->SetFillAmount(LoadingFill(load->Progress()));
}

void SetActive(const engine::Ref<engine::SceneObject>& object, bool active) {
    if (engine::SceneObject* o = object.Get()) o->SetActive(active);
}

// Reports a held key, not a new press, so a caller polling it sees true repeatedly during one long
// press.
bool BackKeyHeld() {
    return engine::Application::RunningPlatform() == engine::Platform::Android &&
           engine::Application::IsKeyHeld("Escape");
}

void OpenAddress(std::string_view url, std::string_view what) {
    if (url.empty()) {
        engine::Log::Error("No address is set for " + std::string(what) + " !");
        return;
    }
    engine::Application::OpenURL(url);
}

}  // namespace menus
