/*
 * Loads and saves the player's settings as one `Values` record. Read takes the fields from the
 * persistent store, falling back to the defaults of a fresh `Values`, and Write sends them back
 * key by key. Both pass the record through Clamped, so neither the caller nor the store is given a
 * number outside its range.
 */
#include "game/framework/PlayerSettings.h"

#include <algorithm>
#include <type_traits>

#include "engine/data/PersistentStore.h"

namespace player_settings {

namespace {
using engine::PersistentStore;

Values Clamped(Values v) {
    v.musicVolume = std::clamp(v.musicVolume, 0.0f, 1.0f);
    v.effectsVolume = std::clamp(v.effectsVolume, 0.0f, 1.0f);
    v.lookSensitivity = std::clamp(v.lookSensitivity, kMinLook, kMaxLook);
    v.resolutionScale = std::clamp(v.resolutionScale, 0.5f, 1.0f);
    return v;
}

template <class T>
void Store(std::string_view key, T value) {
    // Each write rewrites the store's file: only what changed is written.
    if constexpr (std::is_same_v<T, bool>) {
        // HasKey is needed here: a missing key reads as -1, which counts as true, so a first
        // `true` would otherwise not be written.
        if (!PersistentStore::HasKey(key) || (PersistentStore::GetInt(key, -1) != 0) != value)
            PersistentStore::SetInt(key, value ? 1 : 0);
    } else {
        if (!PersistentStore::HasKey(key) || PersistentStore::GetFloat(key, -1) != value)
            PersistentStore::SetFloat(key, value);
    }
}
}  // namespace

Values Read() {
    const Values d;
    Values v;
    v.musicVolume = PersistentStore::GetFloat(kMusicVolume, d.musicVolume);
    v.effectsVolume = PersistentStore::GetFloat(kEffectsVolume, d.effectsVolume);
    v.lookSensitivity = PersistentStore::GetFloat(kLookSensitivity, d.lookSensitivity);
    v.invertLook = PersistentStore::GetInt(kInvertLook, d.invertLook ? 1 : 0) != 0;
    v.vibration = PersistentStore::GetInt(kVibration, d.vibration ? 1 : 0) != 0;
    v.shadows = PersistentStore::GetInt(kShadows, d.shadows ? 1 : 0) != 0;
    v.resolutionScale = PersistentStore::GetFloat(kResolutionScale, d.resolutionScale);
    return Clamped(v);
}

void Write(const Values& values) {
    const Values v = Clamped(values);
    Store(kMusicVolume, v.musicVolume);
    Store(kEffectsVolume, v.effectsVolume);
    Store(kLookSensitivity, v.lookSensitivity);
    Store(kInvertLook, v.invertLook);
    Store(kVibration, v.vibration);
    Store(kShadows, v.shadows);
    Store(kResolutionScale, v.resolutionScale);
}

}  // namespace player_settings
