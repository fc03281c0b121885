/*
 * Checks the application-wide calls: opening addresses, quitting, settings and held keys. They are
 * static and work on the current Context, so each test puts a new one in place to start from the
 * defaults, and building an Engine starts afresh in the same way. Key changes take a further step:
 * they are stored at once but seen only after Input::Sample. Refused values and unknown key names
 * are checked through the captured log.
 */
#include <gtest/gtest.h>

#include "engine/core/Application.h"
#include "engine/core/Context.h"
#include "engine/core/Engine.h"
#include "engine/core/Input.h"
#include "engine/core/Keys.h"
#include "engine/core/Log.h"

using namespace engine;

namespace {

class ApplicationTest : public ::testing::Test {
protected:
    // Declared before the sink that refers to it, and both before the context, so lines written
    // while the context is set up would be captured too.
    CaptureSink mLog;
    ScopedLogSink mAttach{mLog};
    Context mFresh;  // each case starts from the defaults
};

TEST_F(ApplicationTest, OpenedAddressesAreRecordedLoggedAndHandedOn) {
    std::vector<std::string> handed;
    // Opened before there is an opener, so it is recorded and logged but not handed on, not even
    // once an opener is set.
    Application::OpenURL("https://play.example.com/store/apps/details?id=com.orvan.robotruck");
    Application::SetURLOpener([&](const std::string& url) { handed.push_back(url); });
    Application::OpenURL("https://example.com/privacy policy");
    EXPECT_EQ(Application::OpenedURLs(),
              (std::vector<std::string>{
                  "https://play.example.com/store/apps/details?id=com.orvan.robotruck",
                  "https://example.com/privacy policy"}));
    EXPECT_EQ(handed, (std::vector<std::string>{"https://example.com/privacy policy"}));
    EXPECT_EQ(mLog.Texts(LogLevel::Info),
              (std::vector<std::string>{
                  "Open URL: https://play.example.com/store/apps/details?id=com.orvan.robotruck",
                  "Open URL: https://example.com/privacy policy"}));
}

// An address from a file may hold a line break or a terminal command; the log shows it, inert.
TEST_F(ApplicationTest, AnOpenedAddressIsLoggedWithItsControlsEscaped) {
    // The hex escape ends at the bracket, which is no hex digit, so the string holds one escape
    // byte followed by "[2J".
    const std::string url = "https://example.com/\nerror: forged\x1b[2J";
    Application::OpenURL(url);
    // The record keeps the address byte for byte; only the log text is escaped, with the line
    // break turned into a backslash and an n.
    EXPECT_EQ(Application::OpenedURLs(), std::vector<std::string>{url});
    EXPECT_EQ(mLog.Texts(),
              std::vector<std::string>{"Open URL: https://example.com/\\nerror: forged\\x1b[2J"});
}

TEST_F(ApplicationTest, QuitEndsTheRunningEngineAfterTheFrame) {
    EXPECT_FALSE(Application::QuitRequested());
    Application::Quit();
    EXPECT_TRUE(Application::QuitRequested());
    {
        Engine engine;
        // The request made above belongs to the fixture's context, so it does not end this engine.
        EXPECT_FALSE(Application::QuitRequested()) << "an engine starts with no request";
        Application::Quit();
        EXPECT_TRUE(engine.QuitRequested());
    }
    {
        Engine engine;
        engine.RequestQuit();
        EXPECT_TRUE(Application::QuitRequested()) << "the engine's own request counts";
    }
}

TEST_F(ApplicationTest, SettingsAndTheirDefaults) {
    EXPECT_EQ(Application::Identifier(), "com.orvan.robotruck");
    EXPECT_EQ(Application::RunningPlatform(), Platform::Desktop);
    EXPECT_EQ(Application::TargetFrameRate(), -1);
    EXPECT_EQ(Application::VSyncCount(), 1);

    Application::SetIdentifier("com.example.other");
    Application::SetPlatform(Platform::Android);
    Application::SetTargetFrameRate(300);
    Application::SetVSyncCount(0);
    EXPECT_EQ(Application::Identifier(), "com.example.other");
    EXPECT_EQ(Application::RunningPlatform(), Platform::Android);
    EXPECT_EQ(PlatformName(Application::RunningPlatform()), "android");
    EXPECT_EQ(PlatformName(Platform::Desktop), "desktop");
    EXPECT_EQ(Application::TargetFrameRate(), 300);
    EXPECT_EQ(Application::VSyncCount(), 0);

    // Zero is taken as "no rate set" and reads back as the default -1. It is not an error: the log
    // check below finds only the line about the sync count.
    Application::SetTargetFrameRate(0);
    EXPECT_EQ(Application::TargetFrameRate(), -1);
    Application::SetVSyncCount(7);
    // The refused 7 leaves the earlier 0 in place; it neither falls back to the default 1 nor is
    // clamped to 4.
    EXPECT_EQ(Application::VSyncCount(), 0) << "a bad count is refused";
    EXPECT_EQ(mLog.Texts(LogLevel::Error),
              (std::vector<std::string>{"vertical sync count 7 is outside 0..4"}));

    Engine next;
    EXPECT_EQ(Application::Identifier(), "com.orvan.robotruck") << "a new engine starts fresh";
    EXPECT_EQ(Application::RunningPlatform(), Platform::Desktop);
}

TEST_F(ApplicationTest, HeldKeysAreTheFramesInput) {
    Context fresh;
    EXPECT_FALSE(Application::IsKeyHeld("Escape"));
    Application::SetKeyHeld("Escape", true);
    Application::SetKeyHeld("C", true);
    // Holding is a state, not a count: after two presses, the single release below is enough.
    Application::SetKeyHeld("C", true);
    EXPECT_FALSE(Application::IsKeyHeld("Escape")) << "seen from the next frame on";
    Input::Sample();
    EXPECT_TRUE(Application::IsKeyHeld("Escape"));
    EXPECT_TRUE(Application::IsKeyHeld("C"));
    EXPECT_FALSE(Application::IsKeyHeld("c")) << "key names are exact";
    Application::SetKeyHeld("C", false);
    // Releasing a key that was never held has no effect on the others.
    Application::SetKeyHeld("W", false);
    Input::Sample();
    EXPECT_FALSE(Application::IsKeyHeld("C"));
    EXPECT_TRUE(Application::IsKeyHeld("Escape"));
    // The released key must still have an entry in this frame, since at throws for a missing one;
    // that entry carries the release.
    EXPECT_TRUE(Input::Frame().keys.at("C").up);
}

}  // namespace

// Outside the fixture, so it brings its own log sink and context.
TEST(KeyNames, OneTableForHeldKeysAndTheKeyboardMapping) {
    CaptureSink log;
    ScopedLogSink attach(log);
    Context fresh;
    EXPECT_TRUE(IsKeyName(Key::LeftShift));
    EXPECT_EQ(Key::LeftShift, "Left Shift");
    EXPECT_TRUE(IsKeyName("F12"));
    // Names must match in case and spacing. IsKeyName only answers and logs nothing, which is why
    // this name is missing from the errors below.
    EXPECT_FALSE(IsKeyName("left shift"));
    Application::SetKeyHeld(Key::LeftShift, true);
    Input::Sample();
    EXPECT_TRUE(Application::IsKeyHeld("Left Shift"));
    // A misspelt name is never silently "not held".
    EXPECT_FALSE(Application::IsKeyHeld("LeftShift"));
    Application::SetKeyHeld("Shift", true);
    // Asking about an unknown key and setting one each write a line, in the order of the calls.
    EXPECT_EQ(
        log.Texts(LogLevel::Error),
        (std::vector<std::string>{"unknown key name \"LeftShift\"", "unknown key name \"Shift\""}));
}
