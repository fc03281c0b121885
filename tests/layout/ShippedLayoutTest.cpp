// Every menu screen and gameplay panel laid out on the phone shapes the game is made for, checked
// from the laid-out rectangles: controls a finger can reach do not overlap (unless one holds the
// other), every control is on screen and clear of the banner's strip, every label fits its box.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Scene.h"
#include "engine/data/SceneManager.h"
#include "engine/input/TouchControl.h"
#include "engine/render/UiTextMetrics.h"
#include "engine/ui/Widgets.h"
#include "game/framework/GameManager.h"
#include "game/framework/Orvan_GameController.h"
#include "game/framework/Orvan_SaveLoad.h"
#include "game/framework/SaveData.h"
#include "tests/game/framework/TestSupport.h"

using engine::SceneObject;
using engine::ScreenRect;
using engine::UiPlacement;
using engine::Vec2;

namespace {

// Open, Show and Press advance the engine by one such step, so what a check sees does not depend
// on how fast the test machine runs.
constexpr float kFrame = 1.0f / 60.0f;

// `name` goes into the problem messages. `size` is both the screen handed to the layout and the
// rectangle every control has to stay inside.
struct Shape {
    const char* name;
    Vec2 size;  // layout pixels: 720 high, or 1280 wide on a tablet
};
// The wide shapes keep the height at 720 and grow sideways: 720 * 19.5 / 9 = 1560 and 720 * 20 / 9
// = 1600. 4:3 keeps the width at 1280 and grows to 1280 * 3 / 4 = 960.
constexpr Shape kShapes[] = {
    {"16:9", {1280, 720}}, {"19.5:9", {1560, 720}}, {"20:9", {1600, 720}}, {"4:3", {1280, 960}}};

// The shared length has to exceed half a pixel on both axes. If `a` ends at x = 100 and `b` starts
// at 99.6 they share 0.4 and pass. If `b` starts at 99 they share 1 and overlap, provided their
// heights meet as well.
bool Overlap(const ScreenRect& a, const ScreenRect& b) {
    // Touching edges are not an overlap; half a pixel of rounding either way.
    return std::min(a.max.x, b.max.x) - std::max(a.min.x, b.min.x) > 0.5f &&
           std::min(a.max.y, b.max.y) - std::max(a.min.y, b.min.y) > 0.5f;
}

// Uses the same half pixel of slack as Overlap. Check needs it twice: for a control inside
// another, and for a control inside the screen.
bool Holds(const ScreenRect& outer, const ScreenRect& inner) {
    return inner.min.x >= outer.min.x - 0.5f && inner.min.y >= outer.min.y - 0.5f &&
           inner.max.x <= outer.max.x + 0.5f && inner.max.y <= outer.max.y + 0.5f;
}

// The casts cut fractions toward zero. A left edge at -0.6 is outside the screen for Holds, yet is
// printed as 0.
std::string Describe(const ScreenRect& r) {
    return "(" + std::to_string(int(r.min.x)) + "," + std::to_string(int(r.min.y)) + ")-(" +
           std::to_string(int(r.max.x)) + "," + std::to_string(int(r.max.y)) + ")";
}

// A control a finger presses: a button that can be pressed, or an on-screen control. The look
// pad is not one: it is the free part of the screen behind the buttons.
bool IsControl(const SceneObject& o) {
    // Without an enabled image that takes raycasts, or inside a group that does not block them,
    // the object cannot receive a touch, whatever else it carries.
    const auto* image = o.GetComponent<engine::Image>();
    if (!image || !image->IsEnabled() || !image->raycastTarget ||
        !engine::PanelGroup::EffectiveBlocksRaycasts(o))
        return false;
    // An enabled button decides the answer alone: if it cannot be pressed the object is no
    // control, even if it has a TouchControl too.
    if (const auto* button = o.GetComponent<engine::Button>(); button && button->IsEnabled())
        return button->CanPress();
    const auto* touch = o.GetComponent<engine::TouchControl>();
    return touch && touch->IsEnabled() && touch->kind != engine::TouchControlKind::Pad;
}

// Open, Show and Press bring the game into a state, Check measures that state and collects what is
// wrong, and ExpectNoProblems turns the collection into a test failure at the end.
class ShippedLayout : public gametest::GameStateTest {
protected:
    // Destroys the engine before the base fixture's teardown. Left to the member's destructor, it
    // would live until after that teardown.
    void TearDown() override {
        mEngine.reset();
        GameStateTest::TearDown();
    }
    // `savedLevel` goes into the save and `level` into the GameManager. Both are set, along with
    // Initialized, before the scene is read, so its first frame already finds them.
    void Open(const char* scene, int savedLevel, int level = 1) {
        // Assigning the new engine directly would construct it while the old one still exists. The
        // reset makes sure that one is gone first.
        mEngine.reset();
        mEngine = std::make_unique<engine::Engine>();
        Orvan::GameManager::Instance().CurrentLevel = level;
        SaveData::Instance = std::make_unique<SaveData>(savedLevel, 120);
        Orvan_SaveLoad::SaveProgress();
        Orvan::GameManager::Instance().Initialized = true;
        auto read = engine::SceneManager::ReadSceneFile(engine::SceneManager::ScenePath(scene));
        ASSERT_TRUE(read.Ok()) << read.Error();
        // Done before the scene is moved into the engine, because `read` no longer holds it
        // afterwards.
        if (std::string(scene) == "GamePlay")
            read.Value()->SetBuildIndex(engine::SceneManager::BuildIndexOf("GamePlay"));
        mEngine->SetActiveScene(std::move(read.Value()));
        mEngine->Step(kFrame);
    }
    // Makes the saved level and the level being played the same: Play(15) opens GamePlay with both
    // at 15.
    void Play(int level) { Open("GamePlay", level, level); }
    engine::Scene& Scene() { return mEngine->ActiveScene(); }
    // Throws rather than returning null, so a path that no longer exists fails the test with that
    // path in the message instead of crashing on a null pointer.
    SceneObject& At(const char* path) {
        SceneObject* o = engine::FindAtPath(Scene(), path);
        if (!o) throw std::runtime_error(std::string("no object at ") + path);
        return *o;
    }
    // Switches a panel directly, for states the tests do not reach through a button. The step lets
    // the scene run a frame with the change before it is measured.
    void Show(const char* path, bool shown = true) {
        At(path).SetActive(shown);
        mEngine->Step(kFrame);
    }
    // A press that fails shows the latest log text with the path. The empty() test matters because
    // back() on an empty list is undefined.
    void Press(const char* path) {
        ASSERT_TRUE(engine::PressButtonAt(path))
            << path << ": " << (mLog.Texts().empty() ? "" : mLog.Texts().back());
        mEngine->Step(kFrame);
    }

