#include "engine/ui/Button.h"

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Registry.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/PanelGroup.h"

namespace engine {

namespace {
const bool kPressArg = Registry::Enum<PressArg>({{"None", PressArg::None},
                                                 {"Int", PressArg::Int},
                                                 {"Float", PressArg::Float},
                                                 {"Text", PressArg::Text},
                                                 {"Bool", PressArg::Bool},
                                                 {"Object", PressArg::Object}});
const bool kPressAction = Registry::Record<PressAction>("PressAction")
                              .Field("target", &PressAction::target)
                              .Field("component", &PressAction::component)
                              .Field("operation", &PressAction::operation)
                              .Field("argKind", &PressAction::argKind)
                              .Field("intArg", &PressAction::intArg)
                              .Field("floatArg", &PressAction::floatArg)
                              .Field("textArg", &PressAction::textArg)
                              .Field("boolArg", &PressAction::boolArg)
                              .Field("objectArg", &PressAction::objectArg);
const bool kRegistered = Registry::Component<Button>("Button")
                             .Field("interactable", &Button::interactable)
                             .Field("onClick", &Button::onClick)
                             .Operation("Press", &Button::Click);

std::string_view ArgKindText(PressArg kind) {
    switch (kind) {
        case PressArg::None:
            return "no value";
        case PressArg::Int:
            return "an integer";
        case PressArg::Float:
            return "a float";
        case PressArg::Text:
            return "a text";
        case PressArg::Bool:
            return "a bool";
        case PressArg::Object:
            return "an object";
    }
    return "an unknown kind of value";
}

std::string Quoted(std::string_view s) {
    return "\"" + std::string(s) + "\"";
}

// Like Scene::Find, but also finds inactive objects so that the caller can say why.
SceneObject* FindAtPath(const Scene& scene, std::string_view path) {
    const std::size_t slash = path.find('/');
    const std::string_view rootName = path.substr(0, slash);
    SceneObject* inactiveMatch = nullptr;
    for (SceneObject* root : scene.RootObjects()) {
        if (root->Name() != rootName) continue;
        SceneObject* found =
            slash == std::string_view::npos ? root : root->FindChild(path.substr(slash + 1));
        if (!found) continue;
        if (found->ActiveInHierarchy()) return found;
        if (!inactiveMatch) inactiveMatch = found;
    }
    return inactiveMatch;
}
}  // namespace

Arg PressAction::MakeArg() const {
    switch (argKind) {
        case PressArg::None:
            return Arg();
        case PressArg::Int:
            return Arg(intArg);
        case PressArg::Float:
            return Arg(floatArg);
        case PressArg::Text:
            return Arg(textArg);
        case PressArg::Bool:
            return Arg(boolArg);
        case PressArg::Object:
            return Arg(objectArg);
    }
    return Arg();
}

bool RunPressAction(const PressAction& action, std::string_view owner, std::size_t index) {
    const std::string where = "Button " + Quoted(owner) + ": press entry " + std::to_string(index) +
                              " (" + (action.component.empty() ? "" : action.component + ".") +
                              action.operation + ")";
    SceneObject* target = action.target.Get();
    if (!target) {
        Log::Error(where + " has no target");
        return false;
    }
    if (action.component == "SceneObject") {
        if (action.operation == "SetActive" && action.argKind == PressArg::Bool) {
            target->SetActive(action.boolArg);
            return true;
        }
        Log::Error(where + ": a scene object has no operation " + Quoted(action.operation) +
                   " taking " + std::string(ArgKindText(action.argKind)));
        return false;
    }
    const TypeInfo* wanted = nullptr;
    if (!action.component.empty()) {
        wanted = Registry::Find(action.component);
        if (!wanted) {
            Log::Error(where + ": unknown component type " + Quoted(action.component));
            return false;
        }
    }
    const Arg arg = action.MakeArg();
    bool haveComponent = false;
    int calls = 0;
    // Index loop: an operation may add components to the target.
    for (std::size_t i = 0; i < target->Components().size(); ++i) {
        Component& c = *target->Components()[i];
        if (wanted && !c.Type().IsA(*wanted)) continue;
        haveComponent = true;
        if (const OperationInfo* op = c.Type().FindOperation(action.operation, arg.Type())) {
            op->call(c, arg);
            ++calls;
        }
    }
    if (calls > 0) return true;
    if (wanted && !haveComponent)
        Log::Error(where + ": " + Quoted(target->Path()) + " has no " + action.component);
    else
        Log::Error(where + ": no operation " + Quoted(action.operation) + " taking " +
                   std::string(ArgKindText(action.argKind)) + " on " + Quoted(target->Path()));
    return false;
}

void Button::AddAction(PressAction action) {
    mRuntime.emplace_back(std::move(action));
}

void Button::AddListener(std::function<void()> listener) {
    if (listener) mRuntime.emplace_back(std::move(listener));
}

void Button::RemoveAllListeners() {
    mRuntime.clear();
}

std::string Button::WhyNotPressable() const {
    const SceneObject& object = Object();
    if (!object.ActiveInHierarchy()) return "the object is not active";
    if (!IsEnabled()) return "the button is disabled";
    if (!interactable) return "the button is not interactable";
    if (!PanelGroup::EffectiveInteractable(object)) return "a panel group is not interactable";
    if (!PanelGroup::EffectiveBlocksRaycasts(object)) return "a panel group takes no input";
    return "";
}

bool Button::CanPress() const {
    return WhyNotPressable().empty();
}

bool Button::Press() {
    if (!CanPress()) return false;
    const std::string owner = Object().Path();
    // Copies: an entry may add entries to this button or change its list.
    const std::vector<PressAction> scene = onClick;
    const auto runtime = mRuntime;
    for (std::size_t i = 0; i < scene.size(); ++i) RunPressAction(scene[i], owner, i);
    for (std::size_t i = 0; i < runtime.size(); ++i) {
        if (const auto* action = std::get_if<PressAction>(&runtime[i]))
            RunPressAction(*action, owner, scene.size() + i);
        else
            std::get<std::function<void()>>(runtime[i])();
    }
    return true;
}

bool PressButtonAt(std::string_view path) {
    if (!Engine::Exists()) {
        Log::Error("PressButtonAt " + Quoted(path) + ": no engine is running");
        return false;
    }
    SceneObject* object = FindAtPath(Engine::Get().ActiveScene(), path);
    if (!object) {
        Log::Error("PressButtonAt " + Quoted(path) + ": no such object");
        return false;
    }
    Button* button = object->GetComponent<Button>();
    if (!button) {
        Log::Error("PressButtonAt " + Quoted(path) + ": the object has no button");
        return false;
    }
    if (const std::string why = button->WhyNotPressable(); !why.empty()) {
        Log::Warning("PressButtonAt " + Quoted(path) + ": not pressed, " + why);
        return false;
    }
    return button->Press();
}

}  // namespace engine
