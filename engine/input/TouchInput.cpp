#include "engine/input/TouchInput.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>

#include "engine/core/Log.h"
#include "engine/core/SceneSystem.h"

namespace engine {

namespace {

struct Button {
    bool wanted = false;  // what the feeders last asked for
    bool pressedSince = false;  // went down since the last sampling, maybe up again already
    int queuedTaps = 0;
    bool tapHeld = false;  // held this frame only because of a tap
    bool held = false;  // this frame's state
    bool down = false;
    bool up = false;
};

struct Axis {
    float wanted = 0;
    float value = 0;
};

struct State {
    std::map<std::string, Button, std::less<>> buttons;
    std::map<std::string, Axis, std::less<>> axes;
};

State& Get() {
    static State state;
    return state;
}

template <class Map>
typename Map::mapped_type& Entry(Map& map, std::string_view name) {
    auto it = map.find(name);
    if (it == map.end()) it = map.emplace(std::string(name), typename Map::mapped_type{}).first;
    return it->second;
}

void Sample() {
    State& s = Get();
    for (auto& [name, a] : s.axes) a.value = a.wanted;
    for (auto& [name, b] : s.buttons) {
        const bool wasHeld = b.held;
        // A press and release between two samplings would otherwise vanish: play it as a tap.
        if (b.pressedSince && !b.wanted && !wasHeld) ++b.queuedTaps;
        b.pressedSince = false;
        bool held = b.wanted;
        if (held) b.queuedTaps = 0;  // a tap on a button already held adds nothing
        if (b.tapHeld) {
            // The frame after a tap's down is its up, even if another tap waits.
            b.tapHeld = false;
        } else if (b.queuedTaps > 0 && !held) {
            --b.queuedTaps;
            b.tapHeld = true;
            held = true;
        }
        b.held = held;
        b.down = held && !wasHeld;
        b.up = !held && wasHeld;
    }
}

/// Applies the feeders' changes at the start of every frame.
class TouchInputService final : public FrameHooks {
public:
    TouchInputService() { TouchInput::Reset(); }
    void SampleInput() override { Sample(); }
    int Order() const override { return -100; }
};

const bool kRegistered =
    RegisterEngineService([] { return std::make_unique<TouchInputService>(); });

}  // namespace

float TouchInput::GetAxis(std::string_view name) {
    const State& s = Get();
    auto it = s.axes.find(name);
    return it == s.axes.end() ? 0.0f : it->second.value;
}

bool TouchInput::GetButton(std::string_view name) {
    const State& s = Get();
    auto it = s.buttons.find(name);
    return it != s.buttons.end() && it->second.held;
}

bool TouchInput::GetButtonDown(std::string_view name) {
    const State& s = Get();
    auto it = s.buttons.find(name);
    return it != s.buttons.end() && it->second.down;
}

bool TouchInput::GetButtonUp(std::string_view name) {
    const State& s = Get();
    auto it = s.buttons.find(name);
    return it != s.buttons.end() && it->second.up;
}

void TouchInput::SetAxis(std::string_view name, float value) {
    if (!std::isfinite(value)) {
        Log::Error("touch axis \"" + std::string(name) +
                   "\" was given a value that is not a number");
        return;
    }
    Entry(Get().axes, name).wanted = value;
}

void TouchInput::SetButtonHeld(std::string_view name, bool held) {
    Button& b = Entry(Get().buttons, name);
    if (held && !b.wanted) b.pressedSince = true;
    b.wanted = held;
}

void TouchInput::PressButton(std::string_view name) {
    ++Entry(Get().buttons, name).queuedTaps;
}

void TouchInput::Reset() {
    State& s = Get();
    s.buttons.clear();
    s.axes.clear();
}

std::vector<std::pair<std::string, float>> TouchInput::RequestedAxes() {
    std::vector<std::pair<std::string, float>> out;
    for (const auto& [name, a] : Get().axes) out.emplace_back(name, a.wanted);
    return out;
}

std::vector<std::pair<std::string, TouchInput::ButtonRequest>> TouchInput::RequestedButtons() {
    std::vector<std::pair<std::string, ButtonRequest>> out;
    for (const auto& [name, b] : Get().buttons)
        out.emplace_back(name, ButtonRequest{b.wanted, b.pressedSince});
    return out;
}

namespace {
std::vector<std::string>& Declared(bool axes) {
    static std::vector<std::string> axisNames, buttonNames;
    return axes ? axisNames : buttonNames;
}
bool Declare(bool axes, std::string_view name) {
    std::vector<std::string>& names = Declared(axes);
    // Kept sorted: static initialisers across files run in no fixed order.
    auto at = std::lower_bound(names.begin(), names.end(), name);
    if (at == names.end() || *at != name) names.emplace(at, name);
    return true;
}
}  // namespace

bool TouchInput::DeclareAxis(std::string_view name) {
    return Declare(true, name);
}

bool TouchInput::DeclareButton(std::string_view name) {
    return Declare(false, name);
}

const std::vector<std::string>& TouchInput::DeclaredAxes() {
    return Declared(true);
}

const std::vector<std::string>& TouchInput::DeclaredButtons() {
    return Declared(false);
}

}  // namespace engine
