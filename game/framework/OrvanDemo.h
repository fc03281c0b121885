#pragma once

#include <cstdint>

#include "engine/core/Component.h"

/// Buttons of test scenes and automation: each operation forwards to the session state.
class OrvanDemo : public engine::Component {
public:
    void TaskComplete();
    void GameLoose(std::int32_t index);
    void PauseTimer();
    void ResumeTimer();
    /// Makes character `index` the active one (the previous one is deactivated).
    void SwitchPlayer(std::int32_t index);
};
