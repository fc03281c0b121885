#include "engine/data/PersistentStore.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>

#include "engine/core/Context.h"
#include "engine/core/Json.h"
#include "engine/core/JsonText.h"
#include "engine/core/Log.h"
#include "engine/data/DataFiles.h"

namespace engine {

namespace {
constexpr const char* kFileName = "PersistentStore.json";

struct StoreState {
    std::optional<Json> values;  // loaded on first use
    std::string path;
    // The file is there but could not be read: its keys are unknown, so it is never written
    // over; changes live in memory until the next load.
    bool held = false;
    std::uint64_t revision = 0;
};

StoreState& State() {
    return ContextState<StoreState>();
}

Json& Values() {
    StoreState& s = State();
    if (s.values) return *s.values;
    s.path = DataFiles::PathOf(kFileName);
    s.values = Json::object();
    s.held = false;
    if (!PathExists(s.path)) return *s.values;
    auto text = ReadTextFile(s.path, kMaxSavedFileBytes);
    if (!text) {
        s.held = true;
        Log::Error("persistent store: " + text.Error() +
                   "; keys are kept in memory and the file is left as it is");
        return *s.values;
    }
    Result<Json> read = ParseJsonText(text.Value(), s.path);
    Json parsed = read ? std::move(read.Value()) : Json();
    if (!parsed.is_object()) {
        // Keep the unreadable file for inspection instead of overwriting it with the next write.
        const std::string aside = s.path + ".unreadable";
        const Status kept = WriteFileAtomic(aside, text.Value());
        Log::Error("persistent store " + s.path + " is not a JSON object; starting empty" +
                   (kept ? " (kept as " + aside + ")" : ""));
        return *s.values;
    }
    s.values = std::move(parsed);
    return *s.values;
}

bool Save() {
    ++State().revision;
    const std::string text = Values().dump(2) + "\n";
    if (State().held) {
        Log::Error("persistent store: not saved, " + State().path +
                   " could not be read and is not written over");
        return false;
    }
    const Status written = WriteFileAtomic(State().path, text);
    if (!written) Log::Error("persistent store: " + written.Error());
    return written.Ok();
}

const Json* Lookup(std::string_view key) {
    const Json& values = Values();
    auto it = values.find(std::string(key));
    return it == values.end() ? nullptr : &*it;
}
}  // namespace

int PersistentStore::GetInt(std::string_view key, int fallback) {
    const Json* v = Lookup(key);
    if (!v || !v->is_number_integer()) return fallback;
    // A hand-edited number outside the integer range reads as absent rather than wrapping.
    if (v->is_number_unsigned()) {
        const auto u = v->get<std::uint64_t>();
        return u <= static_cast<std::uint64_t>(std::numeric_limits<int>::max())
                   ? static_cast<int>(u)
                   : fallback;
    }
    const auto i = v->get<std::int64_t>();
    if (i < std::numeric_limits<int>::min() || i > std::numeric_limits<int>::max()) return fallback;
    return static_cast<int>(i);
}

void PersistentStore::SetInt(std::string_view key, int value) {
    Values()[std::string(key)] = value;
    Save();
}

float PersistentStore::GetFloat(std::string_view key, float fallback) {
    const Json* v = Lookup(key);
    if (!v) return fallback;
    double d = 0;
    if (v->is_number()) {
        d = v->get<double>();
    } else if (v->is_string()) {
        // A number kept as text reads as the number: a writer without SetFloat stays heard.
        const std::string& text = v->get_ref<const std::string&>();
        const char* end = text.data() + text.size();
        auto [ptr, ec] = std::from_chars(text.data(), end, d);
        if (text.empty() || ec != std::errc() || ptr != end) return fallback;
    } else {
        return fallback;
    }
    if (!std::isfinite(d) || std::fabs(d) > std::numeric_limits<float>::max()) return fallback;
    return static_cast<float>(d);
}

void PersistentStore::SetFloat(std::string_view key, float value) {
    // The file would hold null, which reads back as no number at all.
    if (!std::isfinite(value)) {
        Log::Error("persistent store: \"" + std::string(key) + "\" not set, " +
                   std::to_string(value) + " is not a finite number");
        return;
    }
    // The float's shortest decimal form, so 0.9 is kept as 0.9 and not as 0.899999976.
    char text[32];
    const auto written = std::to_chars(text, text + sizeof text, value);
    Values()[std::string(key)] = std::strtod(std::string(text, written.ptr).c_str(), nullptr);
    Save();
}

std::string PersistentStore::GetString(std::string_view key, std::string_view fallback) {
    const Json* v = Lookup(key);
    if (!v || !v->is_string()) return std::string(fallback);
    return v->get<std::string>();
}

void PersistentStore::SetString(std::string_view key, std::string_view value) {
    Values()[std::string(key)] = std::string(value);
    Save();
}

bool PersistentStore::HasKey(std::string_view key) {
    return Lookup(key) != nullptr;
}

void PersistentStore::DeleteKey(std::string_view key) {
    if (Values().erase(std::string(key)) > 0) Save();
}

bool PersistentStore::DeleteAll() {
    Values() = Json::object();
    return Save();
}

void PersistentStore::Reload() {
    State().values.reset();
    ++State().revision;
}

std::uint64_t PersistentStore::Revision() {
    return State().revision;
}

}  // namespace engine
