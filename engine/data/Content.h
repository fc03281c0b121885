#pragma once

#include <string>
#include <string_view>

namespace engine {

/// The content directory: scenes, build list, animation controllers, resources.
class Content {
public:
    /// The directory in use: set by SetDirectory, else $ROBOTRUCK_CONTENT, else
    /// "../share/robotruck" beside the installed program, else the source tree's "content"
    /// folder the program was built from; the first that holds build.json (an explicit
    /// $ROBOTRUCK_CONTENT is used even without one, so that a mistake in it shows).
    static const std::string& Directory();
    /// Uses `directory` from here on, without searching; an empty text searches again.
    static void SetDirectory(std::string directory);
    /// The directory joined with a relative path ("animation/robot.json").
    static std::string PathOf(std::string_view relative);
    /// Whether `name` is a plain relative name that stays inside its folder: parts joined by
    /// "/", none of them empty, "." or "..", and no "\\", ":" or control character. Every name
    /// a content file gives for another file (prefabs, sound clips, controllers) must be one.
    static bool IsPlainName(std::string_view name);
    /// The JSON file a content name stands for ("levels/Level1": <dir>/levels/Level1.json);
    /// empty when the name is not plain (an empty, "." or ".." part, a backslash, a colon, a
    /// control character), so that a content file cannot name one outside the directory.
    static std::string FileOf(std::string_view name);
    /// Whether the directory in use holds a build list.
    static bool Found();
    /// A message for when no content was found: where it was looked for and how to point at it.
    static std::string NotFoundMessage();
};

}  // namespace engine
