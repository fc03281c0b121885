// Animation update for 500 animated objects against the same state machine written by hand on
// plain structs, and a count of heap allocations per frame in steady state.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <new>
#include <string>
#include <vector>

#include "bench/common/CountingAllocator.h"
#include "engine/animation/AnimationSystem.h"
#include "engine/animation/Animator.h"
#include "engine/core/Engine.h"
#include "engine/core/Registry.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"

using namespace engine;

namespace {

constexpr int kObjects = 500;
// Every world steps by this same fixed time, so their work per frame is comparable.
constexpr float kFrame = 1.0f / 60;

// Idle, walk and run on a damped "Forward", footstep events, root motion and a hand IK goal.
const char* kController = R"({
  "parameters": [{"name": "Forward", "type": "float"}, {"name": "Dead", "type": "trigger"}],
  "layers": [{"name": "Base", "ikPass": true, "states": [
      {"name": "Idle", "length": 1.2},
      {"name": "Walk", "length": 1.0, "rootVelocity": [0, 0, 1.5],
       "events": [{"time": 0.25, "function": "LeftFoot"}, {"time": 0.75, "function": "RightFoot"}]},
      {"name": "Run", "length": 0.6, "rootVelocity": [0, 0, 4],
       "events": [{"time": 0.15, "function": "LeftFoot"}, {"time": 0.45, "function": "RightFoot"}]},
      {"name": "Dead", "length": 2.0, "loop": false}],
    "transitions": [
      {"anyState": true, "to": "Dead", "conditions": [{"parameter": "Dead", "mode": "if"}]},
      {"from": "Idle", "to": "Walk", "duration": 0.2,
       "conditions": [{"parameter": "Forward", "mode": "greater", "threshold": 0.1}]},
      {"from": "Walk", "to": "Idle", "duration": 0.2,
       "conditions": [{"parameter": "Forward", "mode": "less", "threshold": 0.1}]},
      {"from": "Walk", "to": "Run", "duration": 0.2,
       "conditions": [{"parameter": "Forward", "mode": "greater", "threshold": 0.6}]},
      {"from": "Run", "to": "Walk", "duration": 0.2,
       "conditions": [{"parameter": "Forward", "mode": "less", "threshold": 0.6}]}]}]})";

// Raised by the engine's worlds and by the baseline alike, so a count for one world has to be a
// difference taken around that world's frames alone.
long long gFootsteps = 0;

// Receives the footstep events. The controllers name these methods as strings, so the names
// registered below must match the "function" entries in the JSON.
class Feet : public Component {
public:
    void LeftFoot() { ++gFootsteps; }
    void RightFoot() { ++gFootsteps; }
};
// Sets the right hand's goal in the IK callback. The offset is along world axes and ignores the
// object's rotation, the same sum the plain baseline does.
class Hands : public Component {
public:
    void OnAnimatorIK(int) override {
        Animator* a = mAnimator;
        a->SetIKPosition(AvatarIKGoal::RightHand, Object().Position() + Vec3(0.3f, 1.2f, 0.4f));
        a->SetIKPositionWeight(AvatarIKGoal::RightHand, 1);
    }
    // Not owned. The world's constructor sets it before the first frame, as the callback uses it
    // unchecked.
    Animator* mAnimator = nullptr;
};
// The constant exists for its initialiser, which registers the component before main builds the
// worlds.
const bool kFeet = Registry::Component<Feet>("BenchFeet")
                       .Operation("LeftFoot", &Feet::LeftFoot)
                       .Operation("RightFoot", &Feet::RightFoot);
const bool kHands = Registry::Component<Hands>("BenchHands");

// What each object's input asks for this frame: idle, walk and run in turn, out of phase.
float Target(int i, double time) {
    // Runs from 0 to 1 and so crosses both thresholds, 0.1 and 0.6. One cycle takes 2π / 0.7,
    // about 9 seconds or 539 frames, so a loop of 1200 frames covers more than two.
    return 0.5f + 0.5f * static_cast<float>(std::sin(time * 0.7 + i * 0.37));
}

// ---- The engine side ----

struct EngineWorld {
    Engine engine;
    // Points into the engine's scene, which owns the components.
    std::vector<Animator*> animators;
    AnimationSystem* system = nullptr;
    double time = 0;

