/*
 * Reads a scenario, which is a JSON list of timed steps or a recorded run wrapped around such a
 * list, and plays it against the game clock. Parse checks shapes, values, names and hooks up
 * front, which leaves to Apply only what depends on the running scene. The steps are sorted by
 * time, and ApplyDue walks them with mNext, moving on only after a step succeeded. The first
 * failure is kept in mError and stops the playing for good. StepJson goes the other way and turns
 * a step back into the form Parse reads.
 */
#include "app/ScenarioPlayer.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>

#include "engine/core/Engine.h"
#include "engine/core/Input.h"
#include "engine/core/JsonText.h"
#include "engine/core/Keys.h"
#include "engine/core/Log.h"
#include "engine/core/Registry.h"
#include "engine/data/DataFiles.h"

namespace app {

using engine::Json;

namespace {
// A step counts as due a hair early, so that frame times summed in floating point still reach
// the times written in the file.
constexpr double kTimeTolerance = 1e-6;

std::string Seconds(double s) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.3f", s);
    return buffer;
}

// The members a step kind takes besides "at" and "step", which each step must have.
struct StepShape {
    const char* kind;
    std::vector<const char*> required;
    std::vector<const char*> optional;
};

// A kind added here also needs its branches in Parse, Apply and StepJson. Without them Parse would
// look for its name under "button", and Apply would log the step and do nothing else.
const std::vector<StepShape>& Shapes() {
    static const std::vector<StepShape> shapes = {
        {"axis", {"name", "value"}, {}},
        {"press", {"button"}, {}},
        {"hold", {"button"}, {}},
        {"release", {"button"}, {}},
        {"key", {"key"}, {"held"}},
        {"click", {"path"}, {}},
        {"close-ad", {}, {}},
        {"call", {"path", "operation"}, {"value"}},
    };
    return shapes;
}

std::string List(const std::vector<std::string>& names) {
    std::string list;
    for (const std::string& n : names) list += (list.empty() ? "" : ", ") + n;
    return list;
}

bool Contains(const std::vector<std::string>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

// The integer test must come before the general number test, which is true for integers too:
// otherwise 3 would be passed as the float 3.0. Reading an int relies on the range check in Parse,
// and the final string case on Parse having refused lists and objects.
engine::Arg ToArg(const Json& v) {
    if (v.is_null()) return {};
    if (v.is_boolean()) return v.get<bool>();
    if (v.is_number_integer()) return v.get<int>();
    if (v.is_number()) return v.get<float>();
    return v.get<std::string>();
}
}  // namespace

engine::Result<ScenarioPlayer> ScenarioPlayer::Parse(std::string_view text, const std::string& file,
                                                     ScenarioHooks hooks) {
    using R = engine::Result<ScenarioPlayer>;
    auto doc = engine::ParseJsonText(text, file);
    if (!doc) return R::Failure(doc.Error());
    ScenarioPlayer player;
    player.mFile = file;
    player.mHooks = std::move(hooks);
    // Points into doc, at the whole document or at its "steps", so the list is not copied and doc
    // must outlive the loop below.
    const Json* listPtr = &doc.Value();
    if (doc.Value().is_object()) {
        // A recorded run: the steps with what the run they came from was played with.
        const Json& run = doc.Value();
        for (auto it = run.begin(); it != run.end(); ++it)
            if (it.key() != "seed" && it.key() != "frameTime" && it.key() != "frames" &&
                it.key() != "steps")
                return R::Failure(file + ": unknown member \"" + it.key() +
                                  "\" (seed, frameTime, frames, steps)");
        if (!run.contains("steps"))
            return R::Failure(file + ": a recorded run needs the member \"steps\"");
        if (run.contains("seed")) {
            // Negative and fractional numbers fail this test, so -1 and 2.5 are both refused.
            if (!run["seed"].is_number_unsigned())
                return R::Failure(file + ": member \"seed\" must be a whole number >= 0");
            player.mSeed = run["seed"].get<std::uint64_t>();
        }
        if (run.contains("frameTime")) {
            const Json& f = run["frameTime"];
            // The comparisons are negated so that a value which compares false with everything
            // (NaN) is refused as well. Both limits are allowed: 0.0001 and 1 pass, 0 does not.
            if (!f.is_number() || !(f.get<double>() >= 0.0001) || !(f.get<double>() <= 1))
                return R::Failure(file + ": member \"frameTime\" must be seconds from 0.0001 to 1");
            player.mFrameTime = f.get<double>();
        }
        if (run.contains("frames")) {
            const Json& f = run["frames"];
            // Compared at 64 bits before the cast to int, so 3000000000 is refused instead of
            // turning into some other number.
            if (!f.is_number_unsigned() || f.get<std::uint64_t>() > INT32_MAX)
                return R::Failure(file + ": member \"frames\" must be a whole number >= 0");
            player.mFrames = static_cast<int>(f.get<std::uint64_t>());
        }
        listPtr = &run["steps"];
    }
    const Json& list = *listPtr;
    if (!list.is_array())
        return R::Failure(file + ": expected a list of steps, got " + engine::JsonTypeName(list));

    for (std::size_t i = 0; i < list.size(); ++i) {
        const Json& j = list[i];
        const std::string where = file + ": step " + std::to_string(i + 1);
        auto fail = [&](const std::string& what) { return R::Failure(where + ": " + what); };
        if (!j.is_object()) return fail("expected an object, got " + engine::JsonTypeName(j));
        if (!j.contains("step") || !j["step"].is_string())
            return fail("member \"step\" must name the step kind");
        ScenarioStep step;
        // Counted from 1 in file order. The sort below moves steps around, but messages at play
        // time can still name the place in the file.
        step.index = i + 1;
        step.kind = j["step"].get<std::string>();
        auto shape = std::find_if(Shapes().begin(), Shapes().end(),
                                  [&](const StepShape& s) { return step.kind == s.kind; });
        if (shape == Shapes().end())
            return fail("unknown step kind \"" + step.kind +
                        "\" (axis, press, hold, release, key, click, close-ad, call)");
        if (!j.contains("at") || !j["at"].is_number())
            return fail("member \"at\" must be a number of seconds");
        step.at = j["at"].get<double>();
        // Zero is a valid time, for a step due before anything has advanced. Infinity is refused
        // because such a step would never come due.
        if (!(step.at >= 0) || !std::isfinite(step.at))
            return fail("member \"at\" must not be negative");
        // Unknown members are an error rather than ignored, so a misspelt optional one, such as
        // "hold" for "held" in a key step, can't silently change what the step does.
        for (auto it = j.begin(); it != j.end(); ++it) {
            const std::string& key = it.key();
            const auto known = [&](const std::vector<const char*>& names) {
                return std::any_of(names.begin(), names.end(),
                                   [&](const char* n) { return key == n; });
            };
            if (key != "at" && key != "step" && !known(shape->required) && !known(shape->optional))
                return fail("unknown member \"" + key + "\" for a \"" + step.kind + "\" step");
        }
        // The code below indexes j without asking whether a member is there. As j is const,
        // operator[] may only be used with a key that exists, so this check has to come first.
        for (const char* member : shape->required)
            if (!j.contains(member))
                return fail("\"" + step.kind + "\" needs the member \"" + member + "\"");

        // Leaves `out` untouched when the member is not a text or is empty; the caller words the
        // error.
        const auto text = [&](const char* member, std::string& out) -> bool {
            if (!j[member].is_string() || j[member].get<std::string>().empty()) return false;
            out = j[member].get<std::string>();
            return true;
        };
        // step.name holds a different member for each kind: an axis name, a key name, an object
        // path or a button name.
        const char* nameMember = step.kind == "axis"                           ? "name"
                                 : step.kind == "key"                          ? "key"
                                 : step.kind == "click" || step.kind == "call" ? "path"
                                                                               : "button";
        if (step.kind != "close-ad" && !text(nameMember, step.name))
            return fail("member \"" + std::string(nameMember) + "\" must be a non-empty text");
        if (step.kind == "axis") {
            if (!j["value"].is_number()) return fail("member \"value\" must be a number");
            step.value = j["value"].get<float>();
        }
        if (step.kind == "key" && j.contains("held")) {
            if (!j["held"].is_boolean()) return fail("member \"held\" must be true or false");
            step.held = j["held"].get<bool>();
        }
        if (step.kind == "call") {
            if (!text("operation", step.operation))
                return fail("member \"operation\" must be a non-empty text");
            if (j.contains("value")) {
                const Json& v = j["value"];
                if (!v.is_null() && !v.is_boolean() && !v.is_number() && !v.is_string())
                    return fail("member \"value\" must be a number, a text or a boolean");
                // Signed and unsigned integers are stored differently and need a check each.
                // -3000000000 is caught here and 3000000000 by the next check, which compares
                // unsigned so that a huge value can't look negative. ToArg later reads the number
                // as an int.
                if (v.is_number_integer() && !v.is_number_unsigned() &&
                    (v.get<std::int64_t>() < INT32_MIN || v.get<std::int64_t>() > INT32_MAX))
                    return fail("member \"value\" is outside the integer range");
                if (v.is_number_unsigned() && v.get<std::uint64_t>() > INT32_MAX)
                    return fail("member \"value\" is outside the integer range");
                step.argument = v;
            }
        }

        // Hooks are tested while parsing, so a step that can't be played is reported at load and
        // not halfway through a run. Key and call steps go straight to the engine and need no
        // hook.
        const auto& h = player.mHooks;
        const bool wired = step.kind == "axis"                             ? bool(h.setAxis)
                           : step.kind == "press"                          ? bool(h.pressButton)
                           : step.kind == "hold" || step.kind == "release" ? bool(h.holdButton)
                           : step.kind == "click"                          ? bool(h.clickButton)
                           : step.kind == "close-ad" ? bool(h.closeAdvertisement)
                                                     : true;
        if (!wired)
            return fail("\"" + step.kind + "\" steps are not available in this build (no " +
                        (step.kind == "click"      ? "user interface"
                         : step.kind == "close-ad" ? "advertising placeholder"
                                                   : "touch input") +
                        ")");
        if (step.kind == "axis" && !Contains(h.axes, step.name))
            return fail("unknown axis \"" + step.name + "\" (" + List(h.axes) + ")");
        if ((step.kind == "press" || step.kind == "hold" || step.kind == "release") &&
            !Contains(h.buttons, step.name))
            return fail("unknown button \"" + step.name + "\" (" + List(h.buttons) + ")");
        if (step.kind == "key" && !engine::IsKeyName(step.name))
            return fail("unknown key \"" + step.name +
                        "\" (a letter, a digit, F1 to F12, Space, Escape, Return, Tab, "
                        "Backspace, Up, Down, Left, Right, Left or Right Shift, Ctrl or Alt)");
        player.mSteps.push_back(std::move(step));
    }
    // Stable, so steps with equal times keep their file order: a hold and a release both at 1.0
    // are applied as written. ApplyDue needs the order by time because it stops at the first step
    // that is not yet due.
    std::stable_sort(player.mSteps.begin(), player.mSteps.end(),
                     [](const ScenarioStep& a, const ScenarioStep& b) { return a.at < b.at; });
    return player;
}

engine::Result<ScenarioPlayer> ScenarioPlayer::Load(const std::string& path, ScenarioHooks hooks) {
    auto text = engine::ReadTextFile(path);
    if (!text) return engine::Result<ScenarioPlayer>::Failure("scenario " + text.Error());
    return Parse(text.Value(), path, std::move(hooks));
}

// Says nothing after a failure, since mError already tells why the steps stopped. With 5 steps and
// mNext at 3 it reports 2 steps, and the first of them is the earliest still due.
void ScenarioPlayer::ReportUnapplied(double end) const {
    if (!mError.empty() || Finished()) return;
    const std::size_t left = mSteps.size() - mNext;
    engine::Log::Warning(mFile + ": " + std::to_string(left) +
                         (left == 1 ? " step was" : " steps were") +
                         " not applied (the first is due at " + Seconds(mSteps[mNext].at) +
                         " s; the run ended at " + Seconds(end) + " s)");
}

// Applies the whole backlog up to `now`, so steps that fall between two frames are played together
// in time order. With the tolerance, a step at 0.5 is due when the summed time is 0.4999995.
bool ScenarioPlayer::ApplyDue(double now) {
    if (!mError.empty()) return false;
    while (mNext < mSteps.size() && mSteps[mNext].at <= now + kTimeTolerance) {
        // mNext stays on the failed step, and mError makes each later call return false at once.
        if (!Apply(mSteps[mNext])) return false;
        ++mNext;
    }
    return true;
}

// The result is false in each case, so a caller can record the reason and leave with one `return
// Fail(...)`.
bool ScenarioPlayer::Fail(const ScenarioStep& step, const std::string& what) {
    mError = mFile + ": step " + std::to_string(step.index) + " (\"" + step.kind + "\" at " +
             Seconds(step.at) + " s): " + what;
    return false;
}

bool ScenarioPlayer::Apply(const ScenarioStep& step) {
    const std::string quoted = "\"" + step.name + "\"";
    std::string line = "scenario at " + Seconds(step.at) + " s: " + step.kind;
    if (step.kind != "close-ad") line += " " + quoted;
    if (step.kind == "axis") line += " = " + engine::Json(step.value).dump();
    if (step.kind == "key") line += step.held ? " held" : " released";
    if (step.kind == "call") {
        line += " " + step.operation;
        if (!step.argument.is_null()) line += "(" + step.argument.dump() + ")";
    }
    // Checks first, then the line, then the step: the log reads in the order things happen.
    engine::SceneObject* callTarget = nullptr;
    const engine::Arg arg = step.kind == "call" ? ToArg(step.argument) : engine::Arg();
    if (step.kind == "call") {
        if (!engine::Engine::Exists()) return Fail(step, "no engine is running");
        // Looked up when the step is due, as the objects in the scene can change during the run.
        // For a call, step.name is the object's path.
        callTarget = engine::Engine::Get().ActiveScene().Find(step.name);
        if (!callTarget) return Fail(step, "no active object at " + quoted);
        // Two flags give two messages: no component knows the operation, or none takes this value.
        // An operation registered with void, meaning without a parameter, matches whatever value
        // the step carries.
        bool named = false, matches = false;
        for (const auto& c : callTarget->Components()) {
            named = named || c->Type().HasOperation(step.operation);
            matches = matches || c->Type().FindOperation(step.operation, arg.Type()) ||
                      c->Type().FindOperation(step.operation, typeid(void));
        }
        if (!named)
            return Fail(step, "object " + quoted + " has no operation \"" + step.operation + "\"");
        if (!matches)
            return Fail(step, "operation \"" + step.operation + "\" of object " + quoted +
                                  " does not take the value " + step.argument.dump());
    }
    engine::Log::Info(line);
    if (step.kind == "axis") {
        mHooks.setAxis(step.name, step.value);
    } else if (step.kind == "press") {
        mHooks.pressButton(step.name);
    } else if (step.kind == "hold" || step.kind == "release") {
        mHooks.holdButton(step.name, step.kind == "hold");
    } else if (step.kind == "key") {
        engine::Input::SetKeyHeld(step.name, step.held);
    } else if (step.kind == "click") {
        // The exception to checking before logging: only the hook can tell whether the button
        // exists, so a failed click has its line in the log already.
        const engine::ClickResult click = mHooks.clickButton(step.name);
        if (click == engine::ClickResult::NoButton) return Fail(step, "no button at " + quoted);
        // As a finger's tap on a covering panel: nothing is pressed and play goes on.
        if (click == engine::ClickResult::Refused) ++mRefusedClicks;
    } else if (step.kind == "close-ad") {
        mHooks.closeAdvertisement();
    } else if (step.kind == "call") {
        callTarget->SendMessage(step.operation, arg, engine::SendMode::RequireReceiver);
    }
    // Reached only by steps that did not fail. A refused click counts as applied and is passed on
    // too, so the listener sees the same sequence that was played.
    if (mApplied) mApplied(step);
    return true;
}

// The time is a separate parameter so that a caller can move a step without changing it, as
// RunRecorder::Applied does to keep its list in order. Only members listed in Shapes are written,
// because Parse refuses others.
engine::Json StepJson(const ScenarioStep& step, double at) {
    engine::Json j = engine::Json::object();
    j["at"] = at;
    j["step"] = step.kind;
    if (step.kind == "axis") {
        j["name"] = step.name;
        j["value"] = step.value;
    } else if (step.kind == "key") {
        j["key"] = step.name;
        // Written only for a release; a key step without "held" stands for a key going down.
        if (!step.held) j["held"] = false;
    } else if (step.kind == "close-ad") {
    } else if (step.kind == "click" || step.kind == "call") {
        j["path"] = step.name;
        if (step.kind == "call") {
            j["operation"] = step.operation;
            // A call without an argument is written without "value", the same form in which it can
            // be given to Parse.
            if (!step.argument.is_null()) j["value"] = step.argument;
        }
    } else {
        // What remains is press, hold and release, which all name a button.
        j["button"] = step.name;
    }
    return j;
}

}  // namespace app
