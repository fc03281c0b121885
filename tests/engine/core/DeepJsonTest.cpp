/*
 * Checks that JSON nested deeper than 64 levels is turned away with a message giving the source
 * and line. The scan for the first bracket that goes too deep is tested alone, then through the
 * parser, and then through the build list, the scene reader and the persistent store. The tests
 * that go through files share a fixture that points the content and data directories into a
 * temporary one and captures the log. Most of them use 70000 levels, far past the limit.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/core/JsonText.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/data/Content.h"
#include "engine/data/DataFiles.h"
#include "engine/data/PersistentStore.h"
#include "engine/data/SceneManager.h"
#include "tests/engine/core/TempDir.h"

using namespace engine;
using testing_support::TempDir;

namespace {

// `depth` nested arrays, each closed again.
std::string Nested(int depth, char open = '[', char close = ']') {
    return std::string(depth, open) + std::string(depth, close);
}

TEST(DeepJson, NestingIsCountedOutsideStringsOnly) {
    struct Case {
        const char* what;
        std::string text;
        std::size_t tooDeepAt;
    };
    // Each expectation is the index of the first opener past the limit, or npos. With 65 arrays
    // that is index 64. In the object case the five characters {"a": come first and the object
    // itself takes one level, so 63 arrays still fit and the 64th, at 5 + 63 = 68, does not. Forty
    // and forty siblings make 80 openers but never go deeper than 40, and stray closers must not
    // upset the count for what follows.
    const Case cases[] = {
        {"at the limit", Nested(kMaxJsonDepth), std::string_view::npos},
        {"one past the limit", Nested(kMaxJsonDepth + 1), std::size_t(kMaxJsonDepth)},
        {"objects count as arrays", "{\"a\":" + Nested(kMaxJsonDepth) + "}", std::size_t(5 + 63)},
        {"brackets inside a string", "[\"" + std::string(200, '[') + "\"]", std::string_view::npos},
        {"an escaped quote keeps the string open", "[\"\\\"[[[[\"]", std::string_view::npos},
        {"closers without openers", std::string(100, ']') + Nested(3), std::string_view::npos},
        {"siblings do not add up", Nested(40) + Nested(40), std::string_view::npos},
    };
    for (const Case& c : cases) EXPECT_EQ(FindJsonTooDeep(c.text), c.tooDeepAt) << c.what;
}

TEST(DeepJson, ParserRefusesDeepTextWithTheFileAndLine) {
    const std::string text = "{\n\"scenes\": " + Nested(70000) + "}";
    const Result<Json> parsed = ParseJsonText(text, "build.json");
    ASSERT_FALSE(parsed);
    EXPECT_EQ(parsed.Error(), "build.json: line 2: JSON nested deeper than 64 levels");
    // Exactly 64 levels are still accepted; the limit is inclusive.
    EXPECT_TRUE(ParseJsonText(Nested(kMaxJsonDepth), "ok.json"));
}

class DeepFiles : public ::testing::Test {
protected:
    void SetUp() override {
        mSavedContent = Content::Directory();
        Content::SetDirectory(mDir.Path());
        DataFiles::SetDirectory(mDir.PathOf("data"));
    }
    void TearDown() override {
        Content::SetDirectory(mSavedContent);
        DataFiles::SetDirectory(mDir.PathOf("unused"));
    }

    std::string mSavedContent;
    TempDir mDir;
    CaptureSink mLog;
    // Declared after mLog, so it detaches before the sink it refers to is destroyed.
    ScopedLogSink mAttach{mLog};
};

TEST_F(DeepFiles, DeepBuildListIsAnErrorAndEmpty) {
    mDir.Write("build.json", "{\"scenes\": " + Nested(70000) + "}");
    EXPECT_TRUE(SceneManager::BuildList().empty());
    EXPECT_EQ(mLog.Texts(LogLevel::Error),
              (std::vector<std::string>{"build list: " + mDir.PathOf("build.json") +
                                        ": line 1: JSON nested deeper than 64 levels"}));
}

TEST_F(DeepFiles, DeepSceneFileIsRefused) {
    // Nothing is read from disk here; the name just labels the message.
    const auto scene = SceneManager::ReadSceneText(
        "{\"name\": \"Deep\", \"objects\": " + Nested(70000) + "}", "Deep.json");
    ASSERT_FALSE(scene);
    EXPECT_EQ(scene.Error(), "Deep.json: line 1: JSON nested deeper than 64 levels");
}

TEST_F(DeepFiles, DeepStoreStartsEmptyAndTheNextWriteIsSafe) {
    const std::string deep = "{\"a\": " + Nested(70000) + "}";
    mDir.Write("data/PersistentStore.json", deep);
    // Makes the store take up the file just written in place of what it held before.
    PersistentStore::Reload();
    EXPECT_FALSE(PersistentStore::HasKey("a"));
    EXPECT_EQ(mLog.Texts(LogLevel::Error).size(), 1u);
    PersistentStore::SetInt("Bullets", 4);
    // Reading back from disk shows that the new value reached the file and that the file parses
    // again.
    PersistentStore::Reload();
    EXPECT_EQ(PersistentStore::GetInt("Bullets"), 4);
    // The refused text is kept whole beside the store under another name, so writing the new value
    // does not lose it.
    EXPECT_EQ(TempDir::Read(mDir.PathOf("data/PersistentStore.json.unreadable")), deep);
}

}  // namespace
