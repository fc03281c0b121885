// The robot on foot in the shipped gameplay scene, played by input only (stick, touch pad,
// buttons, clicks) through the whole program, headless; what it did is read from the log.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/scenario/ProgramRun.h"

namespace {
namespace fs = std::filesystem;

using scenario::ProgramRun;

class OnFootScenario : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        mDir = fs::temp_directory_path() /
               ("robotruck-onfoot-" + std::string(info->name()) + "-" + std::to_string(getpid()));
        fs::remove_all(mDir);
        fs::create_directories(mDir / "data");
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(mDir, ec);
    }

    /// Runs robotruck headless on the gameplay scene at `level` for `seconds` with the steps.
    ProgramRun Play(int level, double seconds, const std::vector<std::string>& steps) {
        std::string scenario = "[";
        for (std::size_t i = 0; i < steps.size(); ++i) scenario += (i ? ",\n" : "\n") + steps[i];
        scenario += "\n]";
        const fs::path file = mDir / ("level" + std::to_string(level) + ".json");
        std::ofstream(file, std::ios::binary) << scenario;
        const std::string command = std::string("'") + ROBOTRUCK_PROGRAM +
                                    "' --headless --data-dir '" + (mDir / "data").string() +
                                    "' --scenario '" + file.string() +
                                    "' --scene GamePlay --level " + std::to_string(level) +
                                    " --seconds " + std::to_string(seconds) + " 2>&1";
        return scenario::Run(command);
    }

    fs::path mDir;
};

std::string At(double at) {
    char text[32];
    std::snprintf(text, sizeof text, "{\"at\": %.3f, ", at);
    return text;
}
std::string Axis(double at, const char* name, float value) {
    char v[32];
    std::snprintf(v, sizeof v, "%g", static_cast<double>(value));
    return At(at) + "\"step\": \"axis\", \"name\": \"" + name + "\", \"value\": " + v + "}";
}
std::string Button(double at, const char* step, const char* name) {
    return At(at) + "\"step\": \"" + step + "\", \"button\": \"" + name + "\"}";
}
std::string Click(double at, const char* path) {
    return At(at) + "\"step\": \"click\", \"path\": \"" + path + "\"}";
}

constexpr const char* kCloseBriefing = "GameCanvas/Description/CloseButton";
const std::string kHit = "info: Äpply Damage called with  Dead Functionality ------------";

// Level 2 starts facing the tower: a sprint straight on to it, 20 m from the weapon-kit truck
// and 38 m from the gunner truck.
std::vector<std::string> WalkToTheTower() {
    return {Click(0.5, kCloseBriefing), Axis(1.65, "Joystick Move Y", 1),
            Button(1.65, "hold", "Sprint"), Axis(4.85, "Joystick Move Y", 0),
            Button(4.85, "release", "Sprint")};
}

TEST_F(OnFootScenario, TheRobotWalksToTheTowerAimsAndShootsTheWeaponKitTruckDown) {
    // Level 2 starts the robot 42 m from the weapon-kit truck; it walks up to the tower, 20 m
    // from the truck, and shoots from there.
    std::vector<std::string> steps = WalkToTheTower();
    for (const std::string& s :
         {// Aim, turn right onto the truck, lower the sights a little.
          Button(7.65, "press", "Zoom"), Axis(8.15, "Mouse X", 1), Axis(8.30, "Mouse X", 0),
          Axis(8.30, "Mouse Y", -1), Axis(8.40, "Mouse Y", 0),
          // Three shots; each impact's blast costs the truck 34 of its 100.
          Button(8.9, "press", "Fire"), Button(9.7, "press", "Fire"), Button(10.5, "press", "Fire"),
          Button(11.3, "press", "Zoom")})
        steps.push_back(s);
    const ProgramRun run = Play(2, 12, steps);
    ASSERT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.Count(kHit), 3u);
    const std::size_t dead = run.Find("info: Dead Dead Dead ");
    ASSERT_NE(dead, std::string::npos);
    EXPECT_LT(run.Find(kHit), dead);
    EXPECT_EQ(run.Find("info: Task Completed", dead), dead + 1);
    // The tower's finish point, reached on the way, is the other task.
    EXPECT_LT(run.Find("info: Finish point reached: FinishPoint1"), dead);
    EXPECT_EQ(run.Count("info: Task Completed"), 2u);
    EXPECT_EQ(run.Count("info: OnLevelCheck"), 2u);
    // No shot went wrong: no bullet without a pool, no aim ray without its point.
    EXPECT_EQ(run.CountStartingWith("error:"), 0u);
    EXPECT_EQ(run.CountStartingWith("warning:"), 0u);
    EXPECT_EQ(run.Count("info: You didn't assign parent of Camera so assigning Null"), 0u);
}

