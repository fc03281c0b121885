/*
 * Turns the laid-out interface, the objective guide and the minimap into commands on ImGui's
 * background draw list, and reads a rendered frame back as a PNG. The two drawing methods must run
 * inside an ImGui frame; nothing reaches the screen until that frame is rendered, and later
 * commands cover earlier ones. They share one texture cache, whose textures must outlive the
 * rendering of a list that names them. Layout happens in layout pixels with y up, then is scaled
 * and flipped to window pixels with y down.
 */
#include "engine/render/UiRenderer.h"

#include <imgui.h>
#include <stb/stb_image.h>
#include <stb/stb_image_write.h>

#include <cfloat>
#include <cmath>
#include <filesystem>
#include <unordered_map>
#include <vector>

#include "engine/cameras/FollowCamera.h"
#include "engine/core/Camera.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/data/DataFiles.h"
#include "engine/data/Resources.h"
#include "engine/input/TouchControl.h"
#include "engine/minimap/MinimapMarker.h"
#include "engine/minimap/MinimapView.h"
#include "engine/minimap/ObjectiveMarker.h"
#include "engine/render/GlApi.h"
#include "engine/render/ObjectiveGuideDraw.h"
#include "engine/render/UiDrawList.h"

namespace engine::render {

namespace {
ImU32 ToImColor(const Color& c) {
    return ImGui::ColorConvertFloat4ToU32(ImVec4(c.r, c.g, c.b, Clamp01(c.a)));
}
}  // namespace

struct UiRenderer::Impl {
    // Owned by ImGui's font atlas, so it is not released here; the constructor leaves it non-null.
    ImFont* font = nullptr;
    std::unordered_map<std::string, GLuint> pictures;  // 0: could not be loaded
    std::vector<ScreenBox> covered;  // the panels over the guide, kept between frames

