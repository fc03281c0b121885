#pragma once

#include <string>

#include "engine/core/Component.h"

namespace engine {

/// Presses the on-screen button on its object when a touch-input button goes down (the F key
/// and the right trigger hold "Fire"), so a keyboard or controller player reaches what a
/// finger does. Only a button that is on screen and could be tapped now is pressed: a shortcut
/// never reaches under a panel or into a hidden control set.
class ButtonShortcut : public Component {
public:
    std::string button = "Fire";  ///< the touch-input button that presses it

    void OnUpdate() override;
};

}  // namespace engine
