// Copies of objects within or between scenes, field by field through the registry: a copy holds
// what writing the original and reading it back would give, without the JSON in between.
#include <unordered_map>

#include "engine/core/Scene.h"

namespace engine {

void CollectPreOrder(const SceneObject& root, std::vector<const SceneObject*>& out) {
    out.push_back(&root);
    for (const SceneObject* c : root.Children()) CollectPreOrder(*c, out);
}

SceneObject* Scene::Instantiate(const SceneObject& original, SceneObject* parent) {
    ActivationGuard guard(*this);
    return CopyObjects(original, parent);
}

SceneObject* Scene::CopyObjects(const SceneObject& original, SceneObject* parent) {
    // The copy holds what writing the original and reading it back would give (the registered
    // fields, references inside the copy pointing into it), without the JSON in between.
    const Scene& from = original.GetScene();
    const bool sameScene = &from == this;
    std::vector<const SceneObject*> originals;
    CollectPreOrder(original, originals);
    std::unordered_map<const SceneObject*, SceneObject*> objectMap;
    objectMap.reserve(originals.size());
    std::vector<std::pair<const Component*, Component*>> components;
    for (const SceneObject* src : originals) {
        SceneObject* under = src == &original ? parent : objectMap.at(src->mParent);
        SceneObject& o = CreateObject(src->mName, under);
        objectMap.emplace(src, &o);
        if (o.mTag != src->mTag) o.SetTag(src->mTag);
        o.mLayer = src->mLayer;
        o.mActiveSelf = src->mActiveSelf;
        o.PlaceLocal(src->mLocalPosition, src->mLocalRotation, src->mLocalScale);
        for (const auto& c : src->mComponents) {
            if (!c->Type().IsCreatable()) continue;
            Component* copy = o.AddComponent(c->Type());
            copy->mEnabled = c->mEnabled;
            components.emplace_back(c.get(), copy);
        }
    }
    CopyContext ctx;
    ctx.object = [&](const SceneObject& o) -> SceneObject* {
        auto it = objectMap.find(&o);
        if (it != objectMap.end()) return it->second;
        // Outside references keep pointing at the same objects, which exist only when copying
        // within one scene; from another scene they are dropped.
        return sameScene ? const_cast<SceneObject*>(&o) : nullptr;
    };
    ctx.component = [&](const Component& c) -> Component* {
        auto it = objectMap.find(&c.Object());
        if (it == objectMap.end()) return sameScene ? const_cast<Component*>(&c) : nullptr;
        for (const auto& [src, copy] : components)
            if (src == &c) return copy;
        return nullptr;
    };
    for (const auto& [src, copy] : components)
        for (const ComponentField* f : src->Type().AllFields()) f->copy(*copy, *src, ctx);
    return objectMap.at(&original);
}

SceneObject* Scene::Instantiate(const SceneObject& original, const Vec3& position,
                                const Quat& rotation, SceneObject* parent) {
    ActivationGuard guard(*this);
    SceneObject* copy = Instantiate(original, parent);
    if (copy) copy->SetPositionAndRotation(position, rotation);
    return copy;
}

}  // namespace engine