TEST_F(OnFootScenario, AMonsterChasesAndHitsTheRobotAndIsShotDeadThenTheCarKillsATruck) {
    // Level 1: the robot walks onto the monsters' ground and waits 19 m from the bridge monster,
    // which sees it, walks up along the navigation mesh and strikes; the robot aims low at it
    // and fires until it is dead.
    std::vector<std::string> steps = {
        Click(0.5, kCloseBriefing),       Axis(1.8, "Joystick Move Y", 1),
        Button(1.8, "hold", "Sprint"),    Axis(5.2, "Joystick Move Y", 0),
        Button(5.2, "release", "Sprint"), Button(18.3, "press", "Zoom"),
        Axis(18.8, "Mouse X", -1),        Axis(19.3, "Mouse X", 0),
        Axis(19.3, "Mouse Y", -1),        Axis(19.8, "Mouse Y", 0)};
    for (double at = 20.8; at < 25; at += 1) steps.push_back(Button(at, "press", "Fire"));
    const ProgramRun monster = Play(1, 27, steps);
    ASSERT_EQ(monster.exitCode, 0);
    const std::size_t seen = monster.Find("info: Rampage");
    const std::size_t struck = monster.Find("info: RecieveDamage of Player is called");
    const std::size_t shot = monster.Find("info: Receive Damage Called     20");
    const std::size_t done = monster.Find("info: Task Completed", shot);
    ASSERT_NE(seen, std::string::npos);
    ASSERT_NE(struck, std::string::npos);
    ASSERT_NE(shot, std::string::npos);
    ASSERT_NE(done, std::string::npos);
    EXPECT_LT(seen, struck);
    EXPECT_LT(struck, shot);
    EXPECT_LT(shot, done);
    // Each bullet sends two damage messages of 20: three hits take its 100.
    EXPECT_EQ(monster.Count("info: Receive Damage Called     20"), 3u);
    // The gate's finish point, walked through on the way, is the other task.
    EXPECT_EQ(monster.Count("info: Task Completed"), 2u);
    EXPECT_EQ(monster.Count("info: OnLevelCheck"), 2u);
    EXPECT_GE(monster.Count("info: RecieveDamage of Player is called"), 2u);
    EXPECT_EQ(monster.CountStartingWith("error:"), 0u);
    EXPECT_EQ(monster.CountStartingWith("warning:"), 0u);

    // Level 2: the robot walks to the tower, turns a little onto the gunner truck in the
    // aiming view, turns into the car and fires its gun until the truck bursts.
    steps = WalkToTheTower();
    for (const std::string& s :
         {Button(7.65, "press", "Zoom"), Axis(8.15, "Mouse X", -0.25), Axis(8.40, "Mouse X", 0),
          Button(8.9, "press", "Zoom"), Click(9.4, "GameCanvas/Orvan/ToMonsterTruckButton")})
        steps.push_back(s);
    for (int i = 0; i < 12; ++i)
        steps.push_back(Click(12.9 + 0.25 * i, "GameCanvas/Tarvo/ShootButton"));
    const ProgramRun truck = Play(2, 17, steps);
    ASSERT_EQ(truck.exitCode, 0);
    const std::size_t car = truck.Find("info: ToCar is Called ");
    const std::size_t fired = truck.Find("info: Shoot is called");
    const std::size_t hit = truck.Find("info: Enemy Mosnter Truck Damage Called4");
    const std::size_t burst = truck.Find("info: Task Completed", hit);
    ASSERT_NE(car, std::string::npos);
    ASSERT_NE(hit, std::string::npos);
    ASSERT_NE(burst, std::string::npos);
    EXPECT_LT(car, fired);
    EXPECT_LT(fired, hit);
    EXPECT_LT(hit, burst);
    EXPECT_EQ(truck.Count("info: Task Completed"), 2u);  // the tower, then the truck
    EXPECT_EQ(truck.CountStartingWith("error:"), 0u);
    EXPECT_EQ(truck.CountStartingWith("warning:"), 0u);
}

}  // namespace
