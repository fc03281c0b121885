#pragma once

#include <string>

#include "game/framework/SaveData.h"

/// Reads and writes the saved progress ("SavedGame.json" in the data directory) with its
/// SHA-256 integrity value. Every operation works on SaveData::Instance, which must exist.
class Orvan_SaveLoad {
public:
    /// Stores the integrity value in the current record and writes it to the save file
    /// atomically; true once written. Refused while the file is held (see LoadProgress).
    static bool SaveProgress();
    /// Reads the save file into the current record; a missing file starts a new game, a file
    /// whose integrity value does not match (or that is not such a record) resets the progress.
    /// A file that is there but cannot be read is held: this run plays on the record in memory
    /// and neither writes over it nor deletes it; the next load tries it again.
    static void LoadProgress();
    /// Deletes the save file and every key of the persistent store; the record in memory stays.
    /// The save is moved aside first and dropped once the store is empty, and a reset cut short
    /// is finished by the next load, so the two are never mixed.
    static void DeleteProgress();
    /// A copy of the current record's level and coins with an empty integrity value.
    static SaveData SaveObjectCreator();
    /// That copy in the saved text form.
    static std::string SaveObjectJSON();
    /// SHA-256 of the text's UTF-8 bytes as 64 lowercase hexadecimal characters.
    static std::string HashGenerator(const std::string& saveContent);
    /// The full path of the save file.
    static std::string GetSavePath();

    /// A record in the saved text form: an opening brace, one "Name": value member per line
    /// indented by four spaces, commas at line ends, a closing brace, no final newline.
    static std::string ToJson(const SaveData& data);
    /// Copies into `data` the members present in `text`; false (with `data` untouched) when the
    /// text is not a JSON object of this record.
    static bool FromJson(const std::string& text, SaveData& data);
};
