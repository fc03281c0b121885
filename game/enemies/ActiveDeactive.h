#pragma once

#include "engine/core/Component.h"

/// Writes "Visible" and "Invisible" as its object comes into and leaves the camera's view.
class ActiveDeactive : public engine::Component {
public:
    /// "Visible".
    void OnBecameVisible() override;
    /// "Invisible".
    void OnBecameInvisible() override;
};
