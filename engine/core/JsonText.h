#pragma once

#include <string>
#include <string_view>

#include "engine/core/Json.h"
#include "engine/core/Result.h"

namespace engine {

/// Parses JSON text from outside (a scene, a scenario); `file` names it in messages. Malformed
/// text fails with "<file>: line <n>: malformed JSON: <what>", the line counted from 1.
Result<Json> ParseJsonText(std::string_view text, const std::string& file);

/// The line (from 1) of a byte offset in `text`, as a parser reports it.
int LineOfByte(std::string_view text, std::size_t byte);

}  // namespace engine
