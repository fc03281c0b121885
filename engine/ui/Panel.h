#pragma once

#include <cstdint>

#include "engine/core/Component.h"

namespace engine {

class SceneObject;

/// A panel that opens over the screen (a dialog, the store, a loading screen). While its object
/// is active it draws above its siblings that are not panels, panels opened later above those
/// opened before, and it takes every tap inside its rectangle, so nothing it covers is pressed
/// through it; a modal panel takes every tap on the screen that its own controls do not.
class Panel : public Component {
public:
    bool modal = true;  ///< taps anywhere outside it are swallowed, not only those on it

    /// Orders the panel above every panel opened before it.
    void OnEnable() override;
    /// When the panel was last opened: a number that grows with each opening in the engine.
    std::uint64_t OpenedAt() const { return mOpenedAt; }
    /// The enabled panel on `object`, or null.
    static const Panel* On(const SceneObject& object);
    /// Whether the open panel on `object` stops a tap at a point (inside its rectangle or not)
    /// from reaching what is drawn before it.
    static bool Stops(const SceneObject& object, bool inside);

private:
    std::uint64_t mOpenedAt = 0;
};

}  // namespace engine
