#pragma once

#include <algorithm>
#include <vector>

#include "engine/core/Component.h"

namespace engine {

/// The components of one kind that are enabled, in scene order (Component::Sequence), for a
/// system that visits them every frame: they join from OnEnable and leave from OnDisable, so
/// the system walks what is live instead of scanning the scene by type. Destruction disables
/// first, so nothing destroyed stays in the list.
template <class T>
class EnabledComponents {
public:
    /// Adds `component` in its place; adding it twice keeps one entry.
    void Join(T& component) {
        // Mostly appended: components come alive in about the order they were added.
        if (mItems.empty() || mItems.back()->Sequence() < component.Sequence()) {
            mItems.push_back(&component);
            return;
        }
        auto it = Place(component);
        if (it == mItems.end() || *it != &component) mItems.insert(it, &component);
    }
    /// Removes `component`; one that is not in the list is ignored.
    void Leave(const T& component) {
        auto it = Place(component);
        if (it != mItems.end() && *it == &component) mItems.erase(it);
    }
    /// The enabled components, in scene order. A caller whose visits may enable or disable
    /// others copies the list first.
    const std::vector<T*>& Items() const { return mItems; }

private:
    typename std::vector<T*>::iterator Place(const T& component) {
        return std::lower_bound(
            mItems.begin(), mItems.end(), component.Sequence(),
            [](const T* item, std::uint64_t sequence) { return item->Sequence() < sequence; });
    }

    std::vector<T*> mItems;
};

}  // namespace engine
