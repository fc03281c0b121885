#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Arg.h"
#include "engine/core/Ref.h"

namespace engine {

class SceneObject;

/// The argument kinds an event entry can carry; None calls the operation with no value.
enum class EventArg { None, Int, Float, Text, Bool, Object };

/// One entry of an event list: an operation called by name on a target object (on the
/// component of type `component`, or on every component that has the operation when empty).
/// The component name "SceneObject" addresses the object itself: its operation "SetActive"
/// takes a bool. Buttons' press lists, enemies' configured events and animation events are
/// lists of these, written in scene files with the field names below.
struct EventCall {
    Ref<SceneObject> target;  ///< the object called; an empty target is a logged error
    std::string component;  ///< registered type name, or empty for every component
    std::string operation;  ///< registered operation name
    EventArg argKind = EventArg::None;  ///< which of the values below is passed
    int intArg = 0;  ///< passed when argKind is Int
    float floatArg = 0;  ///< passed when argKind is Float
    std::string textArg;  ///< passed as std::string when argKind is Text
    bool boolArg = false;  ///< passed when argKind is Bool
    Ref<SceneObject> objectArg;  ///< passed as Ref<SceneObject>

    /// The argument this entry passes.
    Arg MakeArg() const;
    /// "Type.Operation", or the operation alone when every component is addressed.
    std::string Describe() const;
};

/// A list of calls, run in order; a field of this type is a JSON list of entries.
using EventList = std::vector<EventCall>;

/// Calls one entry; false, with an error line starting with `where`, when its target,
/// component or operation is missing. An entry without a target calls `self` when given (an
/// animation event or an enemy's own event list calling its own object).
bool RunEvent(const EventCall& call, std::string_view where, SceneObject* self = nullptr);

/// Calls every entry in order (an entry may change the list: the list is copied first).
/// Errors name `owner` and the entry: `owner` ": entry 2 (Door.Open) has no target". Returns
/// how many entries went through.
std::size_t RunEvents(const EventList& list, std::string_view owner, SceneObject* self = nullptr);

}  // namespace engine
