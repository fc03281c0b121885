/*
 * Draws an ImGui window over the game with timings, time controls, the log and a scene inspector,
 * and decides whether the game steps. Draw lays out the sections, DrawTree picks the selected
 * object, and DrawInspector shows and edits its fields through the registry's writers and readers.
 * Log entries collect in Keeper's deque whether or not the panel is shown. A pause or step asked
 * for in Draw takes effect at the next FramesToStep.
 */
#include "app/window/DebugPanel.h"

#include <imgui.h>

#include <cstdio>
#include <cstring>

#include "engine/core/Component.h"
#include "engine/core/Engine.h"
#include "engine/core/FieldCodec.h"
#include "engine/core/Profile.h"
#include "engine/core/Registry.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "game/framework/DeveloperPanel.h"

namespace app {

namespace {
constexpr std::size_t kKeptLines = 500;
}

void DebugPanel::Keeper::Write(const engine::LogEntry& entry) {
    // Adding before trimming means the 501st line pushes out the oldest, and the deque ends each
    // call with 500 at most.
    lines.push_back(entry);
    if (lines.size() > kKeptLines) lines.pop_front();
}

DebugPanel::DebugPanel() = default;

// Asking uses up a pending step, so the main loop should call this once a pass; a second call
// would get 0.
int DebugPanel::FramesToStep() {
    if (!mPaused) return 1;
    if (!mStepOnce) return 0;
    mStepOnce = false;
    return 1;
}

void DebugPanel::Draw(engine::Engine& engine, const engine::render::FrameStats& stats) {
    if (!mShown) return;
    ImGui::SetNextWindowSize(ImVec2(460, 620), ImGuiCond_FirstUseEver);
    ImGui::SetNextWindowPos(ImVec2(20, 20), ImGuiCond_FirstUseEver);
    // Begin returns false when the window is collapsed, and ImGui still needs the matching End.
    // Passing mShown gives the window a close button that hides the panel.
    if (!ImGui::Begin("Debug (F1)", &mShown)) {
        ImGui::End();
        return;
    }
    const ImGuiIO& io = ImGui::GetIO();
    // The floor of 0.001 avoids a division by zero while ImGui has no frame rate yet; 50 fps shows
    // as 20.0 ms.
    ImGui::Text("%.1f ms a frame (%.0f fps), %d draw calls, %d shapes, %d particles",
                1000.0f / std::max(io.Framerate, 0.001f), io.Framerate, stats.drawCalls,
                stats.instances, stats.particles);
    if (ImGui::CollapsingHeader("Timings", ImGuiTreeNodeFlags_DefaultOpen)) {
        // The name is printed by its length, so it needs no terminating null.
        for (const engine::PhaseTiming& t : engine::Profiler::LastFrame())
            ImGui::Text("%-20.*s %7.3f ms", static_cast<int>(t.name.size()), t.name.data(),
                        t.milliseconds);
    }
    if (ImGui::CollapsingHeader("Time", ImGuiTreeNodeFlags_DefaultOpen)) {
        float scale = engine::Time::Scale();
        if (ImGui::SliderFloat("time scale", &scale, 0.0f, 4.0f)) engine::Time::SetScale(scale);
        ImGui::Checkbox("pause", &mPaused);
        ImGui::SameLine();
        if (ImGui::Button("step one frame")) {
            // Stepping also pauses: pressed while the game runs, it allows one more frame and then
            // holds.
            mPaused = true;
            mStepOnce = true;
        }
        ImGui::Text("game time %.2f s, frame %llu", engine::Time::Now(),
                    static_cast<unsigned long long>(engine::Time::FrameCount()));
        bool developer = DeveloperPanel::Enabled();
        if (ImGui::Checkbox("automation buttons (task done, lose, ...)", &developer))
            DeveloperPanel::SetEnabled(developer);
    }
    if (ImGui::CollapsingHeader("Log")) {
        // ImGui expects the choices separated by nulls and closed by an extra one, which the
        // literal's own terminator supplies.
        ImGui::Combo("levels", &mLevelFilter, "every line\0warnings and errors\0errors\0");
        ImGui::BeginChild("log", ImVec2(0, 160), true);
        for (const engine::LogEntry& line : mKeeper.lines) {
            // The chosen index doubles as the lowest level shown, so the order of the choices has
            // to follow the numbers of LogLevel.
            if (static_cast<int>(line.level) < mLevelFilter) continue;
            const ImVec4 colour = line.level == engine::LogLevel::Error ? ImVec4(1, 0.4f, 0.4f, 1)
                                  : line.level == engine::LogLevel::Warning
                                      ? ImVec4(1, 0.85f, 0.3f, 1)
                                      : ImVec4(0.85f, 0.85f, 0.85f, 1);
            ImGui::TextColored(colour, "%s", line.text.c_str());
        }
        // Follows new lines only while the view is already at the bottom, so scrolling up to read
        // is not undone.
        if (ImGui::GetScrollY() >= ImGui::GetScrollMaxY()) ImGui::SetScrollHereY(1.0f);
        ImGui::EndChild();
    }
    engine::Scene& scene = engine.ActiveScene();
    if (ImGui::CollapsingHeader("Scene", ImGuiTreeNodeFlags_DefaultOpen)) {
        ImGui::Text("scene \"%s\"", scene.Name().c_str());
        ImGui::BeginChild("tree", ImVec2(0, 180), true);
        for (engine::SceneObject* root : scene.RootObjects()) DrawTree(*root);
        ImGui::EndChild();
        // The selection is a number rather than a pointer: once the object is gone nothing matches
        // and no inspector is drawn.
        for (engine::SceneObject* o : scene.Objects())
            if (o->Sequence() == mSelected) DrawInspector(*o);
    }
    ImGui::End();
}

void DebugPanel::DrawTree(engine::SceneObject& object) {
    ImGuiTreeNodeFlags flags = ImGuiTreeNodeFlags_OpenOnArrow | ImGuiTreeNodeFlags_SpanAvailWidth;
    if (object.Children().empty()) flags |= ImGuiTreeNodeFlags_Leaf;
    if (object.Sequence() == mSelected) flags |= ImGuiTreeNodeFlags_Selected;
    if (!object.ActiveInHierarchy())
        ImGui::PushStyleColor(ImGuiCol_Text, IM_COL32(140, 140, 140, 255));
    // The sequence number is the node's ImGui id, so objects with the same name open and close
    // separately.
    const bool open =
        ImGui::TreeNodeEx(reinterpret_cast<void*>(static_cast<std::uintptr_t>(object.Sequence())),
                          flags, "%s", object.Name().c_str());
    if (!object.ActiveInHierarchy()) ImGui::PopStyleColor();
    // Asks about the node just drawn, so it has to come before the children, and before the return
    // that would leave closed nodes unselectable.
    if (ImGui::IsItemClicked()) {
        mSelected = object.Sequence();
        // The edit key holds a component index and a field but no object, so left in place it
        // could open the same field on the new object with the old text.
        mEditing.clear();
    }
    if (!open) return;
    for (engine::SceneObject* child : object.Children()) DrawTree(*child);
    ImGui::TreePop();
}

void DebugPanel::DrawInspector(engine::SceneObject& object) {
    ImGui::Separator();
    bool active = object.ActiveSelf();
    if (ImGui::Checkbox(object.Name().c_str(), &active)) object.SetActive(active);
    const engine::Vec3 p = object.Position();
    ImGui::Text("position %.2f %.2f %.2f, tag \"%s\"", p.x, p.y, p.z, object.Tag().c_str());
    engine::WriteContext writing;
    // A non-zero file id is written as a number, the form the resolver below looks up; other
    // objects show their name.
    writing.objectId = [](const engine::SceneObject& o) {
        return engine::Json(o.FileId() ? engine::Json(o.FileId()) : engine::Json(o.Name()));
    };
    const auto& components = object.Components();
    for (std::size_t i = 0; i < components.size(); ++i) {
        engine::Component& c = *components[i];
        // The nodes below all share the id "component", so the index is what keeps them apart.
        ImGui::PushID(static_cast<int>(i));
        if (ImGui::TreeNodeEx("component", ImGuiTreeNodeFlags_DefaultOpen, "%s",
                              c.Type().Name().c_str())) {
            for (const engine::ComponentField* field : c.Type().Fields()) {
                const std::string key = std::to_string(i) + "/" + field->name;
                const std::string value = field->write(c, writing).dump();
                // The field being edited shows mBuffer instead of the live value, so a changing
                // game does not overwrite the typing.
                if (mEditing == key) {
                    ImGui::SetNextItemWidth(-80);
                    const bool done = ImGui::InputText(field->name.c_str(), mBuffer, sizeof mBuffer,
                                                       ImGuiInputTextFlags_EnterReturnsTrue);
                    if (done) {
                        // The same reading path as a scene file, so a bad value is refused the
                        // same way and changes nothing.
                        engine::ReadContext reading;
                        reading.file = "debug panel";
                        reading.object = object.Name();
                        reading.resolveObject =
                            [&](const engine::Json& id) -> engine::SceneObject* {
                            return id.is_number_integer()
                                       ? object.GetScene().FindByFileId(id.get<std::int64_t>())
                                       : nullptr;
                        };
                        // With exceptions off, bad text gives a discarded value. Input is JSON, so
                        // a string needs its quotes.
                        const engine::Json parsed = engine::Json::parse(mBuffer, nullptr, false);
                        if (parsed.is_discarded())
                            mEditError = "not JSON";
                        else if (!field->read(c, parsed, reading))
                            mEditError = reading.Error();
                        else {
                            mEditError.clear();
                            mEditing.clear();
                        }
                    }
                    if (!mEditError.empty())
                        ImGui::TextColored(ImVec4(1, 0.4f, 0.4f, 1), "%s", mEditError.c_str());
                } else {
                    ImGui::TextWrapped("%s = %s", field->name.c_str(), value.c_str());
                    if (ImGui::IsItemClicked()) {
                        mEditing = key;
                        mEditError.clear();
                        // Copies at most 511 characters and a null, which keeps a long value
                        // inside the buffer.
                        std::snprintf(mBuffer, sizeof mBuffer, "%s", value.c_str());
                    }
                }
            }
            ImGui::TreePop();
        }
        ImGui::PopID();
    }
    ImGui::TextDisabled("click a value to edit it; Return applies");
}

}  // namespace app
