// Fuzz target for the save-file reader: any bytes either leave the record untouched (not a save
// record) or give values whose saved form reads back to the same values.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "game/framework/Orvan_SaveLoad.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    SaveData record(7, 9);
    record.hashOfSaveData = "seed";
    if (!Orvan_SaveLoad::FromJson(text, record)) {
        if (record.Level != 7 || record.Coins != 9 || record.hashOfSaveData != "seed") std::abort();
        return 0;
    }
    SaveData again;
    if (!Orvan_SaveLoad::FromJson(Orvan_SaveLoad::ToJson(record), again)) std::abort();
    if (again.Level != record.Level || again.Coins != record.Coins ||
        again.hashOfSaveData != record.hashOfSaveData)
        std::abort();
    return 0;
}
