// Fuzz target for the persistent store's file: any bytes load (or are kept aside) without a
// crash, and the next write is read back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/data/DataFiles.h"
#include "engine/data/PersistentStore.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzing::SkipDiskFlushes();
    fuzzing::WriteScratch("PersistentStore.json",
                          std::string(reinterpret_cast<const char*>(data), size));
    engine::DataFiles::SetDirectory(fuzzing::ScratchDirectory());
    // Every key reads as a number or a text without throwing.
    (void)engine::PersistentStore::GetInt("Bullets", -1);
    (void)engine::PersistentStore::GetString("ActivePlayerNo", "none");
    (void)engine::PersistentStore::HasKey("IsFirsttime");
    engine::PersistentStore::SetInt("FuzzKey", 7);
    engine::PersistentStore::Reload();
    if (engine::PersistentStore::GetInt("FuzzKey") != 7) std::abort();
    return 0;
}