    // Parses the controller once and gives the same definition to each animator. A controller that
    // fails to parse ends the program with status 1, before anything is measured.
    EngineWorld() {
        auto definition = AnimatorController::FromJson(Json::parse(kController), "bench");
        if (!definition) {
            std::fprintf(stderr, "%s\n", definition.Error().c_str());
            std::exit(1);
        }
        Scene& scene = engine.ActiveScene();
        for (int i = 0; i < kObjects; ++i) {
            SceneObject& o = scene.CreateObject("Walker" + std::to_string(i));
            // A grid 25 wide with a spacing of 2: object 26 stands at x 2, z 2. The other worlds
            // use the same layout.
            o.SetPosition({static_cast<float>(i % 25) * 2, 0, static_cast<float>(i / 25) * 2});
            auto& animator = o.AddComponent<Animator>();
            animator.SetController(definition.Value());
            animator.applyRootMotion = true;
            o.AddComponent<Feet>();
            o.AddComponent<Hands>().mAnimator = &animator;
            animators.push_back(&animator);
        }
        system = AnimationSystem::Of(scene);
    }

    // Calls the animation system directly instead of stepping the engine, so the timing covers
    // setting the parameters and the animation update, without the engine's other phases.
    void Frame() {
        time += kFrame;
        for (int i = 0; i < kObjects; ++i)
            animators[i]->SetFloat("Forward", Target(i, time), 0.1f, kFrame);
        system->Animate(kFrame);
    }
};

// ---- Blended locomotion with a solved right arm ----

// The example robot's 2D locomotion blend on "Turn" and "Forward".
const char* kBlendController = R"({
  "parameters": [{"name": "Forward", "type": "float"}, {"name": "Turn", "type": "float"}],
  "layers": [{"name": "Base", "ikPass": true, "states": [{"name": "Grounded",
    "blend": {"parameters": ["Turn", "Forward"], "clips": [
      {"position": [0, 0], "length": 0.8},
      {"position": [0, 0.5], "length": 0.8, "rootVelocity": [0, 0, 1.5]},
      {"position": [0, 1], "length": 0.6, "rootVelocity": [0, 0, 4]},
      {"position": [-1, 0], "length": 0.8, "rootTurnSpeed": -120},
      {"position": [1, 0], "length": 0.8, "rootTurnSpeed": 120},
      {"position": [-1, 0.5], "length": 0.8, "rootVelocity": [0, 0, 1.5], "rootTurnSpeed": -90},
      {"position": [1, 0.5], "length": 0.8, "rootVelocity": [0, 0, 1.5], "rootTurnSpeed": 90}]},
    "events": [{"time": 0.25, "function": "LeftFoot"}, {"time": 0.75, "function": "RightFoot"}]}]}]})";

// Reaches a little forward and down from the shoulder: within the arm's 0.6 m.
class ArmReacher : public Component {
public:
    void OnAnimatorIK(int) override {
        Animator* a = mAnimator;
        a->SetIKPosition(AvatarIKGoal::RightHand, Goal());
        a->SetIKPositionWeight(AvatarIKGoal::RightHand, 1);
    }
    // The offset turns with the robot and is √(0.01 + 0.09 + 0.16), about 0.51, long, which the
    // two 0.3 segments can reach. Main calls this again after the run to measure how far the hand
    // is from it.
    Vec3 Goal() const {
        return mShoulder->Position() + Object().Rotation() * Vec3(0.1f, -0.3f, 0.4f);
    }
    Animator* mAnimator = nullptr;
    SceneObject* mShoulder = nullptr;
};
const bool kArmReacher = Registry::Component<ArmReacher>("BenchArmReacher");

// In a scene of its own beside the engine's, so that each benchmark updates only its objects.
struct BlendWorld {
    Scene scene{"Blend"};
    std::vector<Animator*> animators;
    AnimationSystem* system = nullptr;
    double time = 0;

