/*
 * Keeps the names of the layers and the pairs that never collide, and translates between names,
 * numbers, masks and JSON. Lookups go through Table, which loads the names lazily and again after
 * the content directory changes or Reload is called. Loading starts from the built-in names, then
 * hands the parsed file to SetNames, which checks everything in local copies before replacing the
 * table. The mask and layer readers resolve names through the same lookups, so what a file's names
 * mean depends on the table in force when it is read.
 */
#include "engine/core/Layers.h"

#include <ostream>

#include "engine/core/Context.h"
#include "engine/core/JsonText.h"
#include "engine/core/Log.h"

namespace engine {

namespace {
// Used in messages only; the path actually read comes from the installed source.
constexpr const char* kFile = "layers.json";

// An empty string in names marks an unnamed layer.
struct Names {
    std::array<std::string, Layers::kCount> names;
    std::vector<std::pair<int, int>> apart;  // pairs of layers that never meet
    std::string directory;  // the content directory they were read for
    // Counts changes, not distinct contents: a first load with a good file takes it from 0 to 2,
    // one step in Table and one in SetNames.
    std::uint64_t version = 0;
    bool loaded = false;

    void Conventional() {
        names = {};
        apart.clear();
        names[0] = "Default";
        names[1] = "TransparentFX";
        names[2] = "Ignore Raycast";
        names[4] = "Water";
        names[5] = "UI";
    }
};

Layers::FileSource gSource;  // installed once at start-up, never changed

Names& Table() {
    Names& table = ContextState<Names>();
    // A named empty string keeps both branches of the conditional lvalues, so no string is copied
    // on each lookup.
    static const std::string kNoDirectory;
    const std::string& directory = gSource.directory ? gSource.directory() : kNoDirectory;
    if (table.loaded && table.directory == directory) return table;
    // Set before the file is read because SetNames below calls Table again and must return early
    // there instead of recursing. It also means a broken file is reported once, not at every
    // lookup.
    table.loaded = true;
    table.directory = directory;
    ++table.version;
    table.Conventional();
    std::string path;
    const std::optional<Result<std::string>> read =
        gSource.read ? gSource.read(path) : std::nullopt;
    // No value means there is no file, which is no error. A file that could not be read arrives as
    // a failed Result and is logged below.
    if (!read) return table;
    const Result<std::string>& text = *read;
    const Result<Json> json =
        text ? ParseJsonText(text.Value(), path) : Result<Json>::Failure(text.Error());
    std::string error;
    if (!json)
        Log::Error(json.Error() + "; layers keep their built-in names");
    else if (!Layers::SetNames(json.Value(), path, error))
        Log::Error(error + "; layers keep their built-in names");
    return table;
}

// False for an empty text, so std::stoi is not given one.
bool AllDigits(std::string_view s) {
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return !s.empty();
}
}  // namespace

std::ostream& operator<<(std::ostream& out, LayerMask mask) {
    // std::hex stays set on a stream, so without restoring the flags later integers would print in
    // hexadecimal too. Layers 0 and 5 give bits 33, printed as 0x21.
    const auto flags = out.flags();
    out << "0x" << std::hex << mask.Bits();
    out.flags(flags);
    return out;
}

// The names are resolved now and only bits are kept, so a mask made earlier does not follow a
// later change of names.
LayerMask LayerMask::Named(std::initializer_list<std::string_view> names) {
    LayerMask mask;
    for (std::string_view name : names) {
        const int layer = Layers::NameToLayer(name);
        if (layer < 0)
            Log::Error("no layer named \"" + std::string(name) + "\" in " + kFile);
        else
            mask |= Of(layer);
    }
    return mask;
}

bool Layers::SetFileSource(FileSource source) {
    gSource = source;
    return true;
}

int Layers::NameToLayer(std::string_view name) {
    // Unnamed layers hold empty strings, so an empty name would otherwise match the first of them.
    if (name.empty()) return -1;
    const Names& t = Table();
    for (int i = 0; i < kCount; ++i)
        if (t.names[i] == name) return i;
    return -1;
}

std::string_view Layers::LayerToName(int layer) {
    if (layer < 0 || layer >= kCount) return {};
    // The view points into the table and must not be kept across a reload or SetNames.
    return Table().names[layer];
}

const std::vector<std::pair<int, int>>& Layers::IgnoredCollisions() {
    return Table().apart;
}

std::uint64_t Layers::Version() {
    // Going through Table means that asking for the version also notices a new directory and loads
    // its names first.
    return Table().version;
}

bool Layers::SetNames(const Json& json, const std::string& source, std::string& error) {
    const auto fail = [&](const std::string& what) {
        error = source + ": " + what;
        return false;
    };
    const auto known = [](const std::string& key) {
        return key == "layers" || key == "ignoreCollisions";
    };
    // Presence is tested first because operator[] on a const object requires the key to exist.
    // Unknown keys are refused too, so a misspelt "ignoreCollisions" is reported instead of
    // ignored.
    bool shaped = json.is_object() && json.contains("layers");
    if (shaped)
        for (const auto& [key, value] : json.items()) shaped = shaped && known(key);
    if (!shaped)
        return fail(
            "expected {\"layers\": {\"0\": \"Default\", ...}} with an optional "
            "\"ignoreCollisions\": [[\"A\", \"B\"], ...]");
    const Json& layers = json["layers"];
    if (!layers.is_object())
        return fail("layers: expected an object of layer numbers, got " + JsonTypeName(layers));
    // Starts empty and later replaces the whole table: a file that names only layer 9 leaves layer
    // 0 without its built-in "Default".
    std::array<std::string, kCount> names;
    for (const auto& [key, value] : layers.items()) {
        const std::string at = "layers." + key;
        // The length test runs before std::stoi, so a long run of digits cannot overflow it. "31"
        // passes, "32" and "-1" do not.
        if (!AllDigits(key) || key.size() > 2 || std::stoi(key) >= kCount)
            return fail(at + ": layers are numbered 0 to 31");
        if (!value.is_string()) return fail(at + ": expected a name, got " + JsonTypeName(value));
        const std::string name = value.get<std::string>();
        if (name.empty() || AllDigits(name))
            return fail(at + ": a layer name is a non-empty text that is not a number");
        // A name may stand for one layer only, or NameToLayer would find just the lowest.
        for (int i = 0; i < kCount; ++i)
            if (names[i] == name)
                return fail(at + ": layer " + std::to_string(i) + " is \"" + name + "\" already");
        names[std::stoi(key)] = name;
    }
    std::vector<std::pair<int, int>> apart;
    if (json.contains("ignoreCollisions")) {
        const Json& pairs = json["ignoreCollisions"];
        if (!pairs.is_array())
            return fail("ignoreCollisions: expected a list of pairs of layer names, got " +
                        JsonTypeName(pairs));
        for (std::size_t i = 0; i < pairs.size(); ++i) {
            const std::string at = "ignoreCollisions[" + std::to_string(i) + "]";
            const Json& pair = pairs[i];
            if (!pair.is_array() || pair.size() != 2)
                return fail(at + ": expected a pair of layer names");
            // Pairs are resolved against the names just read, not through NameToLayer, which would
            // still search the old table.
            int found[2] = {-1, -1};
            for (std::size_t k = 0; k < 2; ++k) {
                const std::string side = at + "[" + std::to_string(k) + "]";
                if (!pair[k].is_string())
                    return fail(side + ": expected a layer name, got " + JsonTypeName(pair[k]));
                const std::string name = pair[k].get<std::string>();
                for (int l = 0; l < kCount; ++l)
                    if (!name.empty() && names[l] == name) found[k] = l;
                if (found[k] < 0)
                    return fail(side + ": no layer named \"" + name + "\" in this file");
            }
            apart.emplace_back(found[0], found[1]);
        }
    }
    // If the content's file has not been read yet, this call reads it first, so the new names land
    // on top and the next lookup does not overwrite them.
    Names& t = Table();
    t.names = names;
    t.apart = std::move(apart);
    ++t.version;
    return true;
}

void Layers::Reload() {
    // The next lookup reads the file again.
    Table().loaded = false;
}

bool ReadLayerNumber(int& layer, const Json& j, ReadContext& ctx) {
    if (j.is_string()) {
        const int found = Layers::NameToLayer(j.get<std::string>());
        if (found < 0)
            return ctx.Fail("unknown layer \"" + j.get<std::string>() + "\" (" + kFile +
                            " names the layers)");
        layer = found;
        return true;
    }
    // A fraction such as 3.0 is refused here. The text "3" already failed above, since no layer
    // name consists of digits alone.
    if (!j.is_number_integer())
        return ctx.Fail("expected a layer name or number, got " + JsonTypeName(j));
    return FieldCodec<int>::Read(layer, j, ctx);
}

Json FieldCodec<LayerMask>::Write(const LayerMask& v, WriteContext&) {
    Json names = Json::array();
    for (int i = 0; i < Layers::kCount; ++i) {
        if (!v.Contains(i)) continue;
        const std::string_view name = Layers::LayerToName(i);
        // One unnamed layer turns the whole mask into its integer: with the built-in names, layers
        // 0 and 4 give ["Default", "Water"], but layers 0 and 3 give 9.
        if (name.empty()) return v.Bits();
        names.push_back(std::string(name));
    }
    return names;
}

bool FieldCodec<LayerMask>::Read(LayerMask& v, const Json& j, ReadContext& ctx) {
    if (j.is_number_integer()) {
        std::uint32_t bits = 0;
        if (!FieldCodec<std::uint32_t>::Read(bits, j, ctx)) return false;
        v = LayerMask(bits);
        return true;
    }
    const auto named = [&](const Json& name, LayerMask& into) {
        if (!name.is_string()) return ctx.Fail("expected a layer name, got " + JsonTypeName(name));
        const int layer = Layers::NameToLayer(name.get<std::string>());
        if (layer < 0)
            return ctx.Fail("unknown layer \"" + name.get<std::string>() + "\" (" + kFile +
                            " names the layers)");
        into |= LayerMask::Of(layer);
        return true;
    };
    // Names are gathered in a local mask, so a failure halfway through a list leaves v untouched.
    // An empty list gives the empty mask, matching what Write produces for it.
    LayerMask mask;
    if (j.is_string()) {
        if (!named(j, mask)) return false;
    } else if (j.is_array()) {
        for (std::size_t i = 0; i < j.size(); ++i) {
            ReadScope scope(ctx, "[" + std::to_string(i) + "]");
            if (!named(j[i], mask)) return false;
        }
    } else {
        return ctx.Fail("expected a layer name, a list of names or an integer mask, got " +
                        JsonTypeName(j));
    }
    v = mask;
    return true;
}

}  // namespace engine
