/*
 * Turns input that arrives at irregular moments into one steady snapshot per frame. Writers change
 * the requested side of a state kept per context, and Sample copies that side into the frame
 * snapshot that readers get from Frame. Axes, pointer, touches and controller are plain copies;
 * buttons and keys pass through SampleHolds, which derives the down and up edges and stretches
 * short presses into taps. Edges come from comparing with the previous sampling, so sampling twice
 * in one frame would lose them.
 */
#include "engine/core/Input.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "engine/core/Context.h"
#include "engine/core/Keys.h"
#include "engine/core/Log.h"
#include "engine/core/SceneSystem.h"

namespace engine {

namespace {

// Tap bookkeeping of one held control, beside its request.
struct Taps {
    // Taps still to be played. One tap takes two frames, down then up, so two queued taps read as
    // down, up, down, up.
    int queued = 0;
    bool holding = false;  // held this frame only because of a tap
};

struct InputState {
    InputRequest requested;
    std::map<std::string, Taps, std::less<>> buttonTaps, keyTaps;
    Vec2 pointer{0};
    bool pointerHeld = false;
    std::vector<TouchPoint> touches;
    ControllerInput controller;
    InputSnapshot frame;
};

InputState& State() {
    return ContextState<InputState>();
}

// The maps compare with std::less<>, so the lookup takes the view as it is and a std::string is
// built only when a name is new.
template <class Map>
typename Map::mapped_type& Entry(Map& map, std::string_view name) {
    auto it = map.find(name);
    if (it == map.end()) it = map.emplace(std::string(name), typename Map::mapped_type{}).first;
    return it->second;
}

// Only a change from up to down marks pressedSince, so repeated calls with held true count as one
// press. A release leaves the mark alone: press then release before a sampling gives held false,
// pressedSince true, which SampleHolds turns into a tap.
void Hold(std::map<std::string, HoldRequest, std::less<>>& requests, std::string_view name,
          bool held) {
    HoldRequest& r = Entry(requests, name);
    if (held && !r.held) r.pressedSince = true;
    r.held = held;
}

void SampleHolds(std::map<std::string, HoldRequest, std::less<>>& requests,
                 std::map<std::string, Taps, std::less<>>& taps,
                 std::map<std::string, HoldFrame, std::less<>>& frames) {
    // Every name asked about gets its entries once; later frames only update them.
    for (auto& [name, r] : requests) {
        HoldFrame& f = Entry(frames, name);
        Taps& t = Entry(taps, name);
        // Read before f.held is overwritten below; both edges depend on last frame's value.
        const bool wasHeld = f.held;
        // A press and release between two samplings would otherwise vanish: play it as a tap.
        if (r.pressedSince && !r.held && !wasHeld) ++t.queued;
        // Cleared once counted, otherwise the same press would queue another tap at a later
        // sampling.
        r.pressedSince = false;
        bool held = r.held;
        if (held) t.queued = 0;  // a tap on a control already held adds nothing
        // With one tap queued, the first frame sets holding and reads down; the next finds holding
        // set, clears it and reads up. If the control is really held by then, held stays true and
        // no edge appears.
        if (t.holding) {
            // The frame after a tap's down is its up, even if another tap waits.
            t.holding = false;
        } else if (t.queued > 0 && !held) {
            --t.queued;
            t.holding = true;
            held = true;
        }
        f.held = held;
        f.down = held && !wasHeld;
        f.up = !held && wasHeld;
    }
}

/// Takes the writers' requests at the start of every frame.
class InputService final : public FrameHooks {
public:
    void SampleInput() override { Input::Sample(); }
    int Order() const override { return -100; }
};

// The constant exists for its initialiser, which registers the service during static
// initialisation.
const bool kRegistered = RegisterEngineService([] { return std::make_unique<InputService>(); });

}  // namespace

void Input::SetAxis(std::string_view name, float value) {
    // Infinities are refused along with NaN. The test comes before the map is touched, so the axis
    // keeps its last value.
    if (!std::isfinite(value)) {
        Log::Error("touch axis \"" + std::string(name) +
                   "\" was given a value that is not a number");
        return;
    }
    Entry(State().requested.axes, name) = value;
}

void Input::SetButtonHeld(std::string_view name, bool held) {
    Hold(State().requested.buttons, name, held);
}

// Taps bypass Hold, so Requested does not show one as a press. The request entry is still needed,
// because SampleHolds walks the requests and not the tap counts.
void Input::TapButton(std::string_view name) {
    InputState& s = State();
    Entry(s.requested.buttons, name);  // sampled from now on
    ++Entry(s.buttonTaps, name).queued;
}

bool Input::SetKeyHeld(std::string_view key, bool held) {
    // Checked first, so that a name outside the table never gets an entry.
    if (!IsKeyName(key)) return false;
    Hold(State().requested.keys, key, held);
    return true;
}

void Input::ReleaseKeys() {
    // pressedSince stays set, so a key pressed and released this way before the sampling still
    // plays as a tap.
    for (auto& [name, r] : State().requested.keys) r.held = false;
}

void Input::SetPointer(const Vec2& position, bool held) {
    InputState& s = State();
    s.pointer = position;
    s.pointerHeld = held;
}

void Input::SetTouch(std::int64_t id, const Vec2& position) {
    std::vector<TouchPoint>& touches = State().touches;
    auto it = std::find_if(touches.begin(), touches.end(),
                           [id](const TouchPoint& t) { return t.id == id; });
    // A known finger is updated in place, which keeps the list in the order the touches began.
    if (it == touches.end())
        touches.push_back({id, position});
    else
        it->position = position;
}

void Input::EndTouch(std::int64_t id) {
    std::erase_if(State().touches, [id](const TouchPoint& t) { return t.id == id; });
}

void Input::EndTouches() {
    State().touches.clear();
}

void Input::SetController(const ControllerInput& state) {
    State().controller = state;
}

const InputSnapshot& Input::Frame() {
    return State().frame;
}

const InputRequest& Input::Requested() {
    return State().requested;
}

void Input::Sample() {
    InputState& s = State();
    InputSnapshot& f = s.frame;
    for (const auto& [name, value] : s.requested.axes) Entry(f.axes, name) = value;
    SampleHolds(s.requested.buttons, s.buttonTaps, f.buttons);
    SampleHolds(s.requested.keys, s.keyTaps, f.keys);
    f.pointer = s.pointer;
    f.pointerHeld = s.pointerHeld;
    f.touches = s.touches;
    f.controller = s.controller;
}

}  // namespace engine
