#pragma once

#include <string>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {

/// An image with a colour, a picture (a resource path) and a fill amount.
class Image : public Component {
public:
    Color color;  ///< tint; white by default
    std::string picture;  ///< resource path without extension; empty draws a plain rectangle
    float fillAmount = 1;  ///< serialised; use SetFillAmount to change it
    bool raycastTarget = true;  ///< whether the image catches touches (and hides what is below)

    /// Sets the fill amount, limited to 0..1; a value that is not a number is a logged error and
    /// changes nothing.
    void SetFillAmount(float amount);
    /// The fill amount, 0 to 1 (a scene value outside is read as its limit).
    float FillAmount() const;
};

}  // namespace engine
