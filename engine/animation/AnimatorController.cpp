/*
 * Turns the JSON text of an animator controller into a checked AnimatorController, keeps loaded
 * ones by path, and computes the clip weights of blended states. Load looks in the cache, reads
 * and parses the text on a miss, and hands the JSON to FromJson, which runs a fresh
 * ControllerReader over it. The reader goes from the root down through parameters, layers, states
 * and transitions, in that order, because names are resolved to indexes as they are met. Its first
 * error stops the whole read, so a caller gets either a complete definition or a message, not a
 * half-filled one. BlendDef::Weights relies on what the reader enforced: distinct clip positions,
 * sorted when there is one axis.
 */
#include "engine/animation/AnimatorController.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <sstream>

#include "engine/animation/StateBehaviour.h"
#include "engine/core/Context.h"
#include "engine/core/FieldCodec.h"
#include "engine/core/JsonText.h"
#include "engine/data/Content.h"
#include "engine/data/DataFiles.h"

namespace engine {

// Used to word error messages. ReadParameter compares the type texts itself, so changing a name
// here doesn't change what a controller may contain.
std::string_view ParameterTypeName(ParameterType type) {
    switch (type) {
        case ParameterType::Float:
            return "float";
        case ParameterType::Int:
            return "int";
        case ParameterType::Bool:
            return "bool";
        case ParameterType::Trigger:
            return "trigger";
    }
    // Reached only by a value that none of the cases names.
    return "?";
}

namespace {
using ControllerPtr = std::shared_ptr<const AnimatorController>;

// Holds the loaded definitions by the relative path they were asked for, not by the full path. The
// transparent std::less<> lets Load search with a string_view without building a string first.
struct ControllerCache {
    std::map<std::string, ControllerPtr, std::less<>> controllers;
};

// The map lives in the context's state rather than in a static, so its lifetime follows that
// state.
std::map<std::string, ControllerPtr, std::less<>>& Cache() {
    return ContextState<ControllerCache>().controllers;
}

struct ModeName {
    const char* name;
    ConditionMode mode;
};
// Texts accepted as a condition's "mode". They are compared exactly, including case, and a text
// that isn't in this table fails the read.
constexpr ModeName kModes[] = {
    {"if", ConditionMode::If},           {"ifNot", ConditionMode::IfNot},
    {"greater", ConditionMode::Greater}, {"less", ConditionMode::Less},
    {"equals", ConditionMode::Equals},   {"notEqual", ConditionMode::NotEqual},
};

// Decides which comparisons a parameter type allows: a trigger can only be tested for being set, a
// bool for either value, a float for order, and an int for order or equality. A float condition
// with "equals" is therefore a load error.
bool ModeFits(ParameterType type, ConditionMode mode) {
    switch (type) {
        case ParameterType::Trigger:
            return mode == ConditionMode::If;
        case ParameterType::Bool:
            return mode == ConditionMode::If || mode == ConditionMode::IfNot;
        case ParameterType::Float:
            return mode == ConditionMode::Greater || mode == ConditionMode::Less;
        case ParameterType::Int:
            return mode == ConditionMode::Greater || mode == ConditionMode::Less ||
                   mode == ConditionMode::Equals || mode == ConditionMode::NotEqual;
    }
    return false;
}
}  // namespace

// Reads one definition; the first error wins and names the member path.
class ControllerReader {
public:
    // One reader serves one read: mError is never cleared, so a second read through the same
    // reader would report the first one's failure.
    explicit ControllerReader(std::string source) : mSource(std::move(source)) {}

    // Fills a mutable controller and gives it out as const only after ReadRoot has succeeded. On
    // failure the partly filled object is dropped with its shared_ptr.
    Result<ControllerPtr> Read(const Json& json) {
        auto controller = std::make_shared<AnimatorController>();
        controller->mSource = mSource;
        if (!ReadRoot(json, *controller)) return Result<ControllerPtr>::Failure(mError);
        return Result<ControllerPtr>(ControllerPtr(std::move(controller)));
    }

private:
    // Returns false so that a caller can report and leave in one statement. An earlier message is
    // kept, which makes the innermost and first problem the one reported. The result reads like
    // "source: layers[0].states[2].speed: ...", and an empty path leaves out the middle part.
    bool Fail(const std::string& path, const std::string& what) {
        if (mError.empty()) mError = mSource + ": " + (path.empty() ? "" : path + ": ") + what;
        return false;
    }

