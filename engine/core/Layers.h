#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/FieldCodec.h"
#include "engine/core/Json.h"
#include "engine/core/Result.h"

namespace engine {

/// A set of layers: bit n stands for layer n (0..31). In files it is a layer name, a list of
/// names (["Player", "Enemy"]) or, as before names, the integer of its bits.
class LayerMask {
public:
    /// No layer.
    constexpr LayerMask() = default;
    /// The mask of these bits.
    constexpr explicit LayerMask(std::uint32_t bits) : mBits(bits) {}
    /// Every layer.
    static constexpr LayerMask Everything() { return LayerMask(0xFFFFFFFFu); }
    /// The mask of one layer; no layer for one outside 0..31.
    static constexpr LayerMask Of(int layer) {
        return LayerMask(layer >= 0 && layer < 32 ? (1u << layer) : 0u);
    }
    /// The layers of these names (see Layers); an unknown name is a logged configuration error
    /// and adds nothing.
    static LayerMask Named(std::initializer_list<std::string_view> names);

    /// The bits.
    constexpr std::uint32_t Bits() const { return mBits; }
    /// Whether layer `layer` is in the set; false outside 0..31.
    constexpr bool Contains(int layer) const { return (mBits & Of(layer).mBits) != 0; }
    /// Whether any layer is in the set.
    constexpr explicit operator bool() const { return mBits != 0; }

    constexpr LayerMask operator|(LayerMask o) const { return LayerMask(mBits | o.mBits); }
    constexpr LayerMask operator&(LayerMask o) const { return LayerMask(mBits & o.mBits); }
    constexpr LayerMask operator~() const { return LayerMask(~mBits); }
    constexpr LayerMask& operator|=(LayerMask o) {
        mBits |= o.mBits;
        return *this;
    }
    constexpr LayerMask& operator&=(LayerMask o) {
        mBits &= o.mBits;
        return *this;
    }
    constexpr bool operator==(const LayerMask&) const = default;

private:
    std::uint32_t mBits = 0;
};

/// Prints the bits in hexadecimal (test messages, logs).
std::ostream& operator<<(std::ostream& out, LayerMask mask);

/// Every layer.
inline constexpr LayerMask kAllLayers = LayerMask::Everything();

/// The names of the 32 layers, read once per content directory from "layers.json":
/// {"layers": {"0": "Default", "9": "Player", ...}, "ignoreCollisions": [["A", "B"], ...]}.
/// The optional pairs name layers whose colliders never meet (no contacts, no trigger entries);
/// physics starts from them. Without the file the conventional names of layers 0, 1, 2, 4 and
/// 5 hold and every pair meets; a broken file is an error line and leaves those.
class Layers {
public:
    /// Number of layers.
    static constexpr int kCount = 32;
    /// The layer of a name, or -1.
    static int NameToLayer(std::string_view name);
    /// The name of a layer; empty for an unnamed layer or one outside 0..31.
    static std::string_view LayerToName(int layer);
    /// The pairs of layers kept apart, each as read (first, second).
    static const std::vector<std::pair<int, int>>& IgnoredCollisions();
    /// Changes whenever the names and pairs change (another content directory, Reload, SetNames).
    static std::uint64_t Version();
    /// Reads a names file's JSON; `source` names it in the error. On error nothing changes.
    static bool SetNames(const Json& json, const std::string& source, std::string& error);
    /// Forgets the names read, so that the next lookup reads the content's file again.
    static void Reload();

    /// Where the layer file comes from: the content folder in use, and the file's text at its
    /// path (no value: there is no file). The file library installs it; without one the layers
    /// keep their built-in names.
    struct FileSource {
        const std::string& (*directory)() = nullptr;
        std::optional<Result<std::string>> (*read)(std::string& path) = nullptr;
    };
    /// Installs the source (once, from a static initialiser).
    static bool SetFileSource(FileSource source);
};

/// Reads an object's layer from a number or a layer name; false with the error in `ctx`.
bool ReadLayerNumber(int& layer, const Json& j, ReadContext& ctx);

/// Layer masks by name (see LayerMask).
template <>
struct FieldCodec<LayerMask> {
    /// The names of its layers when every one has a name, else its bits.
    static Json Write(const LayerMask& v, WriteContext&);
    /// Reads a name, a list of names or an integer of bits into `v`, unchanged on error.
    static bool Read(LayerMask& v, const Json& j, ReadContext& ctx);
};

}  // namespace engine
