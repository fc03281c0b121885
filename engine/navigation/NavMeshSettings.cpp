/*
 * Offers this component to the scene's NavigationSystem when it is enabled and withdraws it when
 * it is disabled; in a scene without such a system both do nothing.
 */
#include "engine/navigation/NavMeshSettings.h"

#include "engine/core/Registry.h"
#include "engine/navigation/NavigationSystem.h"

namespace engine {

namespace {
const bool kRegistered = Registry::Component<NavMeshSettings>("NavMeshSettings")
                             .Field("agentRadius", &NavMeshSettings::agentRadius)
                             .Field("agentHeight", &NavMeshSettings::agentHeight)
                             .Field("agentMaxClimb", &NavMeshSettings::agentMaxClimb)
                             .Field("agentMaxSlope", &NavMeshSettings::agentMaxSlope)
                             .Field("cellSize", &NavMeshSettings::cellSize)
                             .Field("cellHeight", &NavMeshSettings::cellHeight)
                             .Field("planeExtent", &NavMeshSettings::planeExtent)
                             .Field("useCache", &NavMeshSettings::useCache);
}

void NavMeshSettings::OnEnable() {
    if (NavigationSystem* nav = NavigationSystem::Of(GetScene())) nav->SetSettings(this);
}

void NavMeshSettings::OnDisable() {
    // Passes itself along, so that the system can tell which settings are leaving when more than
    // one such component has been enabled.
    if (NavigationSystem* nav = NavigationSystem::Of(GetScene())) nav->ClearSettings(this);
}

}  // namespace engine