    // Runs before an object's members are read, so the readers after it can count on having an
    // object. Rejecting unknown members turns a misspelt optional key, such as "sped" for "speed",
    // into an error instead of a silently used default.
    bool Allowed(const Json& j, const std::string& path, std::initializer_list<const char*> keys) {
        if (!j.is_object()) return Fail(path, "expected an object, got " + JsonTypeName(j));
        for (const auto& [key, value] : j.items()) {
            bool known = false;
            for (const char* k : keys) known = known || key == k;
            if (!known) return Fail(path, "unknown member \"" + key + "\"");
        }
        return true;
    }

    // An empty text is an error even for an optional member. Callers depend on this: when the call
    // succeeds and out is still empty, the member was absent.
    bool Text(const Json& j, const char* key, const std::string& path, std::string& out,
              bool required) {
        auto it = j.find(key);
        if (it == j.end())
            return required ? Fail(path, std::string("missing \"") + key + "\"") : true;
        if (!it->is_string() || it->get<std::string>().empty())
            return Fail(path + "." + key, "expected a non-empty text, got " + it->dump());
        out = it->get<std::string>();
        return true;
    }

    // A missing member succeeds and leaves out as it was, so the default that the definition
    // struct came with stays in force. Integer and Flag work the same way.
    bool Number(const Json& j, const char* key, const std::string& path, float& out) {
        auto it = j.find(key);
        if (it == j.end()) return true;
        if (!it->is_number() || !std::isfinite(it->get<double>()))
            return Fail(path + "." + key, "expected a number, got " + it->dump());
        out = it->get<float>();
        return true;
    }

    // Tests the JSON number's kind, not its value, so 2 is accepted while 2.0 is an error.
    bool Integer(const Json& j, const char* key, const std::string& path, int& out) {
        auto it = j.find(key);
        if (it == j.end()) return true;
        if (!it->is_number_integer())
            return Fail(path + "." + key, "expected an integer, got " + it->dump());
        out = it->get<int>();
        return true;
    }

    bool Flag(const Json& j, const char* key, const std::string& path, bool& out) {
        auto it = j.find(key);
        if (it == j.end()) return true;
        if (!it->is_boolean())
            return Fail(path + "." + key, "expected a boolean, got " + it->dump());
        out = it->get<bool>();
        return true;
    }

    // Gives three outcomes: the array, the shared empty array when the member is missing, or null
    // after an error has been recorded. Callers can loop without a special case for a missing
    // member, but must test for null first.
    const Json* Array(const Json& j, const char* key, const std::string& path) {
        auto it = j.find(key);
        if (it == j.end()) return &mEmpty;
        if (!it->is_array()) {
            Fail(path + "." + key, "expected an array, got " + JsonTypeName(*it));
            return nullptr;
        }
        return &*it;
    }

    // Parameters are read before layers because blends and conditions look them up in c by name.
    // The order of the members in the JSON doesn't matter.
    bool ReadRoot(const Json& json, AnimatorController& c) {
        if (!Allowed(json, "", {"parameters", "layers"})) return false;
        const Json* params = Array(json, "parameters", "");
        if (!params) return false;
        for (std::size_t i = 0; i < params->size(); ++i)
            if (!ReadParameter((*params)[i], "parameters[" + std::to_string(i) + "]", c))
                return false;
        const Json* layers = Array(json, "layers", "");
        if (!layers) return false;
        if (layers->empty()) return Fail("layers", "a controller needs at least one layer");
        for (std::size_t i = 0; i < layers->size(); ++i) {
            // The layer is appended before it is read and filled in place. The reference from
            // back() stays valid because ReadLayer adds nothing to c.mLayers.
            c.mLayers.emplace_back();
            if (!ReadLayer((*layers)[i], "layers[" + std::to_string(i) + "]", c, c.mLayers.back()))
                return false;
        }
        // Numbers all behaviours of the controller in one flat sequence, across layers and states.
        // States with 2, 0 and 3 behaviours get firstBehaviour 0, 2 and 2, and the total is 5.
        // This has to wait until every state is read and its behaviour count is final.
        std::size_t next = 0;
        for (LayerDef& layer : c.mLayers)
            for (StateDef& state : layer.states) {
                state.firstBehaviour = next;
                next += state.behaviours.size();
            }
        c.mBehaviourCount = next;
        return true;
    }

