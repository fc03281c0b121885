#pragma once

#include <memory>
#include <string>

#include "engine/core/Math.h"

namespace engine {
class Scene;
class SceneObject;
}  // namespace engine

namespace engine::render {

/// Draws the user-interface model, the minimap and touch controls through Dear ImGui's draw
/// lists. Make it after ImGui's context and before the renderer backend builds the font
/// texture; it lives inside that context and a current GL context.
class UiRenderer {
public:
    /// Adds the UI font (DejaVu Sans) to ImGui's font atlas.
    UiRenderer();
    ~UiRenderer();
    UiRenderer(const UiRenderer&) = delete;
    UiRenderer& operator=(const UiRenderer&) = delete;

    /// Draws the scene's UI for a window of `windowSize` pixels into ImGui's background list,
    /// with an outline round `focused` (the control the keyboard would press), if any; under
    /// it, the guide to the current objective (a marker over it or an arrow at the edge).
    void Draw(const Scene& scene, const Vec2& windowSize, const SceneObject* focused);
    /// Draws the minimap in the top-right corner when markers are shown or an objective is
    /// guided to, which it marks.
    void DrawMinimap(const Vec2& windowSize);
    /// Number of pictures loaded so far (failed ones included, which draw plain).
    std::size_t PictureCount() const;

private:
    struct Impl;
    std::unique_ptr<Impl> mImpl;
};

/// Writes the current framebuffer's pixels (`width` by `height`) as a PNG file; false (with an
/// error line naming the file) when it cannot be written.
bool WriteScreenshot(const std::string& path, int width, int height);

}  // namespace engine::render
