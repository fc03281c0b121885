#include "engine/render/ObjectiveGuideDraw.h"

#include <cfloat>
#include <cmath>
#include <span>
#include <string>

#include "engine/core/Camera.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"

namespace engine::render {

namespace {
const ImU32 kGuide = IM_COL32(255, 196, 40, 255);
const ImU32 kOutline = IM_COL32(30, 20, 0, 220);
const ImU32 kTag = IM_COL32(20, 20, 24, 170);

// The marker floats this far over the objective's origin, which is on the ground.
constexpr float kMarkerLift = 3.0f;

std::string Metres(float d) {
    return std::to_string(static_cast<int>(std::lround(d))) + " m";
}

float Pad(float size) {
    return size * 0.25f;
}

// The distance, of `extent` at `size`, on a dark tag readable over sky and ground alike, at the
// first of `centres` clear of the panels.
void Label(ImDrawList* list, ImFont* font, std::span<const Vec2> centres, float size,
           const ImVec2& extent, const std::string& text, const Vec2& windowSize,
           std::span<const ScreenBox> covered) {
    const float pad = Pad(size);
    const Vec2 box(extent.x + 2 * pad, extent.y + pad);
    const Vec2 centre = ObjectiveMarker::ClearSpot(centres, box, windowSize, covered);
    const ImVec2 at(std::floor(centre.x - extent.x * 0.5f), std::floor(centre.y - extent.y * 0.5f));
    list->AddRectFilled(ImVec2(at.x - pad, at.y - pad * 0.5f),
                        ImVec2(at.x + extent.x + pad, at.y + extent.y + pad * 0.5f), kTag, pad);
    list->AddText(font, size, at, kGuide, text.c_str());
}
}  // namespace

void DrawObjectiveGuide(ImDrawList* list, ImFont* font, const Vec2& windowSize, float uiScale,
                        const Vec3& from, std::span<const ScreenBox> covered) {
    const SceneObject* objective = ObjectiveMarker::Target();
    const Camera* camera = Camera::Current();
    if (!objective || !camera || Time::Scale() <= 0) return;
    const Vec3 point = objective->Position() + Vec3(0, kMarkerLift, 0);
    const float s = uiScale;
    const ObjectiveGuidePlacement g = ObjectiveMarker::Place(*camera, windowSize, point, 48 * s);
    const std::string distance = Metres(glm::length(objective->Position() - from));
    const float textSize = 20 * s;
    const ImVec2 extent = font->CalcTextSizeA(textSize, FLT_MAX, 0, distance.c_str());
    if (g.inView) {
        // A pin pointing down at the objective.
        const ImVec2 tip(g.at.x, g.at.y);
        const ImVec2 a(tip.x - 16 * s, tip.y - 28 * s), b(tip.x + 16 * s, tip.y - 28 * s);
        list->AddTriangleFilled(a, b, tip, kGuide);
        list->AddTriangle(a, b, tip, kOutline, 2 * s);
        // Over the pin, else under its tip, else beside it.
        const float side = 22 * s + 0.5f * extent.x + Pad(textSize);
        const Vec2 spots[] = {{tip.x, tip.y - 46 * s},
                              {tip.x, tip.y + 22 * s},
                              {tip.x + side, tip.y - 14 * s},
                              {tip.x - side, tip.y - 14 * s}};
        Label(list, font, spots, textSize, extent, distance, windowSize, covered);
        return;
    }
    const Vec2 dir(std::cos(g.angle), std::sin(g.angle));
    const Vec2 across(-dir.y, dir.x);
    const Vec2 at = ObjectiveMarker::ClearOfControls(g, windowSize, 48 * s, Vec2(76 * s), covered);
    // Long and notched at the back, so that it reads as an arrow whatever its direction.
    const Vec2 tip = at + dir * (30 * s);
    const Vec2 a = at - dir * (14 * s) + across * (16 * s);
    const Vec2 b = at - dir * (14 * s) - across * (16 * s);
    const Vec2 notch = at - dir * (4 * s);
    const ImVec2 shape[] = {ImVec2(tip.x, tip.y), ImVec2(a.x, a.y), ImVec2(notch.x, notch.y),
                            ImVec2(b.x, b.y)};
    list->AddTriangleFilled(shape[0], shape[1], shape[2], kGuide);
    list->AddTriangleFilled(shape[0], shape[2], shape[3], kGuide);
    list->AddPolyline(shape, 4, kOutline, ImDrawFlags_Closed, 2 * s);
    // Behind the arrow, else to either side of it.
    const Vec2 spots[] = {at - dir * (44 * s), at - dir * (14 * s) + across * (40 * s),
                          at - dir * (14 * s) - across * (40 * s)};
    Label(list, font, spots, textSize, extent, distance, windowSize, covered);
}

void DrawObjectiveOnMinimap(ImDrawList* list, const MinimapFrame& view, const Vec3& objective,
                            float uiScale) {
    bool onEdge = false;
    const Vec2 at = view.ToWindow(objective, true, &onEdge);
    const float r = (onEdge ? 6 : 8) * uiScale;
    // A diamond, unlike the round marks of everything else.
    const ImVec2 top(at.x, at.y - r), right(at.x + r, at.y), bottom(at.x, at.y + r),
        left(at.x - r, at.y);
    list->AddQuadFilled(top, right, bottom, left, kGuide);
    list->AddQuad(top, right, bottom, left, kOutline, 2 * uiScale);
}

}  // namespace engine::render