    bool ReadParameter(const Json& j, const std::string& path, AnimatorController& c) {
        if (!Allowed(j, path, {"name", "type", "default"})) return false;
        ParameterDef p;
        std::string type;
        if (!Text(j, "name", path, p.name, true) || !Text(j, "type", path, type, true))
            return false;
        // The parameter isn't in the list yet at this point, so a hit can only be an earlier one
        // with the same name.
        if (c.FindParameter(p.name) >= 0)
            return Fail(path, "a second parameter named \"" + p.name + "\"");
        if (type == "float") {
            p.type = ParameterType::Float;
            if (!Number(j, "default", path, p.defaultFloat)) return false;
        } else if (type == "int") {
            p.type = ParameterType::Int;
            if (!Integer(j, "default", path, p.defaultInt)) return false;
        } else if (type == "bool") {
            p.type = ParameterType::Bool;
            if (!Flag(j, "default", path, p.defaultBool)) return false;
        } else if (type == "trigger") {
            p.type = ParameterType::Trigger;
            // Only presence is tested, so even a default of false is rejected for a trigger.
            if (j.contains("default")) return Fail(path, "a trigger has no default");
        } else {
            return Fail(path + ".type",
                        "unknown parameter type \"" + type + "\" (float, int, bool or trigger)");
        }
        c.mParameters.push_back(std::move(p));
        return true;
    }

    // Reads the states before the default state and the transitions, since both name states and
    // are stored as indexes into layer.states. A transition may therefore point to a state that is
    // listed after its source.
    bool ReadLayer(const Json& j, const std::string& path, AnimatorController& c, LayerDef& layer) {
        if (!Allowed(j, path, {"name", "ikPass", "defaultState", "states", "transitions"}))
            return false;
        if (!Text(j, "name", path, layer.name, true) || !Flag(j, "ikPass", path, layer.ikPass))
            return false;
        // The layer being read is already the last element, so the loop stops one short of it;
        // otherwise it would find its own name.
        for (std::size_t i = 0; i + 1 < c.mLayers.size(); ++i)
            if (c.mLayers[i].name == layer.name)
                return Fail(path, "a second layer named \"" + layer.name + "\"");
        const Json* states = Array(j, "states", path);
        if (!states) return false;
        if (states->empty()) return Fail(path + ".states", "a layer needs at least one state");
        for (std::size_t i = 0; i < states->size(); ++i) {
            layer.states.emplace_back();
            if (!ReadState((*states)[i], path + ".states[" + std::to_string(i) + "]", c, layer,
                           layer.states.back()))
                return false;
        }
        std::string defaultState;
        if (!Text(j, "defaultState", path, defaultState, false)) return false;
        // Without a "defaultState" member the layer keeps the index that LayerDef starts with.
        if (!defaultState.empty()) {
            layer.defaultState = IndexOf(layer, defaultState);
            if (layer.defaultState < 0)
                return Fail(path + ".defaultState", "no state named \"" + defaultState + "\"");
        }
        const Json* transitions = Array(j, "transitions", path);
        if (!transitions) return false;
        for (std::size_t i = 0; i < transitions->size(); ++i)
            if (!ReadTransition((*transitions)[i], path + ".transitions[" + std::to_string(i) + "]",
                                c, layer))
                return false;
        return true;
    }

    // Returns the first match, which the duplicate check in ReadState makes use of.
    static int IndexOf(const LayerDef& layer, std::string_view name) {
        for (std::size_t i = 0; i < layer.states.size(); ++i)
            if (layer.states[i].name == name) return static_cast<int>(i);
        return -1;
    }

