/*
 * Tests how player progress is written, checked, reset and recovered on disk. A save holds the
 * level, the coins and a hash taken over the same JSON with the hash left empty; loading
 * recomputes that hash and starts over if it differs. The tests put files, folders or links in the
 * save's place, load into a fresh record and compare the record, the file, the key store and the
 * exact log lines. They separate three outcomes that must not be confused: a missing save starts a
 * new game, a damaged one resets progress, and an unreadable one is left alone. A reset touches
 * both the save and the store, so its interrupted states are rebuilt by hand and must be finished
 * by the next load.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "engine/data/DataFiles.h"
#include "engine/data/PersistentStore.h"
#include "game/framework/GameManager.h"
#include "game/framework/Orvan_SaveLoad.h"
#include "game/framework/SaveData.h"
#include "tests/game/framework/TestSupport.h"

using engine::LogLevel;

namespace {

// SHA-256 of the saved form of (Level 1, Coins 0) and (Level 3, Coins 20), empty hash member.
constexpr const char* kDefaultHash =
    "5e0479c3070f11c84befccf46c554f9bd9894b0e0736d7625783473d53d73909";
// Both hashes depend on the exact bytes of the saved form, so a change to indentation, member
// names or member order in the game code makes them stale, and existing saves would no longer
// match either.
constexpr const char* kLevel3Coins20Hash =
    "4ecc637b9c2830f45831928afc1827b34f6b5d5d4951a7a74a5601ab8bfd8d3c";

// A failed read is recorded as a test failure and yields empty text, so the calling test carries
// on to its comparisons.
std::string ReadFile(const std::string& path) {
    auto text = engine::ReadTextFile(path);
    EXPECT_TRUE(text.Ok()) << text.Error();
    return text.Ok() ? text.Value() : std::string();
}

class SaveLoad : public gametest::GameStateTest {
protected:
    // A fatal assertion in a helper leaves only the helper; the calling test goes on after it.
    void WriteSave(const std::string& text) {
        ASSERT_TRUE(engine::WriteFileAtomic(SavePath(), text).Ok());
    }
    // Replaces the record first, so values left from an earlier load cannot make a later check
    // pass.
    void Load() {
        SaveData::Instance = std::make_unique<SaveData>();
        Orvan_SaveLoad::LoadProgress();
    }
    // Asks the game for the path at the time of the call, for the test that changes the data
    // directory while it runs.
    static std::string SavePathNow() { return Orvan_SaveLoad::GetSavePath(); }
    // The file text a valid save must have, byte for byte. Only (3, 20) and (1, 0) have a matching
    // hash here; other values would get the default hash and describe a save that fails its check.
    std::string Intact(int level, int coins) {
        return "{\n    \"Level\": " + std::to_string(level) +
               ",\n    \"Coins\": " + std::to_string(coins) + ",\n    \"hashOfSaveData\": \"" +
               (level == 3 && coins == 20 ? kLevel3Coins20Hash : kDefaultHash) + "\"\n}";
    }
};

// The exact layout matters because the hash is taken over this text. The made-up hash "ab" comes
// out unchanged: ToJson writes the member as it stands and does not compute it.
TEST_F(SaveLoad, SavedFormIsIndentedByFourWithoutFinalNewline) {
    SaveData data(3, 20);
    data.hashOfSaveData = "ab";
    EXPECT_EQ(Orvan_SaveLoad::ToJson(data),
              "{\n    \"Level\": 3,\n    \"Coins\": 20,\n    \"hashOfSaveData\": \"ab\"\n}");
}

TEST_F(SaveLoad, IntegrityValueIsTakenOverTheFormWithAnEmptyHash) {
    SaveData::Instance = std::make_unique<SaveData>(3, 20);
    // A leftover hash in the record must not leak into the hashed text, or the result would depend
    // on the previous save.
    SaveData::Instance->hashOfSaveData = "anything";
    EXPECT_EQ(Orvan_SaveLoad::SaveObjectCreator().hashOfSaveData, "");
    EXPECT_EQ(Orvan_SaveLoad::SaveObjectJSON(),
              "{\n    \"Level\": 3,\n    \"Coins\": 20,\n    \"hashOfSaveData\": \"\"\n}");
    EXPECT_EQ(Orvan_SaveLoad::HashGenerator(Orvan_SaveLoad::SaveObjectJSON()), kLevel3Coins20Hash);
}

TEST_F(SaveLoad, SavePathIsInTheDataDirectory) {
    EXPECT_EQ(Orvan_SaveLoad::GetSavePath(), SavePath());
}

// The whole log is compared, so a load message or a warning beside the creation line would fail
// the test.
TEST_F(SaveLoad, FirstStartCreatesTheFileAndLogsOnlyTheCreation) {
    Orvan::InitializeGame();
    EXPECT_TRUE(Orvan::GameManager::Instance().Initialized);
    ASSERT_TRUE(SaveData::Instance);
    EXPECT_EQ(SaveData::Instance->Level, 1);
    EXPECT_EQ(SaveData::Instance->Coins, 0);
    EXPECT_EQ(ReadFile(SavePath()), Intact(1, 0));
    EXPECT_EQ(mLog.Texts(),
              std::vector<std::string>{"New Game Creation Successful --> " + SavePath()});
}

TEST_F(SaveLoad, IntactFileLoads) {
    WriteSave(Intact(3, 20));
    // A key in the store shows that an intact load leaves the store alone; the reset cases expect
    // the same key to be gone.
    engine::PersistentStore::SetInt("ActivePlayerNo", 2);
    Load();
    EXPECT_EQ(SaveData::Instance->Level, 3);
    EXPECT_EQ(SaveData::Instance->Coins, 20);
    EXPECT_EQ(SaveData::Instance->hashOfSaveData, kLevel3Coins20Hash);
    EXPECT_EQ(engine::PersistentStore::GetInt("ActivePlayerNo"), 2);
    EXPECT_EQ(mLog.Texts(), std::vector<std::string>{"Game Load Successful --> " + SavePath()});
}

// The check works on the parsed values, written out again in the standard form, and not on the
// bytes of the file. Compact text, another member order, tabs with Windows line ends and a leading
// UTF-8 byte order mark therefore all pass with the same hash.
TEST_F(SaveLoad, WhitespaceAndMemberOrderDoNotMatter) {
    const std::string hash = kLevel3Coins20Hash;
    const std::string texts[] = {
        "{\"Level\":3,\"Coins\":20,\"hashOfSaveData\":\"" + hash + "\"}",
        "{\"hashOfSaveData\": \"" + hash + "\", \"Coins\": 20, \"Level\": 3}",
        "\r\n{\r\n\t\"Coins\" :\t20 ,\r\n\t\"Level\" : 3,\r\n\t\"hashOfSaveData\" : \"" + hash +
            "\"\r\n}\r\n",
        "\xEF\xBB\xBF{\"Level\": 3, \"Coins\": 20, \"hashOfSaveData\": \"" + hash + "\"}\n",
    };
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        mLog.Clear();
        WriteSave(text);
        Load();
        EXPECT_EQ(SaveData::Instance->Level, 3);
        EXPECT_EQ(SaveData::Instance->Coins, 20);
        EXPECT_EQ(mLog.Texts(), std::vector<std::string>{"Game Load Successful --> " + SavePath()});
        // Loading writes nothing.
        EXPECT_EQ(ReadFile(SavePath()), text);
    }
}

// The missing member falls back to 0 coins, and the hash given is the one for level 1 with 0
// coins, so the check still succeeds.
TEST_F(SaveLoad, FileWithoutCoinsUsesTheDefault) {
    WriteSave(std::string("{\"Level\": 1, \"hashOfSaveData\": \"") + kDefaultHash + "\"}");
    Load();
    EXPECT_EQ(SaveData::Instance->Level, 1);
    EXPECT_EQ(SaveData::Instance->Coins, 0);
    EXPECT_FALSE(mLog.Contains(LogLevel::Warning,
                               "Save file modification detected, Resetting your progress !"));
}

// Any file that can be read but does not hold up ends the same way: one warning, level 1 with 0
// coins, a valid new save on disk and an emptied store, followed by the usual load message.
TEST_F(SaveLoad, ModifiedOrBrokenFilesResetProgress) {
    const std::string hash = kLevel3Coins20Hash;
    // Several rows would pass a careless reader. 4294967299 is 2^32 + 3 and would become 3 if cut
    // to 32 bits, just as 3.5 would if its fraction were dropped; both would then match the hash.
    // The upper-case row has the right digits, so the comparison is case-sensitive. The binary row
    // gives its length of 6 because the text begins with a zero byte, which would otherwise end it
    // at once.
    const struct {
        const char* what;
        std::string text;
    } cases[] = {
        {"raised level",
         "{\n    \"Level\": 4,\n    \"Coins\": 20,\n    \"hashOfSaveData\": \"" + hash + "\"\n}"},
        {"removed hash", "{\n    \"Level\": 3,\n    \"Coins\": 20\n}"},
        {"upper-case hash", "{\"Level\": 3, \"Coins\": 20, \"hashOfSaveData\": \"" +
                                std::string("4ECC637B9C2830F45831928AFC1827B34F6B5D5D4951A7A74A5601"
                                            "AB8BFD8D3C") +
                                "\"}"},
        {"not JSON", "Level=3 Coins=20"},
        {"empty", ""},
        {"truncated", "{\n    \"Level\": 3,\n    \"Coins\": 2"},
        {"binary", std::string("\x00\xff\x13\x37{\x01", 6)},
        {"array", "[3, 20, \"" + hash + "\"]"},
        {"level as text",
         "{\"Level\": \"3\", \"Coins\": 20, \"hashOfSaveData\": \"" + hash + "\"}"},
        {"level as fraction",
         "{\"Level\": 3.5, \"Coins\": 20, \"hashOfSaveData\": \"" + hash + "\"}"},
        {"level too large",
         "{\"Level\": 4294967299, \"Coins\": 20, \"hashOfSaveData\": \"" + hash + "\"}"},
        {"hash as number", "{\"Level\": 3, \"Coins\": 20, \"hashOfSaveData\": 7}"},
        {"null", "null"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        mLog.Clear();
        WriteSave(c.text);
        // Set anew for each case, since the reset of the previous one removed these keys.
        engine::PersistentStore::SetInt("ActivePlayerNo", 2);
        engine::PersistentStore::SetInt("Bullets", 40);
        engine::PersistentStore::SetInt("IsFirsttime", 1);
        Load();
        EXPECT_EQ(SaveData::Instance->Level, 1);
        EXPECT_EQ(SaveData::Instance->Coins, 0);
        EXPECT_EQ(ReadFile(SavePath()), Intact(1, 0));
        EXPECT_FALSE(engine::PersistentStore::HasKey("ActivePlayerNo"));
        EXPECT_FALSE(engine::PersistentStore::HasKey("Bullets"));
        EXPECT_FALSE(engine::PersistentStore::HasKey("IsFirsttime"));
        // Fatal on purpose, because the lines below index into the entries.
        ASSERT_EQ(mLog.Entries().size(), 2u);
        EXPECT_EQ(mLog.Entries()[0].level, LogLevel::Warning);
        EXPECT_EQ(mLog.Entries()[0].text,
                  "Save file modification detected, Resetting your progress !");
        EXPECT_EQ(mLog.Entries()[1].level, LogLevel::Info);
        EXPECT_EQ(mLog.Entries()[1].text, "Game Load Successful --> " + SavePath());
    }
}

// Saving also stores the computed hash in the record in memory, so record and file agree
// afterwards.
TEST_F(SaveLoad, SaveRewritesTheFileWithTheNewValue) {
    SaveData::Instance = std::make_unique<SaveData>(3, 20);
    Orvan_SaveLoad::SaveProgress();
    EXPECT_EQ(SaveData::Instance->hashOfSaveData, kLevel3Coins20Hash);
    EXPECT_EQ(ReadFile(SavePath()), Intact(3, 20));
    // No temporary file is left beside it.
    int files = 0;
    // rfind with position 0 tests for a prefix, so this counts the save and anything else whose
    // name begins like it.
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(mDir))
        if (entry.path().filename().string().rfind("SavedGame", 0) == 0) ++files;
    EXPECT_EQ(files, 1);
}

TEST_F(SaveLoad, DeleteProgressRemovesFileAndKeysButNotTheRecord) {
    SaveData::Instance = std::make_unique<SaveData>(3, 20);
    Orvan_SaveLoad::SaveProgress();
    engine::PersistentStore::SetInt("Bullets", 12);
    // A key the game itself does not use shows that the store is emptied as a whole, not by a list
    // of known names.
    engine::PersistentStore::SetString("SomePackageKey", "x");
    Orvan_SaveLoad::DeleteProgress();
    EXPECT_FALSE(engine::FileExists(SavePath()));
    EXPECT_FALSE(engine::PathExists(SavePath() + ".reset"));
    EXPECT_FALSE(engine::PersistentStore::HasKey("Bullets"));
    EXPECT_FALSE(engine::PersistentStore::HasKey("SomePackageKey"));
    // Deleting leaves the record in memory as it was; a caller who wants default values must
    // replace it, as happens below.
    EXPECT_EQ(SaveData::Instance->Level, 3);
    // A load after the reset starts a new game with the record in memory.
    mLog.Clear();
    SaveData::Instance = std::make_unique<SaveData>();
    Orvan_SaveLoad::LoadProgress();
    EXPECT_EQ(mLog.Texts(),
              std::vector<std::string>{"New Game Creation Successful --> " + SavePath()});
}

TEST_F(SaveLoad, FailedCreationLogsOnlyTheFailure) {
    // A data directory below a plain file: there is no save file, and none can be written.
    std::ofstream(mDir / "plain") << "x";
    // The path runs through a plain file, so neither the folder nor the save can be created there.
    engine::DataFiles::SetDirectory((mDir / "plain" / "data").string());
    Load();
    EXPECT_EQ(SaveData::Instance->Level, 1);
    EXPECT_FALSE(
        mLog.Contains(LogLevel::Info, "New Game Creation Successful --> " + SavePathNow()));
    // Other errors may come first; only the last one has to be the save failure.
    const auto errors = mLog.Texts(LogLevel::Error);
    ASSERT_FALSE(errors.empty());
    EXPECT_EQ(errors.back().rfind("Save file could not be written: ", 0), 0u);
    EXPECT_TRUE(mLog.Texts(LogLevel::Info).empty());
}

// A save that is there but cannot be read may be the player's real progress: the run plays on
// in memory, every save over it is refused with a line, a reset leaves it and the store alone,
// and the next start reads it again.
TEST_F(SaveLoad, SaveThatCannotBeReadIsNeverWrittenOver) {
    // Neither entry can be read as a file, yet something is there, so it must not be taken for a
    // first start. The link's relative target resolves in its own folder and leads back to the
    // link.
    const struct {
        const char* what;
        std::function<void(const std::string&)> make;
    } cases[] = {
        {"folder in its place",
         [](const std::string& path) { std::filesystem::create_directories(path + "/inside"); }},
        {"link to itself",
         [](const std::string& path) { std::filesystem::create_symlink("SavedGame.json", path); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The previous case ends with a proper save at this path, which has to go before the
        // obstacle can be made.
        std::filesystem::remove_all(SavePath());
        c.make(SavePath());
        engine::PersistentStore::SetInt("IsFirsttime", 1);
        mLog.Clear();
        Load();
        EXPECT_EQ(SaveData::Instance->Level, 1);
        ASSERT_EQ(mLog.Entries().size(), 1u);
        EXPECT_EQ(mLog.Entries()[0].level, LogLevel::Error);
        EXPECT_EQ(mLog.Entries()[0].text.rfind("Save file could not be read: cannot ", 0), 0u);
        EXPECT_NE(mLog.Entries()[0].text.find("; playing on without saving over it"),
                  std::string::npos);

        mLog.Clear();
        SaveData::Instance->Level = 2;
        // Called twice to show that each attempt is refused and logged, not just the first.
        EXPECT_FALSE(Orvan_SaveLoad::SaveProgress());
        EXPECT_FALSE(Orvan_SaveLoad::SaveProgress());
        Orvan_SaveLoad::DeleteProgress();
        const std::string refused = "Save file not written: " + SavePath() +
                                    " could not be read at load and is kept as it is";
        EXPECT_EQ(
            mLog.Texts(LogLevel::Error),
            (std::vector<std::string>{refused, refused,
                                      "Progress not deleted: " + SavePath() +
                                          " could not be read at load and is kept as it is"}));
        // is_symlink looks at the link itself, so it works on the loop; the folder test runs only
        // when there is no link. Finding the inner folder proves that nothing was removed.
        EXPECT_TRUE(std::filesystem::is_symlink(SavePath()) ||
                    std::filesystem::is_directory(SavePath() + "/inside"));
        EXPECT_EQ(engine::PersistentStore::GetInt("IsFirsttime"), 1);
        EXPECT_EQ(SaveData::Instance->Level, 2) << "play goes on in memory";

        // The next start: the file reads again and is the progress.
        std::filesystem::remove_all(SavePath());
        // Once the file can be read, a new load takes its level 3 over the level 2 played in
        // memory, and saving works again.
        WriteSave(Intact(3, 20));
        mLog.Clear();
        Load();
        EXPECT_EQ(SaveData::Instance->Level, 3);
        EXPECT_EQ(mLog.Texts(), std::vector<std::string>{"Game Load Successful --> " + SavePath()});
        EXPECT_TRUE(Orvan_SaveLoad::SaveProgress());
    }
}

// A reset moves the save aside, clears the store, then drops the moved save; a reset cut short
// after the move is finished by the next load, so old keys never meet a new game.
TEST_F(SaveLoad, ResetCutShortIsFinishedAtTheNextLoad) {
    // The moved save doubles as the mark of an unfinished reset: as long as it exists, the next
    // load has the store still to clear.
    const std::string moved = SavePath() + ".reset";
    const struct {
        const char* what;
        bool storeCleared;
    } cases[] = {{"killed before the store was cleared", false},
                 {"killed before the moved save was dropped", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(engine::WriteFileAtomic(moved, Intact(3, 20)).Ok());
        std::filesystem::remove(SavePath());
        // Only the first case leaves an old key behind; in the second the store is already empty
        // and just the moved save remains.
        if (!c.storeCleared) engine::PersistentStore::SetInt("Bullets", 40);
        engine::PersistentStore::Reload();
        mLog.Clear();
        Load();
        EXPECT_FALSE(engine::PersistentStore::HasKey("Bullets"));
        // Reading the store again rules out that the key was dropped in memory only.
        engine::PersistentStore::Reload();
        EXPECT_FALSE(engine::PersistentStore::HasKey("Bullets")) << "cleared on disk";
        EXPECT_FALSE(engine::PathExists(moved));
        EXPECT_EQ(SaveData::Instance->Level, 1);
        EXPECT_EQ(ReadFile(SavePath()), Intact(1, 0));
        // Finishing a reset is no tampering, so there is no warning, just the line for a new game.
        EXPECT_EQ(mLog.Texts(),
                  std::vector<std::string>{"New Game Creation Successful --> " + SavePath()});
    }
}

// When the store cannot be emptied, the moved save stays so that the next load finishes the
// reset; the save itself is never restored over a reset the player asked for.
TEST_F(SaveLoad, ResetWhoseStoreCannotBeClearedIsFinishedLater) {
    const std::string moved = SavePath() + ".reset";
    WriteSave(Intact(3, 20));
    const std::string store = engine::DataFiles::PathOf("PersistentStore.json");
    // A folder where the store file belongs keeps the store from being written, so the reset stops
    // after the move.
    std::filesystem::create_directories(store);
    engine::PersistentStore::Reload();
    Orvan_SaveLoad::DeleteProgress();
    EXPECT_FALSE(engine::PathExists(SavePath()));
    EXPECT_EQ(ReadFile(moved), Intact(3, 20));

    std::filesystem::remove_all(store);
    // The store works again but still holds an old key, as if the reset had never reached it; the
    // load must clear it before the new game begins.
    ASSERT_TRUE(engine::WriteFileAtomic(store, "{\"Bullets\": 40}").Ok());
    engine::PersistentStore::Reload();
    Load();
    EXPECT_FALSE(engine::PersistentStore::HasKey("Bullets"));
    EXPECT_FALSE(engine::PathExists(moved));
    EXPECT_EQ(ReadFile(SavePath()), Intact(1, 0));
}

}  // namespace