    // Builds each robot as a chain of body, shoulder, elbow and hand, with the arm hanging
    // straight down in two segments of 0.3. That makes four scene objects for each animated one.
    BlendWorld() {
        auto definition = AnimatorController::FromJson(Json::parse(kBlendController), "blend");
        if (!definition) {
            std::fprintf(stderr, "%s\n", definition.Error().c_str());
            std::exit(1);
        }
        for (int i = 0; i < kObjects; ++i) {
            SceneObject& o = scene.CreateObject("Robot" + std::to_string(i));
            o.SetPosition({static_cast<float>(i % 25) * 2, 0, static_cast<float>(i / 25) * 2});
            SceneObject& shoulder = scene.CreateObject("Shoulder", &o);
            shoulder.SetLocalPosition({0.3f, 1.4f, 0});
            SceneObject& elbow = scene.CreateObject("Elbow", &shoulder);
            elbow.SetLocalPosition({0, -0.3f, 0});
            SceneObject& hand = scene.CreateObject("Hand", &elbow);
            hand.SetLocalPosition({0, -0.3f, 0});
            auto& animator = o.AddComponent<Animator>();
            animator.SetController(definition.Value());
            animator.applyRootMotion = true;
            // Names the end of the arm that the goal is for; main reads the hand's position back
            // through it.
            animator.rightHand = Ref<SceneObject>(&hand);
            o.AddComponent<Feet>();
            auto& reacher = o.AddComponent<ArmReacher>();
            reacher.mAnimator = &animator;
            reacher.mShoulder = &shoulder;
            animators.push_back(&animator);
        }
        system = AnimationSystem::Of(scene);
    }

    void Frame() {
        time += kFrame;
        for (int i = 0; i < kObjects; ++i) {
            animators[i]->SetFloat("Forward", Target(i, time), 0.1f, kFrame);
            // Set without damping, unlike "Forward". It sweeps -1 to 1, the width of the blend's
            // "Turn" positions, in about 21 seconds, with each robot one radian ahead of the one
            // before.
            animators[i]->SetFloat("Turn", static_cast<float>(std::sin(time * 0.3 + i)));
        }
        system->Animate(kFrame);
    }
};

// ---- The baseline: the same machine, hand-written on plain structs ----

struct PlainState {
    float length;
    bool loop;
    Vec3 velocity;
    int eventCount;
    // Seconds from the start of a pass; only the first eventCount entries count.
    float events[2];
};
// Indexed by PlainAgent::state: 0 idle, 1 walk, 2 run, 3 dead. The transitions in
// PlainWorld::Frame use these numbers, and the values repeat those in kController, so a change to
// one needs the same change in the other for the ratio to mean anything.
const PlainState kPlainStates[] = {
    {1.2f, true, {0, 0, 0}, 0, {0, 0}},
    {1.0f, true, {0, 0, 1.5f}, 2, {0.25f, 0.75f}},
    {0.6f, true, {0, 0, 4}, 2, {0.15f, 0.45f}},
    {2.0f, false, {0, 0, 0}, 0, {0, 0}},
};

struct PlainAgent {
    int state = 0;
    // Seconds since the state was entered. It is not wrapped at the state's length; PlainEvents
    // works out the passes.
    double time = 0;
    // How far events have been fired. It starts just below 0 because the interval leaves out its
    // lower end, and an event at exactly 0 would otherwise be missed.
    double cursor = -1e-9;
    // Index of the state being faded out, or -1 when there is no fade.
    int fading = -1;
    double fadingTime = 0;
    double fadingCursor = 0;
    float fadeElapsed = 0;
    float forward = 0;
    // SmoothDamp's own rate of change for `forward`, kept between frames; it is not the agent's
    // movement.
    float velocity = 0;
    bool dead = false;
    Vec3 position{0};
    Quat rotation{1, 0, 0, 0};
    Vec3 hand{0};
    float handWeight = 0;
};

// Being volatile, the pointer has to be read again for each call, so the compiler cannot inline
// the footstep into the loop.
void (*volatile gFootstep)() = [] { ++gFootsteps; };

// Fires the events later than `from` and no later than `to`, so consecutive frames neither repeat
// nor skip one. For run, from 1.04 to 1.057, both ends lie in pass 1: its events are at 0.75 and
// 1.05, and only the second fires.
void PlainEvents(const PlainState& s, double from, double to) {
    if (s.eventCount == 0 || !(to > from)) return;
    // Without the clamp, the starting cursor just below 0 would give pass -1.
    const long long first = static_cast<long long>(std::floor(std::max(from, 0.0) / s.length));
    const long long last = static_cast<long long>(std::floor(to / s.length));
    for (long long pass = first; pass <= last; ++pass)
        for (int e = 0; e < s.eventCount; ++e) {
            const double at = pass * double(s.length) + s.events[e];
            if (at > from && at <= to) gFootstep();
        }
}