    // Expects s to be the last element of layer.states. Clip count and length are settled before
    // the events are read, because event times are checked against the length.
    bool ReadState(const Json& j, const std::string& path, const AnimatorController& c,
                   const LayerDef& layer, StateDef& s) {
        if (!Allowed(j, path,
                     {"name", "clips", "length", "loop", "speed", "rootVelocity", "rootTurnSpeed",
                      "blend", "events", "behaviours"}))
            return false;
        if (!Text(j, "name", path, s.name, true)) return false;
        // The state is already in the layer, so its own name is always found. If the first match
        // isn't the last index, an earlier state has the same name: with "Idle" at 0 and again at
        // 3, IndexOf gives 0 and not 3.
        if (IndexOf(layer, s.name) != static_cast<int>(layer.states.size()) - 1)
            return Fail(path, "a second state named \"" + s.name + "\"");
        // A blend sets the clip count and the length itself, so members that would compete with it
        // are refused. That also means the reads below find no "clips" or "length" and leave the
        // blend's values untouched.
        if (auto it = j.find("blend"); it != j.end()) {
            for (const char* key : {"clips", "length", "rootVelocity", "rootTurnSpeed"})
                if (j.contains(key))
                    return Fail(path + "." + key,
                                "a blended state takes it from its blend's clips");
            if (!ReadBlend(*it, path + ".blend", c, s)) return false;
        }
        if (!Integer(j, "clips", path, s.clipCount) || !Number(j, "length", path, s.length) ||
            !Flag(j, "loop", path, s.loop) || !Number(j, "speed", path, s.speed) ||
            !Number(j, "rootTurnSpeed", path, s.rootTurnSpeed))
            return false;
        if (s.clipCount < 0) return Fail(path + ".clips", "the clip count cannot be negative");
        if (!(s.length > 0)) return Fail(path + ".length", "the length must be above 0 seconds");
        if (s.speed < 0) return Fail(path + ".speed", "the speed cannot be negative");
        if (auto it = j.find("rootVelocity"); it != j.end()) {
            ReadContext ctx;
            if (!FieldCodec<Vec3>::Read(s.rootVelocity, *it, ctx))
                return Fail(path + ".rootVelocity", "expected three numbers, got " + it->dump());
        }
        const Json* events = Array(j, "events", path);
        if (!events) return false;
        for (std::size_t i = 0; i < events->size(); ++i) {
            const std::string at = path + ".events[" + std::to_string(i) + "]";
            const Json& e = (*events)[i];
            if (!Allowed(e, at, {"time", "function"})) return false;
            ClipEventDef def;
            if (!e.contains("time")) return Fail(at, "missing \"time\"");
            if (!Number(e, "time", at, def.time) || !Text(e, "function", at, def.function, true))
                return false;
            // Both ends are allowed. For a plain state the time is in seconds of the clip. For a
            // blended one the length is 1, so the time is a fraction of a pass: 0.5 is halfway and
            // 1.2 is an error.
            if (def.time < 0 || def.time > s.length) {
                std::ostringstream what;
                what << "time " << def.time << " lies outside the clip (0 to " << s.length
                     << (s.blended ? " of a pass)" : " s)");
                return Fail(at + ".time", what.str());
            }
            s.events.push_back(std::move(def));
        }
        // Puts the events in time order whatever order the JSON has. The sort is stable, so events
        // at the same time keep their written order.
        std::stable_sort(
            s.events.begin(), s.events.end(),
            [](const ClipEventDef& a, const ClipEventDef& b) { return a.time < b.time; });
        const Json* behaviours = Array(j, "behaviours", path);
        if (!behaviours) return false;
        for (std::size_t i = 0; i < behaviours->size(); ++i) {
            const std::string at = path + ".behaviours[" + std::to_string(i) + "]";
            const Json& b = (*behaviours)[i];
            if (!Allowed(b, at, {"type", "fields"})) return false;
            BehaviourDef def;
            if (!Text(b, "type", at, def.type, true)) return false;
            if (auto it = b.find("fields"); it != b.end()) def.fields = *it;
            // Made once here so that a wrong type or field fails the load, not some later frame.
            auto probe = StateBehaviours::Create(def, mSource + ": " + at);
            // The created behaviour is thrown away at the end of the iteration; only the
            // definition is stored. Its error is taken over without Fail, because the source and
            // path were already passed to Create and a second prefix would repeat them.
            if (!probe) {
                if (mError.empty()) mError = probe.Error();
                return false;
            }
            s.behaviours.push_back(std::move(def));
        }
        return true;
    }

