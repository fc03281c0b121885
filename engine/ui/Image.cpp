/*
 * Registers the image's fields and keeps its fill amount usable, both when it is set by a call and
 * when it is read.
 */
#include "engine/ui/Image.h"

#include <cmath>

#include "engine/core/Log.h"
#include "engine/core/Registry.h"
#include "engine/core/SceneObject.h"

namespace engine {

namespace {
const bool kRegistered = Registry::Component<Image>("Image")
                             .Field("color", &Image::color)
                             .Field("picture", &Image::picture)
                             .Field("fillAmount", &Image::fillAmount)
                             .Field("raycastTarget", &Image::raycastTarget)
                             .Operation("SetFillAmount", &Image::SetFillAmount);
}

void Image::SetFillAmount(float amount) {
    if (std::isnan(amount)) {
        Log::Error("Image \"" + Object().Path() + "\": fill amount is not a number");
        return;
    }
    fillAmount = Clamp01(amount);
}

float Image::FillAmount() const {
    // The field is public and also filled from scene data, bypassing SetFillAmount, so it is
    // checked again here: 1.5 reads as 1, and not-a-number as 0.
    return std::isnan(fillAmount) ? 0.0f : Clamp01(fillAmount);
}

}  // namespace engine
