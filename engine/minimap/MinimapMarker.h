#pragma once

#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {

/// The minimap's mark for its object. It is drawn while it is enabled on an active object and
/// not hidden.
class MinimapMarker : public Component {
public:
    /// Resource path of the icon drawn on the minimap.
    std::string icon;
    /// Tint of the icon.
    Color colour = Color::White();
    /// Left off the minimap. Set it before the marker comes alive, or through Hide() and Show().
    bool hidden = false;

    /// Takes the marker off the minimap (until Show()).
    void Hide();
    /// Puts the marker back on the minimap.
    void Show();
    /// Whether the minimap draws this marker now.
    bool IsShown() const;

    /// The markers the minimap draws, in the order they appeared; valid until markers change.
    static const std::vector<MinimapMarker*>& Visible();

    /// Leaves the visible list if it is still on it.
    ~MinimapMarker() override;
    /// Joins the visible list unless hidden.
    void OnEnable() override;
    /// Leaves the visible list.
    void OnDisable() override;

private:
    void Refresh();
    bool mListed = false;
};

}  // namespace engine
