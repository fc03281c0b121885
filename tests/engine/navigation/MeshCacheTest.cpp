#include <filesystem>
#include <functional>
#include <string_view>
#include <vector>

#include "engine/data/Content.h"
#include "engine/physics/Rigidbody.h"
#include "tests/engine/navigation/NavFixture.h"
#include "tests/engine/navigation/TileBytes.h"

namespace navigation_test {
namespace {

class MeshCacheTest : public NavFixture {
protected:
    // Ground with a wall across it; a fresh scene each call, so that a second call is a reload.
    void Level(float wallX = 0) {
        engine.NewScene("Level");
        Ground();
        Wall("Wall", {wallX, 1, 0}, {8, 2, 1});
    }
    // The straight line is 8 long. With the wall at x = 0 the way leads round an end at x = 4,
    // about 11.6 even without clearance, so the length tells whether the wall is in the mesh. A
    // mesh must exist before the call.
    float WalkAcross() {
        return NavigationSystem::Of(engine.ActiveScene())
            ->Mesh()
            ->PathLength({0, 0, -4}, {0, 0, 4});
    }
};

TEST_F(MeshCacheTest, TheSameGeometryIsLoadedFromTheCacheAndMadeAgainWhenItChanges) {
    Level();
    Steps(1);
    ASSERT_NE(Nav().Mesh(), nullptr);
    EXPECT_EQ(Nav().BuildCount(), 1);
    EXPECT_EQ(Nav().CacheLoadCount(), 0);
    const std::string key = Nav().MeshKey();
    EXPECT_TRUE(std::filesystem::exists(NavigationSystem::CachePath(key)));
    const float around = WalkAcross();
    EXPECT_GT(around, 8.5f);  // round the wall

    Level();
    Steps(1);
    ASSERT_NE(Nav().Mesh(), nullptr);
    EXPECT_EQ(Nav().BuildCount(), 0);
    EXPECT_EQ(Nav().CacheLoadCount(), 1);
    EXPECT_EQ(Nav().MeshKey(), key);
    EXPECT_FLOAT_EQ(WalkAcross(), around);

    // The wall moves out of the way: the mesh is made again once it holds still.
    Wall("Extra", {0, 0.5f, 8}, {1, 1, 1});
    // The wall now covers x = 5 to 13 and frees the line at x = 0. The extra box at z = 8 changes
    // the geometry too but lies beyond the end of the walk.
    S().Find("Wall")->SetPosition({9, 1, 0});
    // Looked at every fifth step, and made only once two looks agree.
    const int waited = StepUntil([&] { return Nav().BuildCount() == 1; }, 30);
    // The first look falls 1 to 5 steps on and the second five later, which makes 6 to 10, with
    // one step to spare.
    EXPECT_GE(waited, 6);
    EXPECT_LE(waited, 11);
    EXPECT_NE(Nav().MeshKey(), key);
    EXPECT_NEAR(WalkAcross(), 8.0f, 0.3f);  // straight through where the wall stood
    Steps(20);
    EXPECT_EQ(Nav().BuildCount(), 1);  // nothing changed since
}

TEST_F(MeshCacheTest, GeometryThatKeepsMovingAndBodiesDoNotRemakeTheMesh) {
    Level();
    SceneObject& crate = Wall("Crate", {3, 0.5f, 5}, {1, 1, 1});
    crate.AddComponent<Rigidbody>();  // a body: not static geometry
    Steps(1);
    const std::string key = Nav().MeshKey();
    SceneObject& door = *S().Find("Wall");
    for (int i = 0; i < 20; ++i) {
        // Shifts by 0.1 a step, so two looks five steps apart find the door 0.5 further on and do
        // not agree, and the old mesh stays in use.
        door.SetPosition({0.1f * static_cast<float>(i), 1, 0});
        crate.SetPosition({3, 0.5f, 5 - 0.1f * static_cast<float>(i)});
        Steps(1);
    }
    EXPECT_EQ(Nav().BuildCount(), 1);
    EXPECT_EQ(Nav().MeshKey(), key);
}

// A file damaged on the disk fails its checksum; one written with a checksum of bytes that
// were already wrong passes it, and the tile itself has to be refused before Detour reads it.
TEST_F(MeshCacheTest, ADamagedCacheFileIsMadeAgainAndReplaced) {
    const std::size_t tileAt = std::string_view("robotruck-navmesh 1\n").size() + 65 + 65;
    const struct {
        const char* name;
        std::function<std::string(std::string)> damage;
        const char* reason;  // its start
    } cases[] = {
        {"a byte flipped on the disk",
         [](std::string text) {
             text[text.size() - 100] ^= 0x5a;
             return text;
         },
         "damaged)"},
        {"a bad tile under its own checksum",
         [&](std::string text) {
             TileBytes tile = TileBytes::Split(text.substr(tileAt));
             tile.Set(kPolys, 0, kPolyVert + 2, std::uint16_t{0xfffe});
             const std::string bytes = tile.Join();
             return text.substr(0, tileAt - 65) + Sha256Hex(bytes) + "\n" + bytes;
         },
         "damaged tile: polygon 0, corner 1: vertex 65534 is past the"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Level();
        Steps(1);
        const std::string path = NavigationSystem::CachePath(Nav().MeshKey());
        const std::string text = c.damage(testing_support::TempDir::Read(path));
        data.Write(std::filesystem::relative(path, data.Path()).string(), text);

        log.Clear();
        Level();
        Steps(1);
        ASSERT_NE(Nav().Mesh(), nullptr);
        EXPECT_EQ(Nav().BuildCount(), 1);
        EXPECT_EQ(Nav().CacheLoadCount(), 0);
        const std::vector<std::string> warnings = log.Texts(LogLevel::Warning);
        ASSERT_EQ(warnings.size(), 1u);
        EXPECT_TRUE(warnings[0].starts_with("navigation mesh of scene \"Level\": cached file " +
                                            path + " is not usable (" + c.reason))
            << warnings[0];
        EXPECT_TRUE(warnings[0].ends_with("); building it again")) << warnings[0];
        Level();
        Steps(1);
        EXPECT_EQ(Nav().CacheLoadCount(), 1);  // the rewritten file is good
    }
}

TEST_F(MeshCacheTest, ABakeShippedWithTheContentIsUsedBeforeTheDataDirectory) {
    Level();
    Steps(1);
    const std::string key = Nav().MeshKey();
    const std::string made = NavigationSystem::CachePath(key);
    testing_support::TempDir content;
    const std::string shipped =
        content.Write("navmesh/" + key + ".navmesh", testing_support::TempDir::Read(made));
    // With the local copy gone, a load can come only from the content directory.
    std::filesystem::remove(made);
    Content::SetDirectory(content.Path());
    Level();
    Steps(1);
    // The directory is a static setting and would otherwise still name the temporary folder in
    // later tests.
    Content::SetDirectory("");
    EXPECT_EQ(Nav().CacheLoadCount(), 1);
    EXPECT_TRUE(
        log.Contains(LogLevel::Info, "navigation mesh of scene \"Level\" loaded from " + shipped));
    EXPECT_FALSE(std::filesystem::exists(made));  // nothing written: it was found
}

TEST_F(MeshCacheTest, SettingsThatCannotBuildAreAWarningAndNoMesh) {
    engine.NewScene("Level");
    // Set before the first step, which is when the mesh would be built. The agent is there to show
    // that it copes without one.
    Ground().cellSize = 0;
    NavMeshAgent& agent = Agent("Walker", {0, 0, 0});
    Steps(1);
    EXPECT_EQ(Nav().Mesh(), nullptr);
    EXPECT_FALSE(agent.IsOnNavMesh());
    EXPECT_TRUE(log.Contains(
        LogLevel::Warning, "navigation mesh of scene \"Level\" not built: settings out of range"));
}

}  // namespace
}  // namespace navigation_test
