#include "app/CommandLine.h"

#include <CLI/CLI.hpp>

namespace app {

std::unique_ptr<CLI::App> MakeCommandLineParser(CommandLine& o) {
    auto app = std::make_unique<CLI::App>(
        "Robotruck: a robot that turns into a monster truck.\n"
        "Without a window the program runs headless on a fixed simulated frame time and prints "
        "the engine log, one \"level: text\" line per entry.",
        "robotruck");
    app->add_flag("--headless", o.headless,
                  "Run without a window, stepping the game on a fixed simulated frame time");
    app->add_option("--scenario", o.scenario,
                    "JSON list of timed input steps to play: "
                    "{\"at\": seconds, \"step\": axis|press|hold|release|key|click|call, ...}")
        ->type_name("FILE");
    app->add_option("--frames", o.frames, "Stop after N frames")
        ->type_name("N")
        ->check(CLI::NonNegativeNumber);
    app->add_option("--seconds", o.seconds, "Stop after S seconds of simulated time")
        ->type_name("S")
        ->check(CLI::NonNegativeNumber);
    app->add_option("--frame-time", o.frameTime, "Simulated seconds per frame")
        ->type_name("S")
        ->capture_default_str()
        ->check(CLI::Range(0.0001, 1.0));
    app->add_option("--data-dir", o.dataDir,
                    "Persistent data directory (default $XDG_DATA_HOME/robotruck, else "
                    "~/.local/share/robotruck)")
        ->type_name("DIR");
    auto* scene = app->add_option("--scene", o.scene,
                                  "Start in the scene of this name from the build list "
                                  "(default: the first)")
                      ->type_name("NAME");
    app->add_option("--scene-file", o.sceneFile, "Start in a scene file outside the build list")
        ->type_name("PATH")
        ->excludes(scene);
    app->add_option("--platform", o.platform, "Behave as on this platform: desktop or android")
        ->type_name("NAME")
        ->capture_default_str()
        ->check(CLI::IsMember({"desktop", "android"}));
    app->add_option("--log-file", o.logFile, "Also write the engine log to this file")
        ->type_name("FILE");
    app->add_option("--level", o.level,
                    "Play this level (counted from 1): sets the session's current level before "
                    "the first scene")
        ->type_name("N");
    app->add_option("--player", o.player,
                    "Play this character (0 to 2): sets the session's current character before "
                    "the first scene")
        ->type_name("P");
    app->add_flag("--no-ads", o.noAds,
                  "Run without an advertising service (every request warns that it is absent)");
    app->add_option("--seed", o.seed,
                    "Seed of the run's random choices (default 1); the same seed and input "
                    "replay the same run")
        ->type_name("N")
        ->check(CLI::NonNegativeNumber);
    return app;
}

}  // namespace app
