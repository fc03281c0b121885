// The shipped content against what the code relies on: every scene of the build list and every
// prefab loads cleanly, every event entry reaches an operation, the tags, pools, layers and
// animation names the code asks for are there, and each level of the gameplay scene starts
// without a configuration error and has its spawns and finish points on the navigation mesh.
// Everything is read from the content, so levels, prefabs and scenes added later are checked
// the same way.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/animation/Animator.h"
#include "engine/animation/AnimatorController.h"
#include "engine/core/Arg.h"
#include "engine/core/Camera.h"
#include "engine/core/Engine.h"
#include "engine/core/Json.h"
#include "engine/core/Layers.h"
#include "engine/core/Log.h"
#include "engine/core/Registry.h"
#include "engine/core/Renderable.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/data/Content.h"
#include "engine/data/DataFiles.h"
#include "engine/data/Prefab.h"
#include "engine/data/SceneManager.h"
#include "engine/model/Model.h"
#include "engine/model/ModelRenderer.h"
#include "engine/navigation/NavMeshSettings.h"
#include "engine/navigation/NavigationSystem.h"
#include "engine/pool/ObjectPool.h"
#include "engine/vehicles/CarController.h"
#include "engine/vehicles/FlightController.h"
#include "engine/weapons/WeaponLauncher.h"
#include "game/combat/Bullet.h"
#include "game/combat/TPCharacter.h"
#include "game/combat/aimNshoot.h"
#include "game/combat/aimNshootInput.h"
#include "game/enemies/BaseBehaviour.h"
#include "game/enemies/EnemyShootManager.h"
#include "game/framework/Orvan_GameController.h"
#include "game/player/Despawn.h"
#include "game/player/Transformation.h"
#include "tests/game/framework/TestSupport.h"

using namespace engine;

namespace {

namespace fs = std::filesystem;

// ---- what is checked: one loaded scene or prefab -------------------------------------------

struct Loaded {
    // The first word is read back later: BuildScene compares the whole text, and several tests
    // tell scenes from prefabs by how it begins. Changing the wording would make those tests skip
    // objects without failing.
    std::string what;  // "scene GamePlay", "prefab CarBody"
    // Null when the read failed. The reason is then in problems, and the loops over loaded content
    // have to skip the entry.
    std::unique_ptr<Scene> scene;
    std::vector<std::string> problems;  // warnings and errors of the load
};

// Everything above Info counts, so a warning fails a test just as an error does. The texts keep
// the order in which they were logged.
std::vector<std::string> Problems(const CaptureSink& log) {
    std::vector<std::string> out;
    for (const LogEntry& e : log.Entries())
        if (e.level != LogLevel::Info) out.push_back(e.text);
    return out;
}

// Names are paths below the prefabs folder without the extension and with forward slashes, so
// "prefabs/cars/Body.json" becomes "cars/Body". They are sorted because a directory iterator gives
// no fixed order, which would make the order of failures vary between machines.
std::vector<std::string> PrefabNames() {
    std::vector<std::string> names;
    const fs::path dir = fs::path(Content::Directory()) / "prefabs";
    for (const auto& entry : fs::recursive_directory_iterator(dir))
        if (entry.is_regular_file() && entry.path().extension() == ".json")
            names.push_back(fs::relative(entry.path(), dir).replace_extension().generic_string());
    std::sort(names.begin(), names.end());
    return names;
}

// Reads one scene with the log captured: the read's error and every warning or error it logs.
template <typename Read>
Loaded LoadWith(std::string what, Read read) {
    // The sink has to be attached before read() runs and stay attached until the log is collected
    // below; a warning logged outside that span would be missed.
    CaptureSink log;
    ScopedLogSink attach(log);
    Loaded out{std::move(what), nullptr, {}};
    auto result = read();
    if (!result)
        out.problems.push_back(result.Error());
    else
        out.scene = std::move(result.Value());
    // The error returned by the read comes first, followed by what was logged on the way to it.
    for (std::string& p : Problems(log)) out.problems.push_back(std::move(p));
    return out;
}

// A prefab is loaded the way a scene places it, so that its objects are read like any other.
Loaded LoadPrefab(const std::string& name) {
    // dump() adds the quotes and escapes the name, so "CarBody" gives a scene whose single object
    // is {"id": 1, "prefab": "CarBody"}.
    const std::string text =
        R"({"name": "PrefabCheck", "objects": [{"id": 1, "prefab": )" + Json(name).dump() + "}]}";
    return LoadWith("prefab " + name,
                    [&] { return SceneManager::ReadSceneText(text, "prefab check of " + name); });
}

Loaded LoadBuildScene(int index) {
    return LoadWith("scene " + SceneManager::BuildList()[static_cast<std::size_t>(index)],
                    [&] { return SceneManager::ReadBuildScene(index); });
}

std::vector<Loaded> LoadEverything() {
    std::vector<Loaded> all;
    for (int i = 0; i < static_cast<int>(SceneManager::BuildList().size()); ++i)
        all.push_back(LoadBuildScene(i));
    for (const std::string& name : PrefabNames()) all.push_back(LoadPrefab(name));
    return all;
}

// Loads all scenes and prefabs once for the whole suite and lets the tests share them.
// ForEachObject hands the objects out as non-const, so a test must not change them: the change
// would be seen by whichever test runs next.
class ContentCheck : public gametest::GameStateTest {
protected:
    static void SetUpTestSuite() { sAll = new std::vector<Loaded>(LoadEverything()); }
    static void TearDownTestSuite() {
        delete sAll;
        sAll = nullptr;
    }
    // Usable between SetUpTestSuite and TearDownTestSuite only, as sAll is null outside that span.
    static const std::vector<Loaded>& All() { return *sAll; }
    // Null both for a name that is not in the build list and for a scene whose load failed, so
    // callers have to test the result.
    static const Scene* BuildScene(const std::string& name) {
        for (const Loaded& l : All())
            if (l.what == "scene " + name) return l.scene.get();
        return nullptr;
    }
    // Every object of every scene and prefab, with where it comes from.
    static void ForEachObject(const std::function<void(const std::string&, SceneObject&)>& f) {
        // Content that failed to load is passed over silently here.
        // EveryBuildSceneAndPrefabLoadsWithoutAWarning is the test that reports it.
        for (const Loaded& l : All())
            if (l.scene)
                for (SceneObject* o : l.scene->Objects()) f(l.what, *o);
    }