    // Resolves the axes first, since their number decides how each clip's position is read, and
    // then the clips. The parameters must already be in c.
    bool ReadBlend(const Json& j, const std::string& path, const AnimatorController& c,
                   StateDef& s) {
        if (!Allowed(j, path, {"parameters", "clips"})) return false;
        const Json* names = Array(j, "parameters", path);
        if (!names) return false;
        if (names->empty() || names->size() > 2)
            return Fail(path + ".parameters", "give one or two float parameter names");
        // The second axis stays -1 when only one parameter is named. Since the first is a valid
        // index by then, the equality test further down can't trigger for a single axis.
        int axes[2] = {-1, -1};
        for (std::size_t i = 0; i < names->size(); ++i) {
            const std::string at = path + ".parameters[" + std::to_string(i) + "]";
            const Json& n = (*names)[i];
            if (!n.is_string()) return Fail(at, "expected a parameter name, got " + n.dump());
            axes[i] = c.FindParameter(n.get<std::string>());
            if (axes[i] < 0) return Fail(at, "no parameter \"" + n.get<std::string>() + "\"");
            if (c.mParameters[axes[i]].type != ParameterType::Float)
                return Fail(at, "\"" + n.get<std::string>() + "\" is a " +
                                    std::string(ParameterTypeName(c.mParameters[axes[i]].type)) +
                                    " parameter; a blend needs float parameters");
        }
        if (axes[0] == axes[1]) return Fail(path + ".parameters", "the two axes are one parameter");
        BlendDef& blend = s.blend;
        blend.parameterX = axes[0];
        blend.parameterY = axes[1];
        const Json* clips = Array(j, "clips", path);
        if (!clips) return false;
        if (clips->empty()) return Fail(path + ".clips", "a blend needs at least one clip");
        for (std::size_t i = 0; i < clips->size(); ++i) {
            const std::string at = path + ".clips[" + std::to_string(i) + "]";
            const Json& cj = (*clips)[i];
            if (!Allowed(cj, at, {"position", "length", "rootVelocity", "rootTurnSpeed"}))
                return false;
            BlendClipDef clip;
            auto pos = cj.find("position");
            if (pos == cj.end()) return Fail(at, "missing \"position\"");
            ReadContext ctx;
            // With two axes a position is a pair, with one it is a plain number stored in x. The
            // unused y then has the same default in every clip, so the duplicate test below
            // effectively compares x alone.
            const bool read = blend.TwoD() ? FieldCodec<Vec2>::Read(clip.position, *pos, ctx)
                                           : FieldCodec<float>::Read(clip.position.x, *pos, ctx);
            if (!read)
                return Fail(at + ".position", std::string(blend.TwoD() ? "expected two numbers"
                                                                       : "expected a number") +
                                                  ", got " + pos->dump());
            if (!Number(cj, "length", at, clip.length) ||
                !Number(cj, "rootTurnSpeed", at, clip.rootTurnSpeed))
                return false;
            if (!(clip.length > 0))
                return Fail(at + ".length", "the length must be above 0 seconds");
            if (auto it = cj.find("rootVelocity"); it != cj.end())
                if (!FieldCodec<Vec3>::Read(clip.rootVelocity, *it, ctx))
                    return Fail(at + ".rootVelocity", "expected three numbers, got " + it->dump());
            // Two clips at one position would make Weights divide by zero, as it divides by the
            // distance between clips. Sorting happens after this loop, so the clip number in the
            // message is still the one in the JSON.
            for (std::size_t k = 0; k < blend.clips.size(); ++k)
                if (blend.clips[k].position == clip.position)
                    return Fail(at + ".position",
                                "clip " + std::to_string(k) + " already sits at " + pos->dump());
            blend.clips.push_back(clip);
        }
        // Weights looks for the neighbouring pair in ascending order, so a one-axis blend must be
        // sorted. Clip indexes then follow the position: clips written at 4, 0 and 2 are stored as
        // 0, 2 and 4, and the first one written becomes index 2. Two-axis blends keep the written
        // order.
        if (!blend.TwoD())
            std::stable_sort(blend.clips.begin(), blend.clips.end(),
                             [](const BlendClipDef& a, const BlendClipDef& b) {
                                 return a.position.x < b.position.x;
                             });
        s.blended = true;
        s.clipCount = static_cast<int>(blend.clips.size());
        // A nominal length of one pass, not seconds; the clips keep their own lengths in seconds.
        // ReadState checks event times against it.
        s.length = 1;
        return true;
    }

