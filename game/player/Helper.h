#pragma once

namespace engine {
class PanelGroup;
}

/// Small class-wide helpers for the on-screen controls.
class Helper {
public:
    /// Sets the group's alpha, then its interactable flag, then its blocks-input flag. No group
    /// is an error line.
    static void SetPanelGroup(engine::PanelGroup* Group, float alpha, bool interactable,
                              bool blockraycast);
};
