/*
 * Tests finding files below the content directory's resources folder by a path without extension.
 * The fixture builds a small tree, points the shared content directory at it and puts the old
 * setting back afterwards. The last test uses no fixture and reads samples from whatever content
 * directory is set, so it relies on that restore.
 */
#include <gtest/gtest.h>

#include <pugixml.hpp>

#include "engine/data/Content.h"
#include "engine/data/Resources.h"
#include "tests/engine/core/TempDir.h"

using namespace engine;
using testing_support::TempDir;

namespace {

class ResourcesTest : public ::testing::Test {
protected:
    void SetUp() override {
        mSaved = Content::Directory();
        mDir.Write("build.json", R"({"scenes": []})");
        mDir.Write("resources/CrossPromotion/Developers/Quintel.xml", "<Developer/>");
        mDir.Write("resources/CrossPromotion/Icons/Quintel/com.quintel.game.png", "PNG1");
        mDir.Write("resources/CrossPromotion/Icons/Quintel/com.quintel.other.jpg", "JPG2");
        mDir.Write("resources/Notes/a.txt", "first");
        // Shares the path Notes/a with a.txt and is written second, so the order of writing can't
        // be what makes it win.
        mDir.Write("resources/Notes/a.md", "second by name order");
        mDir.Write("resources/Plain", "no extension");
        // Exists one level above resources, so ../secret finding nothing is not due to a missing
        // file.
        mDir.Write("secret.txt", "outside the resources");
        Content::SetDirectory(mDir.Path());
    }
    void TearDown() override { Content::SetDirectory(mSaved); }

    std::string mSaved;
    TempDir mDir;
};

TEST_F(ResourcesTest, FindsFilesByPathWithoutExtension) {
    EXPECT_EQ(Resources::LoadText("CrossPromotion/Developers/Quintel"), "<Developer/>");
    // Only the last extension goes: names with dots (bundle ids) stay whole.
    EXPECT_EQ(Resources::LoadText("CrossPromotion/Icons/Quintel/com.quintel.game"), "PNG1");
    auto bytes = Resources::LoadBytes("CrossPromotion/Icons/Quintel/com.quintel.other");
    ASSERT_TRUE(bytes);
    EXPECT_EQ(std::string(bytes->begin(), bytes->end()), "JPG2");
    EXPECT_EQ(Resources::LoadText("Notes/a"), "second by name order") << "a.md sorts before a.txt";
    EXPECT_EQ(Resources::LoadText("Plain"), "no extension");
}

TEST_F(ResourcesTest, MissingAndOutsidePathsFindNothing) {
    // Includes a folder that exists, as only files count, and Notes/../../secret, which starts
    // inside and leads out.
    const char* paths[] = {"CrossPromotion/Developers/Nobody",
                           "CrossPromotion/Developers",
                           "Nowhere/At/All",
                           "",
                           "../secret",
                           "Notes/../../secret",
                           "/etc/hostname"};
    for (const char* path : paths) {
        EXPECT_FALSE(Resources::LoadText(path)) << path;
        EXPECT_FALSE(Resources::LoadBytes(path)) << path;
    }
}

TEST_F(ResourcesTest, ListsPathsUnderAFolderSorted) {
    // Listed paths start at the resources root, so they can go to LoadText as they are.
    EXPECT_EQ(Resources::List("CrossPromotion/Icons"),
              (std::vector<std::string>{"CrossPromotion/Icons/Quintel/com.quintel.game",
                                        "CrossPromotion/Icons/Quintel/com.quintel.other"}));
    EXPECT_EQ(Resources::List("Notes"), (std::vector<std::string>{"Notes/a"}));
    // Six files give five paths, as the two in Notes share one.
    EXPECT_EQ(Resources::List("").size(), 5u);
    EXPECT_TRUE(Resources::List("Missing").empty());
    EXPECT_TRUE(Resources::List("..").empty());
}

// The packed samples of the content folder: a text, an XML file the game reads with pugixml
// and an image.
TEST(ContentResources, SamplesLoad) {
    const auto greeting = Resources::LoadText("Samples/Greeting");
    ASSERT_TRUE(greeting) << "content directory: " << Content::Directory();
    EXPECT_EQ(*greeting, "Hello from the resources folder.\n");

    const auto xml = Resources::LoadText("Samples/Catalog");
    ASSERT_TRUE(xml);
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string(xml->c_str()));
    std::vector<std::string> bundles;
    for (const pugi::xml_node game : doc.child("Catalog").children("Game"))
        bundles.push_back(game.attribute("bundle").as_string());
    // A missing Catalog element would leave the list empty and fail here, as pugixml's null nodes
    // have no children.
    EXPECT_EQ(bundles, (std::vector<std::string>{"com.example.racer", "com.example.flyer"}));

    const auto png = Resources::LoadBytes("Samples/Pixels");
    ASSERT_TRUE(png);
    const unsigned char signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    // Must come before std::equal, which reads 8 bytes from png without knowing where it ends.
    ASSERT_GE(png->size(), sizeof signature);
    EXPECT_TRUE(std::equal(std::begin(signature), std::end(signature), png->begin()));
}

}  // namespace
