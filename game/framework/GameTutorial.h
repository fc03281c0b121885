#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "engine/core/SceneObject.h"

/// A tutorial level's messages: each step waits for the action it asks for; after the last one
/// the tutorial's task is reported complete.
class GameTutorial : public engine::Component {
public:
    std::vector<engine::Ref<engine::SceneObject>> Instruction;  ///< the messages, in step order
    engine::Ref<engine::SceneObject> MsgPanel;  ///< the panel behind them
    bool nextMsg = false;  ///< a message is shown and its action awaited
    std::int32_t x = 0;  ///< the step awaited, counted from 1

    void OnStart() override;

    /// Step `count` was done; any other step than the awaited one is ignored.
    void ShowInstruction(std::int32_t count);

private:
    engine::Routine NextStep(std::int32_t count);
    void ShowMessage(std::size_t position);
};
