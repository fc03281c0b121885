#pragma once

#include <nlohmann/json.hpp>

namespace engine {

/// JSON that keeps members in the order they were written.
using Json = nlohmann::ordered_json;

}  // namespace engine
