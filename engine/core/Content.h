#pragma once

#include <string>
#include <string_view>

namespace engine {

/// The content directory: scenes, build list, animation controllers, resources.
class Content {
public:
    /// The directory in use: set by SetDirectory, else $ROBOTRUCK_CONTENT, else the first
    /// "content" folder holding build.json found from the working directory or the program's
    /// directory upward.
    static const std::string& Directory();
    /// Uses `directory` from here on, without searching; an empty text searches again.
    static void SetDirectory(std::string directory);
    /// The directory joined with a relative path ("animation/robot.json").
    static std::string PathOf(std::string_view relative);
};

}  // namespace engine
