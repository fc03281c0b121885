/*
 * Exercises the data directory, the file helpers and PersistentStore in a real temporary folder,
 * and the SHA-256 digest beside them. The store is a process-wide set of keys backed by
 * PersistentStore.json: setters save at once, getters fall back when a key is missing or of the
 * wrong kind, and Reload throws memory away and reads the file again. Tests call Reload to tell
 * what reached the disk from what is only in memory. The fixture gives each test its own folder
 * and captures the log, so a silent success and a reported failure can be told apart.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <limits>
#include <optional>

#include "engine/core/Json.h"
#include "engine/core/Log.h"
#include "engine/data/DataFiles.h"
#include "engine/data/PersistentStore.h"
#include "tests/engine/core/TempDir.h"

using namespace engine;
using testing_support::TempDir;
namespace fs = std::filesystem;

namespace {

// Members are built top to bottom and destroyed in reverse: the sink is detached while it still
// exists, and the folder goes last. SetUp runs after them, so complaints while the store loads are
// captured.
class PersistentData : public ::testing::Test {
protected:
    void SetUp() override { DataFiles::SetDirectory(mDir.Path()); }
    // Runs before mDir is removed; moving the directory also makes the store drop the keys of this
    // test.
    void TearDown() override { DataFiles::SetDirectory(mDir.Path() + "/unused"); }
    std::string StorePath() const { return mDir.PathOf("PersistentStore.json"); }
    std::vector<std::string> Temporaries() const {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(mDir.Path()))
            if (e.path().filename().string().find(".tmp-") != std::string::npos)
                out.push_back(e.path().string());
        return out;
    }

    TempDir mDir;
    CaptureSink mLog;
    ScopedLogSink mAttach{mLog};
};

TEST_F(PersistentData, DirectoryIsTheOneSetAndPathsJoinIt) {
    EXPECT_EQ(DataFiles::Directory(), mDir.Path());
    EXPECT_EQ(DataFiles::PathOf("SavedGame.json"), mDir.Path() + "/SavedGame.json");
}

TEST_F(PersistentData, DefaultDirectoryFollowsXdgThenHome) {
    // The optional keeps a variable that was not set apart from one set to nothing.
    struct SavedEnv {
        const char* name;
        std::optional<std::string> value;
    };
    SavedEnv saved[] = {{"XDG_DATA_HOME", {}}, {"HOME", {}}};
    // The text is copied because a later setenv may invalidate the pointer getenv gave.
    for (SavedEnv& s : saved)
        if (const char* v = std::getenv(s.name)) s.value = v;

    ::setenv("XDG_DATA_HOME", mDir.PathOf("xdg").c_str(), 1);
    DataFiles::SetDirectory("");
    EXPECT_EQ(DataFiles::Directory(), mDir.PathOf("xdg/robotruck"));
    // The test never made xdg, so the folder and its parent were created along the way.
    EXPECT_TRUE(fs::is_directory(mDir.PathOf("xdg/robotruck")));

    ::unsetenv("XDG_DATA_HOME");
    ::setenv("HOME", mDir.PathOf("home").c_str(), 1);
    DataFiles::SetDirectory("");
    EXPECT_EQ(DataFiles::Directory(), mDir.PathOf("home/.local/share/robotruck"));
    EXPECT_TRUE(fs::is_directory(mDir.PathOf("home/.local/share/robotruck")));

    // The environment belongs to the whole process, so it is put back for later tests. The checks
    // above are EXPECT and not ASSERT, since a failed ASSERT would return before this loop.
    for (SavedEnv& s : saved)
        if (s.value)
            ::setenv(s.name, s.value->c_str(), 1);
        else
            ::unsetenv(s.name);
}

TEST_F(PersistentData, AtomicWriteReplacesTheFileAndLeavesNoTemporary) {
    const std::string path = DataFiles::PathOf("SavedGame.json");
    ASSERT_TRUE(WriteFileAtomic(path, "first"));
    ASSERT_TRUE(WriteFileAtomic(path, "second, longer"));
    EXPECT_TRUE(FileExists(path));
    auto text = ReadTextFile(path);
    ASSERT_TRUE(text);
    EXPECT_EQ(text.Value(), "second, longer");
    EXPECT_TRUE(Temporaries().empty());
}

TEST_F(PersistentData, FailedWritesSayWhyAndKeepTheOldFile) {
    // Into a folder that does not exist: the temporary cannot even be made.
    const Status noFolder = WriteFileAtomic(mDir.PathOf("missing/SavedGame.json"), "x");
    EXPECT_FALSE(noFolder);
    EXPECT_NE(noFolder.Error().find(mDir.PathOf("missing/SavedGame.json")), std::string::npos);

    // Over a folder: the rename fails, the folder stays and the temporary is cleaned up.
    fs::create_directories(mDir.PathOf("folder/inside"));
    const Status overFolder = WriteFileAtomic(mDir.PathOf("folder"), "x");
    EXPECT_FALSE(overFolder);
    EXPECT_NE(overFolder.Error().find("cannot replace"), std::string::npos);
    // The inner folder is checked, so a folder emptied or made anew would be noticed.
    EXPECT_TRUE(fs::is_directory(mDir.PathOf("folder/inside")));
    EXPECT_TRUE(Temporaries().empty());
}

TEST_F(PersistentData, ReadAndDeleteFiles) {
    const std::string path = mDir.Write("a.txt", "text\nwith lines\n");
    auto text = ReadTextFile(path);
    ASSERT_TRUE(text);
    EXPECT_EQ(text.Value(), "text\nwith lines\n");
    EXPECT_TRUE(DeleteFile(path));
    EXPECT_FALSE(FileExists(path));
    EXPECT_TRUE(DeleteFile(path)) << "deleting what is not there is fine";
    auto missing = ReadTextFile(path);
    ASSERT_FALSE(missing);
    // A missing file is reported as "cannot open", while a folder, which is there but has no text,
    // is reported as "cannot read".
    EXPECT_EQ(missing.Error(), "cannot open " + path + ": No such file or directory");
}

// What is there but cannot be read is an error, never an empty text, and it counts as there.
TEST_F(PersistentData, UnreadablePathsFailAndStillExist) {
    fs::create_directories(mDir.PathOf("folder/inside"));
    auto folder = ReadTextFile(mDir.PathOf("folder"));
    ASSERT_FALSE(folder);
    EXPECT_EQ(folder.Error(), "cannot read " + mDir.PathOf("folder") + ": Is a directory");
    // A relative link target is resolved from the link's own folder, so loop points at itself and
    // cannot be opened; a check that follows links would not find it.
    fs::create_symlink("loop", mDir.PathOf("loop"));
    EXPECT_FALSE(ReadTextFile(mDir.PathOf("loop")));
    for (const char* name : {"folder", "loop"}) EXPECT_TRUE(PathExists(mDir.PathOf(name))) << name;
    EXPECT_FALSE(PathExists(mDir.PathOf("nothing")));
}

TEST(Sha256, MatchesKnownDigests) {
    EXPECT_EQ(Sha256Hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(Sha256Hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    // A million bytes are 15625 blocks of 64 with nothing over, so the padding needs a block to
    // itself.
    const std::string million(1000000, 'a');
    EXPECT_EQ(Sha256Hex(million),
              "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
    // The length of 3 is given because a plain literal would end at the NUL; the next check makes
    // sure the bytes from the NUL on count.
    EXPECT_EQ(Sha256Hex(std::string_view("a\0b", 3)), Sha256Hex(std::string("a\0b", 3)));
    EXPECT_NE(Sha256Hex(std::string_view("a\0b", 3)), Sha256Hex("a"));
}

TEST_F(PersistentData, StoreKeepsIntegersAndTextsByKey) {
    PersistentStore::SetInt("ActivePlayerNo", 2);
    PersistentStore::SetInt("Negative", -40);
    PersistentStore::SetString("Name", "Robo");
    EXPECT_EQ(PersistentStore::GetInt("ActivePlayerNo"), 2);
    EXPECT_EQ(PersistentStore::GetInt("Negative"), -40);
    EXPECT_EQ(PersistentStore::GetString("Name"), "Robo");
    EXPECT_TRUE(PersistentStore::HasKey("Name"));

    // Missing keys and keys of the other kind read as the fallback.
    EXPECT_EQ(PersistentStore::GetInt("Bullets"), 0);
    EXPECT_EQ(PersistentStore::GetInt("Bullets", 30), 30);
    EXPECT_EQ(PersistentStore::GetInt("Name", 5), 5);
    EXPECT_EQ(PersistentStore::GetString("ActivePlayerNo", "none"), "none");
    EXPECT_FALSE(PersistentStore::HasKey("Bullets"));

    // A key changes kind when written with the other one.
    PersistentStore::SetString("ActivePlayerNo", "two");
    // The text takes the place of the integer, so the old 2 is no longer there to be read.
    EXPECT_EQ(PersistentStore::GetInt("ActivePlayerNo", -1), -1);
    EXPECT_EQ(PersistentStore::GetString("ActivePlayerNo"), "two");
    EXPECT_TRUE(mLog.Entries().empty());
}

TEST_F(PersistentData, StoreKeepsNumbersWithFractions) {
    PersistentStore::SetFloat("Settings.MusicVolume", 0.9f);
    PersistentStore::SetInt("Whole", 3);
    PersistentStore::SetString("Name", "Robo");
    // Compared exactly, so the same float has to come back. Widened to double, 0.9f is about
    // 0.89999998, yet the file has to say 0.9; the comma in the search below keeps longer digits
    // from matching.
    EXPECT_EQ(PersistentStore::GetFloat("Settings.MusicVolume"), 0.9f);
    EXPECT_EQ(PersistentStore::GetFloat("Whole"), 3.0f) << "an integer is a number too";
    EXPECT_EQ(PersistentStore::GetFloat("Name", 0.5f), 0.5f);
    EXPECT_EQ(PersistentStore::GetFloat("Missing", 1), 1.0f);
    EXPECT_EQ(PersistentStore::GetInt("Settings.MusicVolume", -1), -1) << "not an integer";
    // Kept in its short form, so a player who opens the file reads what was set.
    EXPECT_NE(TempDir::Read(StorePath()).find("\"Settings.MusicVolume\": 0.9,"), std::string::npos)
        << TempDir::Read(StorePath());
    EXPECT_TRUE(mLog.Entries().empty());

    // Not a number at all: refused with an error naming the key, the old value kept.
    PersistentStore::SetFloat("Settings.MusicVolume", std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(PersistentStore::GetFloat("Settings.MusicVolume"), 0.9f);
    ASSERT_EQ(mLog.Texts(LogLevel::Error).size(), 1u);
    EXPECT_NE(mLog.Texts(LogLevel::Error).front().find("\"Settings.MusicVolume\" not set"),
              std::string::npos);
    // A hand-edited value too large for a float reads as absent.
    const std::string path = StorePath();
    ASSERT_TRUE(WriteFileAtomic(path, R"({"Big": 1e300})").Ok());
    PersistentStore::Reload();
    // A float ends at about 3.4e38, so 1e300 cannot be held and the fallback 2 is returned.
    EXPECT_EQ(PersistentStore::GetFloat("Big", 2), 2.0f);
}

TEST_F(PersistentData, StoreWritesEveryChangeAtOnce) {
    PersistentStore::SetInt("IsFirsttime", 1);
    PersistentStore::SetString("Text", "x");
    // No save call comes before this: the file already holds both keys. Parsing makes the
    // comparison independent of key order and spacing.
    const Json onDisk = Json::parse(TempDir::Read(StorePath()));
    EXPECT_EQ(onDisk, Json::parse(R"({"IsFirsttime": 1, "Text": "x"})"));
    EXPECT_TRUE(Temporaries().empty());

    PersistentStore::Reload();
    EXPECT_EQ(PersistentStore::GetInt("IsFirsttime"), 1);
    EXPECT_EQ(PersistentStore::GetString("Text"), "x");
}

TEST_F(PersistentData, DeleteOneKeyAndDeleteAll) {
    PersistentStore::SetInt("ActivePlayerNo", 1);
    PersistentStore::SetInt("Bullets", 12);
    PersistentStore::SetInt("IsFirsttime", 1);
    PersistentStore::SetString("PackageKey", "kept by a package");

    PersistentStore::DeleteKey("Bullets");
    EXPECT_FALSE(PersistentStore::HasKey("Bullets"));
    EXPECT_TRUE(PersistentStore::HasKey("ActivePlayerNo"));
    PersistentStore::DeleteKey("NeverThere");

    PersistentStore::DeleteAll();
    for (const char* key : {"ActivePlayerNo", "Bullets", "IsFirsttime", "PackageKey"})
        EXPECT_FALSE(PersistentStore::HasKey(key)) << key;
    PersistentStore::Reload();
    EXPECT_FALSE(PersistentStore::HasKey("ActivePlayerNo")) << "delete-all reached the disk";
    // The file stays and holds an empty object; it is not deleted.
    EXPECT_EQ(Json::parse(TempDir::Read(StorePath())), Json::object());
}

TEST_F(PersistentData, CrashBetweenWriteAndRenameLeavesTheOldStore) {
    PersistentStore::SetInt("Bullets", 12);
    PersistentStore::SetString("Name", "old");
    const std::string before = TempDir::Read(StorePath());
    // What a crash after writing the temporary and before the rename leaves behind: a complete
    // or torn temporary beside the untouched old file.
    mDir.Write("PersistentStore.json.tmp-AbC123", R"({"Bullets": 99, "Name": "new"})");
    mDir.Write("PersistentStore.json.tmp-XyZ789", R"({"Bullets": 9)");

    // The first temporary is complete and has other values, so 99 would show up if a temporary
    // were ever loaded. Sweeping such files belongs to setting the directory, which SetUp did
    // before these were written.
    PersistentStore::Reload();
    EXPECT_EQ(PersistentStore::GetInt("Bullets"), 12);
    EXPECT_EQ(PersistentStore::GetString("Name"), "old");
    EXPECT_EQ(TempDir::Read(StorePath()), before);

    // The next write goes through normally and leaves the stale temporaries alone.
    PersistentStore::SetInt("Bullets", 11);
    PersistentStore::Reload();
    EXPECT_EQ(PersistentStore::GetInt("Bullets"), 11);
    EXPECT_TRUE(mLog.Entries().empty());
}

TEST_F(PersistentData, UnreadableStoreIsKeptAsideAndStartsEmpty) {
    mDir.Write("PersistentStore.json", "{\"Bullets\": 1");
    PersistentStore::Reload();
    EXPECT_FALSE(PersistentStore::HasKey("Bullets"));
    ASSERT_EQ(mLog.Texts(LogLevel::Error).size(), 1u);
    EXPECT_EQ(mLog.Texts(LogLevel::Error)[0],
              "persistent store " + StorePath() +
                  " is not a JSON object; starting empty (kept as " + StorePath() + ".unreadable)");
    EXPECT_EQ(TempDir::Read(StorePath() + ".unreadable"), "{\"Bullets\": 1");
    // Once the broken text is kept under another name, the store may write its own file again; a
    // store that cannot be read at all stays held instead.
    PersistentStore::SetInt("Bullets", 3);
    PersistentStore::Reload();
    EXPECT_EQ(PersistentStore::GetInt("Bullets"), 3);
}

// A store file that is there but cannot be read may hold every key the player has: the keys
// live in memory, every refused write says so, and the next load reads the file again.
TEST_F(PersistentData, StoreThatCannotBeReadIsNeverWrittenOver) {
    // A folder in place of the file fails to read for any user, while a file without read
    // permission would still open for root.
    fs::create_directories(StorePath() + "/inside");
    PersistentStore::Reload();
    EXPECT_FALSE(PersistentStore::HasKey("Bullets"));
    ASSERT_EQ(mLog.Texts(LogLevel::Error).size(), 1u);
    EXPECT_EQ(mLog.Texts(LogLevel::Error)[0],
              "persistent store: cannot read " + StorePath() +
                  ": Is a directory; keys are kept in memory and the file is left as it is");
    // Cleared so that the list below holds the refused writes only: one from SetInt and one from
    // DeleteAll.
    mLog.Clear();
    PersistentStore::SetInt("Bullets", 3);
    EXPECT_EQ(PersistentStore::GetInt("Bullets"), 3);
    // The result tells whether the change reached the disk; here it could touch nothing but
    // memory.
    EXPECT_FALSE(PersistentStore::DeleteAll());
    const std::string refused = "persistent store: not saved, " + StorePath() +
                                " could not be read and is not written over";
    EXPECT_EQ(mLog.Texts(LogLevel::Error), (std::vector<std::string>{refused, refused}));
    EXPECT_TRUE(fs::is_directory(StorePath() + "/inside"));
    EXPECT_TRUE(Temporaries().empty());

    // Readable again at the next load: its keys come back and writes go through.
    fs::remove_all(StorePath());
    mDir.Write("PersistentStore.json", R"({"Bullets": 40})");
    // Reload lifts the hold, and the 40 comes from the file, not from the 3 set while it was held.
    PersistentStore::Reload();
    EXPECT_EQ(PersistentStore::GetInt("Bullets"), 40);
    mLog.Clear();
    EXPECT_TRUE(PersistentStore::DeleteAll());
    EXPECT_TRUE(mLog.Entries().empty());
    EXPECT_EQ(Json::parse(TempDir::Read(StorePath())), Json::object());
}

TEST_F(PersistentData, IntegersOutsideTheRangeReadAsTheFallback) {
    mDir.Write("PersistentStore.json",
               R"({"Big": 5000000000, "Small": -5000000000, "Max": 2147483647, "Float": 1.5})");
    PersistentStore::Reload();
    // Cut to 32 bits, 5000000000 would read as 705032704, a believable wrong number, so the
    // fallback is given instead. 2147483647 is the largest 32-bit int and still reads.
    EXPECT_EQ(PersistentStore::GetInt("Big", -1), -1);
    EXPECT_EQ(PersistentStore::GetInt("Small", -1), -1);
    EXPECT_EQ(PersistentStore::GetInt("Max", -1), 2147483647);
    EXPECT_EQ(PersistentStore::GetInt("Float", -1), -1);
    // HasKey looks only at presence, so a key that GetInt will not read still exists.
    EXPECT_TRUE(PersistentStore::HasKey("Float"));
}

TEST_F(PersistentData, ChangingTheDirectoryReloadsTheStore) {
    PersistentStore::SetInt("Bullets", 4);
    TempDir other;
    DataFiles::SetDirectory(other.Path());
    EXPECT_FALSE(PersistentStore::HasKey("Bullets"));
    PersistentStore::SetInt("Bullets", 8);
    // Back in the first folder, the 4 comes from its own file; the 8 went to the other folder and
    // must not follow.
    DataFiles::SetDirectory(mDir.Path());
    EXPECT_EQ(PersistentStore::GetInt("Bullets"), 4);
}

}  // namespace

namespace {

TEST_F(PersistentData, StoreKeepsNumbersAndCountsItsChanges) {
    mDir.Write(
        "PersistentStore.json",
        R"({"Whole": 3, "Half": 0.5, "Text": "0.75", "Word": "0.5 loud", "Huge": 1e300, "Flag": true})");
    PersistentStore::Reload();
    // -1 is also the fallback passed below and no key holds it, so it marks the values that must
    // not read as a number. Text counts only if the whole of it is a number: "0.75" does, "0.5
    // loud" does not.
    const struct {
        const char* key;
        float read;
    } cases[] = {{"Whole", 3}, {"Half", 0.5f}, {"Text", 0.75f}, {"Word", -1},
                 {"Huge", -1}, {"Flag", -1},   {"Missing", -1}};
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(PersistentStore::GetFloat(c.key, -1), c.read) << c.key;

    // Reading changes nothing; every write, delete and reload is counted.
    std::uint64_t revision = PersistentStore::Revision();
    PersistentStore::GetFloat("Half");
    EXPECT_EQ(PersistentStore::Revision(), revision);
    PersistentStore::SetFloat("Settings.MusicVolume", 0.25f);
    EXPECT_GT(PersistentStore::Revision(), revision);
    EXPECT_FLOAT_EQ(PersistentStore::GetFloat("Settings.MusicVolume"), 0.25f);
    // The plus turns each lambda into a plain function pointer; without it the three would have
    // different types and the list could not be deduced.
    for (auto change :
         {+[] { PersistentStore::SetInt("Whole", 4); },
          +[] { PersistentStore::DeleteKey("Whole"); }, +[] { PersistentStore::Reload(); }}) {
        revision = PersistentStore::Revision();
        change();
        EXPECT_GT(PersistentStore::Revision(), revision);
    }
    EXPECT_FLOAT_EQ(PersistentStore::GetFloat("Settings.MusicVolume"), 0.25f);  // it was written
    EXPECT_TRUE(mLog.Entries().empty());

    // A value that is no number to keep leaves the store as it was.
    revision = PersistentStore::Revision();
    PersistentStore::SetFloat("Settings.MusicVolume", std::nanf(""));
    // Equal, so code that watches the revision is not told of a change that did not happen.
    EXPECT_EQ(PersistentStore::Revision(), revision);
    EXPECT_FLOAT_EQ(PersistentStore::GetFloat("Settings.MusicVolume"), 0.25f);
    ASSERT_EQ(mLog.Texts(LogLevel::Error).size(), 1u);
    EXPECT_NE(mLog.Texts(LogLevel::Error)[0].find("\"Settings.MusicVolume\" not set"),
              std::string::npos);
}

}  // namespace
