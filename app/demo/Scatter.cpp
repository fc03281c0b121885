/*
 * On start, draws a random place and heading for each piece, logs them, then makes a copy there
 * from the prefab or else the template object.
 */
#include "app/demo/Scatter.h"

#include <cstdio>

#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Registry.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/data/SceneSerializer.h"

namespace demo {

namespace {
const bool kRegistered = engine::Registry::Component<Scatter>("Scatter")
                             .Field("count", &Scatter::count)
                             .Field("radius", &Scatter::radius)
                             .Field("prefab", &Scatter::prefab)
                             .Field("piece", &Scatter::piece);
}  // namespace

void Scatter::OnStart() {
    using engine::Random;
    for (int i = 0; i < count; ++i) {
        engine::Vec3 offset = Random::InsideUnitSphere() * radius;
        // Flattens the offset, so pieces keep the object's own height and stay within radius of
        // it.
        offset.y = 0;
        const engine::Vec3 at = Object().Position() + offset;
        // Drawn after the offset and whether or not a copy follows; another order would give other
        // places for the same seed.
        const float heading = Random::Range(0.0f, 360.0f);
        char text[128];
        std::snprintf(text, sizeof text, "Scatter: piece %d at (%.2f, %.2f, %.2f), heading %.1f",
                      i + 1, at.x, at.y, at.z, heading);
        engine::Log::Info(text);
        const engine::Quat turn = engine::Euler(0, heading, 0);
        engine::SceneObject* copy = nullptr;
        if (!prefab.empty())
            copy = engine::InstantiatePrefab(GetScene(), prefab, at, turn);
        else if (piece)
            copy = GetScene().Instantiate(*piece, at, turn);
        // Numbers start at 1 as in the log: the third copy of "Crate" gets " 3" added.
        if (copy) copy->SetName(copy->Name() + " " + std::to_string(i + 1));
    }
}

}  // namespace demo