    static inline std::vector<Loaded>* sAll = nullptr;
};

TEST_F(ContentCheck, EveryBuildSceneAndPrefabLoadsWithoutAWarning) {
    // The lower bounds keep the loop from passing on an empty or shortened list, for instance when
    // the content directory is not the expected one.
    ASSERT_GE(SceneManager::BuildList().size(), 6u);
    ASSERT_FALSE(PrefabNames().empty());
    for (const Loaded& l : All()) {
        SCOPED_TRACE(l.what);
        EXPECT_NE(l.scene, nullptr);
        // Unresolved references fail the load; empty required ones are error lines.
        EXPECT_EQ(l.problems, std::vector<std::string>{});
    }
}

// Every model a scene or prefab draws reads whole, and every clip its states are bound to is in
// it; a failure names the object and the file.
TEST_F(ContentCheck, EveryModelAndClipTheContentNamesLoads) {
    int models = 0, skinned = 0;
    // An ASSERT inside this lambda returns from the lambda alone, so a broken model ends the check
    // of its own object and the remaining objects are still visited.
    ForEachObject([&](const std::string& where, SceneObject& o) {
        for (ModelRenderer* r : o.GetComponents<ModelRenderer>()) {
            if (r->model.empty()) continue;
            SCOPED_TRACE(where + ", object \"" + o.Name() + "\"");
            auto model = Model::Load(r->model);
            ASSERT_TRUE(model.Ok()) << model.Error();
            ++models;
            // The search goes through the parents because the mesh may hang below the object that
            // carries the animator. Without an animator, or with one that names no controller, the
            // clips are bound against a null controller.
            const Animator* animator = o.GetComponentInParent<Animator>();
            const AnimatorController* controller = nullptr;
            if (animator && !animator->controller.empty()) {
                auto loaded = AnimatorController::Load(animator->controller);
                ASSERT_TRUE(loaded.Ok()) << loaded.Error();
                controller = loaded.Value().get();
            }
            auto binding = BindClips(*model.Value(), controller, r->clips);
            EXPECT_TRUE(binding.Ok()) << r->model << ": " << binding.Error();
            if (!r->overClips.empty()) {
                auto over = BindClips(*model.Value(), controller, r->overClips, 1);
                EXPECT_TRUE(over.Ok()) << r->model << ": " << over.Error();
                // JointsBelow gives one flag per joint. If none is set, the joint named in
                // overJoint is not in this model and the over clips would move nothing.
                const std::vector<bool> part = JointsBelow(*model.Value(), r->overJoint);
                EXPECT_NE(std::find(part.begin(), part.end(), true), part.end())
                    << r->model << " has no joint \"" << r->overJoint << "\"";
            }
            if (model.Value()->Skinned()) {
                ++skinned;
                EXPECT_FALSE(r->clips.empty()) << r->model << " is skinned but plays no clip";
            }
        }
    });
    // Guards against passing without having looked at anything: at least one model, and at least
    // one skinned model, must have been met.
    EXPECT_GT(models, 0);
    EXPECT_GT(skinned, 0);
}

// Every picture a shape is drawn with is there, and every model and picture the game ships is
// named in the assets manifest, whose entries all point at files that exist.
TEST_F(ContentCheck, EveryTextureIsThereAndEveryShippedPictureAndModelIsInTheManifest) {
    ForEachObject([&](const std::string& where, SceneObject& o) {
        for (Renderable* r : o.GetComponents<Renderable>())
            if (!r->texture.empty()) {
                EXPECT_TRUE(Content::IsPlainName(r->texture)) << where << ": " << r->texture;
                EXPECT_TRUE(fs::is_regular_file(Content::PathOf(r->texture)))
                    << where << ", object \"" << o.Name() << "\": no texture " << r->texture;
            }
    });
    // Here begins the manifest check, which goes both ways: each entry must point at a file that
    // exists, and each file found in the two folders must have an entry.
    auto text = ReadTextFile(Content::PathOf("assets.json"));
    ASSERT_TRUE(text.Ok()) << text.Error();
    const Json manifest = Json::parse(text.Value());
    std::set<std::string> listed;
    for (const Json& entry : manifest.at("assets")) {
        const std::string file = entry.at("file").get<std::string>();
        // value() with an empty default treats a missing key and an empty text alike, so both
        // fail.
        for (const char* key : {"source", "licence", "author", "use"})
            EXPECT_FALSE(entry.value(key, std::string()).empty()) << file << ": no " << key;
        // A path that starts with a slash is used as it stands; others are relative to the content
        // directory.
        const std::string path = file.front() == '/' ? file : Content::PathOf(file);
        EXPECT_TRUE(fs::is_regular_file(path))
            << "the manifest names " << file << ", which is not there";
        listed.insert(file);
    }
    for (const char* folder : {"models", "textures"}) {
        const fs::path dir = fs::path(Content::Directory()) / folder;
        if (!fs::exists(dir)) continue;
        for (const auto& entry : fs::recursive_directory_iterator(dir))
            if (entry.is_regular_file()) {
                // Written relative to the content directory with forward slashes, because it is
                // compared as text with the names in the manifest. A file "textures/wall.png" must
                // be listed in exactly that form.
                const std::string file =
                    fs::relative(entry.path(), Content::Directory()).generic_string();
                EXPECT_TRUE(listed.count(file)) << file << " ships without a manifest entry";
            }
    }
}

// ---- event lists: button presses and configured calls --------------------------------------

Arg ArgOfKind(const std::string& kind) {
    // Only the type of the result matters, since CheckEvent passes it on to FindOperation through
    // Type(); the value itself is never used. "None" and kinds not listed here both end as an
    // empty Arg.
    if (kind == "Int") return Arg(0);
    if (kind == "Float") return Arg(0.0f);
    if (kind == "Text") return Arg(std::string());
    if (kind == "Bool") return Arg(false);
    if (kind == "Object") return Arg(Ref<SceneObject>());
    return Arg();
}

struct WrittenObject {
    std::string path;
    std::vector<std::string> types;
};

// Finds every event entry (an object with "operation") inside a component's written fields.
void CollectEvents(const Json& value, std::vector<const Json*>& out) {
    // Walks objects and arrays to any depth. An entry that has been found is not searched further,
    // so an "operation" nested inside another event is not listed. The pointers lead into value,
    // which therefore has to outlive the list.
    if (value.is_object()) {
        if (value.contains("operation") && value["operation"].is_string()) {
            out.push_back(&value);
            return;
        }
        for (const auto& [key, member] : value.items()) CollectEvents(member, out);
    } else if (value.is_array()) {
        for (const Json& member : value) CollectEvents(member, out);
    }
}

// What RunEvent would say of the entry, or empty when it reaches an operation.
std::string CheckEvent(const Json& entry, const WrittenObject& self,
                       const std::map<std::int64_t, WrittenObject>& objects) {
    // Without a target, or with a null one, the event goes to the object that holds it.
    const WrittenObject* target = &self;
    if (entry.contains("target") && !entry["target"].is_null()) {
        if (!entry["target"].is_number_integer()) return "a target that is not an object";
        const auto it = objects.find(entry["target"].get<std::int64_t>());
        if (it == objects.end()) return "a target outside the scene";
        target = &it->second;
    }
    const std::string component = entry.value("component", std::string());
    const std::string operation = entry["operation"].get<std::string>();
    const std::string kind = entry.value("argKind", std::string("None"));
    // Handled before the registry is asked, because this name stands for the object itself and not
    // for one of its components. SetActive with a Bool is the one call accepted on it.
    if (component == "SceneObject")
        return operation == "SetActive" && kind == "Bool"
                   ? ""
                   : "a scene object has no operation \"" + operation + "\" taking " + kind;
    // An empty component name means that any component of the target may take the call. A name
    // that is given must be a registered type, and components of derived types count as well.
    const TypeInfo* wanted = component.empty() ? nullptr : Registry::Find(component);
    if (!component.empty() && !wanted) return "unknown component type \"" + component + "\"";
    const Arg arg = ArgOfKind(kind);
    bool haveComponent = false;
    for (const std::string& typeName : target->types) {
        const TypeInfo* type = Registry::Find(typeName);
        if (!type || (wanted && !type->IsA(*wanted))) continue;
        // Remembered so that two failures can be told apart: the target lacks the component
        // altogether, or it has the component but no operation of that name and argument type.
        haveComponent = true;
        if (type->FindOperation(operation, arg.Type())) return "";
    }
    if (wanted && !haveComponent)
        return "\"" + target->path + "\" has no component \"" + component + "\"";
    return "no component of \"" + target->path + "\" has the operation \"" + operation +
           "\" taking " + kind;
}

TEST_F(ContentCheck, EveryEventEntryReachesAnOperation) {
    std::size_t checked = 0;
    for (const Loaded& l : All()) {
        if (!l.scene) continue;
        // The loaded scene is written back to text and parsed again, so that events can be checked
        // as plain data, with targets given as object ids, instead of through the many component
        // types that hold them.
        const Json written = Json::parse(SceneManager::WriteSceneText(*l.scene));
        std::map<std::int64_t, WrittenObject> objects;
        std::map<std::int64_t, std::int64_t> parents;
        std::map<std::int64_t, std::string> names;
        for (const Json& o : written["objects"]) {
            const std::int64_t id = o["id"].get<std::int64_t>();
            names[id] = o["name"].get<std::string>();
            if (o.contains("parent") && o["parent"].is_number_integer())
                parents[id] = o["parent"].get<std::int64_t>();
            for (const Json& c : o.value("components", Json::array()))
                objects[id].types.push_back(c["type"].get<std::string>());
        }
        for (auto& [id, object] : objects) {
            std::string path = names[id];
            // Climbs from parent to parent, putting each name in front: "Play" below "Menu" below
            // "Canvas" becomes "Canvas/Menu/Play". The climb ends at the object that has no
            // parent.
            for (auto p = parents.find(id); p != parents.end(); p = parents.find(p->second))
                path = names[p->second] + "/" + path;
            object.path = path;
        }
        for (const Json& o : written["objects"]) {
            const WrittenObject& self = objects[o["id"].get<std::int64_t>()];
            for (const Json& c : o.value("components", Json::array())) {
                // A local copy on purpose of lifetime: the collected events point into it, so it
                // must stay in scope until the loop over them is done.
                const Json fields = c.value("fields", Json::object());
                std::vector<const Json*> events;
                CollectEvents(fields, events);
                for (const Json* e : events) {
                    ++checked;
                    EXPECT_EQ(CheckEvent(*e, self, objects), "")
                        << l.what << ", \"" << self.path << "\", " << c["type"] << ": "
                        << e->dump();
                }
            }
        }
    }
    // If the written layout changed so that CollectEvents found nothing, the loops above would
    // pass without checking an entry. This bound makes that case fail.
    EXPECT_GT(checked, 50u) << "the menus alone have more buttons than that";
}

// ---- tags the code looks up ------------------------------------------------------------------

bool HasTagged(const SceneObject& root, const std::string& tag) {
    // The root itself counts, followed by its descendants at any depth. Callers that want the tag
    // strictly inside a body have to start from its children.
    if (root.CompareTag(tag)) return true;
    for (const SceneObject* c : root.Children())
        if (HasTagged(*c, tag)) return true;
    return false;
}

TEST_F(ContentCheck, TagsTheCodeLooksUpAreWhereItLooks) {
    const Scene* gameplay = BuildScene("GamePlay");
    ASSERT_NE(gameplay, nullptr);
    // Found in the gameplay scene by tag: the controller, the camera, the flight controls.
    struct SceneTag {
        // The tag alone is not enough for the first two rows: the object must also hold the
        // component, so a tag left on some other object does not satisfy them. For "FlyingControl"
        // the tag suffices.
        const char* tag;
        std::function<bool(const SceneObject&)> carries;
    };
    const SceneTag sceneTags[] = {
        {"GameController",
         [](const SceneObject& o) { return o.GetComponent<Orvan_GameController>() != nullptr; }},
        {"MainCamera", [](const SceneObject& o) { return o.GetComponent<Camera>() != nullptr; }},
        {"FlyingControl", [](const SceneObject&) { return true; }},
    };
    for (const SceneTag& t : sceneTags) {
        const auto objects = gameplay->Objects();
        const auto found = std::find_if(objects.begin(), objects.end(), [&](SceneObject* o) {
            return o->CompareTag(t.tag) && t.carries(*o);
        });
        EXPECT_NE(found, objects.end()) << "no object tagged \"" << t.tag << "\" in GamePlay";
    }
    // On every body the player drives, walks or flies, wherever it is placed: "Player" on the
    // body (enemies, rescues and finish points test it), "LookAt" inside it where enemies aim,
    // "WeaponLauncher" inside a car (its weapon is found by that tag).
    std::size_t bodies = 0;
    ForEachObject([&](const std::string& where, SceneObject& o) {
        const bool robot = o.GetComponent<TPCharacter>() != nullptr;
        const bool car = o.GetComponent<CarController>() != nullptr;
        const bool flying = o.GetComponent<FlightController>() != nullptr;
        if (!robot && !car && !flying) return;
        // Bodies placed in scenes other than GamePlay are left out. Prefabs are recognised by the
        // start of the text that LoadPrefab gives them.
        if (where != "scene GamePlay" && where.rfind("prefab", 0) != 0) return;
        ++bodies;
        EXPECT_TRUE(o.CompareTag("Player"))
            << where << ": \"" << o.Path() << "\" is not \"Player\"";
        // Asks for two things inside the car, an object with the tag and a launcher component, but
        // does not require them to be on the same object.
        if (car) {
            EXPECT_TRUE(HasTagged(o, "WeaponLauncher") &&
                        o.GetComponentInChildren<WeaponLauncher>(true) != nullptr)
                << where << ": the car \"" << o.Path() << "\" has no \"WeaponLauncher\"";
        }
    });
    EXPECT_GE(bodies, 3u);
    // Shells of the enemy trucks are told from others by "EnemyBullet".
    std::size_t trucks = 0;
    ForEachObject([&](const std::string& where, SceneObject& o) {
        const auto* truck = o.GetComponent<EnemyShootManager>();
        if (!truck) return;
        ++trucks;
        // The launcher set on the truck takes precedence, and the first one found among its
        // children is used when none is set.
        const WeaponLauncher* launcher = truck->weaponLauncher.Get();
        if (!launcher) launcher = o.GetComponentInChildren<WeaponLauncher>(true);
        ASSERT_NE(launcher, nullptr) << where << ": \"" << o.Path() << "\" has no launcher";
        // The launcher may tag its shells as it fires them.
        const SceneObject* shell = launcher->projectile.Get();
        // A launcher without a projectile fails here too, even if its projectileTag is right,
        // because there would be no shell to carry the tag.
        EXPECT_TRUE(shell &&
                    (shell->CompareTag("EnemyBullet") || launcher->projectileTag == "EnemyBullet"))
            << where << ": the shells of \"" << o.Path() << "\" are not tagged \"EnemyBullet\"";
    });
    EXPECT_GE(trucks, 1u);
}

TEST_F(ContentCheck, EveryRobotCarriesTheAimPointEnemiesLookFor) {
    // A monster's detection cone and an enemy truck aim at the "LookAt" object inside the
    // robot (they fall back to the body's own position, which is at its feet).
    ForEachObject([&](const std::string& where, SceneObject& o) {
        if (!o.GetComponent<TPCharacter>()) return;
        bool inside = false;
        // Starts at the children, since HasTagged would otherwise accept the tag on the robot
        // itself, which is not the aim point meant here.
        for (const SceneObject* c : o.Children()) inside = inside || HasTagged(*c, "LookAt");
        EXPECT_TRUE(inside) << where << ": the robot \"" << o.Path()
                            << "\" has no child tagged \"LookAt\"";
    });
}

// ---- pools and layers ----------------------------------------------------------------------

TEST_F(ContentCheck, PoolsTheCodeAsksForByNameAreProvided) {
    // Components that take their instances from a pool of a fixed name.
    const std::vector<std::pair<std::function<bool(const SceneObject&)>, std::string>> askers = {
        {[](const SceneObject& o) { return o.GetComponent<Despawn>() != nullptr; },
         Despawn::kPoolName},
        {[](const SceneObject& o) { return o.GetComponent<aimNshoot>() != nullptr; },
         aimNshoot::kPoolName},
        {[](const SceneObject& o) { return o.GetComponent<Bullet>() != nullptr; },
         aimNshoot::kPoolName},
    };
    // Only scenes are checked, because a pool belongs to the scene and a prefab loaded by itself
    // need not bring one. Bullet and aimNshoot share one pool name, so a single pool serves both.
    for (const Loaded& l : All()) {
        if (!l.scene || l.what.rfind("scene", 0) != 0) continue;
        std::set<std::string> provided;
        // A pool whose template is not set has nothing to make instances from, so it does not
        // count as provided.
        for (const ObjectPool* p : l.scene->FindComponents<ObjectPool>(true))
            if (p->templateObject.Get()) provided.insert(p->poolName);
        // A prefab placed in the scene counts with the objects it brings.
        for (SceneObject* o : l.scene->Objects())
            for (const auto& [asks, pool] : askers)
                if (asks(*o)) {
                    EXPECT_TRUE(provided.count(pool))
                        << l.what << ": \"" << o->Path() << "\" takes from the pool \"" << pool
                        << "\", which the scene does not have";
                }
    }
}

TEST_F(ContentCheck, EveryLayerUsedIsNamed) {
    ForEachObject([](const std::string& where, SceneObject& o) {
        // An empty name is how an unnamed layer shows up, so the check compares no numbers and
        // layers added to the file are accepted without a change here.
        EXPECT_FALSE(Layers::LayerToName(o.Layer()).empty())
            << where << ": \"" << o.Path() << "\" is on layer " << o.Layer()
            << ", which content/layers.json does not name";
    });
}

// ---- animation names the code uses -----------------------------------------------------------

struct AnimationNeeds {
    std::vector<std::pair<std::string, ParameterType>> parameters;
    std::vector<std::string> states;  // of the first layer
};

// Returns an empty text when nothing is missing. Otherwise the gaps are gathered into one message,
// so that a single run shows them all for a controller instead of one at a time.
std::string CheckController(const Animator* animator, const AnimationNeeds& needs) {
    if (!animator) return "no animator";
    if (animator->controller.empty()) return "an animator without a controller";
    auto loaded = AnimatorController::Load(animator->controller);
    if (!loaded) return loaded.Error();
    const AnimatorController& c = *loaded.Value();
    std::string missing;
    for (const auto& [name, type] : needs.parameters) {
        // A negative index means that the parameter is unknown. One that exists with another type
        // is reported in the same way, since the code would set it as the type it expects.
        const int i = c.FindParameter(name);
        if (i < 0 || c.Parameters()[static_cast<std::size_t>(i)].type != type)
            missing += " parameter " + name + " (" + std::string(ParameterTypeName(type)) + ")";
    }
    for (const std::string& state : needs.states) {
        // The two branches differ in kind, so the conditional yields a temporary vector, which the
        // const reference keeps alive for the loop body. A controller without layers gives an
        // empty list and lacks every state asked for.
        const auto& states = c.Layers().empty() ? std::vector<StateDef>{} : c.Layers()[0].states;
        if (std::none_of(states.begin(), states.end(),
                         [&](const StateDef& s) { return s.name == state; }))
            missing += " state " + state;
    }
    return missing.empty() ? "" : animator->controller + " lacks" + missing;
}

TEST_F(ContentCheck, AnimationStatesAndParametersTheCodeNamesExist) {
    using P = ParameterType;
    std::size_t checked = 0;
    // All checks go through this lambda so that they are counted. The count is compared at the
    // end, which keeps the test from passing when no component of these types was found.
    const auto check = [&](const std::string& where, const SceneObject& o, const Animator* a,
                           const AnimationNeeds& needs) {
        ++checked;
        EXPECT_EQ(CheckController(a, needs), "") << where << ": \"" << o.Path() << "\"";
    };
    ForEachObject([&](const std::string& where, SceneObject& o) {
        if (o.GetComponent<TPCharacter>())
            check(where, o, o.GetComponent<Animator>(),
                  {{{"Forward", P::Float},
                    {"Turn", P::Float},
                    {"Jump", P::Float},
                    {"JumpLeg", P::Float},
                    {"StrafeForward", P::Float},
                    {"StrafeTurn", P::Float},
                    {"Crouch", P::Bool},
                    {"OnGround", P::Bool}},
                   {"Grounded"}});
        if (o.GetComponent<aimNshoot>())
            check(where, o, o.GetComponent<Animator>(),
                  {{{"Aim", P::Bool}, {"Shoot", P::Bool}}, {}});
        if (o.GetComponent<aimNshootInput>())
            check(where, o, o.GetComponent<Animator>(), {{{"Dead", P::Trigger}}, {}});
        if (const auto* monster = o.GetComponent<BaseBehaviour>()) {
            // The state names are read from the monster's own fields, so the test follows what the
            // content configures instead of a fixed list.
            AnimationNeeds needs{
                {{"AttackEnter", P::Bool}, {"AttackExit", P::Bool}, {"AttackNumber", P::Int}},
                {monster->IdleState, monster->WalkState, monster->DeadState, monster->HitState}};
            // Attack states are numbered from 1 while ClipName counts from 0: a clip with the
            // value 0 needs the state "Attack1" and one with the value 2 needs "Attack3".
            for (const auto& attack : monster->BaseAttackAnimationOverrideController)
                needs.states.push_back("Attack" +
                                       std::to_string(static_cast<int>(attack.ClipName) + 1));
            check(where, o, o.GetComponent<Animator>(), needs);
        }
        if (const auto* change = o.GetComponent<Transformation>())
            for (const auto& rig : change->TransformAnimation)
                if (const SceneObject* r = rig.Get()) {
                    // The animator may sit on the rig or somewhere below it; the rig itself is
                    // asked first. Entries with no rig set have been skipped by the condition
                    // above.
                    const Animator* a = r->GetComponent<Animator>();
                    if (!a) a = r->GetComponentInChildren<Animator>(true);
                    check(where, *r, a, {{{"ToCar", P::Bool}, {"ToRobot", P::Bool}}, {}});
                }
    });
    EXPECT_GE(checked, 6u);
}

// ---- every level of the gameplay scene -----------------------------------------------------

struct LevelPoint {
    std::string what;
    Vec3 position;
    bool airborne = false;  // a flying start: only the ground below it must be on the mesh
};

// Gathers the places a level puts things at, labelled for the failure messages. A reference that
// is not set is left out without a complaint, so this list alone does not show that a spawn point
// is missing.
std::vector<LevelPoint> PointsOf(const Level_Data& level) {
    std::vector<LevelPoint> points;
    const auto add = [&](const std::string& what, const Ref<SceneObject>& o, bool air = false) {
        if (const SceneObject* p = o.Get()) points.push_back({what, p->Position(), air});
    };
    // Only the primary player can start in the air, and only when the level begins with the flying
    // vehicle; the other points keep the default of false.
    add("spawn", level.PrimaryPlayer.SpawnPoint, level.StartWithVehicleFly);
    for (const PlayerSpawn& s : level.SecondaryPlayers) add("secondary spawn", s.SpawnPoint);
    for (const ItemSpawner& s : level.Items) add("item spawn", s.SpawnPoint);
    for (std::size_t i = 0; i < level.Objectives.size(); ++i)
        add("finish point of objective " + std::to_string(i + 1), level.Objectives[i].FinishPoint);
    return points;
}

// Reads the scene anew instead of asking the fixture, so tests outside ContentCheck can call it
// too. A failed read or a missing controller gives 0, which the callers' own comparisons then turn
// into a failure.
std::size_t LevelCount() {
    auto read = SceneManager::ReadBuildScene(SceneManager::BuildIndexOf("GamePlay"));
    if (!read) return 0;
    const auto* c = read.Value()->FindComponent<Orvan_GameController>(true);
    return c ? c->Levels.size() : 0;
}

constexpr float kAbove = 2.0f;  // metres a point may stand above the mesh
constexpr float kAside = 1.0f;  // metres it may lie beside it (walls and edges are eroded)

// ---- level files: what a prefab holds is placed, not written out again ---------------------

// The components a prefab's root holds, and the fields its parameters feed there.
struct PrefabBlock {
    std::string name;
    Json components;
    std::set<std::pair<std::size_t, std::string>> fed;  // (component position, field)
};

PrefabBlock BlockOf(const std::string& name, const Json& prefab) {
    PrefabBlock block{name, Json::array(), {}};
    // The root is the object without a "parent" member. Components of child objects are not kept,
    // so two prefabs that differ only below the root look the same here.
    for (const Json& o : prefab["objects"])
        if (!o.contains("parent")) block.components = o.value("components", Json::array());
    const Json parameters = prefab.value("parameters", Json::object());
    for (const auto& [parameter, targets] : parameters.items())
        for (const Json& t : targets) {
            // A target with a path feeds a child object, and since only the root is compared it is
            // of no interest.
            if (!t.value("path", std::string()).empty()) continue;
            std::size_t nth = t.value("index", std::size_t(0));
            // "index" counts among components of the same type. For index 1 and the types
            // BoxCollider, Renderable, BoxCollider, the first collider lowers nth to 0, the
            // Renderable leaves it alone, and the match is at position 2. The decrement after the
            // match wraps nth round to the largest value, so no later component matches.
            for (std::size_t k = 0; k < block.components.size(); ++k)
                if (block.components[k]["type"] == t["type"] && nth-- == 0)
                    block.fed.emplace(k, t["field"].get<std::string>());
        }
    return block;
}

std::vector<PrefabBlock> ShippedPrefabBlocks() {
    std::vector<PrefabBlock> blocks;
    for (const std::string& name : PrefabNames()) {
        // A prefab that cannot be read is left out here. Its error is reported by the test that
        // loads every prefab.
        auto text = ReadTextFile(Prefabs::PathOf(name));
        if (text) blocks.push_back(BlockOf(name, Json::parse(text.Value())));
    }
    return blocks;
}

// Numbers by value, so that 3 and 3.0 are the same word.
bool SameValue(const Json& a, const Json& b) {
    // Comes before the comparison of types, because JSON keeps 3 and 3.0 as different number
    // types. Numbers inside arrays and objects get the same treatment through the recursion.
    if (a.is_number() && b.is_number()) return a.get<double>() == b.get<double>();
    if (a.type() != b.type() || a.size() != b.size()) return false;
    if (a.is_array()) {
        for (std::size_t i = 0; i < a.size(); ++i)
            if (!SameValue(a[i], b[i])) return false;
        return true;
    }
    if (a.is_object()) {
        // Looking up the keys of one side is enough: the sizes were found equal above, so if all
        // keys of a are in b, then b has no others.
        for (const auto& [key, value] : a.items())
            if (!b.contains(key) || !SameValue(value, b[key])) return false;
        return true;
    }
    return a == b;
}

// The prefab an object written out in full repeats: the same component types in order and the
// same value in every field its parameters do not feed; empty when it repeats none.
std::string RepeatedPrefab(const Json& object, const std::vector<PrefabBlock>& prefabs) {
    // An object placed as a prefab is already in the wanted form, and one without components has
    // nothing to repeat.
    if (object.contains("prefab") || !object.contains("components")) return {};
    const Json& mine = object["components"];
    for (const PrefabBlock& p : prefabs) {
        // Without the test for empty lists, an object with no components would equal any prefab
        // whose root has none.
        if (mine.empty() || mine.size() != p.components.size()) continue;
        bool same = true;
        for (std::size_t k = 0; same && k < mine.size(); ++k) {
            const Json& a = mine[k];
            const Json& b = p.components[k];
            // A missing "enabled" means true, so leaving it out and writing it as true compare
            // equal.
            same = a["type"] == b["type"] && a.value("enabled", true) == b.value("enabled", true);
            const Json none = Json::object();
            const Json& af = a.contains("fields") ? a["fields"] : none;
            const Json& bf = b.contains("fields") ? b["fields"] : none;
            // The fields of both sides are walked, so one that is present on only one side counts
            // as a difference. Fields fed by a parameter are skipped, since placing the prefab
            // could set them to whatever value the object has.
            for (const Json* fields : {&af, &bf})
                for (const auto& [field, unused] : fields->items()) {
                    if (!same || p.fed.count({k, field})) continue;
                    same =
                        af.contains(field) && bf.contains(field) && SameValue(af[field], bf[field]);
                }
        }
        if (same) return p.name;
    }
    return {};
}

TEST(ContentCheckLevels, AnObjectWrittenAsAPrefabHoldsItIsFound) {
    // The parameter "size" feeds position 0 and position 1, so fed holds (0, "size") and (1,
    // "size"). That leaves "color" of the Renderable as the one field whose value is compared.
    const PrefabBlock post = BlockOf("Post", Json::parse(R"({"parameters": {
        "size": [{"type": "BoxCollider", "field": "size"}, {"type": "Renderable", "field": "size"}]},
      "objects": [{"id": 1, "components": [
        {"type": "BoxCollider", "fields": {"size": [1, 1, 1]}},
        {"type": "Renderable", "fields": {"size": [1, 1, 1], "color": [1, 0, 0, 1]}}]}]})"));
    // The first object differs from the prefab in size alone, and its 1.0 equals the prefab's 1,
    // so it repeats "Post". The others do not: one has another colour, one has none, one has the
    // components in a different order, and the last is already placed as a prefab.
    const struct {
        const char* object;
        std::string repeats;
    } cases[] = {
        {R"({"components": [{"type": "BoxCollider", "fields": {"size": [4, 2, 4]}},
             {"type": "Renderable", "fields": {"size": [4, 2, 4], "color": [1.0, 0, 0, 1]}}]})",
         "Post"},
        {R"({"components": [{"type": "BoxCollider", "fields": {"size": [4, 2, 4]}},
             {"type": "Renderable", "fields": {"size": [4, 2, 4], "color": [0, 1, 0, 1]}}]})",
         ""},
        {R"({"components": [{"type": "BoxCollider", "fields": {"size": [4, 2, 4]}},
             {"type": "Renderable", "fields": {"size": [4, 2, 4]}}]})",
         ""},
        {R"({"components": [{"type": "Renderable", "fields": {"size": [4, 2, 4]}},
             {"type": "BoxCollider", "fields": {"size": [4, 2, 4], "color": [1, 0, 0, 1]}}]})",
         ""},
        {R"({"prefab": "Post", "parameters": {"size": [4, 2, 4]}})", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.object);
        EXPECT_EQ(RepeatedPrefab(Json::parse(c.object), {post}), c.repeats);
    }
}

