#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Result.h"

namespace engine {

class Component;
class SceneObject;

/// A value each placement of a prefab sets once for several fields, as a building's "size"
/// sizes both its collider and its renderable. A prefab file declares them as
/// "parameters": {"size": [{"path": "Top", "type": "BoxCollider", "index": 0, "field": "size"},
/// ...]} (path and index optional: the root, the first component of the type); a placement
/// sets them with "parameters": {"size": [8, 22, 6]}. Unset ones keep the prefab's values.
struct PrefabParameter {
    /// One field a parameter sets.
    struct Target {
        std::string path;  ///< the object below the prefab's root; empty for the root
        std::string type;  ///< the component's registered type
        std::size_t index = 0;  ///< which component of that type on the object
        std::string field;  ///< the component's field

        /// The component it sets on a copy of the prefab whose root is `root`; null, with the
        /// reason in `why`, when the copy has none.
        Component* Find(const SceneObject& root, std::string& why) const;
    };
    std::vector<Target> targets;
};
/// A prefab's parameters by name.
using PrefabParameters = std::map<std::string, PrefabParameter, std::less<>>;

/// Prefabs: scene files under content/prefabs/ holding one root object, written once and placed
/// many times. A scene file places one with {"id": n, "prefab": "Robot", ...}; the game copies
/// one at run time with Scene::Instantiate(*Prefabs::Get("Robot").Value(), ...).
///
/// Each prefab is read once into a template that never comes alive (no callbacks run on it);
/// copies are made from the template directly. The engine forgets the templates when it starts
/// and ends, so that a changed content directory is read again.
class Prefabs {
public:
    /// The template root of the prefab `name` ("Robot" or "Enemies/Robot"), reading
    /// content/prefabs/<name>.json the first time. A bad name, a missing or broken file, or a
    /// prefab that contains itself is an error naming the file, the object and the field.
    static Result<const SceneObject*> Get(std::string_view name);
    /// The parameters of a prefab that Get has read; null for one it has not.
    static const PrefabParameters* Parameters(std::string_view name);
    /// The file of a prefab name; empty when the name is not a plain relative name (no "..",
    /// no absolute path, no empty part), so that scene files cannot read outside content/prefabs.
    static std::string PathOf(std::string_view name);
    /// Forgets every template (copies already made stay).
    static void Clear();
};

}  // namespace engine
