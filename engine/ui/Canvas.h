#pragma once

#include <vector>

#include "engine/core/Component.h"

namespace engine {

class Scene;

/// A canvas: the root of a user-interface tree covering the whole screen; higher sort orders
/// draw on top and take touches first.
class Canvas : public Component {
public:
    int sortOrder = 0;  ///< draw order among canvases; ties keep scene order

    /// The active, enabled canvases that are not inside another canvas, in drawing order (lowest
    /// sort order first, then scene order).
    static std::vector<Canvas*> DrawOrder(const Scene& scene);
};

}  // namespace engine