TEST(ContentCheckLevels, LevelFilesArePartsOfTheGameAndPlaceThePrefabsTheyRepeat) {
    const fs::path dir = fs::path(Content::Directory()) / "levels";
    // Collects the parts named by the scenes of the build list. They are written like
    // "levels/Name", which is why the file names below are brought into that form before they are
    // looked up.
    std::set<std::string> listed;
    for (const std::string& scene : SceneManager::BuildList()) {
        auto text = ReadTextFile(SceneManager::ScenePath(scene));
        ASSERT_TRUE(text) << text.Error();
        const Json parts = Json::parse(text.Value()).value("parts", Json::array());
        for (const Json& part : parts) listed.insert(part.get<std::string>());
    }
    const std::vector<PrefabBlock> prefabs = ShippedPrefabBlocks();
    ASSERT_FALSE(prefabs.empty());
    std::size_t files = 0;
    for (const auto& entry : fs::directory_iterator(dir)) {
        const std::string name = "levels/" + entry.path().stem().string();
        SCOPED_TRACE(name);
        ++files;
        EXPECT_TRUE(listed.count(name)) << "no scene reads it, so no check sees it";
        auto text = ReadTextFile(entry.path().string());
        ASSERT_TRUE(text) << text.Error();
        const Json level = Json::parse(text.Value());
        for (const Json& object : level["objects"]) {
            const std::string repeated = RepeatedPrefab(object, prefabs);
            EXPECT_EQ(repeated, "")
                << "object " << object["id"].dump() << " " << object.value("name", "")
                << " is written out as the prefab " << repeated << " holds it; place the prefab";
        }
    }
    // Ties the folder to the game: there must be as many level files as levels in the controller
    // of the GamePlay scene, so adding one without the other fails.
    EXPECT_EQ(files, LevelCount());
}