    // Lays the active scene out at every shape and notes what is wrong, naming `state`.
    // A loading screen is the one state with nothing to press.
    void Check(const std::string& state) {
        // find() is case-sensitive, hence two spellings: "player selection loading" matches the
        // first and the panel path "MenuCanvas/Loading" the second.
        Check(state, state.find("loading") == std::string::npos &&
                         state.find("Loading") == std::string::npos);
    }
    // Problems are collected, not asserted one by one, so a single run lists them for all states
    // and shapes.
    void Check(const std::string& state, bool pressable) {
        for (const Shape& shape : kShapes) {
            std::vector<UiPlacement> drawn;
            engine::UiInput::Layout(Scene(), shape.size, drawn);
            const std::string where = state + " at " + shape.name + ": ";
            // What lies under the topmost modal panel cannot be reached.
            std::size_t reachable = 0;
            // The last placement that stops input wins. If it is number 25 of 40, controls 25 to
            // 39 count as reachable. If none stops input, the index stays 0 and all of them count.
            for (std::size_t i = 0; i < drawn.size(); ++i)
                if (engine::Panel::Stops(*drawn[i].object, false)) reachable = i;
            std::vector<const UiPlacement*> controls;
            for (std::size_t i = 0; i < drawn.size(); ++i) {
                const UiPlacement& p = drawn[i];
                // A fully transparent placement is left out of the label check as well as the
                // control checks.
                if (p.alpha <= 0) continue;
                const std::string name = p.object->Path();
                // The text is measured at its own font size against its own rectangle. Disabled
                // and empty texts have nothing to fit.
                if (const auto* text = p.object->GetComponent<engine::Text>();
                    text && text->IsEnabled() && !text->text.empty() &&
                    !mMetrics.Fits(text->text, static_cast<float>(text->fontSize), p.rect.Size()))
                    mProblems.push_back(where + name + " \"" + text->text + "\" does not fit " +
                                        Describe(p.rect));
                if (!IsControl(*p.object)) continue;
                // Also applies to controls under a modal panel; only the overlap test and the
                // nothing-to-press test are limited to reachable ones. The else-if gives a control
                // at most one of these two messages.
                if (!Holds({{0, 0}, shape.size}, p.rect))
                    mProblems.push_back(where + name + " is off the screen " + Describe(p.rect));
                else if (p.rect.min.y < engine::kBannerStripHeight - 0.5f)
                    mProblems.push_back(where + name + " is on the banner's strip " +
                                        Describe(p.rect));
                // Keeping pointers into `drawn` is sound because the vector does not grow after
                // Layout has filled it.
                if (i >= reachable) controls.push_back(&p);
            }
            // A screen with nothing to press would pass every check without showing anything.
            if (pressable) {
                EXPECT_FALSE(controls.empty()) << where << "no control can be reached";
            }
            // `b` starts after `a`, so each pair is compared once: 4 controls make 6 comparisons.
            for (std::size_t a = 0; a < controls.size(); ++a)
                for (std::size_t b = a + 1; b < controls.size(); ++b) {
                    const ScreenRect& ra = controls[a]->rect;
                    const ScreenRect& rb = controls[b]->rect;
                    if (Overlap(ra, rb) && !Holds(ra, rb) && !Holds(rb, ra))
                        mProblems.push_back(where + controls[a]->object->Path() + " " +
                                            Describe(ra) + " overlaps " +
                                            controls[b]->object->Path() + " " + Describe(rb));
                }
        }
    }
    // A test that calls Check has to end with this, or the collected problems are never reported.
    void ExpectNoProblems() {
        std::string all;
        for (const std::string& p : mProblems) all += p + "\n";
        EXPECT_TRUE(mProblems.empty()) << mProblems.size() << " problems:\n" << all;
    }

