#pragma once

#include <memory>
#include <string_view>

#include "engine/core/Math.h"

namespace engine::render {

/// Measures labels as the UI renderer draws them: in the shipped font, wrapped at their box's
/// width, in layout pixels. Needs no GL context, so layout checks run headless.
class UiTextMetrics {
public:
    UiTextMetrics();
    ~UiTextMetrics();
    UiTextMetrics(const UiTextMetrics&) = delete;
    UiTextMetrics& operator=(const UiTextMetrics&) = delete;

    /// Whether the shipped font was found (without it nothing is measured).
    bool Ok() const;
    /// Width and height of `text` at `fontSize` pixels wrapped at `boxWidth` (a word longer than
    /// the box is broken inside).
    Vec2 Measure(std::string_view text, float fontSize, float boxWidth) const;
    /// Whether `text` fits a box of `boxSize`: its lines wrapped at the box's width fit its
    /// height and no word is broken.
    bool Fits(std::string_view text, float fontSize, const Vec2& boxSize) const;

private:
    struct Impl;
    std::unique_ptr<Impl> mImpl;
};

}  // namespace engine::render
