/*
 * Carries out calls described by data: each entry names an operation that is looked up at run time
 * through the type registry. The static registrations make the argument kinds and the entry's
 * fields known under their file names. RunEvents copies its list and hands the entries one by one,
 * with a label for messages, to RunEvent, which settles the target, tries its components and logs
 * what is missing. A failure shows as a log line and a false result, and later entries still run.
 */
#include "engine/core/EventList.h"

#include "engine/core/Log.h"
#include "engine/core/Registry.h"
#include "engine/core/SceneObject.h"

namespace engine {

namespace {
// The names scene files have used since the first press lists.
const bool kEventArg = Registry::Enum<EventArg>({{"None", EventArg::None},
                                                 {"Int", EventArg::Int},
                                                 {"Float", EventArg::Float},
                                                 {"Text", EventArg::Text},
                                                 {"Bool", EventArg::Bool},
                                                 {"Object", EventArg::Object}});
// Reading rejects a member name that is not registered and leaves absent members at their
// defaults, so renaming a field here breaks files that use the old name.
const bool kEventCall = Registry::Record<EventCall>("EventCall")
                            .Field("target", &EventCall::target)
                            .Field("component", &EventCall::component)
                            .Field("operation", &EventCall::operation)
                            .Field("argKind", &EventCall::argKind)
                            .Field("intArg", &EventCall::intArg)
                            .Field("floatArg", &EventCall::floatArg)
                            .Field("textArg", &EventCall::textArg)
                            .Field("boolArg", &EventCall::boolArg)
                            .Field("objectArg", &EventCall::objectArg);

// Worded to follow "taking" in RunEvent's messages, as in: no operation "Open" taking a bool.
std::string_view ArgKindText(EventArg kind) {
    switch (kind) {
        case EventArg::None:
            return "no value";
        case EventArg::Int:
            return "an integer";
        case EventArg::Float:
            return "a float";
        case EventArg::Text:
            return "a text";
        case EventArg::Bool:
            return "a bool";
        case EventArg::Object:
            return "an object";
    }
    return "an unknown kind of value";
}

std::string Quoted(std::string_view s) {
    return "\"" + std::string(s) + "\"";
}
}  // namespace

// The kind alone decides the argument's type, which RunEvent then uses to look up the operation;
// the values of the other kinds are ignored.
Arg EventCall::MakeArg() const {
    switch (argKind) {
        case EventArg::None:
            return Arg();
        case EventArg::Int:
            return Arg(intArg);
        case EventArg::Float:
            return Arg(floatArg);
        case EventArg::Text:
            return Arg(textArg);
        case EventArg::Bool:
            return Arg(boolArg);
        case EventArg::Object:
            return Arg(objectArg);
    }
    // Reached only when argKind holds a number outside the enumeration; it then counts as no
    // value.
    return Arg();
}

std::string EventCall::Describe() const {
    return (component.empty() ? "" : component + ".") + operation;
}

bool RunEvent(const EventCall& call, std::string_view where, SceneObject* self) {
    // Only an entry written without a target means "self": one whose target was destroyed
    // has none.
    const bool unset = call.target.GetHandle().generation == 0;
    // A target that was set but has since been destroyed must end in the error below; falling back
    // to `self` there would run the operation on the wrong object.
    SceneObject* target = unset && self ? self : call.target.Get();
    if (!target) {
        Log::Error(std::string(where) + " has no target");
        return false;
    }
    if (call.component == "SceneObject") {
        if (call.operation == "SetActive" && call.argKind == EventArg::Bool) {
            target->SetActive(call.boolArg);
            return true;
        }
        Log::Error(std::string(where) + ": a scene object has no operation " +
                   Quoted(call.operation) + " taking " + std::string(ArgKindText(call.argKind)));
        return false;
    }
    const TypeInfo* wanted = nullptr;
    if (!call.component.empty()) {
        // Looked up before the components are visited, so that a misspelt type name is reported as
        // such and not as a component the target lacks.
        wanted = Registry::Find(call.component);
        if (!wanted) {
            Log::Error(std::string(where) + ": unknown component type " + Quoted(call.component));
            return false;
        }
    }
    const Arg arg = call.MakeArg();
    bool haveComponent = false;
    int calls = 0;
    // Index loop: an operation may add components to the target.
    for (std::size_t i = 0; i < target->Components().size(); ++i) {
        Component& c = *target->Components()[i];
        // IsA also accepts types derived from the wanted one, so several components may match and
        // be called.
        if (wanted && !c.Type().IsA(*wanted)) continue;
        haveComponent = true;
        // Name and argument type must both match. A component without such an operation is passed
        // over silently, and that becomes an error only if no other component took the call.
        if (const OperationInfo* op = c.Type().FindOperation(call.operation, arg.Type())) {
            op->call(c, arg);
            ++calls;
        }
    }
    if (calls > 0) return true;
    if (wanted && !haveComponent)
        Log::Error(std::string(where) + ": " + Quoted(target->Path()) + " has no " +
                   call.component);
    else
        Log::Error(std::string(where) + ": no operation " + Quoted(call.operation) + " taking " +
                   std::string(ArgKindText(call.argKind)) + " on " + Quoted(target->Path()));
    return false;
}

std::size_t RunEvents(const EventList& list, std::string_view owner, SceneObject* self) {
    const EventList calls = list;
    std::size_t done = 0;
    // Entries are numbered from 0 in messages. With three entries of which the second has no
    // target, the log names entry 1, the third still runs and the result is 2.
    for (std::size_t i = 0; i < calls.size(); ++i)
        if (RunEvent(calls[i],
                     std::string(owner) + ": entry " + std::to_string(i) + " (" +
                         calls[i].Describe() + ")",
                     self))
            ++done;
    return done;
}

}  // namespace engine
