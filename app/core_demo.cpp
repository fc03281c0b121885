// A small program of the engine core: a blinking light on a timed call, a routine and a message.
#include <cstdio>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Registry.h"

using namespace engine;

namespace {
// Blinks on a repeating call while a routine counts down, sends itself a hit and ends the run.
class Beacon : public Component {
public:
    float interval = 0.5f;
    void OnStart() override {
        InvokeRepeating("Blink", interval, interval);
        StartRoutine(Countdown());
    }
    void Blink() { Log::Info("blink at " + std::to_string(Time::Now())); }
    void Hit(int amount) { Log::Info("hit for " + std::to_string(amount)); }
    Routine Countdown() {
        for (int i = 3; i > 0; --i) {
            Log::Info("countdown " + std::to_string(i));
            // Three waits of 0.25 s put the message and the quit request at about 0.75 s.
            co_await Wait::Seconds(0.25);
        }
        Object().SendMessage("Hit", 7);
        Engine::Get().RequestQuit();
    }
};
// Initialising this constant registers the component before main uses it; "Hit" must match the
// name the routine sends.
const bool kRegistered = Registry::Component<Beacon>("Beacon")
                             .Field("interval", &Beacon::interval)
                             .Operation("Blink", &Beacon::Blink)
                             .Operation("Hit", &Beacon::Hit);
}  // namespace

int main() {
    ConsoleSink console;
    // Declared after the sink, so it is destroyed first and never refers to a dead one.
    ScopedLogSink attach(console);
    Engine engine;
    engine.ActiveScene().CreateObject("Beacon").AddComponent<Beacon>();
    // Stops at the quit request, or after 600 frames, 10 s of frame time.
    for (int frame = 0; frame < 600 && !engine.QuitRequested(); ++frame) engine.Step(1.0f / 60);
    engine.StepSeconds(1.2);
    return 0;
}
