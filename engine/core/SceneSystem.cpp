/*
 * Keeps two program-wide lists of factories, one for per-scene systems and one for engine-wide
 * services, appended to on registration and handed back by reference.
 */
#include "engine/core/SceneSystem.h"

namespace engine {

namespace {
std::vector<SceneSystemFactory>& SystemList() {
    // Built on the first call, so a static initialiser in another source file can register
    // whatever order the files initialise in.
    static std::vector<SceneSystemFactory> list;
    return list;
}
std::vector<EngineServiceFactory>& ServiceList() {
    static std::vector<EngineServiceFactory> list;
    return list;
}
}  // namespace

bool RegisterSceneSystem(SceneSystemFactory factory) {
    SystemList().push_back(std::move(factory));
    return true;
}

bool RegisterEngineService(EngineServiceFactory factory) {
    ServiceList().push_back(std::move(factory));
    return true;
}

const std::vector<SceneSystemFactory>& SceneSystemFactories() {
    return SystemList();
}
const std::vector<EngineServiceFactory>& EngineServiceFactories() {
    return ServiceList();
}

}  // namespace engine
