/*
 * Leads the player through the tutorial messages one awaited step at a time. OnStart shows the
 * first message, ShowInstruction accepts the awaited step and hides its message, and NextStep
 * shows the following one after three seconds or reports the task complete.
 */
#include "game/framework/GameTutorial.h"

#include "engine/core/Log.h"
#include "engine/core/Registry.h"
#include "engine/core/Time.h"
#include "game/framework/GameManager.h"
#include "game/framework/MenuSupport.h"

namespace {
using C = GameTutorial;
const bool kRegistered = engine::Registry::Component<C>("GameTutorial")
                             .Field("Instruction", &C::Instruction)
                             .Field("MsgPanel", &C::MsgPanel)
                             .Field("nextMsg", &C::nextMsg)
                             .Field("x", &C::x)
                             .Operation("ShowInstruction", &C::ShowInstruction);
}  // namespace

void GameTutorial::OnStart() {
    if (Instruction.empty()) {
        engine::Log::Error("No tutorial instructions have been defined in the inspector !");
        return;
    }
    ShowMessage(0);
    // Steps count from 1 but messages from 0: from its default 0, x becomes 1 while message 0 is
    // on show.
    ++x;
}

void GameTutorial::ShowMessage(std::size_t position) {
    menus::SetActive(MsgPanel, true);
    menus::SetActive(Instruction[position], true);
    nextMsg = true;
}

void GameTutorial::ShowInstruction(std::int32_t count) {
    // nextMsg stays false during the pause in NextStep, so a step reported before its message
    // appears is ignored.
    if (!nextMsg || count != x) return;
    if (count < 1 || static_cast<std::size_t>(count) > Instruction.size()) {
        engine::Log::Error("Tutorial step " + std::to_string(count) +
                           " has no instruction in the inspector !");
        return;
    }
    x = count + 1;
    engine::Time::SetScale(1);
    menus::SetActive(MsgPanel, false);
    menus::SetActive(Instruction[static_cast<std::size_t>(count) - 1], false);
    nextMsg = false;
    StartRoutine(NextStep(count));
}

engine::Routine GameTutorial::NextStep(std::int32_t count) {
    co_await engine::Wait::Seconds(3);
    // The finished step's number is also the next message's position: with three messages, step 2
    // shows position 2 and step 3 completes the task.
    if (static_cast<std::size_t>(count) == Instruction.size())
        Orvan::GameManager::Instance().TaskComplete();
    else
        ShowMessage(static_cast<std::size_t>(count));
}
