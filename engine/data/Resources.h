#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

/// Read-only packed files under content/resources, by path without extension
/// ("CrossPromotion/Developers/Orvan" finds "CrossPromotion/Developers/Orvan.xml").
class Resources {
public:
    /// The text of the first file at that path with any extension, or nothing.
    static std::optional<std::string> LoadText(std::string_view path);
    /// The bytes of such a file (images), or nothing.
    static std::optional<std::vector<unsigned char>> LoadBytes(std::string_view path);
    /// The resource paths (without extension) under a folder, sorted.
    static std::vector<std::string> List(std::string_view folder);
};

}  // namespace engine
