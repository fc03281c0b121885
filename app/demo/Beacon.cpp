/*
 * Logs a start line and an optional greeting, then sets going a repeated blink, a timed quit and a
 * countdown routine that ends in a message to the target. OnStart starts all three; they run
 * independently, so the quit can come before the countdown is over.
 */
#include "app/demo/Beacon.h"

#include <cstdio>

#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "engine/core/Registry.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/data/Resources.h"

namespace demo {

using engine::Log;

namespace {
std::string At() {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f s", engine::Time::Now());
    return text;
}

// OnStart gives Blink and Quit as text too, so a rename must change both places; the compiler
// cannot match the strings.
const bool kRegistered = engine::Registry::Component<Beacon>("Beacon")
                             .Field("interval", &Beacon::interval)
                             .Field("countdown", &Beacon::countdown)
                             .Field("step", &Beacon::step)
                             .Field("target", &Beacon::target)
                             .Field("hitAmount", &Beacon::hitAmount)
                             .Field("greeting", &Beacon::greeting)
                             .Field("quitAfter", &Beacon::quitAfter)
                             .Operation("Blink", &Beacon::Blink)
                             .Operation("Quit", &Beacon::Quit);
}  // namespace

void Beacon::OnStart() {
    Log::Info("Beacon: started in scene \"" + GetScene().Name() + "\"");
    if (!greeting.empty()) {
        if (auto text = engine::Resources::LoadText(greeting)) {
            std::string line = *text;
            while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
            Log::Info("Beacon: " + greeting + " says \"" + line + "\"");
        } else {
            Log::Warning("Beacon: no text resource \"" + greeting + "\"");
        }
    }
    // An interval of 0 or less costs only the blinks: the countdown and the quit below are still
    // started.
    if (interval > 0)
        InvokeRepeating("Blink", interval, interval);
    else
        Log::Error("Beacon: interval must be above 0, got " + std::to_string(interval));
    StartRoutine(Countdown());
    if (quitAfter > 0) Invoke("Quit", quitAfter);
}

void Beacon::Blink() {
    ++mBlinks;
    Log::Info("Beacon: blink " + std::to_string(mBlinks) + " at " + At());
}

void Beacon::Quit() {
    Log::Info("Beacon: quitting at " + At());
    engine::Application::Quit();
}

engine::Routine Beacon::Countdown() {
    // With countdown 3 and step 0.25 this logs 3, 2, 1 and leaves the loop after about 0.75 s; at
    // 0 or below it waits for nothing.
    for (int i = countdown; i > 0; --i) {
        Log::Info("Beacon: countdown " + std::to_string(i) + " at " + At());
        co_await engine::Wait::Seconds(step);
    }
    // Tested after the waits, so what target holds by then decides.
    if (!target) {
        Log::Warning("Beacon: no target for the hit");
        co_return;
    }
    target->SendMessage("Hit", hitAmount);
}

}  // namespace demo