    // Loads a picture on first use and remembers the result, failures included, so a missing file
    // is read and warned about once instead of each frame. An empty path returns before the cache
    // and so never adds to PictureCount().
    GLuint Picture(const std::string& path) {
        if (path.empty()) return 0;
        if (auto it = pictures.find(path); it != pictures.end()) return it->second;
        GLuint texture = 0;
        const auto bytes = Resources::LoadBytes(path);
        int w = 0, h = 0, channels = 0;
        // The final 4 makes stb expand any image to RGBA, which the upload below relies on;
        // `channels` only receives the file's own count.
        unsigned char* pixels =
            bytes ? stbi_load_from_memory(bytes->data(), static_cast<int>(bytes->size()), &w, &h,
                                          &channels, 4)
                  : nullptr;
        if (!pixels) {
            Log::Warning("ui: picture \"" + path + "\" " +
                         (bytes ? "is not a readable image" : "is not among the resources") +
                         "; drawn as a plain rectangle");
        } else {
            glGenTextures(1, &texture);
            glBindTexture(GL_TEXTURE_2D, texture);
            // GL's default minifying filter expects mipmaps. Only level 0 is uploaded, so without
            // this the texture would be incomplete and not sample properly.
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
            // Clamping stops linear filtering from blending one edge of the picture with the
            // opposite one.
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
            glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
            stbi_image_free(pixels);
        }
        pictures.emplace(path, texture);
        return texture;
    }
};

UiRenderer::UiRenderer() : mImpl(std::make_unique<Impl>()) {
    ImGuiIO& io = ImGui::GetIO();
    io.Fonts->AddFontDefault();  // the debug panel's font
    if (std::filesystem::exists(ROBOTRUCK_UI_FONT)) {
        // Large glyphs scaled down read better than small ones scaled up.
        mImpl->font = io.Fonts->AddFontFromFileTTF(ROBOTRUCK_UI_FONT, 40.0f);
    }
    // Also reached when the file exists but the atlas could not load it.
    if (!mImpl->font) {
        Log::Warning(std::string("ui: font ") + ROBOTRUCK_UI_FONT +
                     " not found; text is drawn in ImGui's own font");
        mImpl->font = io.Fonts->Fonts[0];
    }
}

// Needs the GL context still current; entries of 0 are failed loads and own nothing.
UiRenderer::~UiRenderer() {
    for (auto& [path, texture] : mImpl->pictures)
        if (texture) glDeleteTextures(1, &texture);
}

std::size_t UiRenderer::PictureCount() const {
    return mImpl->pictures.size();
}

void UiRenderer::Draw(const Scene& scene, const Vec2& windowSize, const SceneObject* focused) {
    const float scale = UiScale(windowSize);
    const Vec2 layout = LayoutScreen(windowSize);
    ImDrawList* list = ImGui::GetBackgroundDrawList();
    // Layout pixels, origin bottom-left, to window pixels, origin top-left.
    const auto toWindow = [&](const ScreenRect& r) {
        // The flip swaps the vertical edges: the top is r.max.y. At scale 2 and layout height 720,
        // y from 100 to 150 becomes window y from 1140 to 1240.
        return std::pair<ImVec2, ImVec2>{ImVec2(r.min.x * scale, (layout.y - r.max.y) * scale),
                                         ImVec2(r.max.x * scale, (layout.y - r.min.y) * scale)};
    };
    const std::vector<UiDrawItem> items = BuildUiDrawList(scene, layout);
    // The guide belongs to the world: the interface's panels go over it, so its distance keeps
    // clear of the ones that can be seen (a flash over the whole screen hides nothing).
    if (const Camera* camera = Camera::Current()) {
        // Collected before anything is drawn, because the guide goes into the list first yet has
        // to know what will cover it.
        mImpl->covered.clear();
        for (const UiDrawItem& item : items) {
            // The whole rectangle counts even for a partly filled image; labels and images under
            // 5% opacity do not.
            if (item.kind != UiDrawItem::Kind::Image || item.fill <= 0 || item.color.a < 0.05f)
                continue;
            const auto [p0, p1] = toWindow(item.rect);
            // In a 1280 by 720 window the limit is 460800 square pixels, so a 640 by 720 panel,
            // exactly half, is already left out.
            if ((p1.x - p0.x) * (p1.y - p0.y) < 0.5f * windowSize.x * windowSize.y)
                mImpl->covered.push_back({Vec2(p0.x, p0.y), Vec2(p1.x, p1.y)});
        }
        if (MinimapView::Shown()) {
            // Only the centre and side are read here, so the position and heading are fixed
            // values, unlike in DrawMinimap.
            const MinimapFrame map = MinimapFrame::For(windowSize, scale, Vec3(0), Vec3(0, 0, 1));
            mImpl->covered.push_back(
                {map.center - Vec2(map.side * 0.5f), map.center + Vec2(map.side * 0.5f)});
        }
        const Ref<SceneObject> body = FollowCamera::Target();
        DrawObjectiveGuide(list, mImpl->font, windowSize, scale,
                           body ? body->Position() : camera->Object().Position(), mImpl->covered);
    }
    for (const UiDrawItem& item : items) {
        auto [p0, p1] = toWindow(item.rect);
        if (item.kind == UiDrawItem::Kind::Image) {
            const float fill = Clamp01(item.fill);
            if (fill <= 0) continue;
            // The right edge and the texture's u are cut by the same share, so the picture is
            // uncovered, not squeezed: 200 pixels at fill 0.25 show the left quarter, 50 pixels
            // wide.
            const ImVec2 end(p0.x + (p1.x - p0.x) * fill, p1.y);
            if (const GLuint texture = mImpl->Picture(item.picture))
                list->AddImage(reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(texture)),
                               p0, end, ImVec2(0, 0), ImVec2(fill, 1), ToImColor(item.color));
            else
                list->AddRectFilled(p0, end, ToImColor(item.color));
            // A stick shows its knob where the touch holds it.
            if (const TouchControl* stick = item.object->GetComponent<TouchControl>();
                stick && stick->kind == TouchControlKind::Stick) {
                const float reach = std::min(p1.x - p0.x, p1.y - p0.y) * 0.5f;
                // Offset 0.6 and radius 0.4 add up to 1, so a knob of length 1 just touches the
                // rim: in a 200-pixel square it moves 60 pixels with a radius of 40. Its y is
                // subtracted because window y runs down.
                const ImVec2 at((p0.x + p1.x) * 0.5f + stick->Knob().x * reach * 0.6f,
                                (p0.y + p1.y) * 0.5f - stick->Knob().y * reach * 0.6f);
                // The knob is more opaque than its base but fades with it: base alpha 0.2 gives
                // 0.48, and from a third upward it stays at 0.8.
                list->AddCircleFilled(at, reach * 0.4f,
                                      ToImColor({1, 1, 1, 0.8f * Clamp01(item.color.a * 3)}));
            }
            continue;
        }
        // Labels are centred in their rectangle and wrap at its width.
        const float size = item.fontSize * scale;
        // UiTextMetrics::Measure uses the same minimum, so change both together or its
        // measurements stop matching what is drawn. ImGui also takes a width of 0 as no wrapping.
        const float wrap = std::max(p1.x - p0.x, size);
        const ImVec2 extent =
            mImpl->font->CalcTextSizeA(size, FLT_MAX, wrap, item.text.c_str(), nullptr, nullptr);
        // Whole pixels keep the glyphs sharp. Text larger than its rectangle spills out equally on
        // both sides, as nothing clips it.
        const ImVec2 at(std::floor((p0.x + p1.x - extent.x) * 0.5f),
                        std::floor((p0.y + p1.y - extent.y) * 0.5f));
        list->AddText(mImpl->font, size, at, ToImColor(item.color), item.text.c_str(), nullptr,
                      wrap);
    }
    // Added last so that no interface item covers it; the 3-pixel margin is in window pixels and
    // does not scale.
    if (focused) {
        auto [p0, p1] = toWindow(LayoutRect::OnScreen(*focused, layout));
        list->AddRect(ImVec2(p0.x - 3, p0.y - 3), ImVec2(p1.x + 3, p1.y + 3),
                      IM_COL32(255, 220, 60, 255), 4.0f, 0, 3.0f);
    }
}

