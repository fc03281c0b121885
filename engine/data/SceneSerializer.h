#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/FieldCodec.h"
#include "engine/core/Json.h"
#include "engine/core/Math.h"
#include "engine/core/Result.h"
#include "engine/core/Scene.h"

namespace engine {

/// Scene objects to and from JSON, through the registry: scene files, prefabs and tests share
/// it, so a file holds exactly what a copy would.
class SceneSerializer {
public:
    /// The objects given and their subtrees as a JSON array; references to objects outside them
    /// are written with `outside` (null JSON drops them).
    static Json WriteObjects(const Scene& scene, const std::vector<const SceneObject*>& roots,
                             const std::function<Json(const SceneObject&)>& outside);
    /// Creates objects in `scene` from such an array. `resolveOutside` maps ids that are not in
    /// the array (null: they are errors). New ids are taken from the array when `keepIds`, else
    /// fresh. Roots go under `parent`. On error nothing is left behind and the message names the
    /// file, the object and the field.
    static Result<std::vector<SceneObject*>> ReadObjects(
        Scene& scene, const Json& objects, const std::string& file, SceneObject* parent,
        bool keepIds, const std::function<SceneObject*(std::int64_t)>& resolveOutside = nullptr);
    /// One file's share of a scene read from several: its objects, and what it adds to lists
    /// elsewhere in the scene (a part file's "append"; may be null).
    struct Part {
        std::string file;
        const Json* objects = nullptr;
        const Json* append = nullptr;
    };
    /// Reads several files' objects as one array would be, in part order. Each part's ids are
    /// its own: the first part's are kept when `keepIds`, the others' objects take fresh ones.
    /// A reference {"path": "Root/Child"} names an object of any part by name from the top.
    static Result<std::vector<SceneObject*>> ReadParts(
        Scene& scene, const std::vector<Part>& parts, SceneObject* parent, bool keepIds,
        const std::function<SceneObject*(std::int64_t)>& resolveOutside = nullptr);

private:
    static bool ReadOverrides(SceneObject& root, const Json& overrides, ReadContext& ctx);
};

/// Places a copy of the prefab `name` (see Prefabs) in `scene`; null, with an error line, when
/// the prefab cannot be read.
SceneObject* InstantiatePrefab(Scene& scene, std::string_view name, const Vec3& position,
                               const Quat& rotation, SceneObject* parent = nullptr);

}  // namespace engine
