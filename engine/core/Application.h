#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

/// The platform the program behaves as.
enum class Platform { Desktop, Android };

/// "desktop" or "android".
std::string_view PlatformName(Platform platform);

/// Application services: addresses, quitting, identity, platform, frame rate, held keys.
class Application {
public:
    /// Opens an address in the browser or store. Recorded and logged ("Open URL: <url>"); the
    /// window front end also hands it to the desktop's opener, without a shell.
    static void OpenURL(std::string_view url);
    /// Every address opened so far, in order (tests).
    static const std::vector<std::string>& OpenedURLs();
    /// Hands every opened address on (the window sets the desktop's opener); null: only
    /// recorded and logged.
    static void SetURLOpener(std::function<void(const std::string&)> opener);
    /// Ends the program after the current frame.
    static void Quit();
    /// Whether Quit() was called or the running engine was asked to end.
    static bool QuitRequested();
    /// The application identifier (a setting; "com.orvan.robotruck" by default).
    static const std::string& Identifier();
    /// Replaces the application identifier.
    static void SetIdentifier(std::string id);
    /// The platform the program behaves as; Desktop by default.
    static Platform RunningPlatform();
    /// Makes the program behave as another platform (the --platform setting, tests).
    static void SetPlatform(Platform platform);
    /// Frames per second the window aims for; -1 means the platform default.
    static int TargetFrameRate();
    /// Sets the frame rate aimed for; 0 or less means the platform default (-1).
    static void SetTargetFrameRate(int fps);
    /// 0 off, 1 every vertical blank.
    static int VSyncCount();
    /// Sets the vertical sync count; a value outside 0..4 is a logged error and is ignored.
    static void SetVSyncCount(int count);
    /// Whether a keyboard key (by name, from Keys.h: Key::Escape, Key::LeftShift, ...) is held
    /// this frame (the input snapshot's keys). A name not in the key table is a logged error and
    /// reads as not held.
    static bool IsKeyHeld(std::string_view key);
    /// Holds or lets go of a key from the next frame on (Input::SetKeyHeld); a name not in the
    /// key table is a logged error.
    static void SetKeyHeld(std::string_view key, bool held);
};

}  // namespace engine
