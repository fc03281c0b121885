#pragma once

#include <string>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {

/// A text label.
class Text : public Component {
public:
    std::string text;  ///< UTF-8
    Color color;  ///< white by default
    int fontSize = 24;  ///< pixels
};

}  // namespace engine
