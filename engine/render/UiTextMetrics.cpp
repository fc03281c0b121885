#include "engine/render/UiTextMetrics.h"

#include <imgui.h>

#include <algorithm>
#include <cfloat>
#include <filesystem>
#include <string>

namespace engine::render {

struct UiTextMetrics::Impl {
    ImFontAtlas atlas;
    ImFont* font = nullptr;
};

UiTextMetrics::UiTextMetrics() : mImpl(std::make_unique<Impl>()) {
    if (!std::filesystem::exists(ROBOTRUCK_UI_FONT)) return;
    // The size the renderer loads the font at, so the glyph advances are the same.
    mImpl->font = mImpl->atlas.AddFontFromFileTTF(ROBOTRUCK_UI_FONT, 40.0f);
    if (mImpl->font && !mImpl->atlas.Build()) mImpl->font = nullptr;
}

UiTextMetrics::~UiTextMetrics() = default;

bool UiTextMetrics::Ok() const {
    return mImpl->font != nullptr;
}

Vec2 UiTextMetrics::Measure(std::string_view text, float fontSize, float boxWidth) const {
    if (!mImpl->font) return {0, 0};
    const std::string copy(text);
    // The renderer's own wrap width: the box, but never less than one glyph.
    const float wrap = std::max(boxWidth, fontSize);
    const ImVec2 size =
        mImpl->font->CalcTextSizeA(fontSize, FLT_MAX, wrap, copy.c_str(), nullptr, nullptr);
    return {size.x, size.y};
}

bool UiTextMetrics::Fits(std::string_view text, float fontSize, const Vec2& boxSize) const {
    // Half a pixel of rounding either way.
    if (Measure(text, fontSize, boxSize.x).y > boxSize.y + 0.5f) return false;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find_first_of(" \n", start);
        if (end == std::string_view::npos) end = text.size();
        if (end > start &&
            Measure(text.substr(start, end - start), fontSize, FLT_MAX).x > boxSize.x + 0.5f)
            return false;
        start = end + 1;
    }
    return true;
}

}  // namespace engine::render
