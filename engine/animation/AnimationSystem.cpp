/*
 * Keeps a scene's enabled animators in one sorted list and advances them in turn each frame.
 * Animators add and remove themselves, also from callbacks that run inside that loop. While it
 * runs, additions therefore wait in a second list and removals only blank their slot; both are
 * settled when the loop ends.
 */
#include "engine/animation/AnimationSystem.h"

#include <algorithm>

#include "engine/animation/Animator.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"

namespace engine {

namespace {
const bool kRegistered =
    RegisterSceneSystem([](Scene&) { return std::make_unique<AnimationSystem>(); });

bool Before(const Animator* a, const Animator* b) {
    const std::uint64_t sa = a->Object().Sequence(), sb = b->Object().Sequence();
    return sa != sb ? sa < sb : a->Order() < b->Order();
}
}  // namespace

AnimationSystem* AnimationSystem::Of(const Scene& scene) {
    return scene.GetSystem<AnimationSystem>();
}

void AnimationSystem::Animate(float dt) {
    mIterating = true;
    // Index loop: callbacks may disable animators (their slots go null) or enable new ones
    // (they wait in mPending).
    for (std::size_t i = 0; i < mAnimators.size(); ++i) {
        Animator* animator = mAnimators[i];
        if (animator && animator->IsActiveAndEnabled()) animator->Advance(dt);
    }
    mIterating = false;
    // Null slots go first, because Insert compares through Before, which dereferences both of its
    // arguments.
    std::erase(mAnimators, nullptr);
    for (Animator* animator : mPending) Insert(*animator);
    mPending.clear();
}

void AnimationSystem::Add(Animator& animator) {
    if (std::find(mAnimators.begin(), mAnimators.end(), &animator) != mAnimators.end()) return;
    // Inserting during the loop would shift the slots, and Animate could advance an animator
    // twice.
    if (mIterating) {
        if (std::find(mPending.begin(), mPending.end(), &animator) == mPending.end())
            mPending.push_back(&animator);
        return;
    }
    Insert(animator);
}

void AnimationSystem::Remove(Animator& animator) {
    // An animator enabled and disabled again within one phase sits only in mPending and must not
    // be inserted afterwards.
    std::erase(mPending, &animator);
    auto it = std::find(mAnimators.begin(), mAnimators.end(), &animator);
    if (it == mAnimators.end()) return;
    if (mIterating)
        *it = nullptr;
    else
        mAnimators.erase(it);
}

std::size_t AnimationSystem::Count() const {
    return mPending.size() +
           static_cast<std::size_t>(std::count_if(mAnimators.begin(), mAnimators.end(),
                                                  [](const Animator* a) { return a != nullptr; }));
}

void AnimationSystem::Insert(Animator& animator) {
    mAnimators.insert(std::upper_bound(mAnimators.begin(), mAnimators.end(), &animator, Before),
                      &animator);
}

}  // namespace engine
