/*
 * Reads the settings JSON once and builds store links from it. Current() loads the text, passes it
 * to Parse() and keeps the outcome in the engine's context, so later calls return the same object
 * without reading the file again. Parse() is all or nothing: the first bad field ends it with a
 * message naming that field.
 */
#include "game/framework/GameSettings.h"

#include <optional>

#include "engine/core/Application.h"
#include "engine/core/Context.h"
#include "engine/core/Json.h"
#include "engine/core/JsonText.h"
#include "engine/core/Log.h"
#include "engine/data/Content.h"
#include "engine/data/DataFiles.h"

namespace {
// The optional tells "not tried yet" from "tried and failed"; a failure is stored as a value with
// empty fields.
struct LoadedSettings {
    std::optional<GameSettings> settings;
};

std::optional<GameSettings>& Loaded() {
    return engine::ContextState<LoadedSettings>().settings;
}
}  // namespace

engine::Result<GameSettings> GameSettings::Parse(std::string_view text, const std::string& file) {
    using R = engine::Result<GameSettings>;
    const engine::Result<engine::Json> parsed = engine::ParseJsonText(text, file);
    if (!parsed) return R::Failure(parsed.Error());
    const engine::Json& doc = parsed.Value();
    if (!doc.is_object()) return R::Failure(file + ": the settings are not a JSON object");
    GameSettings s;
    // Pairs each JSON name with the field of s it fills, so another required text needs one more
    // row here.
    const std::pair<const char*, std::string*> members[] = {
        {"storeHost", &s.storeHost},
        {"developerName", &s.developerName},
        {"privacyPolicyUrl", &s.privacyPolicyUrl},
        {"termsUrl", &s.termsUrl},
        {"applicationId", &s.applicationId},
    };
    for (const auto& [name, target] : members) {
        const auto it = doc.find(name);
        if (it == doc.end()) return R::Failure(file + ": field \"" + name + "\": missing");
        // The type is tested first, so the text is taken out of a JSON string and nothing else.
        if (!it->is_string() || it->get<std::string>().empty())
            return R::Failure(file + ": field \"" + name + "\": must be a non-empty text");
        *target = it->get<std::string>();
    }
    // The host is joined with fixed paths; a trailing slash would double them.
    while (!s.storeHost.empty() && s.storeHost.back() == '/') s.storeHost.pop_back();
    return s;
}

const GameSettings& GameSettings::Current() {
    std::optional<GameSettings>& loaded = Loaded();
    if (!loaded) {
        const std::string path = engine::Content::PathOf("settings.json");
        auto text = engine::ReadTextFile(path);
        // A read failure is turned into the same result type as a parse failure, so both end in
        // the one error branch below.
        auto parsed = text ? Parse(text.Value(), path)
                           : engine::Result<GameSettings>::Failure("settings " + text.Error());
        if (parsed) {
            loaded = std::move(parsed.Value());
            engine::Application::SetIdentifier(loaded->applicationId);
        } else {
            engine::Log::Error(parsed.Error());
            // Storing the empty settings makes loaded non-empty, which keeps later calls from
            // reading the file and logging the error again.
            loaded = GameSettings{};
        }
    }
    return *loaded;
}

std::string GameSettings::StoreDetailsUrl(std::string_view bundleId) const {
    // An empty host, as after a failed load, gives an empty string instead of a path without a
    // host.
    if (storeHost.empty()) return {};
    return storeHost + "/store/apps/details?id=" + std::string(bundleId);
}

std::string GameSettings::StoreDeveloperUrl(std::string_view name) const {
    if (storeHost.empty()) return {};
    return storeHost + "/store/apps/developer?id=" + std::string(name);
}
