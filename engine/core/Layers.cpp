#include "engine/core/Layers.h"

#include <ostream>

#include "engine/core/Content.h"
#include "engine/core/DataFiles.h"
#include "engine/core/JsonText.h"
#include "engine/core/Log.h"

namespace engine {

namespace {
constexpr const char* kFile = "layers.json";

struct Names {
    std::array<std::string, Layers::kCount> names;
    std::string directory;  // the content directory they were read for
    bool loaded = false;

    void Conventional() {
        names = {};
        names[0] = "Default";
        names[1] = "TransparentFX";
        names[2] = "Ignore Raycast";
        names[4] = "Water";
        names[5] = "UI";
    }
};

Names& Table() {
    static Names table;
    const std::string& directory = Content::Directory();
    if (table.loaded && table.directory == directory) return table;
    table.loaded = true;
    table.directory = directory;
    table.Conventional();
    const std::string path = Content::PathOf(kFile);
    if (!FileExists(path)) return table;
    const Result<std::string> text = ReadTextFile(path);
    const Result<Json> json =
        text ? ParseJsonText(text.Value(), path) : Result<Json>::Failure(text.Error());
    std::string error;
    if (!json)
        Log::Error(json.Error() + "; layers keep their built-in names");
    else if (!Layers::SetNames(json.Value(), path, error))
        Log::Error(error + "; layers keep their built-in names");
    return table;
}

bool AllDigits(std::string_view s) {
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return !s.empty();
}
}  // namespace

std::ostream& operator<<(std::ostream& out, LayerMask mask) {
    const auto flags = out.flags();
    out << "0x" << std::hex << mask.Bits();
    out.flags(flags);
    return out;
}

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

int Layers::NameToLayer(std::string_view name) {
    if (name.empty()) return -1;
    const Names& t = Table();
    for (int i = 0; i < kCount; ++i)
        if (t.names[i] == name) return i;
    return -1;
}

std::string_view Layers::LayerToName(int layer) {
    if (layer < 0 || layer >= kCount) return {};
    return Table().names[layer];
}

bool Layers::SetNames(const Json& json, const std::string& source, std::string& error) {
    const auto fail = [&](const std::string& what) {
        error = source + ": " + what;
        return false;
    };
    if (!json.is_object() || json.size() != 1 || !json.contains("layers"))
        return fail("expected {\"layers\": {\"0\": \"Default\", ...}}");
    const Json& layers = json["layers"];
    if (!layers.is_object())
        return fail("layers: expected an object of layer numbers, got " + JsonTypeName(layers));
    std::array<std::string, kCount> names;
    for (const auto& [key, value] : layers.items()) {
        const std::string at = "layers." + key;
        if (!AllDigits(key) || key.size() > 2 || std::stoi(key) >= kCount)
            return fail(at + ": layers are numbered 0 to 31");
        if (!value.is_string()) return fail(at + ": expected a name, got " + JsonTypeName(value));
        const std::string name = value.get<std::string>();
        if (name.empty() || AllDigits(name))
            return fail(at + ": a layer name is a non-empty text that is not a number");
        for (int i = 0; i < kCount; ++i)
            if (names[i] == name)
                return fail(at + ": layer " + std::to_string(i) + " is \"" + name + "\" already");
        names[std::stoi(key)] = name;
    }
    Names& t = Table();
    t.names = names;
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
    if (!j.is_number_integer())
        return ctx.Fail("expected a layer name or number, got " + JsonTypeName(j));
    return FieldCodec<int>::Read(layer, j, ctx);
}

Json FieldCodec<LayerMask>::Write(const LayerMask& v, WriteContext&) {
    Json names = Json::array();
    for (int i = 0; i < Layers::kCount; ++i) {
        if (!v.Contains(i)) continue;
        const std::string_view name = Layers::LayerToName(i);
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