struct PlainWorld {
    // The braces give the size: an int does not convert to a PlainAgent, so this makes 500 default
    // agents and not a list of one.
    std::vector<PlainAgent> agents{kObjects};
    double time = 0;

    PlainWorld() {
        for (int i = 0; i < kObjects; ++i)
            agents[i].position = {static_cast<float>(i % 25) * 2, 0,
                                  static_cast<float>(i / 25) * 2};
    }

    // Takes each agent through damping, movement, events and then transitions. The transition
    // comes last, so a new state starts to move the agent and fire events in the next frame.
    void Frame() {
        time += kFrame;
        for (int i = 0; i < kObjects; ++i) {
            PlainAgent& a = agents[i];
            a.forward = engine::SmoothDamp(a.forward, Target(i, time), a.velocity, 0.1f, kFrame);
            const PlainState& s = kPlainStates[a.state];
            a.time += kFrame;
            double weight = 1;
            Vec3 move = s.velocity * static_cast<float>(kFrame);
            if (a.fading >= 0) {
                // The fade lasts 0.2 seconds. In the first frame from walk to run the weight is
                // 0.0167 / 0.2, about 0.083, so the speed is 1.5 × 0.917 + 4 × 0.083, about 1.71.
                // The minimum keeps the last frame from overshooting 1.
                weight = std::min(1.0, (a.fadeElapsed + kFrame) / 0.2);
                move = kPlainStates[a.fading].velocity * static_cast<float>((1 - weight) * kFrame) +
                       s.velocity * static_cast<float>(weight * kFrame);
                a.fadingTime += kFrame;
                a.fadeElapsed += kFrame;
            }
            if (a.fading >= 0) {
                // The state being left goes on firing its events until the fade ends, ahead of
                // those of the new state.
                PlainEvents(kPlainStates[a.fading], a.fadingCursor, a.fadingTime);
                a.fadingCursor = a.fadingTime;
            }
            PlainEvents(s, a.cursor, a.time);
            a.cursor = a.time;
            // Cleared after the events, so the last frame of the fade still fires them, and before
            // the test below, so another transition can start in this same frame.
            if (a.fading >= 0 && a.fadeElapsed >= 0.2f) a.fading = -1;
            // One transition at a time. An idle agent whose value jumps to 0.7 goes to walk first,
            // and on to run only when that fade is over.
            if (a.fading < 0) {
                int next = -1;
                if (a.dead && a.state != 3)
                    next = 3;
                else if (a.state == 0 && a.forward > 0.1f)
                    next = 1;
                else if (a.state == 1 && a.forward < 0.1f)
                    next = 0;
                else if (a.state == 1 && a.forward > 0.6f)
                    next = 2;
                else if (a.state == 2 && a.forward < 0.6f)
                    next = 1;
                if (next >= 0) {
                    a.dead = false;
                    // Time and cursor move to the fading side before they are reset, so the old
                    // state carries on from where it was with no event lost or fired twice.
                    a.fading = a.state;
                    a.fadingTime = a.time;
                    a.fadingCursor = a.cursor;
                    a.fadeElapsed = 0;
                    a.state = next;
                    a.time = 0;
                    a.cursor = -1e-9;
                }
            }
            // `move` was worked out before any transition above, so it still belongs to the old
            // state.
            a.position += a.rotation * move;
            a.hand = a.position + Vec3(0.3f, 1.2f, 0.4f);
            a.handWeight = 1;
        }
    }
};

// The benchmark functions take no arguments of ours, so they reach the worlds through these. Main
// owns the worlds and must set the pointers before running the benchmarks.
EngineWorld* gEngineWorld = nullptr;
BlendWorld* gBlendWorld = nullptr;
PlainWorld* gPlainWorld = nullptr;

void BM_AnimatorsInEngine(benchmark::State& state) {
    // The world is not reset: timing carries on from the state that main's loops, or an earlier
    // run, left behind.
    for (auto _ : state) gEngineWorld->Frame();
    state.counters["objects"] = kObjects;
}
BENCHMARK(BM_AnimatorsInEngine)->Unit(benchmark::kMicrosecond);

void BM_BlendedLocomotionWithArmIK(benchmark::State& state) {
    for (auto _ : state) gBlendWorld->Frame();
    state.counters["objects"] = kObjects;
}
BENCHMARK(BM_BlendedLocomotionWithArmIK)->Unit(benchmark::kMicrosecond);

