/*
 * Builds the command-line parser for the robotruck program and turns its failures into one-line
 * messages. Each option is bound to a field of the caller's CommandLine, so parsing fills that
 * struct directly and a field whose option is absent keeps its default. Small validators check the
 * raw text first and answer with a "must be ..." sentence that quotes what was typed. UsageMessage
 * then reshapes the library's error text, and it relies on that same "must be " opening.
 * Program::Start uses both: it parses, prints the message and ends with the usage exit status.
 */
#include "app/CommandLine.h"

#include <CLI/CLI.hpp>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

#include "engine/data/Content.h"

#ifndef ROBOTRUCK_VERSION
// Used when the build does not define the macro, so that Version() still has a string to return.
#define ROBOTRUCK_VERSION "unknown"
#endif

namespace app {

namespace {
// CLI11's own range checks print both bounds in full (300 digits for a double) and let nan
// through, since nan fails no comparison; these say in words what an option takes.
std::string Got(const std::string& text) {
    return " (got \"" + text + "\")";
}

// Accepts text that is entirely one decimal integer from `min` to INT_MAX. The value is parsed as
// long long, so 3000000000 is read correctly and then refused by the INT_MAX test instead of
// wrapping.
CLI::Validator WholeNumber(long long min, const std::string& words) {
    return CLI::Validator(
        [min, words](std::string& text) -> std::string {
            long long value = 0;
            const char* end = text.data() + text.size();
            // from_chars ignores the locale and takes neither leading spaces nor a plus sign. It
            // stops at the first character it cannot use: "12x" gives 12 with `at` on the x, which
            // is why `at` is compared with `end`.
            const auto [at, ec] = std::from_chars(text.data(), end, value);
            if (text.empty() || ec != std::errc() || at != end || value < min || value > INT_MAX)
                return "must be " + words + Got(text);
            // To CLI11 an empty string means the value passed; any other text is the error.
            return {};
        },
        "");
}

// Seconds: a finite number above 0 and, when `max` is given, not above it.
CLI::Validator Seconds(double min, double max, const std::string& words) {
    return CLI::Validator(
        [min, max, words](std::string& text) -> std::string {
            double value = 0;
            const char* end = text.data() + text.size();
            const auto [at, ec] = std::from_chars(text.data(), end, value);
            // from_chars also parses "inf" and "nan". The isfinite test is what stops them: nan
            // fails no comparison, and inf is not above a `max` of HUGE_VAL. The separate `value
            // <= 0` refuses 0 even when `min` is 0.
            if (text.empty() || ec != std::errc() || at != end || !std::isfinite(value) ||
                value < min || value <= 0 || value > max)
                return "must be " + words + Got(text);
            return {};
        },
        "");
}

// Accepts exactly one of `names`, matching case. The names and the joined list are captured by
// value because the validator outlives this call.
CLI::Validator OneOf(std::vector<std::string> names) {
    std::string list;
    // The separator goes before every name but the first, giving "desktop, android".
    for (const std::string& n : names) list += (list.empty() ? "" : ", ") + n;
    return CLI::Validator(
        [names, list](std::string& text) -> std::string {
            for (const std::string& n : names)
                if (text == n) return {};
            return "must be one of " + list + Got(text);
        },
        "");
}
}  // namespace

const char* Version() {
    return ROBOTRUCK_VERSION;
}

// The callbacks below keep a reference to `o` and write to it during parsing, not while the parser
// is being built.
std::unique_ptr<CLI::App> MakeCommandLineParser(CommandLine& o) {
    auto app = std::make_unique<CLI::App>(
        "Robotruck: a robot that turns into a monster truck.\n"
        "Without a window the program runs headless on a fixed simulated frame time and prints "
        "the engine log, one \"level: text\" line per entry: info lines on standard output, "
        "warnings and errors on standard error; a run of identical lines is shown once with a "
        "count (--log-file keeps every line).",
        "robotruck");
    app->footer(
        "Exit status: 0 the run finished; 1 the run could not do what was asked (content, "
        "scene, scenario, data directory, a log, recording or screenshot that cannot be "
        "written, or a level or character the scene does not define); 2 a usage error (unknown "
        "option, bad value).");
    // The content folder in use goes with the version, so that an installation can be checked.
    app->set_version_flag(
        "--version", std::function<std::string()>([] {
            // Runs only when --version is parsed, so the content folder is not looked up on other
            // runs.
            return std::string("robotruck ") + Version() +
                   "\ncontent: " + engine::Content::Directory() +
                   (engine::Content::Found() ? "" : " (not found: no build.json there)");
        }),
        "Print the version and the content folder in use, then exit");
    app->add_flag("--headless", o.headless,
                  "Run without a window, stepping the game on a fixed simulated frame time");
    app->add_option("--scenario", o.scenario,
                    "JSON list of timed input steps to play: "
                    "{\"at\": seconds, \"step\": axis|press|hold|release|key|click|call, ...}")
        ->type_name("FILE");
    app->add_flag("--developer", o.developer,
                  "Show the scenes' automation buttons (task done, lose, pause timer, ...)");
    // Hidden, and only with --developer: a way to see what a crash leaves on the console and in
    // the log.
    app->add_option("--crash", o.crash, "Crash on purpose: abort, segfault or double-free")
        ->group("")
        ->check(OneOf({"abort", "segfault", "double-free"}));
    app->add_option("--frames", o.frames, "Stop after N frames")
        ->type_name("N")
        ->check(WholeNumber(0, "a whole number ≥ 0"));
    app->add_option("--seconds", o.seconds, "Stop after S seconds of simulated time")
        ->type_name("S")
        ->check(Seconds(0, HUGE_VAL, "a number of seconds above 0"));
    // The callback records that the option was given, which the value alone cannot show: someone
    // may type the default. Program::Start lets a scenario's recorded frame time replace this one
    // only when the flag is false.
    app->add_option("--frame-time", o.frameTime, "Simulated seconds per frame, 0.0001 to 1")
        ->type_name("S")
        ->capture_default_str()
        ->check(Seconds(0.0001, 1.0, "a number of seconds from 0.0001 to 1"))
        ->each([&o](const std::string&) { o.frameTimeGiven = true; });
    app->add_option("--data-dir", o.dataDir,
                    "Persistent data directory (default $XDG_DATA_HOME/robotruck, else "
                    "$HOME/.local/share/robotruck)")
        ->type_name("DIR");
    // The option is kept in a variable so that --scene-file can exclude it; giving both is a parse
    // error.
    auto* scene = app->add_option("--scene", o.scene,
                                  "Start in the scene of this name from the build list "
                                  "(default and empty: the first)")
                      ->type_name("NAME");
    app->add_option("--scene-file", o.sceneFile, "Start in a scene file outside the build list")
        ->type_name("PATH")
        ->excludes(scene);
    app->add_option("--platform", o.platform, "Behave as on this platform: desktop or android")
        ->type_name("NAME")
        ->capture_default_str()
        ->check(OneOf({"desktop", "android"}));
    app->add_option("--log-file", o.logFile,
                    "Also write the engine log to this file, every line (no folding, no filter)")
        ->type_name("FILE");
    app->add_option_function<std::string>(
           "--log-level",
           [&o](const std::string& name) {
               // The check below admits three names only, so the last branch stands for "info".
               o.logLevel = name == "error"     ? engine::LogLevel::Error
                            : name == "warning" ? engine::LogLevel::Warning
                                                : engine::LogLevel::Info;
           },
           "Lowest level shown on the console: info (default), warning or error")
        ->type_name("LEVEL")
        ->check(OneOf({"info", "warning", "error"}));
    // Any int passes here because the number of levels is known only once the start scene is read.
    // CheckSessionChoices tests the range then, so --level 0 in a scene with a gameplay controller
    // ends with status 1, not the usage status 2.
    app->add_option("--level", o.level,
                    "Play this level (counted from 1) of the start scene's gameplay controller")
        ->type_name("N")
        ->check(WholeNumber(INT_MIN, "a whole number"));
    // The range is likewise left to CheckSessionChoices, where 0 is the first valid character.
    app->add_option("--player", o.player,
                    "Play this character (from 0), as the player selection chooses it")
        ->type_name("P")
        ->check(WholeNumber(INT_MIN, "a whole number"));
    app->add_flag("--no-ads", o.noAds,
                  "Run without an advertising service (every request warns that it is absent)");
    app->add_option("--screenshot", o.screenshot,
                    "Write a PNG of the window's last frame at the end of the run")
        ->type_name("FILE");
    app->add_option_function<std::string>(
           "--window-size",
           [&o](const std::string& size) {
               // Phones' shapes are checked with it: 1600x720 is a 20:9 screen.
               int w = 0, h = 0;
               char x = 0, rest = 0;
               // The final %c catches trailing text: "1600x720" converts three items, "1600x720p"
               // four and "1600x" two, so only exactly three is accepted.
               if (std::sscanf(size.c_str(), "%d%c%d%c", &w, &x, &h, &rest) != 3 || x != 'x' ||
                   w < 320 || h < 240 || w > 7680 || h > 4320)
                   throw CLI::ValidationError("--window-size",
                                              "WxH between 320x240 and 7680x4320, as 1600x720");
               // Stored only after both numbers pass, so a refused size leaves the defaults in
               // place.
               o.windowWidth = w;
               o.windowHeight = h;
           },
           "Open the window at this size (default 1280x720)")
        ->type_name("WxH");
    // Without the option the seed stays unset rather than 1, which lets Program::Start take a
    // scenario's recorded seed before falling back to the default.
    app->add_option("--seed", o.seed,
                    "Seed of the run's random choices (default 1); the same seed and input "
                    "replay the same run")
        ->type_name("N")
        ->check(WholeNumber(0, "a whole number ≥ 0"));
    app->add_option("--record", o.record,
                    "Record the run's input to FILE as a scenario with the seed, frame time and "
                    "length; --scenario FILE replays it (with the same start options and data)")
        ->type_name("FILE");
    return app;
}

// Rewrites only messages of the form "--option: reason" whose reason it recognises; everything
// else is returned unchanged.
std::string UsageMessage(const std::exception& error) {
    std::string text = error.what();
    if (text.rfind("--", 0) != 0) return text;
    const std::size_t colon = text.find(": ");
    // A space before the first colon means the text is a sentence that merely starts with an
    // option, not an option name followed by its reason.
    if (colon == std::string::npos || text.find(' ') < colon) return text;
    const std::string option = text.substr(0, colon);
    const std::string rest = text.substr(colon + 2);
    // CLI11 writes a failed check as "--frames: must be ..."; the sentence reads without it.
    if (rest.rfind("must be ", 0) == 0) return option + " " + rest;
    // This must match CLI11's wording for a repeated option. "--frames: At Most 1 required but
    // received 2" becomes "--frames can be given once (got it 2 times)".
    const std::string twice = "At Most 1 required but received ";
    if (rest.rfind(twice, 0) == 0)
        return option + " can be given once (got it " + rest.substr(twice.size()) + " times)";
    // The --window-size error ends up here, since its reason starts with "WxH" and not "must be ".
    return text;
}

}  // namespace app
