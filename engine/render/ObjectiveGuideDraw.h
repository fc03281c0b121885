#pragma once

#include <span>

#include <imgui.h>

#include "engine/core/Math.h"
#include "engine/minimap/ObjectiveMarker.h"

namespace engine::render {

/// Draws the guide to the current objective over the 3D view: a marker over it when it is on
/// screen, else an arrow at the edge pointing its way, each with the distance from `from`.
/// Nothing while game time stands (briefing, pause, level end: a panel has the screen).
/// The distance label keeps clear of the `covered` window boxes (the panels drawn over it).
void DrawObjectiveGuide(ImDrawList* list, ImFont* font, const Vec2& windowSize, float uiScale,
                        const Vec3& from, std::span<const ScreenBox> covered);
/// Marks the objective on the minimap `view`, held on its edge when it is out of range.
void DrawObjectiveOnMinimap(ImDrawList* list, const MinimapFrame& view, const Vec3& objective,
                            float uiScale);

}  // namespace engine::render
