#pragma once

#include <cstdint>
#include <string>

namespace engine {
class Scene;
}

/// The states of a monster's machine.
enum class State : std::int32_t {
    Idle = 0,
    Rampage = 1,
    Patrol = 2,
    Chase = 3,
    Attack = 4,
    Dead = 5
};

/// Which hit box of a monster an attack uses.
enum class ColliderType : std::int32_t {
    RightHand = 0,
    LeftHand = 1,
    RightKick = 2,
    LeftKick = 3,
    Sword = 4,
    Base = 5
};

/// "Idle" ... "Dead".
const char* StateName(State state);

namespace enemies {

/// An amount as the log writes it: the shortest decimal form that reads back the same float
/// ("20", "0.15", "-20").
std::string FormatAmount(float amount);

/// Whether there is nothing left to fight for in `scene`: the level has ended, or the player's
/// health has run out. Enemies hold their blows and their fire then.
bool FightOver(engine::Scene& scene);

}  // namespace enemies
