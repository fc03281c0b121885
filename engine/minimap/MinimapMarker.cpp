/*
 * Keeps the engine's list of markers to draw. Enabling, disabling, hiding and showing all end in
 * Refresh, which compares the wanted state with mListed and edits the list only when they differ.
 */
#include "engine/minimap/MinimapMarker.h"

#include <algorithm>

#include "engine/core/Context.h"
#include "engine/core/Registry.h"

namespace engine {

namespace {
// The engine's, like the rest of its state: a second engine starts with an empty minimap.
struct MarkerList {
    std::vector<MinimapMarker*> list;
};

std::vector<MinimapMarker*>& List() {
    return ContextState<MarkerList>().list;
}

const bool kRegistered = Registry::Component<MinimapMarker>("MinimapMarker")
                             .Field("icon", &MinimapMarker::icon)
                             .Field("colour", &MinimapMarker::colour)
                             .Field("hidden", &MinimapMarker::hidden)
                             .Operation("Hide", &MinimapMarker::Hide)
                             .Operation("Show", &MinimapMarker::Show);
}  // namespace

void MinimapMarker::Hide() {
    // The flag must change before Refresh reads it. On a disabled marker it is only remembered and
    // takes effect at the next OnEnable.
    hidden = true;
    Refresh();
}

void MinimapMarker::Show() {
    hidden = false;
    Refresh();
}

bool MinimapMarker::IsShown() const {
    return mListed;
}

const std::vector<MinimapMarker*>& MinimapMarker::Visible() {
    return List();
}

MinimapMarker::~MinimapMarker() {
    // Normally OnDisable took it off already; this covers objects freed without callbacks.
    if (mListed) {
        auto& list = List();
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
    }
}

void MinimapMarker::OnEnable() {
    Refresh();
}

void MinimapMarker::OnDisable() {
    Refresh();
}

void MinimapMarker::Refresh() {
    // OnDisable relies on IsActiveAndEnabled already being false when it is called; otherwise the
    // marker would stay listed.
    const bool shown = IsActiveAndEnabled() && !hidden;
    // Keeps a marker from being listed twice when callbacks repeat. One that is hidden and shown
    // again rejoins at the end of the list.
    if (shown == mListed) return;
    mListed = shown;
    auto& list = List();
    if (shown)
        list.push_back(this);
    else
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

}  // namespace engine
