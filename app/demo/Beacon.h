#pragma once

#include <string>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"

namespace demo {

/// The demo scene's driver: blinks on a repeating call, counts down in a routine, then sends a
/// message to its target; quits the program after a while when asked to.
class Beacon : public engine::Component {
public:
    float interval = 0.5f;  ///< seconds of game time between blinks
    int countdown = 3;  ///< steps of the countdown routine
    float step = 0.25f;  ///< seconds of game time per countdown step
    engine::Ref<engine::SceneObject> target;  ///< receives the "Hit" message
    int hitAmount = 7;  ///< value of the "Hit" message
    std::string greeting = "Samples/Greeting";  ///< text resource logged on start
    float quitAfter = 0;  ///< seconds of game time until the program quits; 0 never

    void OnStart() override;
    /// Logs one blink (a repeating call).
    void Blink();
    /// Ends the program (a timed call).
    void Quit();

    /// Blinks so far.
    int Blinks() const { return mBlinks; }

private:
    engine::Routine Countdown();
    int mBlinks = 0;
};

}  // namespace demo