    std::unique_ptr<engine::Engine> mEngine;
    engine::render::UiTextMetrics mMetrics;
    // Grows over all Check calls of one test. GoogleTest builds a new fixture for each test, so it
    // starts empty there.
    std::vector<std::string> mProblems;
};

TEST_F(ShippedLayout, EveryMenuScreenFitsEveryPhone) {
    ASSERT_TRUE(mMetrics.Ok());
    Open("Consent", 1);
    Show("ConsentCanvas/Consent/Dialog");
    Check("consent");
    Open("SplashScreen", 1);
    Check("splash", false);  // it only waits

    // Each dialog is closed before the next is opened, so each Check sees the menu with one dialog
    // at a time.
    Open("MainMenu", 6);
    Check("main menu");
    Press("MenuCanvas/StoreButton");
    Check("store");
    Press("MenuCanvas/Store/CloseButton");
    Press("MenuCanvas/ResetButton");
    Check("reset dialog");
    Press("MenuCanvas/ResetDialogue/NoButton");
    Press("MenuCanvas/SettingsButton");
    Check("settings");
    Press("MenuCanvas/Settings/CloseButton");
    Press("MenuCanvas/CreditsButton");
    // The page is checked before NextButton is pressed. The third press therefore comes after page
    // 3 has been measured.
    for (int page = 0; page < 3; ++page) {
        Check("credits page " + std::to_string(page + 1));
        Press("MenuCanvas/Credits/NextButton");
    }
    Press("MenuCanvas/Credits/CloseButton");
    // The panel path doubles as the state's name, which is how the Loading panel is excused from
    // needing a control.
    for (const char* panel : {"MenuCanvas/HelpScreen", "MenuCanvas/ExitDialogue",
                              "MenuCanvas/OfferWall", "MenuCanvas/Loading"}) {
        Show(panel);
        Check(panel);
        Show(panel, false);
    }

    Open("PlayerSelection", 1);
    // NextButton is pressed only between figures, twice for three figures.
    for (int figure = 0; figure < 3; ++figure) {
        Check("player selection, figure " + std::to_string(figure));
        if (figure < 2) Press("SelectionCanvas/NextButton");
    }
    Show("SelectionCanvas/LoadingScreen");
    Check("player selection loading");

    Open("LevelSelection", 15);
    Check("level selection");
    Show("LevelCanvas/Description");
    Check("level selection briefing");
    Show("LevelCanvas/Description", false);
    Show("LevelCanvas/LoadingScreen");
    Check("level selection loading");
    ExpectNoProblems();
}

TEST_F(ShippedLayout, EveryGameplayPanelFitsEveryPhone) {
    ASSERT_TRUE(mMetrics.Ok());
    for (int level = 1; level <= 15; ++level) {
        Play(level);
        Check("level " + std::to_string(level) + " briefing");
    }
    // A robot, a truck and a flying level: their controls and the panels over them.
    for (int level : {2, 3, 6}) {
        const std::string name = "level " + std::to_string(level);
        Play(level);
        // The briefing covers the level at the start. It is closed and three seconds of play pass
        // before the controls are measured.
        Press("GameCanvas/Description/CloseButton");
        mEngine->StepSeconds(3, kFrame);
        Check(name + " playing");
        // The panels are walked as a player would: pause, settings, back, help. Help is left open
        // because the next Play starts with a new engine.
        Press("GameCanvas/HUD/PauseButton");
        Check(name + " paused");
        Press("GameCanvas/PauseMenu/SettingsButton");
        Check(name + " settings");
        Press("GameCanvas/Settings/CloseButton");
        Press("GameCanvas/PauseMenu/HelpButton");
        Check(name + " help");
    }
    Play(2);
    Press("GameCanvas/Description/CloseButton");
    Press("GameCanvas/HUD/ExitButton");
    Check("exit dialog");
    Press("GameCanvas/GameExit/NoButton");
    // Reports tasks until the objective count reaches zero, so the test does not need to know how
    // many the level has.
    while (Orvan::GameManager::Instance().Objectives > 0)
        Orvan::GameManager::Instance().TaskComplete();
    mEngine->StepSeconds(3, kFrame);
    Check("level complete");
    Show("GameCanvas/LoadingScreen");
    Check("loading");

    // The previous run of level 2 has ended as completed, so losing needs a newly opened one.
    Play(2);
    Press("GameCanvas/Description/CloseButton");
    Orvan::GameManager::Instance().GameLoose(0);
    mEngine->StepSeconds(3, kFrame);
    Check("level failed");

    Play(15);
    Press("GameCanvas/Description/CloseButton");
    while (Orvan::GameManager::Instance().Objectives > 0)
        Orvan::GameManager::Instance().TaskComplete();
    mEngine->StepSeconds(3, kFrame);
    Check("game complete");
    ExpectNoProblems();
}

// Each level's briefing and each of its objectives' instructions fit the boxes that show them.
TEST_F(ShippedLayout, EveryLevelsTextsFitTheirBoxes) {
    ASSERT_TRUE(mMetrics.Ok());
    // One opened level is enough, because the controller's `Levels` holds the texts of every level
    // checked below.
    Play(1);
    const auto* controller = Scene().FindComponent<Orvan_GameController>();
    ASSERT_NE(controller, nullptr);
    // Returns a text box's size on the reference screen together with its font size, so both boxes
    // are measured once and reused for all levels.
    const auto box = [&](const char* path) {
        const SceneObject& o = At(path);
        return std::make_pair(engine::LayoutRect::OnScreen(o, engine::kReferenceScreen).Size(),
                              static_cast<float>(o.GetComponent<engine::Text>()->fontSize));
    };
    const auto [instruction, instructionFont] = box("GameCanvas/HUD/Instruction");
    const auto [briefing, briefingFont] = box("GameCanvas/Description/DescriptionText");
    // The list counts from 0 and the messages from 1: entry 0 is reported as "level 1".
    for (std::size_t l = 0; l < controller->Levels.size(); ++l) {
        const Level_Data& level = controller->Levels[l];
        const std::string name = "level " + std::to_string(l + 1);
        EXPECT_TRUE(mMetrics.Fits(level.description, briefingFont, briefing))
            << name << " briefing: " << level.description;
        for (const Objectives_Info& o : level.Objectives)
            EXPECT_TRUE(mMetrics.Fits(o.Instruction, instructionFont, instruction))
                << name << ": \"" << o.Instruction << "\"";
    }
}

}  // namespace