void UiRenderer::DrawMinimap(const Vec2& windowSize) {
    const auto& markers = MinimapMarker::Visible();
    const Camera* camera = Camera::Current();
    const SceneObject* objective = ObjectiveMarker::Target();
    // An objective alone is enough to show the map, but a camera is required because its heading
    // turns the view.
    if ((markers.empty() && !objective) || !camera || !MinimapView::Shown()) return;
    const float scale = UiScale(windowSize);
    const Ref<SceneObject> target = FollowCamera::Target();
    // Up on the minimap is where the camera looks.
    const MinimapFrame view = MinimapFrame::For(
        windowSize, scale, target ? target->Position() : camera->Object().Position(),
        camera->Object().Forward());
    const float side = view.side;
    const ImVec2 center(view.center.x, view.center.y);
    ImDrawList* list = ImGui::GetBackgroundDrawList();
    const ImVec2 lo(center.x - side * 0.5f, center.y - side * 0.5f);
    const ImVec2 hi(center.x + side * 0.5f, center.y + side * 0.5f);
    list->AddRectFilled(lo, hi, IM_COL32(20, 30, 25, 170), 8.0f);
    // Markers beyond the map's edge are cut off here; the border and the objective's mark come
    // after the pop and are not clipped by it.
    list->PushClipRect(lo, hi, true);
    for (const MinimapMarker* m : markers) {
        const Vec2 at = view.ToWindow(m->Object().Position());
        const ImVec2 p(at.x, at.y);
        // Dots are 10 layout pixels across, icons 20.
        const float radius = 5 * scale;
        if (const GLuint texture = mImpl->Picture(m->icon))
            list->AddImage(reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(texture)),
                           ImVec2(p.x - radius * 2, p.y - radius * 2),
                           ImVec2(p.x + radius * 2, p.y + radius * 2), ImVec2(0, 0), ImVec2(1, 1),
                           ToImColor(m->colour));
        else
            list->AddCircleFilled(p, radius, ToImColor(m->colour));
    }
    list->PopClipRect();
    list->AddRect(lo, hi, IM_COL32(230, 230, 230, 200), 8.0f, 0, 2.0f);
    if (objective) DrawObjectiveOnMinimap(list, view, objective->Position(), scale);
}

// Call it after the frame is rendered and before the buffers are swapped, since the back buffer's
// contents are undefined after a swap.
bool WriteScreenshot(const std::string& path, int width, int height) {
    std::vector<unsigned char> pixels(static_cast<std::size_t>(width) * height * 3);
    // RGB rows need not be a multiple of four bytes: at width 101 a row is 303 bytes, and the
    // default alignment would pad it to 304, skewing the picture and writing past the buffer.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
    // GL rows run bottom-up, PNG rows top-down.
    stbi_flip_vertically_on_write(1);
    // Encoded in memory and written as saves are, so that a full disk is an error and a folder,
    // a pipe or a device at the path is left alone.
    std::string png;
    // stb may hand over the PNG in several pieces, so each is appended.
    const auto append = [](void* out, void* data, int size) {
        static_cast<std::string*>(out)->append(static_cast<const char*>(data),
                                               static_cast<std::size_t>(size));
    };
    const bool encoded =
        stbi_write_png_to_func(append, &png, width, height, 3, pixels.data(), width * 3) != 0;
    // The flip flag is global to stb's writer and would turn later images upside down if left on.
    stbi_flip_vertically_on_write(0);
    const Status written =
        encoded ? WriteFileAtomic(path, png) : Status::Failure("cannot encode " + path);
    if (!written) Log::Error("screenshot: " + written.Error());
    return written.Ok();
}

}  // namespace engine::render
