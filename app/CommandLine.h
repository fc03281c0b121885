#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace CLI {
class App;
}

namespace app {

/// The options of the `robotruck` command.
struct CommandLine {
    bool headless = false;
    std::string scenario;  ///< scenario file; empty for none
    std::optional<int> frames;
    std::optional<double> seconds;
    double frameTime = 1.0 / 60.0;  ///< seconds
    std::string dataDir;  ///< empty: the default data directory
    std::string scene;  ///< build-list scene name; empty: the first of the build list
    std::string sceneFile;  ///< a scene file outside the build list
    std::string platform = "desktop";
    std::string logFile;  ///< empty: standard output only
    std::optional<int> level;  ///< the session's level (counted from 1) before the first scene
    std::optional<int> player;  ///< the session's character index before the first scene
    bool noAds = false;  ///< run without an advertising service
    std::optional<std::uint64_t> seed;  ///< the run's random seed; empty: the fixed default
};

/// The command-line parser, writing into `options` (which must outlive it).
std::unique_ptr<CLI::App> MakeCommandLineParser(CommandLine& options);

}  // namespace app