TEST_F(ContentCheck, EveryLevelStartsCleanlyWithItsPointsOnTheNavigationMesh) {
    const std::size_t levels = LevelCount();
    ASSERT_GE(levels, 2u);
    for (std::size_t n = 1; n <= levels; ++n) {
        SCOPED_TRACE("level " + std::to_string(n));
        // The log belongs to the fixture and would otherwise still hold the messages of the level
        // before, which would then be blamed on this one.
        mLog.Clear();
        Engine engine;
        // Has to be set before the scene starts, as the controller's start depends on the chosen
        // level. The manager is a single shared instance, so each pass overwrites the value of the
        // one before. Levels count from 1 here and from 0 in the controller's list.
        Orvan::GameManager::Instance().CurrentLevel = static_cast<int>(n);
        auto read = SceneManager::ReadBuildScene(SceneManager::BuildIndexOf("GamePlay"));
        ASSERT_TRUE(read) << read.Error();
        Scene& scene = engine.SetActiveScene(std::move(read.Value()));
        // Three frames of a sixtieth of a second let the start code run and the objects of other
        // levels go before the log and the world are looked at.
        engine.StepFrames(3, 1.0f / 60);
        // The level's own start, with the other levels' objects gone.
        EXPECT_EQ(Problems(mLog), std::vector<std::string>{});
        const auto* controller = scene.FindComponent<Orvan_GameController>(true);
        ASSERT_NE(controller, nullptr);
        const Level_Data& level = controller->Levels[n - 1];
        const std::vector<LevelPoint> points = PointsOf(level);
        ASSERT_FALSE(points.empty());

        // A level without navigation settings of its own is checked on a mesh of the world as
        // the level leaves it, for the default agent, reaching out as far as its points do.
        NavigationSystem* nav = NavigationSystem::Of(scene);
        ASSERT_NE(nav, nullptr);
        float aside = kAside;
        if (scene.FindComponents<NavMeshSettings>().empty()) {
            // The largest distance of a point from the origin along x or z. With points at x = -80
            // and z = 30 the reach is 80 and the plane extends to 100, which leaves 20 beyond the
            // farthest point.
            float reach = 0;
            for (const LevelPoint& p : points)
                reach = std::max({reach, std::fabs(p.position.x), std::fabs(p.position.z)});
            auto& settings =
                scene.CreateObject("ContentCheckNavigation").AddComponent<NavMeshSettings>();
            // Coarse cells: the whole world is rasterised, and a point only needs open ground.
            settings.cellSize = 2.0f;
            settings.cellHeight = 0.2f;
            // With cells 2 m wide the edge of the mesh is only that exact, so the tolerance to the
            // side grows from 1 m to the size of a cell.
            aside = settings.cellSize;
            settings.planeExtent = reach + 20;
            // Keeps the mesh tied to the world as it stands now instead of one stored earlier.
            settings.useCache = false;
        }
        // Must follow the settings added above, since a mesh built before them would not reflect
        // their cell sizes and extent.
        nav->Rebuild();
        ASSERT_NE(nav->Mesh(), nullptr);
        for (const LevelPoint& p : points) {
            Vec3 probe = p.position;
            if (p.airborne) probe.y = 0;  // over the ground it takes off from
            Vec3 on;
            // The search distance of 3 m is wider than what is accepted in the end. Even a point 2
            // m above and 2 m aside is about 2.83 m away and is still found, so the separate
            // limits below decide and the message can give the distances.
            const bool found = nav->SamplePosition(probe, kAbove + kAside, on);
            const float off = std::hypot(on.x - probe.x, on.z - probe.z);
            const float above = probe.y - on.y;
            // found comes first because off and above mean nothing when no mesh point was
            // returned. The lower limit of -0.3 lets a point lie slightly under the mesh, whose
            // height is rounded to cells.
            EXPECT_TRUE(found && off <= aside && above >= -0.3f && above <= kAbove)
                << p.what << " at (" << p.position.x << ", " << p.position.y << ", " << p.position.z
                << ") is not on the navigation mesh"
                << (found ? " (nearest mesh point " + std::to_string(off) + " m aside, " +
                                std::to_string(above) + " m below)"
                          : "");
        }
    }
}

}  // namespace
