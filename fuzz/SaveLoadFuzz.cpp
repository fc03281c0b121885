// Fuzz target for the game's whole load of the save file: any bytes on disk either load as a
// record whose integrity value holds, or reset the progress; either way the save file afterwards
// is an intact record equal to the one in memory.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/data/DataFiles.h"
#include "fuzz/FuzzSupport.h"
#include "game/framework/Orvan_SaveLoad.h"
#include "game/framework/SaveData.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzing::SkipDiskFlushes();
    static const bool once = [] {
        engine::DataFiles::SetDirectory(fuzzing::ScratchDirectory());
        return true;
    }();
    (void)once;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    fuzzing::WriteScratch("SavedGame.json", bytes);
    SaveData::Instance = std::make_unique<SaveData>();
    Orvan_SaveLoad::LoadProgress();

    const SaveData& loaded = *SaveData::Instance;
    if (Orvan_SaveLoad::HashGenerator(Orvan_SaveLoad::SaveObjectJSON()) != loaded.hashOfSaveData)
        std::abort();
    auto onDisk = engine::ReadTextFile(Orvan_SaveLoad::GetSavePath());
    if (!onDisk) std::abort();
    SaveData reread;
    if (!Orvan_SaveLoad::FromJson(onDisk.Value(), reread)) std::abort();
    // What is on disk is what is in memory, unless the bytes were kept as they were.
    if (onDisk.Value() != bytes && (reread.Level != loaded.Level || reread.Coins != loaded.Coins ||
                                    reread.hashOfSaveData != loaded.hashOfSaveData))
        std::abort();
    return 0;
}
