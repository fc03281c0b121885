/*
 * Runs the MonsterExample scene from start to finish: the monster must notice the dummy, chase it,
 * strike it, and chase again once the dummy has moved. The fixture points DataFiles at a temporary
 * directory for as long as it lives, and Load has to come first because the test looks its objects
 * up in the active scene. Progress is read from AttackState and the log, and each wait is bounded
 * by a step count.
 */
#include "engine/data/Content.h"
#include "engine/data/DataFiles.h"
#include "engine/data/SceneManager.h"
#include "tests/engine/core/TempDir.h"
#include "tests/game/enemies/EnemyFixture.h"

namespace enemies_test {
namespace {

class MonsterExampleTest : public EnemyTest {
protected:
    // Members are constructed before this body runs, so data already has its path.
    MonsterExampleTest() { DataFiles::SetDirectory(data.Path()); }
    ~MonsterExampleTest() override { DataFiles::SetDirectory(""); }
    void Load() {
        auto scene = SceneManager::ReadSceneFile(Content::PathOf("scenes/MonsterExample.json"));
        // A failed ASSERT returns from Load only; the calling test carries on to its own checks.
        ASSERT_TRUE(scene) << scene.Error();
        engine.SetActiveScene(std::move(scene.Value()));
        engine.ActiveScene().ReleaseActivation();
    }
    testing_support::TempDir data;
};

TEST_F(MonsterExampleTest, TheMonsterPatrolsSeesTheDummyChasesItAndStrikes) {
    Load();
    SceneObject* monsterObject = S().Find("Monster");
    SceneObject* dummy = S().Find("Dummy");
    ASSERT_TRUE(monsterObject && dummy);
    auto& monster = *monsterObject->GetComponent<BaseBehaviour>();
    EXPECT_EQ(monster.HitBoxDamageCache.size(), 2u);
    EXPECT_EQ(monster.MaxHealth, 100);
    const float start = Distance(monsterObject->Position(), dummy->Position());
    ASSERT_LT(StepUntil([&] { return monster.AttackState == State::Chase; }, 500), 500);
    EXPECT_EQ(monster.View->Target.Get(), dummy);
    EXPECT_EQ(monster.View->LookAt.Get(), S().Find("Aim"));
    EXPECT_GE(Count("Rampage"), 1);
    ASSERT_LT(StepUntil([&] { return monster.AttackState == State::Attack; }, 1000), 1000);
    EXPECT_LT(Distance(monsterObject->Position(), dummy->Position()), 2.0f);
    // Being close is not enough: the gap must also have shrunk by more than 5, which a monster
    // that started beside the dummy could not show.
    EXPECT_LT(Distance(monsterObject->Position(), dummy->Position()), start - 5);
    // The attack animation arms a hit box that strikes the dummy.
    ASSERT_LT(StepUntil([&] { return Count("Damage30") + Count("Damage55") > 0; }, 500), 500);
    EXPECT_EQ(monster.AttackState, State::Attack);
    EXPECT_TRUE(log.Texts(LogLevel::Error).empty()) << testing::PrintToString(log.Texts());
    EXPECT_TRUE(log.Texts(LogLevel::Warning).empty()) << testing::PrintToString(log.Texts());
    // The dummy walks off; the monster follows.
    dummy->SetPosition({8, 0, 8});
    ASSERT_LT(StepUntil([&] { return monster.AttackState == State::Chase; }, 300), 300);
    ASSERT_LT(
        StepUntil([&] { return Distance(monsterObject->Position(), dummy->Position()) < 2.5f; },
                  1500),
        1500);
}

}  // namespace
}  // namespace enemies_test
