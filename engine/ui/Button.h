#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "engine/core/Arg.h"
#include "engine/core/Component.h"
#include "engine/core/EventList.h"
#include "engine/core/Ref.h"

namespace engine {

/// The argument kinds of a press-list entry (the core event list's).
using PressArg = EventArg;
/// One entry of a button's press list: a core event list entry (see EventList.h).
using PressAction = EventCall;

/// A button: pressed by a click or by the headless runner through the same checks.
class Button : public Component {
public:
    bool interactable = true;  ///< a non-interactable button ignores presses
    EventList onClick;  ///< the scene's press list, called in order

    /// Adds an entry to the press list at run time (after the scene's own entries). Run-time
    /// entries are not serialised and not copied with the object.
    void AddAction(PressAction action);
    /// Adds a run-time listener called after the scene's press list, in the order added.
    void AddListener(std::function<void()> listener);
    /// Drops every run-time entry and listener; the scene's press list stays.
    void RemoveAllListeners();
    /// Run-time entries and listeners added so far.
    std::size_t RuntimeEntryCount() const { return mRuntime.size(); }

    /// Whether a press would go through now: the object is active, the button enabled and
    /// interactable, and every panel group above is interactable and takes input.
    bool CanPress() const;
    /// Why a press would not go through now ("the button is not interactable"); empty if it
    /// would.
    std::string WhyNotPressable() const;
    /// Presses if CanPress(); returns whether it did. Unknown operations are error lines.
    bool Press();
    /// Press() without its result; registered as the operation "Press".
    void Click() { Press(); }

private:
    std::vector<std::variant<PressAction, std::function<void()>>> mRuntime;
};

/// Calls one press-list entry; false (with an error line naming `owner` and `index`) when its
/// target, component or operation is missing.
bool RunPressAction(const PressAction& action, std::string_view owner, std::size_t index);

/// The object at a path ("Canvas/Panel/Close") in `scene`, active or not (an active one first),
/// so that a caller can say why it cannot be used; null when there is none.
SceneObject* FindAtPath(const Scene& scene, std::string_view path);

/// Presses the button at an object path ("Canvas/Panel/Close") in the active scene, through
/// the same checks as a click; false (with a log line) when there is none or it cannot.
bool PressButtonAt(std::string_view path);

}  // namespace engine