    // Reads one transition and files it either under its source state or in the layer's any-state
    // list. Needs all states of the layer to be present.
    bool ReadTransition(const Json& j, const std::string& path, const AnimatorController& c,
                        LayerDef& layer) {
        if (!Allowed(j, path,
                     {"from", "anyState", "to", "conditions", "exitTime", "duration",
                      "canTransitionToSelf"}))
            return false;
        TransitionDef t;
        bool anyState = false;
        std::string from, to;
        if (!Flag(j, "anyState", path, anyState) || !Text(j, "from", path, from, false) ||
            !Text(j, "to", path, to, true))
            return false;
        // True when both are given or neither is, and both cases are errors. With anyState true
        // and from "Idle" it compares true with true; with both left out, false with false.
        if (anyState == !from.empty())
            return Fail(path, "give either \"from\" or \"anyState\": true");
        if (!anyState) {
            t.from = IndexOf(layer, from);
            if (t.from < 0) return Fail(path + ".from", "no state named \"" + from + "\"");
        }
        t.to = IndexOf(layer, to);
        if (t.to < 0) return Fail(path + ".to", "no state named \"" + to + "\"");
        // Presence is recorded apart from the value, so an exit time of 0 still counts as having
        // one.
        t.hasExitTime = j.contains("exitTime");
        if (!Number(j, "exitTime", path, t.exitTime) || !Number(j, "duration", path, t.duration) ||
            !Flag(j, "canTransitionToSelf", path, t.canTransitionToSelf))
            return false;
        if (t.exitTime < 0) return Fail(path + ".exitTime", "the exit time cannot be negative");
        if (t.duration < 0) return Fail(path + ".duration", "the duration cannot be negative");
        if (t.canTransitionToSelf && !anyState)
            return Fail(path + ".canTransitionToSelf", "only \"anyState\" transitions have it");
        const Json* conditions = Array(j, "conditions", path);
        if (!conditions) return false;
        for (std::size_t i = 0; i < conditions->size(); ++i) {
            const std::string at = path + ".conditions[" + std::to_string(i) + "]";
            const Json& cj = (*conditions)[i];
            if (!Allowed(cj, at, {"parameter", "mode", "threshold"})) return false;
            std::string name, mode;
            if (!Text(cj, "parameter", at, name, true) || !Text(cj, "mode", at, mode, true))
                return false;
            ConditionDef cond;
            // Stored as an index into the controller's parameters, so their order must not change
            // after the read.
            cond.parameter = c.FindParameter(name);
            if (cond.parameter < 0) return Fail(at + ".parameter", "no parameter \"" + name + "\"");
            bool known = false;
            for (const ModeName& m : kModes)
                if (mode == m.name) {
                    cond.mode = m.mode;
                    known = true;
                }
            if (!known) return Fail(at + ".mode", "unknown mode \"" + mode + "\"");
            const ParameterType type = c.mParameters[cond.parameter].type;
            if (!ModeFits(type, cond.mode))
                return Fail(at + ".mode", "mode \"" + mode + "\" does not apply to the " +
                                              std::string(ParameterTypeName(type)) +
                                              " parameter \"" + name + "\"");
            // Numeric conditions must state a threshold, and the others must not, so a condition
            // never carries a number that has no effect.
            const bool numeric = type == ParameterType::Float || type == ParameterType::Int;
            if (numeric && !cj.contains("threshold")) return Fail(at, "missing \"threshold\"");
            if (!numeric && cj.contains("threshold"))
                return Fail(at + ".threshold", "only float and int conditions have a threshold");
            if (!Number(cj, "threshold", at, cond.threshold)) return false;
            t.conditions.push_back(cond);
        }
        // Conditions may be left out when there is an exit time, which then decides alone. With
        // neither, nothing would say when the transition is due.
        if (t.conditions.empty() && !t.hasExitTime)
            return Fail(path, "a transition needs conditions or an exit time");
        if (anyState)
            layer.anyStateTransitions.push_back(std::move(t));
        else
            layer.states[t.from].transitions.push_back(std::move(t));
        return true;
    }

