#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "engine/core/Log.h"

namespace CLI {
class App;
}

namespace app {

/// The options of the `robotruck` command.
struct CommandLine {
    bool headless = false;
    std::string scenario;  ///< scenario file; empty for none
    std::optional<int> frames;
    std::optional<double> seconds;  ///< finite and above 0
    double frameTime = 1.0 / 60.0;  ///< seconds, finite, 0.0001 to 1
    std::string dataDir;  ///< empty: the default data directory
    std::string scene;  ///< build-list scene name; empty: the first of the build list
    std::string sceneFile;  ///< a scene file outside the build list
    std::string platform = "desktop";
    std::string logFile;  ///< empty: the console only
    engine::LogLevel logLevel = engine::LogLevel::Info;  ///< lowest level shown on the console
    std::optional<int> level;  ///< the session's level (counted from 1) before the first scene
    std::optional<int> player;  ///< the character chosen before the first scene
    bool noAds = false;  ///< run without an advertising service
    bool developer = false;  ///< show the scenes' automation buttons
    std::string screenshot;  ///< PNG of the window's last frame at the end of the run; empty: none
    int windowWidth = 1280;  ///< the window's size at start, pixels (--window-size WxH)
    int windowHeight = 720;
    std::optional<std::uint64_t> seed;  ///< the run's random seed; empty: the fixed default
    std::string record;  ///< file the run's input is recorded to, as a scenario; empty: none
    bool frameTimeGiven = false;  ///< --frame-time was on the command line
    std::string crash;  ///< hidden, with --developer: crash this way to show the crash report
};

/// The program's version, as `--version` prints it.
const char* Version();

/// The command-line parser, writing into `options` (which must outlive it). Bad values fail
/// with a CLI::ParseError whose text says what the option takes.
std::unique_ptr<CLI::App> MakeCommandLineParser(CommandLine& options);

/// The plain message for a parse error: "--frames must be a whole number ≥ 0 (got \"x\")".
std::string UsageMessage(const std::exception& error);

}  // namespace app