void BM_PlainStructBaseline(benchmark::State& state) {
    for (auto _ : state) {
        gPlainWorld->Frame();
        // Lets the agents' address escape, so the compiler cannot drop the frame's writes as
        // unused.
        benchmark::DoNotOptimize(gPlainWorld->agents.data());
    }
    state.counters["objects"] = kObjects;
}
BENCHMARK(BM_PlainStructBaseline)->Unit(benchmark::kMicrosecond);

// Keeps each run's time per iteration, for the ratio.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    // Skips aggregate rows, such as the mean over repetitions. Repeated runs share a name, so the
    // last one is kept. The base class still prints everything.
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs)
            if (r.run_type == Run::RT_Iteration)
                times[r.benchmark_name()] = r.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    // Times are in each benchmark's own unit; the ratio is valid because both sides are set to
    // microseconds.
    std::map<std::string, double> times;
};

}  // namespace

// Warms the worlds up, counts allocations, and only then runs the timed benchmarks, whose own
// allocations therefore stay out of the counts. The worlds are locals here and outlive each use of
// the global pointers.
int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    EngineWorld engineWorld;
    PlainWorld plainWorld;
    BlendWorld blendWorld;
    gEngineWorld = &engineWorld;
    gBlendWorld = &blendWorld;
    gPlainWorld = &plainWorld;

    // Warm up: every state entered, every transition taken, every buffer at its size.
    for (int i = 0; i < 1200; ++i) {
        engineWorld.Frame();
        plainWorld.Frame();
        blendWorld.Frame();
    }
    constexpr int kCounted = 1200;
    const long long footstepsBefore = gFootsteps;
    // The counter is read right before and right after the loop, so that nothing but the frames
    // falls between the readings.
    const long long before = bench::AllocationCount();
    for (int i = 0; i < kCounted; ++i) engineWorld.Frame();
    const long long animationAllocations = bench::AllocationCount() - before;
    const long long footsteps = gFootsteps - footstepsBefore;
    const long long beforeBlend = bench::AllocationCount();
    for (int i = 0; i < kCounted; ++i) blendWorld.Frame();
    const long long blendAllocations = bench::AllocationCount() - beforeBlend;
    // Copied now, because the benchmarks further down move the robots on. Hand and goal have to
    // come from the same frame for their distance to mean anything.
    const Vec3 robot = blendWorld.animators[0]->Object().Position();
    const Vec3 hand = blendWorld.animators[0]->rightHand.Get()->Position();
    const Vec3 goal = blendWorld.animators[0]->GetComponent<ArmReacher>()->Goal();

    // The same over whole engine frames, for information: the core's phases are counted too.
    const long long beforeFrames = bench::AllocationCount();
    for (int i = 0; i < kCounted; ++i) engineWorld.engine.Step(kFrame);
    const long long frameAllocations = bench::AllocationCount() - beforeFrames;

    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    std::printf("\n%d animated objects; %d steady-state frames counted; %lld footstep events\n",
                kObjects, kCounted, footsteps);
    // Three decimals are enough to show a single allocation: 1 / 1200 prints as 0.001.
    std::printf("heap allocations per frame, animation update: %.3f\n",
                static_cast<double>(animationAllocations) / kCounted);
    std::printf("heap allocations per frame, blended locomotion with arm IK: %.3f\n",
                static_cast<double>(blendAllocations) / kCounted);
    std::printf("blended robot 0 walked to (%.2f, %.2f); its hand is %.4f from its goal\n", robot.x,
                robot.z, Distance(hand, goal));
    std::printf("heap allocations per frame, whole engine frame: %.3f\n",
                static_cast<double>(frameAllocations) / kCounted);
    const auto e = reporter.times.find("BM_AnimatorsInEngine");
    const auto p = reporter.times.find("BM_PlainStructBaseline");
    // A benchmark filter on the command line can leave either one out, and then there is no ratio
    // to print.
    if (e != reporter.times.end() && p != reporter.times.end() && p->second > 0)
        std::printf("ratio engine animators / plain-struct baseline: %.2f\n",
                    e->second / p->second);
    benchmark::Shutdown();
    // The exit status depends on the two animation counts alone: one allocation in either loop
    // gives 1. The whole-frame count and the ratio are just printed.
    return animationAllocations == 0 && blendAllocations == 0 ? 0 : 1;
}
