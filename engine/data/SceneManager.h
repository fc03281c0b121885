#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Result.h"

namespace engine {

class Scene;

/// An asynchronous scene load: the file is read over a few frames while the game goes on;
/// the switch happens at the end of the frame in which it completes.
class AsyncLoad {
public:
    /// From 0 to 1; 1 once the scene is ready to switch.
    float Progress() const { return mProgress; }
    /// Whether the load finished, successfully or not.
    bool IsDone() const { return mDone; }
    /// Whether it failed (bad file, unknown scene); the message is in the log. A failed load
    /// is also done, so that a routine waiting for it goes on.
    bool Failed() const { return mFailed; }

private:
    friend class SceneManager;
    friend struct AsyncLoadAccess;
    float mProgress = 0;
    bool mDone = false;
    bool mFailed = false;
};

/// Scenes by name and build index, from the scene files of the content directory (Content.h):
/// "scenes/<name>.json", ordered by "build.json".
class SceneManager {
public:
    /// The scene names of content/build.json, in build order.
    static const std::vector<std::string>& BuildList();
    /// Build index of a scene name, or -1.
    static int BuildIndexOf(std::string_view name);

    /// Switches to the named scene at the end of the current frame; true when the switch is
    /// on its way. An unknown name or a bad file is an error line and the current scene stays.
    static bool Load(std::string_view name);
    /// Switches to the scene of a build index at the end of the current frame; a bad index
    /// or file is an error line (false).
    static bool Load(int buildIndex);
    /// Loads a scene file outside the build list (a level designer trying one); false, with an
    /// error line, when it cannot be read.
    static bool LoadFile(const std::string& path);
    /// Starts an asynchronous load; the returned handle tells progress. Await it in a routine
    /// that keeps the handle with Wait::Until([p = load.get()] { return p->IsDone(); }): g++ 12
    /// destroys a lambda temporary inside co_await twice, so capture no shared_ptr there.
    static std::shared_ptr<AsyncLoad> LoadAsync(std::string_view name);

    /// Reads a scene file into a new scene, not yet active (activation held) — for tests and
    /// tools. The error names the file, the object and the field.
    static Result<std::unique_ptr<Scene>> ReadSceneFile(const std::string& path);
    /// Reads the scene of a build index the same way, with its build index set.
    static Result<std::unique_ptr<Scene>> ReadBuildScene(int buildIndex);
    /// The same from a scene file's text; `file` names it in messages. Malformed JSON reports
    /// its line.
    static Result<std::unique_ptr<Scene>> ReadSceneText(std::string_view text,
                                                        const std::string& file);
    /// The path of a build-list scene's file: content/scenes/<name>.json.
    static std::string ScenePath(std::string_view name);
    /// Writes a scene as a scene file's JSON text.
    static std::string WriteSceneText(const Scene& scene);

    /// The active scene's name and build index (-1 outside the build list).
    static const std::string& ActiveSceneName();
    /// The active scene's build index; -1 outside the build list or with no engine.
    static int ActiveBuildIndex();
};

}  // namespace engine
