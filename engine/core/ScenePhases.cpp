// The frame phases a scene runs for its components: first-frame set-ups, then the physics-step,
// per-frame and late per-frame calls, each over the components in scene order.
#include <algorithm>

#include "engine/core/Scene.h"

namespace engine {

void Scene::QueueStart(Component& c) {
    if (c.mStarted || c.mStartQueued) return;
    c.mStartQueued = true;
    mStartQueue.push_back(&c);
}

void Scene::RunStarts() {
    // Set-up may create components that also need set-up before anything else runs.
    // The two lists trade places so that both keep their capacity, and the order (sequence
    // numbers are unique) needs no stable sort: pooled objects are enabled and disabled every
    // frame and must not cost an allocation here.
    for (int round = 0; round < 16 && !mStartQueue.empty(); ++round) {
        std::vector<Component*>& batch = mStartBatch;
        batch.clear();
        batch.swap(mStartQueue);
        std::sort(batch.begin(), batch.end(), [](const Component* a, const Component* b) {
            if (a->Type().StartOrder() != b->Type().StartOrder())
                return a->Type().StartOrder() < b->Type().StartOrder();
            return a->mSequence < b->mSequence;
        });
        for (Component* c : batch) {
            c->mStartQueued = false;
            // Disabled again before its set-up: it is queued anew when next enabled.
            if (c->mStarted || !c->mEnabledState || !c->mObject->mActiveInHierarchy) continue;
            c->mStarted = true;
            c->OnStart();
        }
    }
    mStartBatch.clear();
}

void Scene::RunFixedUpdate() {
    const std::size_t n = mComponents.size();
    for (std::size_t i = 0; i < n; ++i) {
        Component* c = mComponents[i];
        if (c->mStarted && c->IsActiveAndEnabled()) c->OnFixedUpdate();
    }
}

void Scene::RunUpdate() {
    const std::size_t n = mComponents.size();
    for (std::size_t i = 0; i < n; ++i) {
        Component* c = mComponents[i];
        if (c->mStarted && c->IsActiveAndEnabled()) c->OnUpdate();
    }
}

void Scene::RunLateUpdate() {
    const std::size_t n = mComponents.size();
    for (std::size_t i = 0; i < n; ++i) {
        Component* c = mComponents[i];
        if (c->mStarted && c->IsActiveAndEnabled()) c->OnLateUpdate();
    }
}

}  // namespace engine