    std::string mSource;
    std::string mError;
    // Array hands out a pointer to this, so it has to live as long as the reader and not be a
    // local.
    const Json mEmpty = Json::array();
};

// Writes one weight per clip, in the order of clips, and the weights sum to 1; with no clips out
// is just emptied. Reusing the same vector avoids allocating once it has the capacity.
void BlendDef::Weights(float x, float y, std::vector<float>& out) const {
    const std::size_t n = clips.size();
    out.assign(n, 0.0f);
    if (n == 0) return;
    if (!TwoD()) {
        // Linear between the two neighbouring clips, held at the ends.
        if (x <= clips.front().position.x) {
            out.front() = 1;
            return;
        }
        // Finds the first clip to the right of x and shares the weight with the one before it. For
        // clips at 0, 2 and 6 and x = 3, the pair is 2 and 6, t is (3 - 2) / (6 - 2) = 0.25, and
        // the weights are 0, 0.75 and 0.25. The divisor is above 0 because positions are sorted
        // and distinct.
        for (std::size_t i = 0; i + 1 < n; ++i) {
            const float a = clips[i].position.x, b = clips[i + 1].position.x;
            if (x < b) {
                const float t = (x - a) / (b - a);
                out[i] = 1 - t;
                out[i + 1] = t;
                return;
            }
        }
        // No clip lies to the right of x, so the last one plays alone. A blend with a single clip
        // also ends here or in the branch for the lower end.
        out.back() = 1;
        return;
    }
    // Gradient band interpolation: each clip's weight falls off toward every other clip. The
    // nearest clip always keeps at least one half, so the sum is never 0.
    const Vec2 p(x, y);
    float sum = 0;
    for (std::size_t i = 0; i < n; ++i) {
        float w = 1;
        const Vec2 pi = clips[i].position;
        for (std::size_t j = 0; j < n && w > 0; ++j) {
            if (j == i) continue;
            const Vec2 d = clips[j].position - pi;
            // Projects the point onto the line from clip i to clip j: 1 at clip i, 0 at clip j or
            // beyond, and the smallest value over all j counts. For clips at (0,0), (1,0) and
            // (0,1) and the point (0.5, 0.25), this gives 0.5, 0.5 and 0.25.
            w = std::min(w, Clamp01(1 - glm::dot(p - pi, d) / glm::dot(d, d)));
        }
        out[i] = w;
        sum += w;
    }
    // The raw weights needn't sum to 1. In the example above they sum to 1.25, which makes the
    // final shares 0.4, 0.4 and 0.2.
    for (float& w : out) w /= sum;
}

// Doesn't touch the cache. The source only serves as the prefix of error messages and as the
// controller's recorded source.
Result<ControllerPtr> AnimatorController::FromJson(const Json& json, std::string source) {
    return ControllerReader(std::move(source)).Read(json);
}

// Callers asking for the same relative path share one definition, which is why it is handed out as
// const.
Result<ControllerPtr> AnimatorController::Load(std::string_view relativePath) {
    // A hit skips the name check as well as the reading, which is fine because only paths that
    // passed the check are ever stored. A changed controller on disk isn't noticed while its entry
    // exists.
    if (auto it = Cache().find(relativePath); it != Cache().end())
        return Result<ControllerPtr>(it->second);
    if (!Content::IsPlainName(relativePath))
        return Result<ControllerPtr>::Failure("controller \"" + std::string(relativePath) +
                                              "\" is not a plain name inside the content folder");
    const std::string path = Content::PathOf(relativePath);
    const Result<std::string> text = ReadTextFile(path);
    if (!text) return Result<ControllerPtr>::Failure("controller " + text.Error());
    Result<Json> json = ParseJsonText(text.Value(), path);
    if (!json) return Result<ControllerPtr>::Failure(json.Error());
    Result<ControllerPtr> result = FromJson(json.Value(), path);
    // Only successes are stored, so after a failure the next call reads the text again and can
    // succeed once it has been corrected.
    if (result) Cache().emplace(std::string(relativePath), result.Value());
    return result;
}

// Gives the index that conditions and blend axes store, or -1. The reader refuses duplicate names,
// so the first match is the only one.
int AnimatorController::FindParameter(std::string_view name) const {
    for (std::size_t i = 0; i < mParameters.size(); ++i)
        if (mParameters[i].name == name) return static_cast<int>(i);
    return -1;
}

int AnimatorController::FindLayer(std::string_view name) const {
    for (std::size_t i = 0; i < mLayers.size(); ++i)
        if (mLayers[i].name == name) return static_cast<int>(i);
    return -1;
}

// A layer index out of range gives -1, the same as an unknown name, so a caller that needs to tell
// them apart must check the layer itself.
int AnimatorController::FindState(int layer, std::string_view name) const {
    if (layer < 0 || layer >= static_cast<int>(mLayers.size())) return -1;
    const LayerDef& l = mLayers[layer];
    for (std::size_t i = 0; i < l.states.size(); ++i)
        if (l.states[i].name == name) return static_cast<int>(i);
    return -1;
}

}  // namespace engine
