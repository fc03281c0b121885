/*
 * Loads the demo scene from the build list twice with the same seed and compares where the
 * scattered crates land. Each run builds its own Engine, so only the seed carries over between
 * them. The copies are looked up after one Step, and the default seed is put back at the end
 * because the generator is shared by the whole process.
 */
#include <gtest/gtest.h>

#include "app/demo/DemoTarget.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/data/SceneManager.h"

using namespace engine;

namespace {

// Gives -1 both for a missing object and for one without a DemoTarget, so a wrong path fails the
// comparison instead of crashing.
int HealthOf(Scene& scene, const std::string& path) {
    SceneObject* o = scene.Find(path);
    auto* target = o ? o->GetComponent<demo::DemoTarget>() : nullptr;
    return target ? target->health : -1;
}

// The shipped demo places the example prefab twice, one overridden, and scatters three more
// copies where the run's seed says.
TEST(DemoScene, PlacesTheCratePrefabAndScattersCopiesFromTheSeed) {
    CaptureSink log;
    ScopedLogSink attach(log);
    std::vector<Vec3> first;
    for (int run = 0; run < 2; ++run) {
        // Seeded before the scene is read, so every draw of the run comes from the same sequence.
        Random::SetSeed(5);
        Engine engine;
        auto scene = SceneManager::ReadBuildScene(SceneManager::BuildIndexOf("Demo"));
        ASSERT_TRUE(scene) << scene.Error();
        Scene& s = engine.SetActiveScene(std::move(scene.Value()));
        EXPECT_EQ(HealthOf(s, "Crate"), 20);
        EXPECT_EQ(HealthOf(s, "Crate/Lid"), 5);
        EXPECT_EQ(HealthOf(s, "Heavy Crate"), 60);
        EXPECT_EQ(HealthOf(s, "Heavy Crate/Lid"), 15);
        engine.Step(1.0f / 60);
        std::vector<Vec3> placed;
        for (int i = 1; i <= 3; ++i) {
            SceneObject* copy = s.Find("Crate " + std::to_string(i));
            ASSERT_NE(copy, nullptr) << i;
            EXPECT_EQ(HealthOf(s, "Crate " + std::to_string(i) + "/Lid"), 5);
            // The copies lie within 4 units of (0, 0, 10); the small extra allows for float
            // rounding.
            EXPECT_LE(Distance(copy->Position(), {0, 0, 10}), 4.0f + 1e-4f);
            placed.push_back(copy->Position());
        }
        if (run == 0)
            first = placed;
        else
            EXPECT_EQ(placed, first) << "the same seed places the same";
    }
    EXPECT_TRUE(log.Texts(LogLevel::Error).empty());
    Random::SetSeed(Random::kDefaultSeed);
}

}  // namespace
