/*
 * Registers the label's text, colour and font size under the names that scene data uses.
 */
#include "engine/ui/Text.h"

#include "engine/core/Registry.h"

namespace engine {

namespace {
const bool kRegistered = Registry::Component<Text>("Text")
                             .Field("text", &Text::text)
                             .Field("color", &Text::color)
                             .Field("fontSize", &Text::fontSize);
}

}  // namespace engine
