#pragma once

#include <string>
#include <string_view>

#include "engine/core/Result.h"

namespace engine {

class SceneObject;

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
    /// The file of a prefab name; empty when the name is not a plain relative name (no "..",
    /// no absolute path, no empty part), so that scene files cannot read outside content/prefabs.
    static std::string PathOf(std::string_view name);
    /// Forgets every template (copies already made stay).
    static void Clear();
};

}  // namespace engine
