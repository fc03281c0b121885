/*
 * Checks that progress survives failed writes, hostile nesting and sudden death of the process.
 * One test makes the flush fail and expects the old save to stay; another loads very deeply nested
 * JSON. The last one forks a child that saves without pause, kills it after a random delay and
 * reads both files as the game would, a thousand times over. It relies on the level only rising
 * and on the save being written before the store, so a torn or outdated file shows up as a number
 * that is too small.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <random>
#include <string>

#include "engine/core/Json.h"
#include "engine/core/JsonText.h"
#include "engine/data/DataFiles.h"
#include "engine/data/PersistentStore.h"
#include "game/framework/Orvan_SaveLoad.h"
#include "game/framework/SaveData.h"
#include "tests/game/framework/TestSupport.h"

using engine::LogLevel;
namespace fs = std::filesystem;

namespace {

// Imitates a failing system call: it returns -1 and sets errno, here to an input/output error.
int FlushFails(int) {
    errno = EIO;
    return -1;
}

class SaveRobustness : public gametest::GameStateTest {};

TEST_F(SaveRobustness, AFailedSaveIsAnErrorAndKeepsThePreviousSave) {
    SaveData::Instance = std::make_unique<SaveData>(3, 20);
    Orvan_SaveLoad::SaveProgress();
    const std::string before = engine::ReadTextFile(SavePath()).Value();
    mLog.Clear();

    SaveData::Instance->Level = 4;
    {
        // Only the flush is replaced; writing, renaming and directory syncing stay real. The
        // braces end the override before the save is read back.
        const engine::FileCalls sys = engine::CurrentFileCalls();
        engine::FileCallsOverride faults({sys.write, FlushFails, sys.rename, sys.syncDirectory});
        Orvan_SaveLoad::SaveProgress();
    }
    ASSERT_EQ(mLog.Texts(LogLevel::Error).size(), 1u);
    EXPECT_EQ(
        mLog.Texts(LogLevel::Error)[0].rfind("Save file could not be written: cannot flush ", 0),
        0u);
    EXPECT_EQ(engine::ReadTextFile(SavePath()).Value(), before);

    SaveData::Instance = std::make_unique<SaveData>();
    Orvan_SaveLoad::LoadProgress();
    EXPECT_EQ(SaveData::Instance->Level, 3) << "the previous save loads intact";
    EXPECT_EQ(SaveData::Instance->Coins, 20);
}

TEST_F(SaveRobustness, ADeeplyNestedSaveIsResetLikeAnyForeignFile) {
    // The 70000 brackets are balanced, so depth and type are what is wrong with the text. A reader
    // that called itself once per bracket could run out of stack here.
    ASSERT_TRUE(engine::WriteFileAtomic(
        SavePath(), "{\"Level\": " + std::string(70000, '[') + std::string(70000, ']') + "}"));
    SaveData::Instance = std::make_unique<SaveData>();
    Orvan_SaveLoad::LoadProgress();
    EXPECT_EQ(
        mLog.Texts(LogLevel::Warning),
        (std::vector<std::string>{"Save file modification detected, Resetting your progress !"}));
    EXPECT_EQ(SaveData::Instance->Level, 1);
}

// The save and the store, each read as the game reads them; -1 when torn or foreign.
int SavedLevel(const std::string& path) {
    auto text = engine::ReadTextFile(path);
    if (!text) return -1;
    SaveData data;
    if (!Orvan_SaveLoad::FromJson(text.Value(), data)) return -1;
    // Built from the two values alone, so the hash member stays empty as it was when the stored
    // hash was computed.
    SaveData copy(data.Level, data.Coins);
    if (Orvan_SaveLoad::HashGenerator(Orvan_SaveLoad::ToJson(copy)) != data.hashOfSaveData)
        return -1;
    return data.Level;
}
// Returns -1 if the store is unreadable, is no JSON object or has no such key, which is below the
// caller's starting value of 0 and fails its check.
int StoredBullets(const std::string& path) {
    auto text = engine::ReadTextFile(path);
    if (!text) return -1;
    auto doc = engine::ParseJsonText(text.Value(), path);
    if (!doc || !doc.Value().is_object() || !doc.Value().contains("Bullets")) return -1;
    return doc.Value()["Bullets"].get<int>();
}

// Saves progress and the store as fast as it can, each step one level further, until killed.
[[noreturn]] void SaveForever(const std::string& dir) {
    const int devNull = ::open("/dev/null", O_WRONLY);
    ::dup2(devNull, STDOUT_FILENO);
    ::dup2(devNull, STDERR_FILENO);
    engine::DataFiles::SetDirectory(dir);
    SaveData::Instance = std::make_unique<SaveData>();
    // Continues from the level the previous child saved, so levels keep rising across kills; a
    // load that reset progress would fall back to 1 and be noticed.
    Orvan_SaveLoad::LoadProgress();
    for (;;) {
        ++SaveData::Instance->Level;
        Orvan_SaveLoad::SaveProgress();
        // Must follow the save: a kill between the two leaves, say, level 12 with 11 bullets,
        // never the reverse.
        engine::PersistentStore::SetInt("Bullets", SaveData::Instance->Level);
    }
}

TEST_F(SaveRobustness, KilledAtAnyMomentBothFilesLoadAsOldOrNew) {
    const std::string dir = mDir.string();
    const std::string save = SavePath(), store = (mDir / "PersistentStore.json").string();
    // The fixed seed repeats the same delays in each run, though where a kill lands still depends
    // on the machine.
    std::mt19937 random(20261224);
    std::uniform_int_distribution<int> delayMicros(0, 4000);
    int lastLevel = 0, lastBullets = 0;
    constexpr int kKills = 1000;
    for (int kill = 0; kill < kKills; ++kill) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        // Never returns, so the child cannot run on into the parent's checks.
        if (child == 0) SaveForever(dir);
        ::usleep(static_cast<useconds_t>(delayMicros(random)));
        ::kill(child, SIGKILL);
        int status = 0;
        // Waits until the child is gone, so nothing is still writing when the files are read.
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        // A child that ended by itself, for example by exiting, fails here.
        ASSERT_TRUE(WIFSIGNALED(status)) << "kill " << kill;

        // The first kills may land before anything was written.
        if (!fs::exists(save)) continue;
        const int level = SavedLevel(save);
        ASSERT_GE(level, lastLevel) << "kill " << kill << ": torn, foreign or older save";
        lastLevel = level;
        if (!fs::exists(store)) continue;
        const int bullets = StoredBullets(store);
        ASSERT_GE(bullets, lastBullets) << "kill " << kill << ": torn or older store";
        ASSERT_LE(bullets, level) << "the store is written after the save";
        lastBullets = bullets;
    }
    EXPECT_GT(lastLevel, 10) << "the children got to save";
    int temporaries = 0;
    for (const auto& e : fs::directory_iterator(mDir))
        if (e.path().filename().string().find(".tmp-") != std::string::npos) ++temporaries;
    // Without that clean-up, leftovers could pile up over the thousand kills.
    EXPECT_LE(temporaries, 2) << "each start removes what the previous kill left";
}

}  // namespace
