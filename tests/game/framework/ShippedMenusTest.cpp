// The shipped menu scenes, loaded from their files and stepped frame by frame.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "engine/core/Engine.h"
#include "engine/core/Renderable.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/data/Content.h"
#include "engine/data/DataFiles.h"
#include "engine/data/PersistentStore.h"
#include "engine/data/SceneManager.h"
#include "engine/ui/Widgets.h"
#include "game/framework/CreditsPanel.h"
#include "game/framework/GameSettings.h"
#include "game/framework/Orvan_CrossPromotion.h"
#include "game/framework/Orvan_LevelSelection.h"
#include "game/framework/Orvan_PlayerSelection.h"
#include "game/framework/Orvan_SaveLoad.h"
#include "game/framework/Orvan_StoreManager.h"
#include "tests/game/framework/TestSupport.h"

using engine::LogLevel;
using engine::SceneObject;

namespace {

constexpr float kFrame = 1.0f / 60.0f;

class ShippedMenus : public gametest::GameStateTest {
protected:
    // The engine and its scene go first, while the state kept by the base fixture is still in
    // place.
    void TearDown() override {
        mEngine.reset();
        GameStateTest::TearDown();
    }
    // Starts a shipped scene with a given save. The save is also written to disk, so the file and
    // SaveData::Instance agree before the scene starts. The assertion inside leaves only this
    // helper, not the test that called it.
    void Open(const char* name, std::int32_t savedLevel, std::int32_t coins = 0) {
        // The old engine is destroyed before the new one is built. Assigning alone would construct
        // the second while the first still lived.
        mEngine.reset();
        mEngine = std::make_unique<engine::Engine>();
        SaveData::Instance = std::make_unique<SaveData>(savedLevel, coins);
        Orvan_SaveLoad::SaveProgress();
        Orvan::GameManager::Instance().Initialized = true;
        auto scene = engine::SceneManager::ReadSceneFile(engine::SceneManager::ScenePath(name));
        ASSERT_TRUE(scene.Ok()) << scene.Error();
        mEngine->SetActiveScene(std::move(scene.Value()));
        mEngine->Step(kFrame);
    }
    engine::Scene& Scene() { return mEngine->ActiveScene(); }
    engine::Button* ButtonAt(const std::string& path) {
        SceneObject* object = Scene().Find(path);
        return object ? object->GetComponent<engine::Button>() : nullptr;
    }
    std::unique_ptr<engine::Engine> mEngine;
};

TEST_F(ShippedMenus, EveryScreenLoadsAndEveryButtonCanBeTouched) {
    for (const char* name :
         {"Consent", "SplashScreen", "MainMenu", "PlayerSelection", "LevelSelection"}) {
        SCOPED_TRACE(name);
        mLog.Clear();
        Open(name, 1);
        // front() is evaluated only when the check fails, and then the list has at least one
        // entry.
        EXPECT_TRUE(mLog.Texts(LogLevel::Error).empty()) << mLog.Texts(LogLevel::Error).front();
        for (auto* button : Scene().FindComponents<engine::Button>(true)) {
            const SceneObject& object = button->Object();
            // A tap needs an area to hit and an image that takes the hit, so a button without
            // either could be pressed from code but not by a finger.
            EXPECT_NE(object.GetComponent<engine::LayoutRect>(), nullptr) << object.Path();
            auto* image = object.GetComponent<engine::Image>();
            EXPECT_TRUE(image && image->raycastTarget) << object.Path();
        }
    }
}

TEST_F(ShippedMenus, LevelSelectionShowsFifteenLevelsOpenByProgress) {
    Open("LevelSelection", 3);
    auto* screen = Scene().FindComponent<Orvan_LevelSelection>();
    ASSERT_NE(screen, nullptr);
    ASSERT_EQ(screen->LevelButtons.size(), 15u);
    std::string open;
    for (const auto& button : screen->LevelButtons) open += button->interactable ? 'o' : 'x';
    // A save at level 3 opens the first three of fifteen; the overlays of Level3 and Level4 below
    // lie on either side of that limit.
    EXPECT_EQ(open, "oooxxxxxxxxxxxx");
    EXPECT_FALSE(Scene().Find("LevelCanvas/Levels/Level3")->Child(0)->ActiveSelf());
    EXPECT_TRUE(Scene().Find("LevelCanvas/Levels/Level4")->Child(0)->ActiveSelf());

    Open("LevelSelection", 9);
    // Open has destroyed the previous scene, so the old pointer must not be used and the screen is
    // looked up anew.
    screen = Scene().FindComponent<Orvan_LevelSelection>();
    open.clear();
    for (const auto& button : screen->LevelButtons) open += button->interactable ? 'o' : 'x';
    EXPECT_EQ(open, "oooooooooxxxxxx") << "levels up to the saved one are open";
}

TEST_F(ShippedMenus, PlayerSelectionHasThreeFiguresAndTheLastIsLocked) {
    Open("PlayerSelection", 1);
    auto* screen = Scene().FindComponent<Orvan_PlayerSelection>();
    ASSERT_NE(screen, nullptr);
    ASSERT_EQ(screen->Players.size(), 3u);
    for (const PlayerAttributes& p : screen->Players)
        EXPECT_NE(p.PlayerObject->GetComponentInChildren<engine::Renderable>(true), nullptr);
    // Two presses lead from the first figure to the third, the locked one.
    ASSERT_TRUE(engine::PressButtonAt("SelectionCanvas/NextButton"));
    ASSERT_TRUE(engine::PressButtonAt("SelectionCanvas/NextButton"));
    EXPECT_TRUE(screen->Players[2].Locked);
    // The press is refused and reported as false, because the locked figure has made the button
    // unavailable.
    EXPECT_FALSE(engine::PressButtonAt("SelectionCanvas/PlayButton"));
    EXPECT_EQ(Scene().Find("SelectionCanvas/Info")->GetComponent<engine::Text>()->text,
              "Complete level 4 to unlock Titan");
}

TEST_F(ShippedMenus, TheMainMenuStoreSellsItsItemsAgainstTheSavedBalance) {
    Open("MainMenu", 2, 250);
    ASSERT_TRUE(engine::PressButtonAt("MenuCanvas/StoreButton"));
    mEngine->Step(kFrame);
    EXPECT_EQ(Scene().Find("MenuCanvas/Store/Item1/Name")->GetComponent<engine::Text>()->text,
              "Bullet Pack");
    EXPECT_EQ(Scene().Find("MenuCanvas/Store/Item2/Price")->GetComponent<engine::Text>()->text,
              "250");
    EXPECT_EQ(Scene().Find("MenuCanvas/Store/Coins")->GetComponent<engine::Text>()->text, "250");
    // Item1 takes the balance from 250 to 150. Item2 costs 250 and is then out of reach: its
    // button still answers, but the balance stays at 150.
    ASSERT_TRUE(engine::PressButtonAt("MenuCanvas/Store/Item1"));
    ASSERT_TRUE(engine::PressButtonAt("MenuCanvas/Store/Item2"));
    mEngine->Step(kFrame);
    EXPECT_EQ(Scene().Find("MenuCanvas/Store/Coins")->GetComponent<engine::Text>()->text, "150");
    // Replaces the save in memory with a new one before loading, so the 150 coins can only have
    // come from the file.
    SaveData::Instance = std::make_unique<SaveData>();
    Orvan_SaveLoad::LoadProgress();
    EXPECT_EQ(SaveData::Instance->Coins, 150);
    EXPECT_EQ(SaveData::Instance->Level, 2);
}

TEST_F(ShippedMenus, TheMainMenuPromotionRotatesThroughItsDeveloperFile) {
    Open("MainMenu", 1);
    mEngine->StepSeconds(1.05, kFrame);
    auto* promo = Scene().FindComponent<Orvan_CrossPromotion>();
    ASSERT_NE(promo, nullptr);
    // Name, picture and link have to come from the same entry: the picture's path and the link end
    // in the same package id.
    EXPECT_EQ(promo->promoName, "Sky Racer");
    EXPECT_EQ(promo->Icon_banner->picture, "CrossPromotion/Icons/Ulmeric/com.ulmeric.skyracer");
    EXPECT_EQ(promo->promoLink,
              "https://play.google.com/store/apps/details?id=com.ulmeric.skyracer");
    EXPECT_EQ(Orvan_CrossPromotion::PromoGames().size(), 3u);
}

// Reads in binary mode, so no line ending is translated and two results can be compared byte for
// byte. A file that cannot be opened gives an empty text.
std::string FileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Whether the object at `path` is there and on screen.
bool Shown(engine::Scene& scene, const char* path) {
    const SceneObject* object = engine::FindAtPath(scene, path);
    // An object that is itself active but lies under a hidden parent counts as not shown.
    return object && object->ActiveInHierarchy();
}

// A finger's tap at the middle of an object, wherever it is laid out, whatever covers it.
void TapOn(engine::Scene& scene, const char* path) {
    SceneObject* object = scene.Find(path);
    ASSERT_NE(object, nullptr) << path;
    // The layout and the click use the same reference screen, or the point would miss. For a
    // rectangle from (100, 200) to (300, 260) the tap lands on (200, 230).
    const engine::ScreenRect r = engine::LayoutRect::OnScreen(*object, engine::kReferenceScreen);
    engine::UiInput::ClickAt((r.min + r.max) * 0.5f, engine::kReferenceScreen);
}

TEST_F(ShippedMenus, NoTapOnResetThroughAnOpenPanelErasesTheSave) {
    const char* openers[] = {"MenuCanvas/HelpButton", "MenuCanvas/OffersButton",
                             "MenuCanvas/StoreButton", "MenuCanvas/ExitButton"};
    for (const char* opener : openers) {
        SCOPED_TRACE(opener);
        // Every opener starts from a new menu, so a panel opened in one pass cannot cover the
        // button in the next.
        Open("MainMenu", 6, 40);
        // A reset removes this key, so its survival shows that nothing was erased.
        engine::PersistentStore::SetInt("ActivePlayerNo", 2);
        // Read after Open has written the save, as the reference for the comparison below.
        const std::string saved = FileText(SavePath());
        ASSERT_TRUE(engine::PressButtonAt(opener));
        mEngine->Step(kFrame);
        // The panel is opened by path, but Reset is tapped at its place on screen, because what is
        // tested is that the panel catches the tap.
        TapOn(Scene(), "MenuCanvas/ResetButton");
        mEngine->Step(kFrame);
        EXPECT_FALSE(Shown(Scene(), "MenuCanvas/ResetDialogue")) << "the tap did not ask";
        EXPECT_EQ(FileText(SavePath()), saved);
        EXPECT_EQ(SaveData::Instance->Level, 6);
        EXPECT_TRUE(engine::PersistentStore::HasKey("ActivePlayerNo"));
    }
}

// Goes through the dialogue twice: No must leave file and key alone, then Yes must erase level,
// coins and key together.
TEST_F(ShippedMenus, ResetAsksFirstAndOnlyYesErases) {
    Open("MainMenu", 6, 40);
    engine::PersistentStore::SetInt("ActivePlayerNo", 2);
    const std::string saved = FileText(SavePath());
    TapOn(Scene(), "MenuCanvas/ResetButton");
    mEngine->Step(kFrame);
    ASSERT_TRUE(Shown(Scene(), "MenuCanvas/ResetDialogue"));
    // The question quotes the save that Open installed, level 6 and 40 coins, so the player sees
    // what would go.
    EXPECT_EQ(Scene().Find("MenuCanvas/ResetDialogue/Question")->GetComponent<engine::Text>()->text,
              "Erase all progress?\nYou lose level 6 and 40 coins.");
    EXPECT_EQ(FileText(SavePath()), saved) << "asking erases nothing";
    // Nothing else on the menu answers while it asks.
    TapOn(Scene(), "MenuCanvas/PlayButton");
    mEngine->Step(kFrame);
    // The loading screen stands for Play having received the tap.
    EXPECT_FALSE(Shown(Scene(), "MenuCanvas/Loading"));

    TapOn(Scene(), "MenuCanvas/ResetDialogue/NoButton");
    mEngine->Step(kFrame);
    EXPECT_FALSE(Shown(Scene(), "MenuCanvas/ResetDialogue"));
    EXPECT_EQ(FileText(SavePath()), saved) << "No keeps the save byte for byte";
    EXPECT_TRUE(engine::PersistentStore::HasKey("ActivePlayerNo"));

    TapOn(Scene(), "MenuCanvas/ResetButton");
    mEngine->Step(kFrame);
    TapOn(Scene(), "MenuCanvas/ResetDialogue/YesButton");
    mEngine->Step(kFrame);
    EXPECT_FALSE(Shown(Scene(), "MenuCanvas/ResetDialogue"));
    // An erased save is back at level 1 with no coins.
    EXPECT_EQ(SaveData::Instance->Level, 1);
    EXPECT_EQ(SaveData::Instance->Coins, 0);
    EXPECT_FALSE(engine::PersistentStore::HasKey("ActivePlayerNo"));
    // The file has to change as well; resetting only the memory would bring the old progress back
    // on the next load.
    EXPECT_NE(FileText(SavePath()), saved);
}

// The settings panel stores each change at once under the settings' own keys, keeps every
// value in its range, and a reset of the progress leaves the settings as they were.
TEST_F(ShippedMenus, SettingsAreStoredAtOnceAndSurviveAReset) {
    Open("MainMenu", 6, 40);
    TapOn(Scene(), "MenuCanvas/SettingsButton");
    ASSERT_TRUE(Shown(Scene(), "MenuCanvas/Settings"));
    // Finds a row's text in either layout: directly under the row, or inside its Toggle. A missing
    // row gives "(none)", which fails the comparison instead of following a null pointer.
    const auto value = [&](const char* row) {
        const std::string path = std::string("MenuCanvas/Settings/") + row;
        SceneObject* o = engine::FindAtPath(Scene(), path + "/Value");
        if (!o) o = engine::FindAtPath(Scene(), path + "/Toggle/Value");
        return o ? o->GetComponent<engine::Text>()->text : "(none)";
    };
    // No frame is stepped between taps, so each one has to take effect at once and the next builds
    // on it.
    const auto tap = [&](const char* row, const char* control, int times = 1) {
        const std::string path = std::string("MenuCanvas/Settings/") + row + "/" + control;
        for (int i = 0; i < times; ++i) TapOn(Scene(), path.c_str());
    };
    EXPECT_EQ(value("MusicRow"), "100%");
    EXPECT_FALSE(Shown(Scene(), "MenuCanvas/Settings/VibrationRow")) << "a desktop has none";
    // Three steps down from 100% give 70%, a tenth for each tap.
    tap("MusicRow", "Down", 3);
    tap("EffectsRow", "Down", 12);  // stops at silence
    tap("LookRow", "Up", 2);
    tap("InvertRow", "Toggle");
    tap("ShadowsRow", "Toggle");
    tap("ResolutionRow", "Down", 9);  // stops at half
    // One step up from the lower end of 0.5 gives 0.6. Had the surplus taps been counted, the
    // value would end up lower.
    tap("ResolutionRow", "Up");
    using engine::PersistentStore;
    // Compared exactly, not within a tolerance: rounding errors piled up over three steps would
    // fail here.
    EXPECT_EQ(PersistentStore::GetFloat("Settings.MusicVolume"), 0.7f);
    // The fallback is 1 because 0 is expected; a key that was never stored would otherwise look
    // like silence.
    EXPECT_EQ(PersistentStore::GetFloat("Settings.EffectsVolume", 1), 0.0f);
    EXPECT_EQ(PersistentStore::GetFloat("Settings.LookSensitivity"), 1.5f);
    EXPECT_EQ(PersistentStore::GetInt("Settings.InvertLook"), 1);
    EXPECT_EQ(PersistentStore::GetInt("Settings.Shadows", 1), 0);
    EXPECT_EQ(PersistentStore::GetFloat("Settings.ResolutionScale"), 0.6f);
    EXPECT_EQ(value("MusicRow"), "70%");
    EXPECT_EQ(value("EffectsRow"), "0%");
    EXPECT_EQ(value("LookRow"), "1.50x");
    EXPECT_EQ(value("InvertRow"), "On");
    EXPECT_EQ(value("ShadowsRow"), "Off");
    EXPECT_EQ(value("ResolutionRow"), "60%");
    TapOn(Scene(), "MenuCanvas/Settings/CloseButton");

    TapOn(Scene(), "MenuCanvas/ResetButton");
    TapOn(Scene(), "MenuCanvas/ResetDialogue/YesButton");
    // The level shows that the reset really happened, which gives the two settings checks after it
    // their meaning.
    EXPECT_EQ(SaveData::Instance->Level, 1);
    EXPECT_EQ(PersistentStore::GetFloat("Settings.MusicVolume"), 0.7f);
    EXPECT_EQ(PersistentStore::GetInt("Settings.Shadows", 1), 0);
}

// The credits list every entry of the shipped manifest, a page at a time.
TEST_F(ShippedMenus, TheCreditsShowEveryShippedAsset) {
    Open("MainMenu", 1);
    const std::vector<AssetCredit> shipped =
        ReadAssetCredits(engine::Content::PathOf("assets.json"));
    ASSERT_FALSE(shipped.empty());
    EXPECT_TRUE(mLog.Texts(LogLevel::Error).empty());
    TapOn(Scene(), "MenuCanvas/CreditsButton");
    ASSERT_TRUE(Shown(Scene(), "MenuCanvas/Credits"));
    std::string seen;
    // Takes one turn more than there are entries, which covers every page as long as each holds at
    // least one. Reading a page twice does no harm, since the texts are only gathered.
    for (std::size_t page = 0; page <= shipped.size(); ++page) {
        // The line break keeps the end of one page and the start of the next from forming a match
        // that neither contains.
        seen += Scene().Find("MenuCanvas/Credits/List")->GetComponent<engine::Text>()->text + "\n";
        TapOn(Scene(), "MenuCanvas/Credits/NextButton");
    }
    // Each of the four fields is looked for on its own, so the check does not depend on how a line
    // is laid out.
    for (const AssetCredit& c : shipped)
        for (const std::string& part : {c.file, c.source, c.licence, c.author})
            EXPECT_NE(seen.find(part), std::string::npos) << c.file << ": " << part;
}

TEST_F(ShippedMenus, AManifestThatCannotBeReadCostsOneErrorPerFault) {
    struct Case {
        const char* name;
        const char* text;
        // Number of entries that must remain after reading.
        std::size_t credits;
        const char* error;  // part of the one error line
    };
    // A fault costs as little as it can: an entry without a licence is dropped while its neighbour
    // stays, so one credit of two is left. A file with no list, or that is not JSON, gives none.
    const Case cases[] = {
        {"good",
         R"({"assets": [{"file": "a.wav", "source": "s", "licence": "CC0-1.0", "author": "x"}]})",
         1, nullptr},
        {"an entry without a licence",
         R"({"assets": [{"file": "a.wav", "source": "s", "author": "x"},
                        {"file": "b.wav", "source": "s", "licence": "CC0-1.0", "author": "x"}]})",
         1, "assets[0], field \"licence\": missing or not a text"},
        {"no list", R"({"assets": {}})", 0, "\"assets\" is not a list"},
        {"not JSON", "{", 0, "credits: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mLog.Clear();
        const std::string path = (mDir / "assets.json").string();
        ASSERT_TRUE(engine::WriteFileAtomic(path, c.text).Ok());
        EXPECT_EQ(ReadAssetCredits(path).size(), c.credits);
        const auto errors = mLog.Texts(LogLevel::Error);
        // Null marks the case without a fault, which must log nothing.
        if (!c.error) {
            EXPECT_TRUE(errors.empty());
            continue;
        }
        // Asserted, since front() below needs an entry. The exact count also rules out a second
        // message for the same fault.
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_NE(errors.front().find(c.error), std::string::npos) << errors.front();
        EXPECT_NE(errors.front().find(path), std::string::npos) << "names the file";
    }
}

}  // namespace
