/*
 * Plays the state machine of an animator controller for one scene object: state time, cross-fades,
 * clip events, transitions, root motion and IK. The shared AnimatorController definition is const
 * here, while layer playback, parameter values and behaviour instances belong to the component.
 * Parameter setters and Play just store values, and the next Advance acts on them layer by layer.
 * Callbacks run in the middle of that work and may swap the controller or disable the component,
 * so mGeneration is raised on such changes and compared after calling out. Enabling adds the
 * animator to its scene's AnimationSystem; disabling removes it, exits the current states and
 * resets playback and parameters.
 */
#include "engine/animation/Animator.h"

#include <algorithm>
#include <cmath>

#include "engine/animation/AnimationSystem.h"
#include "engine/core/Log.h"
#include "engine/core/Math.h"
#include "engine/core/Registry.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"

namespace engine {

namespace {
// Registration is a side effect of initialising this constant during static initialisation. The
// strings are the names the fields are registered under, separate from the C++ member names.
const bool kRegistered = Registry::Component<Animator>("Animator")
                             .Field("controller", &Animator::controller)
                             .Field("speed", &Animator::speed)
                             .Field("applyRootMotion", &Animator::applyRootMotion)
                             .Field("leftFoot", &Animator::leftFoot)
                             .Field("rightFoot", &Animator::rightFoot)
                             .Field("leftHand", &Animator::leftHand)
                             .Field("rightHand", &Animator::rightHand);

// Events exactly at a state's start fire on entry: the cursor starts just before it.
constexpr double kBeforeStart = 1e-9;
// A frame never delivers more passes of one clip's events than this (a tiny clip at high speed).
constexpr long long kMaxPassesPerFrame = 1000;

// Source of mOrder, counted up by the constructor, so an animator built later has a higher number.
// The counter is not atomic, so animators must not be constructed on several threads at once.
std::uint64_t gNextOrder = 1;

}  // namespace

Animator::Animator() : mOrder(gNextOrder++) {}

Animator::~Animator() {
    // The system holds raw pointers, so an animator destroyed while still registered has to take
    // itself out. After OnDisable mSystem is null and nothing is left to do.
    if (mSystem) mSystem->Remove(*this);
}

void Animator::OnCreate() {
    // A definition set from code before creation wins over the path in the field. The path is
    // copied because SetController assigns to controller, which would leave a view into that same
    // string dangling before Load reads it.
    if (!controller.empty() && !mDefinition) SetController(std::string(controller));
}

void Animator::OnEnable() {
    // Without a system the animator stays enabled, but this method registers it nowhere to be
    // advanced.
    mSystem = AnimationSystem::Of(GetScene());
    if (mSystem) mSystem->Add(*this);
}

void Animator::OnDisable() {
    // Leaving the system comes first, then the exit callbacks, and the resets last: ExitAll still
    // needs the layers' current states and times, and the callbacks can still read the old
    // parameter values. Definition and behaviours are kept, so enabling again starts over from the
    // default states with the same behaviour instances.
    if (mSystem) mSystem->Remove(*this);
    mSystem = nullptr;
    ExitAll();
    ResetPlayback();
    ResetParameters();
}

bool Animator::SetController(std::string_view relativePath) {
    // The path is stored before loading, so after a failed load the field still names the file
    // that was asked for.
    controller = std::string(relativePath);
    auto loaded = AnimatorController::Load(relativePath);
    if (!loaded) {
        Log::Error("Animator on \"" + Object().Name() + "\": " + loaded.Error());
        // The explicit null pointer type picks the other overload. A failed load therefore ends
        // the old playback and leaves the animator without a controller, rather than running on
        // with the previous one.
        SetController(std::shared_ptr<const AnimatorController>());
        return false;
    }
    SetController(loaded.Value());
    return true;
}

void Animator::SetController(std::shared_ptr<const AnimatorController> definition) {
    // The old states must be exited while the old definition and behaviours are still in place,
    // because ExitAll looks up both. The containers are cleared after that.
    ExitAll();
    mDefinition = std::move(definition);
    mBehaviours.clear();
    mLayers.clear();
    mParameters.clear();
    if (mDefinition) {
        mLayers.resize(mDefinition->Layers().size());
        mParameters.resize(mDefinition->Parameters().size());
    }
    // Layers and parameters are brought to their starting values before MakeBehaviours, whose
    // OnCreate callbacks may already read or set parameters on this animator.
    ResetPlayback();
    ResetParameters();
    MakeBehaviours();
}

void Animator::ExitAll() {
    if (!mDefinition) return;
    // Keeps the old definition alive through the callbacks, since state below refers into it and a
    // callback may replace mDefinition.
    const auto definition = mDefinition;
    // Raising the generation also stops an Advance further up the call stack at its next Alive
    // check.
    const std::uint64_t generation = ++mGeneration;
    for (std::size_t layer = 0; layer < mLayers.size(); ++layer) {
        // Works on a copy and marks the layer as having no state before calling out. If a callback
        // leads back into ExitAll, this layer is skipped and its state is not exited twice. A
        // fading state gets no call here, as StartTransition exited it when the fade began.
        const LayerPlayback lp = mLayers[layer];
        if (lp.state < 0) continue;
        mLayers[layer].state = -1;
        const StateDef& state = definition->Layers()[layer].states[lp.state];
        const AnimatorStateInfo info = Info(static_cast<int>(layer), lp.state, lp.time);
        for (std::size_t i = 0; i < state.behaviours.size(); ++i) {
            if (StateBehaviour* b = mBehaviours[state.firstBehaviour + i].get())
                b->OnStateExit(*this, info);
            // A behaviour that replaced the controller ended this playback already.
            if (generation != mGeneration) return;
        }
    }
}

void Animator::ResetPlayback() {
    // A new generation tells a running Advance, ExitAll or MakeBehaviours that the playback it was
    // working on is over.
    ++mGeneration;
    for (LayerPlayback& lp : mLayers) lp = LayerPlayback{};
    mDeltaPosition = Vec3(0);
    mDeltaRotation = Quat(1, 0, 0, 0);
    mIK = {};
}

void Animator::ResetParameters() {
    if (!mDefinition) return;
    const auto& defs = mDefinition->Parameters();
    for (std::size_t i = 0; i < defs.size(); ++i) {
        ParameterValue& v = mParameters[i];
        // The fresh value also drops the velocity left by a damped SetFloat.
        v = ParameterValue{};
        v.f = defs[i].defaultFloat;
        v.i = defs[i].defaultInt;
        // The bool default is taken for Bool parameters alone, so a Trigger starts unset whatever
        // its definition holds.
        v.b = defs[i].type == ParameterType::Bool && defs[i].defaultBool;
    }
}

void Animator::MakeBehaviours() {
    if (!mDefinition) return;
    // One slot per behaviour in the whole definition. Behaviour i of a state lives at
    // firstBehaviour + i, the same index that Enter, Exit and ExitAll use.
    mBehaviours.resize(mDefinition->BehaviourCount());
    const auto definition = mDefinition;
    const std::uint64_t generation = mGeneration;
    for (const LayerDef& layer : definition->Layers())
        for (const StateDef& state : layer.states)
            for (std::size_t i = 0; i < state.behaviours.size(); ++i) {
                auto made = StateBehaviours::Create(state.behaviours[i], definition->Source());
                if (!made) {
                    Log::Error("Animator on \"" + Object().Name() + "\": " + made.Error());
                    // The slot stays null when creation fails, which is why the callers of
                    // behaviours test the pointer. The rest of the controller still works.
                    continue;
                }
                mBehaviours[state.firstBehaviour + i] = std::move(made.Value());
            }
    // OnCreate runs in a second pass, so all instances exist before the first one is called. If a
    // callback replaces the controller, the generation check leaves the loop before it touches the
    // replaced vector again.
    for (auto& b : mBehaviours) {
        if (b) b->OnCreate(*this);
        if (generation != mGeneration) return;
    }
}

// Turns a name into an index into mParameters, or -1. An unknown name or wrong type is logged with
// the name of the public call; having no controller gives -1 silently. The getters turn -1 into 0
// or false, and the setters do nothing.
int Animator::Parameter(std::string_view name, ParameterType type, const char* call) const {
    if (!mDefinition) return -1;
    const int index = mDefinition->FindParameter(name);
    if (index < 0) {
        Log::Error("Animator on \"" + Object().Name() + "\": " + call + ": no parameter \"" +
                   std::string(name) + "\"");
        return -1;
    }
    const ParameterType actual = mDefinition->Parameters()[index].type;
    if (actual != type) {
        Log::Error("Animator on \"" + Object().Name() + "\": " + call + ": parameter \"" +
                   std::string(name) + "\" is a " + std::string(ParameterTypeName(actual)) +
                   ", not a " + std::string(ParameterTypeName(type)));
        return -1;
    }
    return index;
}

void Animator::SetFloat(std::string_view name, float value) {
    const int i = Parameter(name, ParameterType::Float, "SetFloat");
    if (i < 0) return;
    mParameters[i].f = value;
    // A direct set ends any damping in progress, so a later damped call starts from rest instead
    // of carrying on with an old velocity.
    mParameters[i].velocity = 0;
}

void Animator::SetFloat(std::string_view name, float value, float dampTime, float deltaTime) {
    const int i = Parameter(name, ParameterType::Float, "SetFloat");
    if (i < 0) return;
    ParameterValue& p = mParameters[i];
    // No damping time means jump straight to the value, just as the undamped overload does.
    if (dampTime <= 0) {
        p.f = value;
        p.velocity = 0;
        return;
    }
    // No time has passed, so value and velocity stay as they are.
    if (deltaTime <= 0) return;
    // The velocity is smoothing state held per parameter between calls, so damping works over a
    // run of frames in which the caller repeats this call.
    p.f = SmoothDamp(p.f, value, p.velocity, dampTime, deltaTime);
}

float Animator::GetFloat(std::string_view name) const {
    const int i = Parameter(name, ParameterType::Float, "GetFloat");
    return i < 0 ? 0.0f : mParameters[i].f;
}

void Animator::SetInteger(std::string_view name, int value) {
    const int i = Parameter(name, ParameterType::Int, "SetInteger");
    if (i >= 0) mParameters[i].i = value;
}

int Animator::GetInteger(std::string_view name) const {
    const int i = Parameter(name, ParameterType::Int, "GetInteger");
    return i < 0 ? 0 : mParameters[i].i;
}

void Animator::SetBool(std::string_view name, bool value) {
    const int i = Parameter(name, ParameterType::Bool, "SetBool");
    if (i >= 0) mParameters[i].b = value;
}

bool Animator::GetBool(std::string_view name) const {
    const int i = Parameter(name, ParameterType::Bool, "GetBool");
    return i >= 0 && mParameters[i].b;
}

void Animator::SetTrigger(std::string_view name) {
    const int i = Parameter(name, ParameterType::Trigger, "SetTrigger");
    // The trigger stays set until a transition that tests it starts, ResetTrigger is called or the
    // parameters are reset. Setting it twice before that counts once.
    if (i >= 0) mParameters[i].b = true;
}

void Animator::ResetTrigger(std::string_view name) {
    const int i = Parameter(name, ParameterType::Trigger, "ResetTrigger");
    if (i >= 0) mParameters[i].b = false;
}

bool Animator::GetTrigger(std::string_view name) const {
    const int i = Parameter(name, ParameterType::Trigger, "GetTrigger");
    return i >= 0 && mParameters[i].b;
}

bool Animator::CheckLayer(int layer, const char* call) const {
    // Having no controller is not logged, while a bad index on a loaded controller is.
    if (!mDefinition) return false;
    if (layer >= 0 && layer < static_cast<int>(mLayers.size())) return true;
    Log::Error("Animator on \"" + Object().Name() + "\": " + call + ": no layer " +
               std::to_string(layer) + " (the controller has " + std::to_string(mLayers.size()) +
               ")");
    return false;
}

void Animator::Play(std::string_view state, int layer) {
    // The negative time means that no start time was asked for. Advance then ignores the request
    // if the state is already current, while a time of 0 restarts it.
    Play(state, layer, -1.0f);
}

void Animator::Play(std::string_view state, int layer, float normalizedTime) {
    if (!CheckLayer(layer, "Play")) return;
    const int index = mDefinition->FindState(layer, state);
    if (index < 0) {
        Log::Error("Animator on \"" + Object().Name() + "\": Play: no state \"" +
                   std::string(state) + "\" in layer \"" + mDefinition->Layers()[layer].name +
                   "\"");
        return;
    }
    // The switch is left to the next Advance, so callers can use Play inside callbacks without
    // changing the layer under them. One request is kept per layer; a later one replaces it.
    mLayers[layer].pendingPlay = index;
    mLayers[layer].pendingTime = normalizedTime < 0 ? -1.0f : normalizedTime;
}

int Animator::LayerCount() const {
    return static_cast<int>(mLayers.size());
}

int Animator::LayerIndex(std::string_view name) const {
    return mDefinition ? mDefinition->FindLayer(name) : -1;
}

AnimatorStateInfo Animator::Info(int layer, int state, double time) const {
    const StateDef& s = mDefinition->Layers()[layer].states[state];
    AnimatorStateInfo info;
    info.layer = layer;
    info.name = s.name;
    // Time is not wrapped, so a looping state counts its passes: time 3 in a state of length 2
    // gives 1.5, halfway through the second pass.
    info.normalizedTime = static_cast<float>(time / s.length);
    // Taken from Motion so that a blended state reports the length for its current parameters. The
    // call overwrites mWeights.
    info.length = Motion(s).length;
    info.loop = s.loop;
    return info;
}

AnimatorStateInfo Animator::GetCurrentStateInfo(int layer) const {
    if (!CheckLayer(layer, "GetCurrentStateInfo")) {
        AnimatorStateInfo none;
        none.layer = layer;
        return none;
    }
    const LayerPlayback& lp = mLayers[layer];
    // Before the first update the layer shows its default state at its start.
    if (lp.state < 0) return Info(layer, mDefinition->Layers()[layer].defaultState, 0);
    return Info(layer, lp.state, lp.time);
}

std::string_view Animator::CurrentStateName(int layer) const {
    return GetCurrentStateInfo(layer).name;
}

float Animator::NormalizedTime(int layer) const {
    return GetCurrentStateInfo(layer).normalizedTime;
}

int Animator::ClipCount(int layer) const {
    if (!CheckLayer(layer, "ClipCount")) return 0;
    const LayerDef& def = mDefinition->Layers()[layer];
    const LayerPlayback& lp = mLayers[layer];
    int count = def.states[lp.state < 0 ? def.defaultState : lp.state].clipCount;
    // During a cross-fade the clips of both states count.
    if (lp.fading >= 0) count += def.states[lp.fading].clipCount;
    return count;
}

bool Animator::IsInTransition(int layer) const {
    return CheckLayer(layer, "IsInTransition") && mLayers[layer].fading >= 0;
}

void Animator::PlayingClips(int layer, std::vector<PlayingClip>& out) const {
    out.clear();
    // Bad layers give an empty list without a log entry, unlike the queries that go through
    // CheckLayer.
    if (!mDefinition || layer < 0 || layer >= LayerCount()) return;
    const LayerDef& def = mDefinition->Layers()[layer];
    const LayerPlayback& lp = mLayers[layer];
    const int current = lp.state < 0 ? def.defaultState : lp.state;
    if (current < 0 || current >= static_cast<int>(def.states.size())) return;
    // Share of the current state; the fading one gets the rest. With 0.1 elapsed of a 0.4 fade,
    // the current state has 0.25 and the fading state 0.75.
    const float fade = lp.fading >= 0 && lp.fadeDuration > 0
                           ? std::min(1.0f, lp.fadeElapsed / lp.fadeDuration)
                           : 1.0f;
    // Adds one state's clips, dividing its share among them: evenly for a plain state, by blend
    // weight for a blended one, where clips without weight are left out.
    auto add = [&](int state, double time, float share) {
        const StateDef& s = def.states[state];
        const float normalized = static_cast<float>(time / s.length);
        if (!s.blended) {
            for (int c = 0; c < s.clipCount; ++c)
                out.push_back(
                    {state, c, normalized, share / static_cast<float>(s.clipCount), s.loop});
            return;
        }
        // Called for its side effect on mWeights. Both states of a fade use that one buffer, so
        // the weights must be used before the next Motion call.
        Motion(s);  // the blend's weights for this frame
        for (std::size_t c = 0; c < s.blend.clips.size(); ++c)
            if (mWeights[c] > 0)
                out.push_back(
                    {state, static_cast<int>(c), normalized, share * mWeights[c], s.loop});
    };
    if (lp.fading >= 0 && fade < 1) add(lp.fading, lp.fadingTime, 1 - fade);
    add(current, lp.state < 0 ? 0.0 : lp.time, fade);
}

// Gives how fast a state's time runs and how much root motion one unit of that time brings;
// Advance multiplies the two. For a plain state these come straight from its definition. For a
// blended state the unit is one pass, and the weights come from the current parameters.
Animator::StateMotion Animator::Motion(const StateDef& state) const {
    StateMotion m;
    if (!state.blended) {
        m.rate = state.speed;
        m.move = state.rootVelocity;
        m.turn = state.rootTurnSpeed;
        m.length = state.length;
        return m;
    }
    const BlendDef& blend = state.blend;
    // A parameter that is not a number (a division by zero upstream) counts as 0 rather than
    // poisoning the root motion.
    const auto finite = [](float v) { return std::isfinite(v) ? v : 0.0f; };
    const float x = finite(mParameters[blend.parameterX].f);
    const float y = blend.TwoD() ? finite(mParameters[blend.parameterY].f) : 0.0f;
    blend.Weights(x, y, mWeights);
    // Clips are synchronised by normalised time: one blended pass plays one pass of each, so
    // the pass takes the weighted mean length and moves the weighted distance of a pass.
    float length = 0;
    for (std::size_t i = 0; i < blend.clips.size(); ++i) {
        const BlendClipDef& c = blend.clips[i];
        const float w = mWeights[i];
        length += w * c.length;
        // Velocity times clip length is the distance of one pass. Two clips weighted 0.5, with
        // lengths 1 and 3 and speeds 1 and 3, give length 2 and a distance of 0.5 + 4.5 = 5 per
        // pass. At state speed 1 the rate is 0.5 passes a second, so the object moves 2.5 a
        // second.
        m.move += c.rootVelocity * (w * c.length);
        m.turn += c.rootTurnSpeed * (w * c.length);
    }
    m.length = length;
    m.rate = state.speed / static_cast<double>(length);
    return m;
}

bool Animator::IKGoalIndex(AvatarIKGoal goal, const char* call, std::size_t& index) const {
    // The index is written before the range check, so the error text can show the rejected number.
    // Callers may use it when the result is true.
    index = static_cast<std::size_t>(goal);
    if (index < mIK.size()) return true;
    Log::Error("Animator on \"" + Object().Name() + "\": " + call + ": no IK goal " +
               std::to_string(index));
    return false;
}

namespace {
bool OutsideIKPass(const Animator& a, bool inPass, const char* call) {
    // The flag is raised by Advance just around its OnAnimatorIK calls. Goals set at another time
    // would have their weights cleared before being solved.
    if (inPass) return false;
    Log::Error("Animator on \"" + a.Object().Name() + "\": " + call +
               " is only allowed inside OnAnimatorIK");
    return true;
}
}  // namespace

void Animator::SetIKPosition(AvatarIKGoal goal, const Vec3& position) {
    std::size_t i;
    // The pass check comes first, so a call at the wrong time logs that one error. The index is
    // set by the second check, before it is used below.
    if (OutsideIKPass(*this, mInIKPass, "SetIKPosition") || !IKGoalIndex(goal, "SetIKPosition", i))
        return;
    mIK[i].position = position;
}

void Animator::SetIKRotation(AvatarIKGoal goal, const Quat& rotation) {
    std::size_t i;
    if (OutsideIKPass(*this, mInIKPass, "SetIKRotation") || !IKGoalIndex(goal, "SetIKRotation", i))
        return;
    mIK[i].rotation = rotation;
}

void Animator::SetIKPositionWeight(AvatarIKGoal goal, float weight) {
    std::size_t i;
    if (OutsideIKPass(*this, mInIKPass, "SetIKPositionWeight") ||
        !IKGoalIndex(goal, "SetIKPositionWeight", i))
        return;
    // The weight is cleared before each frame's IK pass, so a handler has to set it again to keep
    // the goal working. Position and rotation stay until overwritten or playback is reset.
    mIK[i].positionWeight = Clamp01(weight);
}

void Animator::SetIKRotationWeight(AvatarIKGoal goal, float weight) {
    std::size_t i;
    if (OutsideIKPass(*this, mInIKPass, "SetIKRotationWeight") ||
        !IKGoalIndex(goal, "SetIKRotationWeight", i))
        return;
    mIK[i].rotationWeight = Clamp01(weight);
}

Vec3 Animator::GetIKPosition(AvatarIKGoal goal) const {
    std::size_t i;
    // Reading is allowed outside the IK pass, unlike setting.
    return IKGoalIndex(goal, "GetIKPosition", i) ? mIK[i].position : Vec3(0);
}

Quat Animator::GetIKRotation(AvatarIKGoal goal) const {
    std::size_t i;
    return IKGoalIndex(goal, "GetIKRotation", i) ? mIK[i].rotation : Quat(1, 0, 0, 0);
}

float Animator::GetIKPositionWeight(AvatarIKGoal goal) const {
    std::size_t i;
    return IKGoalIndex(goal, "GetIKPositionWeight", i) ? mIK[i].positionWeight : 0.0f;
}

float Animator::GetIKRotationWeight(AvatarIKGoal goal) const {
    std::size_t i;
    return IKGoalIndex(goal, "GetIKRotationWeight", i) ? mIK[i].rotationWeight : 0.0f;
}

// ---- The update ----

bool Animator::Alive(std::uint64_t generation) const {
    // The generation catches a controller change, and also a disable followed by an enable within
    // one callback, which IsActiveAndEnabled alone would miss. When this is false the caller must
    // return at once, as its references into mLayers may no longer be valid.
    return generation == mGeneration && IsActiveAndEnabled();
}

// Calls the enter callbacks of a state whose playback is already stored in the layer, so that they
// see it as current. False means that a callback ended this playback and the remaining behaviours
// were skipped.
bool Animator::Enter(int layer, int state, std::uint64_t generation) {
    const StateDef& s = mDefinition->Layers()[layer].states[state];
    for (std::size_t i = 0; i < s.behaviours.size(); ++i) {
        if (StateBehaviour* b = mBehaviours[s.firstBehaviour + i].get())
            b->OnStateEnter(*this, Info(layer, state, mLayers[layer].time));
        if (!Alive(generation)) return false;
    }
    return true;
}

bool Animator::Exit(int layer, int state, double time, std::uint64_t generation) {
    const StateDef& s = mDefinition->Layers()[layer].states[state];
    // Built once before the first callback, so all behaviours of the state are told the same
    // leaving time.
    const AnimatorStateInfo info = Info(layer, state, time);
    for (std::size_t i = 0; i < s.behaviours.size(); ++i) {
        if (StateBehaviour* b = mBehaviours[s.firstBehaviour + i].get())
            b->OnStateExit(*this, info);
        if (!Alive(generation)) return false;
    }
    return true;
}

bool Animator::FireEvents(const StateDef& state, double from, double to, std::uint64_t generation) {
    // The negated comparison also turns away a time that is not a number.
    if (state.events.empty() || !(to > from)) return true;
    SceneObject& object = Object();
    const double length = state.length;
    long long first = 0, last = 0;
    if (state.loop) {
        // Fires events with from < time <= to, pass by pass. With length 1, an event at 0.25 and a
        // step from 0.9 to 2.3, passes 0 to 2 are looked at and the event fires for 1.25 and 2.25.
        // The max keeps a cursor just before zero from starting at pass -1. A state that does not
        // loop has pass 0 alone.
        first = static_cast<long long>(std::floor(std::max(from, 0.0) / length));
        last = static_cast<long long>(std::floor(to / length));
        // When a frame spans too many passes, the oldest are dropped and the latest are kept.
        first = std::max(first, last - kMaxPassesPerFrame);
    }
    for (long long pass = first; pass <= last; ++pass) {
        const double base = static_cast<double>(pass) * length;
        for (const ClipEventDef& e : state.events) {
            const double at = base + e.time;
            // The cursor's own time was covered by the previous frame, so an event exactly there
            // does not fire twice.
            if (at <= from) continue;
            if (at > to) break;  // events are in time order
            object.SendMessage(e.function, {}, SendMode::DontRequireReceiver);
            if (!Alive(generation)) return false;
        }
    }
    return true;
}

// True when all conditions hold, hence also for an empty list. Testing does not use up triggers;
// StartTransition clears them once the transition is taken, so a trigger survives a transition
// that fails on another condition.
bool Animator::Conditions(const TransitionDef& t) const {
    for (const ConditionDef& c : t.conditions) {
        const ParameterValue& v = mParameters[c.parameter];
        const bool isInt = mDefinition->Parameters()[c.parameter].type == ParameterType::Int;
        // Int values are converted to float so that the same comparisons serve both number types.
        const float number = isInt ? static_cast<float>(v.i) : v.f;
        bool holds = false;
        switch (c.mode) {
            case ConditionMode::If:
                holds = v.b;
                break;
            case ConditionMode::IfNot:
                holds = !v.b;
                break;
            case ConditionMode::Greater:
                holds = number > c.threshold;
                break;
            case ConditionMode::Less:
                holds = number < c.threshold;
                break;
            case ConditionMode::Equals:
                holds = number == c.threshold;
                break;
            case ConditionMode::NotEqual:
                holds = number != c.threshold;
                break;
        }
        if (!holds) return false;
    }
    return true;
}

// Tells whether this frame's step from before to after satisfies the exit time, which is given in
// passes. For a state that does not loop, or an exit time of 1 or more, the answer stays true once
// reached, so the transition can still wait for its conditions.
bool Animator::ExitTimeMet(const TransitionDef& t, const StateDef& state, double before,
                           double after) const {
    if (!t.hasExitTime) return true;
    const double from = before / state.length, to = after / state.length;
    if (!state.loop || t.exitTime >= 1) return to >= t.exitTime;
    // A looping state offers an exit time below 1 once per pass, when playback crosses it.
    if (from < t.exitTime && to >= t.exitTime) return true;
    // Counts crossings in later passes. With exit time 0.75, a step from 1.7 to 1.8 gives
    // floor(1.05) = 1 against floor(0.95) = 0, so it is met; the next step to 1.9 stays at 1 and
    // is not. A transition whose conditions fail at that moment waits for the next pass.
    return std::floor(to - t.exitTime) > std::floor(from - t.exitTime);
}

bool Animator::StartTransition(int layer, const TransitionDef& t, std::uint64_t generation) {
    // The transition uses up the triggers it tested.
    for (const ConditionDef& c : t.conditions)
        if (mDefinition->Parameters()[c.parameter].type == ParameterType::Trigger)
            mParameters[c.parameter].b = false;
    const LayerPlayback old = mLayers[layer];
    // The source is left before the destination is entered, so that a behaviour on both
    // (a hit window on two attack states) ends up on.
    if (!Exit(layer, old.state, old.time, generation)) return false;
    LayerPlayback& lp = mLayers[layer];
    if (t.duration > 0) {
        lp.fading = old.state;
        lp.fadingTime = old.time;
        // The old state carries on from its event cursor, so events during the fade neither repeat
        // nor go missing.
        lp.fadingCursor = lp.eventCursor;
        lp.fadeElapsed = 0;
        lp.fadeDuration = t.duration;
    } else {
        // Without a duration the switch is a hard cut and the old state stops at once.
        lp.fading = -1;
    }
    lp.state = t.to;
    lp.time = 0;
    // Events at time 0 therefore fire in the next Advance, which is the first to move this state
    // forward.
    lp.eventCursor = -kBeforeStart;
    return Enter(layer, t.to, generation);
}

void Animator::Advance(float deltaTime) {
    // The deltas are cleared before the early return, so a frame without playback reports no
    // motion instead of repeating the last one.
    mDeltaPosition = Vec3(0);
    mDeltaRotation = Quat(1, 0, 0, 0);
    if (!mDefinition || !(deltaTime > 0)) return;
    // Held for the whole update: a callback may replace the animator's controller.
    const std::shared_ptr<const AnimatorController> definition = mDefinition;
    const std::uint64_t generation = mGeneration;
    // A negative speed counts as 0. With a step of 0 the update still runs: states are entered,
    // Play requests taken, conditions tested and IK solved.
    const double step = static_cast<double>(deltaTime) * std::max(speed, 0.0f);
    Vec3 localMove(0);
    float turnDegrees = 0;
    bool anyIK = false;

    for (int layer = 0; layer < static_cast<int>(definition->Layers().size()); ++layer) {
        const LayerDef& def = definition->Layers()[layer];
        anyIK = anyIK || def.ikPass;

        // A layer without a state enters its default one here rather than when the controller is
        // set, so the enter callbacks belong to the first update.
        if (mLayers[layer].state < 0) {
            LayerPlayback& lp = mLayers[layer];
            lp.state = def.defaultState;
            lp.time = 0;
            lp.eventCursor = -kBeforeStart;
            if (!Enter(layer, lp.state, generation)) return;
        }
        if (mLayers[layer].pendingPlay >= 0) {
            const LayerPlayback old = mLayers[layer];
            LayerPlayback& lp = mLayers[layer];
            // Cleared before the callbacks, so a Play made from OnStateExit or OnStateEnter is
            // kept as a new request for the next frame.
            lp.pendingPlay = -1;
            // A request for the current state without a start time is dropped here and leaves a
            // running cross-fade alone.
            if (old.pendingTime >= 0 || old.pendingPlay != old.state) {
                // Play cuts a cross-fade short; the fading state was left when it began.
                lp.fading = -1;
                if (!Exit(layer, old.state, old.time, generation)) return;
                LayerPlayback& now = mLayers[layer];
                const StateDef& target = def.states[old.pendingPlay];
                now.state = old.pendingPlay;
                // The start time is a fraction of the state: 0.5 of a state of length 2 starts at
                // 1.
                now.time = std::max(old.pendingTime, 0.0f) * static_cast<double>(target.length);
                // Events before the start point are skipped, while one exactly on it still fires.
                now.eventCursor = now.time - kBeforeStart;
                if (!Enter(layer, now.state, generation)) return;
            }
        }

        // Playback time.
        LayerPlayback& lp = mLayers[layer];
        const StateDef& current = def.states[lp.state];
        const StateMotion currentMotion = Motion(current);
        StateMotion fadingMotion;
        if (lp.fading >= 0) fadingMotion = Motion(def.states[lp.fading]);
        // Kept for the root motion of this step and for the exit time test after the events.
        const double before = lp.time;
        lp.time += step * currentMotion.rate;
        if (layer == 0) {
            // A finished clip that does not loop holds its last pose and stops moving.
            auto played = [](const StateDef& s, double a, double b) {
                // For a state of length 2 that does not loop, a step from 1.9 to 2.1 counts as
                // 0.1, and a later step from 2.1 to 2.3 as 0.
                return s.loop ? b - a
                              : std::min(b, double(s.length)) - std::min(a, double(s.length));
            };
            double weight = 1;
            if (lp.fading >= 0) {
                // Uses the fade as it stands at the end of this step: 0.1 elapsed plus a step of
                // 0.1 in a fade of 0.4 gives the current state half the motion. The duration is
                // above zero here, because StartTransition sets fading just for such transitions.
                weight = std::min(1.0, (lp.fadeElapsed + step) / lp.fadeDuration);
                const StateDef& fading = def.states[lp.fading];
                const double fadingPlayed =
                    played(fading, lp.fadingTime, lp.fadingTime + step * fadingMotion.rate);
                localMove += fadingMotion.move * static_cast<float>((1 - weight) * fadingPlayed);
                turnDegrees += fadingMotion.turn * static_cast<float>((1 - weight) * fadingPlayed);
            }
            const double currentPlayed = played(current, before, lp.time);
            localMove += currentMotion.move * static_cast<float>(weight * currentPlayed);
            turnDegrees += currentMotion.turn * static_cast<float>(weight * currentPlayed);
        }
        if (lp.fading >= 0) {
            lp.fadingTime += step * fadingMotion.rate;
            // The fade runs on the scaled step, so the animator's speed stretches or shortens it
            // along with the clips.
            lp.fadeElapsed += static_cast<float>(step);
        }

        // Clip events of both states while a cross-fade plays both.
        const double cursor = lp.eventCursor;
        // Both cursors are moved on and the ranges copied to locals before the first event goes
        // out, because a handler may end this playback and rebuild the layers.
        lp.eventCursor = lp.time;
        const double now = lp.time;
        const int fadingState = lp.fading;
        const double fadingCursor = lp.fadingCursor, fadingNow = lp.fadingTime;
        lp.fadingCursor = lp.fadingTime;
        // The state on its way out goes first.
        if (fadingState >= 0 &&
            !FireEvents(def.states[fadingState], fadingCursor, fadingNow, generation))
            return;
        if (!FireEvents(current, cursor, now, generation)) return;

        LayerPlayback& after = mLayers[layer];
        // Checked after the events, so the fading state's events from its last step are still
        // sent. With the fade cleared, a new transition may start in this same frame.
        if (after.fading >= 0 && after.fadeElapsed >= after.fadeDuration) after.fading = -1;

        // Transitions: one per layer and frame, none while a cross-fade runs.
        if (after.fading >= 0) continue;
        const StateDef& state = def.states[after.state];
        const TransitionDef* chosen = nullptr;
        // Any-state transitions are looked at first and so win over the state's own. Within a list
        // the first match is taken, which makes the order in the controller its priority.
        for (const TransitionDef& t : def.anyStateTransitions) {
            if (t.to == after.state && !t.canTransitionToSelf) continue;
            if (ExitTimeMet(t, state, before, after.time) && Conditions(t)) {
                chosen = &t;
                break;
            }
        }
        if (!chosen)
            for (const TransitionDef& t : state.transitions)
                if (ExitTimeMet(t, state, before, after.time) && Conditions(t)) {
                    chosen = &t;
                    break;
                }
        // Transitions start after time and events, so the new state begins at 0 and first advances
        // in the next frame.
        if (chosen && !StartTransition(layer, *chosen, generation)) return;
    }

    // Root motion (from the base layer).
    SceneObject& object = Object();
    mDeltaRotation = AngleAxis(turnDegrees, Axis::Up);
    // The movement is turned by the object's rotation from before this frame's turn. Both deltas
    // are worked out even when applyRootMotion is off.
    mDeltaPosition = object.Rotation() * localMove;
    if (applyRootMotion) {
        // With a receiver the animator does not move the object itself; OnAnimatorMove handlers
        // decide what to do with the deltas.
        if (mRootMotionReceiver) {
            const auto& components = object.Components();
            for (std::size_t i = 0; i < components.size(); ++i) {
                Component& c = *components[i];
                if (c.IsActiveAndEnabled()) c.OnAnimatorMove();
                if (!Alive(generation)) return;
            }
        } else {
            object.SetPositionAndRotation(object.Position() + mDeltaPosition,
                                          object.Rotation() * mDeltaRotation);
        }
    }

    // The IK pass: goals are set afresh every frame.
    if (!anyIK) return;
    // Clearing the weights makes goals that no handler sets this frame inactive, and SolveIK then
    // puts their bones back.
    for (IKGoalState& goal : mIK) goal.positionWeight = goal.rotationWeight = 0;
    for (int layer = 0; layer < static_cast<int>(definition->Layers().size()); ++layer) {
        if (!definition->Layers()[layer].ikPass) continue;
        mInIKPass = true;
        const auto& components = object.Components();
        for (std::size_t i = 0; i < components.size(); ++i) {
            Component& c = *components[i];
            if (c.IsActiveAndEnabled()) c.OnAnimatorIK(layer);
            if (!Alive(generation)) {
                // The flag must also drop on this early way out, or the goal setters would stay
                // open after the pass.
                mInIKPass = false;
                return;
            }
        }
        mInIKPass = false;
    }
    // Solved once after all IK layers have been asked, so a goal set by a later layer replaces
    // that of an earlier one.
    SolveIK();
}

// ---- IK ----

namespace {
constexpr float kTinyLength = 1e-5f;

// Bends the chain at the middle joint so that the end lies `target` away from the upper joint
// (or as far as the bones reach), then turns the chain at the upper joint to point at it.
void SolveTwoBone(SceneObject& upper, SceneObject& middle, SceneObject& end, const Vec3& target) {
    const Vec3 a = upper.Position(), b = middle.Position(), c = end.Position();
    const float upperLength = Distance(a, b), lowerLength = Distance(b, c);
    if (upperLength < kTinyLength || lowerLength < kTinyLength) return;
    const Vec3 toTarget = target - a;
    // Limits the distance to what the two bones can form. Bones of 3 and 4 reach from 1 to 7, so a
    // target 10 away is treated as 7.
    const float reach =
        Clamp(Length(toTarget), std::abs(upperLength - lowerLength), upperLength + lowerLength);
    const Vec3 toUpper = (a - b) / upperLength, toEnd = (c - b) / lowerLength;
    // The law of cosines gives the angle at the middle joint: bones of 3 and 4 with a reach of 5
    // give (9 + 16 - 25) / 24 = 0, which is 90 degrees. Rounding can push the ratio slightly past
    // 1, where acos has no result, hence the clamp.
    const float wanted =
        std::acos(Clamp((upperLength * upperLength + lowerLength * lowerLength - reach * reach) /
                            (2 * upperLength * lowerLength),
                        -1.0f, 1.0f));
    const float now = std::acos(Clamp(Dot(toUpper, toEnd), -1.0f, 1.0f));
    // The chain keeps bending the way it bends; a straight one bends toward the target.
    Vec3 axis = Cross(toUpper, toEnd);
    if (Length(axis) < kTinyLength) axis = Cross(toUpper, toTarget);
    // Last choices for when the target lies on the line of the bone too. A bone cannot be parallel
    // to both up and right, so an axis is found.
    if (Length(axis) < kTinyLength) axis = Cross(toUpper, Axis::Up);
    if (Length(axis) < kTinyLength) axis = Cross(toUpper, Axis::Right);
    axis = Normalized(axis);
    // A positive difference opens the joint: from 60 degrees now to 90 wanted turns the lower bone
    // 30 degrees away from the upper one.
    middle.SetRotation(AngleAxis(glm::degrees(wanted - now), axis) * middle.Rotation());
    // The end position is read again because bending the middle joint has moved it. The turn at
    // the upper joint must start from the new direction.
    const Vec3 reached = end.Position() - a;
    if (Length(reached) < kTinyLength || Length(toTarget) < kTinyLength) return;
    upper.SetRotation(FromToRotation(reached, toTarget) * upper.Rotation());
}
}  // namespace

Animator::IKChainPose* Animator::Chain(std::size_t goal) {
    // The order has to match both the goal index and kNames below.
    const Ref<SceneObject>* bones[] = {&leftFoot, &rightFoot, &leftHand, &rightHand};
    IKChainPose& chain = mChains[goal];
    SceneObject* end = bones[goal]->Get();
    // The other two bones are looked up from the hierarchy on each call, so reparenting a bone is
    // noticed as a different chain.
    SceneObject* middle = end ? end->Parent() : nullptr;
    SceneObject* upper = middle ? middle->Parent() : nullptr;
    if (chain.bones[2] != end || chain.bones[1] != middle || chain.bones[0] != upper) {
        chain = IKChainPose{};  // another chain: nothing of the old one is undone
        chain.bones[0] = upper;
        chain.bones[1] = middle;
        chain.bones[2] = end;
    }
    // A goal without a bone is simply unused and is not reported.
    if (!end) return nullptr;
    // The upper bone must lie strictly below the animated object; otherwise solving a limb would
    // turn the object itself.
    if (upper && upper != &Object() && upper->IsChildOf(Object())) return &chain;
    if (!chain.reported) {
        static const char* const kNames[] = {"leftFoot", "rightFoot", "leftHand", "rightHand"};
        Log::Error("Animator on \"" + Object().Name() + "\": IK bone " + kNames[goal] + " \"" +
                   end->Name() +
                   "\" needs a parent and a grandparent bone below the animated object");
        // Reported once for a chain instead of every frame. Choosing other bones resets the flag
        // along with the record.
        chain.reported = true;
    }
    return nullptr;
}

void Animator::SolveIK() {
    for (std::size_t goal = 0; goal < mIK.size(); ++goal) {
        IKChainPose* chain = Chain(goal);
        if (!chain) continue;
        // Undo last frame's solution unless something else has posed the bones since.
        bool untouched = chain->solved;
        for (int i = 0; i < 3 && untouched; ++i)
            untouched = chain->bones[i]->LocalRotation() == chain->written[i];
        for (int i = 0; i < 3; ++i) {
            // If all three rotations still equal what was written, the pose from before the
            // solution is restored. Otherwise the bones hold a new pose, which becomes the one to
            // return to.
            if (untouched)
                chain->bones[i]->SetLocalRotation(chain->before[i]);
            else
                chain->before[i] = chain->bones[i]->LocalRotation();
        }
        // Goals without weight stop below with their bones already put back, and this keeps the
        // next frame from undoing them again.
        chain->solved = false;
        const IKGoalState& g = mIK[goal];
        if (g.positionWeight <= 0 && g.rotationWeight <= 0) continue;
        SceneObject& end = *chain->bones[2];
        const bool finiteGoal = std::isfinite(g.position.x) && std::isfinite(g.position.y) &&
                                std::isfinite(g.position.z);
        // A position that is not finite is ignored, while the rotation goal still applies.
        if (g.positionWeight > 0 && finiteGoal)
            SolveTwoBone(*chain->bones[0], *chain->bones[1], end,
                         Lerp(end.Position(), g.position, g.positionWeight));
        // The rotation comes after the position, since turning the two parent bones carries the
        // end bone along and would spoil a rotation set earlier.
        if (g.rotationWeight > 0)
            end.SetRotation(Slerp(end.Rotation(), g.rotation, g.rotationWeight));
        // Read back from the bones instead of remembering what was set, because the check in the
        // next frame compares exact local rotations.
        for (int i = 0; i < 3; ++i) chain->written[i] = chain->bones[i]->LocalRotation();
        chain->solved = true;
    }
}

}  // namespace engine
