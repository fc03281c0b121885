#include "game/framework/Orvan_SaveLoad.h"

#include <limits>

#include "engine/core/Assert.h"
#include "engine/core/Context.h"
#include "engine/core/Json.h"
#include "engine/core/JsonText.h"
#include "engine/core/Log.h"
#include "engine/data/DataFiles.h"
#include "engine/data/PersistentStore.h"

namespace {
constexpr const char* kSaveFileName = "SavedGame.json";
// A reset first moves the save file here, then clears the store, then deletes this; a reset cut
// short in between is finished at the next load, so the old save never meets cleared keys and
// a new game never meets the old keys.
constexpr const char* kResetSuffix = ".reset";

// The save file that was there at the last load but could not be read: it may hold the player's
// real progress, so it is neither written over nor deleted in this run.
struct HeldSave {
    std::string path;
};

std::string& HeldPath() {
    return engine::ContextState<HeldSave>().path;
}

bool Held(const std::string& path) {
    return !HeldPath().empty() && HeldPath() == path;
}

// Empties the store, then drops the moved-aside save: the last step of a reset.
void FinishReset(const std::string& moved) {
    if (!engine::PersistentStore::DeleteAll()) return;  // the next load tries again
    const engine::Status deleted = engine::DeleteFile(moved);
    if (!deleted) engine::Log::Error("Save file could not be deleted: " + deleted.Error());
}

SaveData& Current() {
    ENGINE_ASSERT(SaveData::Instance != nullptr, "SaveData::Instance must exist");
    if (!SaveData::Instance) SaveData::Instance = std::make_unique<SaveData>();
    return *SaveData::Instance;
}

bool ReadInt32(const engine::Json& value, std::int32_t& out) {
    if (!value.is_number_integer()) return false;
    if (value.is_number_unsigned()) {
        const auto v = value.get<std::uint64_t>();
        if (v > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())) return false;
        out = static_cast<std::int32_t>(v);
        return true;
    }
    const auto v = value.get<std::int64_t>();
    if (v < std::numeric_limits<std::int32_t>::min() ||
        v > std::numeric_limits<std::int32_t>::max())
        return false;
    out = static_cast<std::int32_t>(v);
    return true;
}
}  // namespace

std::string Orvan_SaveLoad::ToJson(const SaveData& data) {
    engine::Json j = engine::Json::object();
    j["Level"] = data.Level;
    j["Coins"] = data.Coins;
    j["hashOfSaveData"] = data.hashOfSaveData;
    // Four-space indent, "Name": value, no final newline: the form of the files already on
    // players' devices, whose integrity values were taken over exactly this text.
    return j.dump(4);
}

bool Orvan_SaveLoad::FromJson(const std::string& text, SaveData& data) {
    const engine::Result<engine::Json> parsed = engine::ParseJsonText(text, GetSavePath());
    if (!parsed || !parsed.Value().is_object()) return false;
    const engine::Json& j = parsed.Value();
    SaveData read = data;
    // Members the record does not know are ignored, as the original serializer did.
    if (j.contains("Level") && !ReadInt32(j["Level"], read.Level)) return false;
    if (j.contains("Coins") && !ReadInt32(j["Coins"], read.Coins)) return false;
    if (j.contains("hashOfSaveData")) {
        if (!j["hashOfSaveData"].is_string()) return false;
        read.hashOfSaveData = j["hashOfSaveData"].get<std::string>();
    }
    data = std::move(read);
    return true;
}

bool Orvan_SaveLoad::SaveProgress() {
    SaveData& data = Current();
    data.hashOfSaveData = HashGenerator(SaveObjectJSON());
    const std::string path = GetSavePath();
    if (Held(path)) {
        engine::Log::Error("Save file not written: " + path +
                           " could not be read at load and is kept as it is");
        return false;
    }
    const engine::Status written = engine::WriteFileAtomic(path, ToJson(data));
    if (!written) engine::Log::Error("Save file could not be written: " + written.Error());
    return written.Ok();
}

void Orvan_SaveLoad::LoadProgress() {
    const std::string path = GetSavePath();
    HeldPath().clear();
    if (const std::string moved = path + kResetSuffix; engine::PathExists(moved))
        FinishReset(moved);
    if (!engine::PathExists(path)) {
        if (SaveProgress()) engine::Log::Info("New Game Creation Successful --> " + path);
        return;
    }
    const engine::Result<std::string> text = engine::ReadTextFile(path, engine::kMaxSavedFileBytes);
    if (!text) {
        // Not readable is not modified: the file may hold real progress, so it stays as it is
        // and this run plays on the record in memory.
        HeldPath() = path;
        engine::Log::Error("Save file could not be read: " + text.Error() +
                           "; playing on without saving over it");
        return;
    }
    SaveData& data = Current();
    const bool parsed = FromJson(text.Value(), data);
    if (!parsed || HashGenerator(SaveObjectJSON()) != data.hashOfSaveData) {
        SaveData::Instance = std::make_unique<SaveData>();
        DeleteProgress();
        SaveProgress();
        engine::Log::Warning("Save file modification detected, Resetting your progress !");
    }
    engine::Log::Info("Game Load Successful --> " + path);
}

void Orvan_SaveLoad::DeleteProgress() {
    const std::string path = GetSavePath();
    if (Held(path)) {
        engine::Log::Error("Progress not deleted: " + path +
                           " could not be read at load and is kept as it is");
        return;
    }
    const std::string moved = path + kResetSuffix;
    if (engine::PathExists(path)) {
        const engine::Status aside = engine::RenameFile(path, moved);
        if (!aside) {
            engine::Log::Error("Save file could not be deleted: " + aside.Error());
            return;
        }
    }
    FinishReset(moved);
}

SaveData Orvan_SaveLoad::SaveObjectCreator() {
    const SaveData& data = Current();
    return SaveData(data.Level, data.Coins);
}

std::string Orvan_SaveLoad::SaveObjectJSON() {
    return ToJson(SaveObjectCreator());
}

std::string Orvan_SaveLoad::HashGenerator(const std::string& saveContent) {
    return engine::Sha256Hex(saveContent);
}

std::string Orvan_SaveLoad::GetSavePath() {
    return engine::DataFiles::PathOf(kSaveFileName);
}
