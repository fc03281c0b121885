#pragma once

#include <string>
#include <string_view>

#include "engine/core/Json.h"
#include "engine/core/Result.h"

namespace engine {

/// Deepest nesting of arrays and objects accepted in JSON from outside. Writing, comparing and
/// walking a document recurse once per level, so a deeper one could overflow the stack.
inline constexpr int kMaxJsonDepth = 64;

/// Parses JSON text from outside (a scene, a scenario, a store); `file` names it in messages.
/// Malformed text fails with "<file>: line <n>: malformed JSON: <what>", the line counted from 1;
/// text nested deeper than kMaxJsonDepth fails with "<file>: line <n>: JSON nested deeper than
/// 64 levels" before anything is built.
Result<Json> ParseJsonText(std::string_view text, const std::string& file);

/// The byte offset at which `text` opens its (maxDepth + 1)-th nested array or object, or npos
/// when it stays within maxDepth. Brackets inside strings do not count.
std::size_t FindJsonTooDeep(std::string_view text, int maxDepth = kMaxJsonDepth);

/// The line (from 1) of a byte offset in `text`, as a parser reports it.
int LineOfByte(std::string_view text, std::size_t byte);

}  // namespace engine
