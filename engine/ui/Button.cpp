/*
 * Finds buttons by object path and runs what a press sets off. WhyNotPressable holds the checks:
 * CanPress tests whether its answer is empty, Press starts with CanPress, and PressButtonAt logs
 * the answer as the reason for a refusal. A press runs the scene's onClick entries first and then
 * the contents of mRuntime, where entries and plain listeners share one list and so keep the order
 * they were added in.
 */
#include "engine/ui/Button.h"

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Registry.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/PanelGroup.h"

namespace engine {

namespace {
const bool kRegistered = Registry::Component<Button>("Button")
                             .Field("interactable", &Button::interactable)
                             .Field("onClick", &Button::onClick)
                             .Operation("Press", &Button::Click);

std::string Quoted(std::string_view s) {
    return "\"" + std::string(s) + "\"";
}
}  // namespace

// The part before the first slash must be a root's name and the rest goes to FindChild:
// "Canvas/Panel/Close" looks for "Panel/Close" under each root called "Canvas". Without a slash
// the whole path is the root's name. Several roots may share a name, so the search goes on past an
// inactive match and falls back to the first of those.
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

bool RunPressAction(const PressAction& action, std::string_view owner, std::size_t index) {
    return RunEvent(action, "Button " + Quoted(owner) + ": press entry " + std::to_string(index) +
                                " (" + action.Describe() + ")");
}

void Button::AddAction(PressAction action) {
    mRuntime.emplace_back(std::move(action));
}

void Button::AddListener(std::function<void()> listener) {
    // An empty function is dropped here because Press calls listeners without a test, and calling
    // an empty std::function throws.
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
    // Taken before the first entry runs, so error lines keep the path the button had when pressed
    // even if an entry moves or renames it.
    const std::string owner = Object().Path();
    // Copies: an entry may add entries to this button or change its list.
    const std::vector<PressAction> scene = onClick;
    const auto runtime = mRuntime;
    for (std::size_t i = 0; i < scene.size(); ++i) RunPressAction(scene[i], owner, i);
    // Numbering carries on from the scene's list: after three scene entries, the first run-time
    // one is reported as entry 3.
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
    // Asked before Press, which would refuse for the same reasons but return only false.
    if (const std::string why = button->WhyNotPressable(); !why.empty()) {
        Log::Warning("PressButtonAt " + Quoted(path) + ": not pressed, " + why);
        return false;
    }
    return button->Press();
}

}  // namespace engine
