#include "engine/core/JsonText.h"

#include <algorithm>

namespace engine {

namespace {
// nlohmann's message without its prefix and its own position.
std::string ParseErrorDetail(const std::string& what) {
    const std::size_t column = what.find("column ");
    if (column != std::string::npos) {
        const std::size_t colon = what.find(": ", column);
        if (colon != std::string::npos) return what.substr(colon + 2);
    }
    const std::size_t bracket = what.find("] ");
    return bracket == std::string::npos ? what : what.substr(bracket + 2);
}
}  // namespace

int LineOfByte(std::string_view text, std::size_t byte) {
    // The parser counts the offending character itself, so the line is that of byte - 1.
    const std::size_t end = std::min(text.size(), byte > 0 ? byte - 1 : 0);
    return 1 + static_cast<int>(std::count(text.begin(), text.begin() + end, '\n'));
}

Result<Json> ParseJsonText(std::string_view text, const std::string& file) {
    try {
        return Json::parse(text.begin(), text.end());
    } catch (const Json::parse_error& e) {
        return Result<Json>::Failure(file + ": line " + std::to_string(LineOfByte(text, e.byte)) +
                                     ": malformed JSON: " + ParseErrorDetail(e.what()));
    } catch (const Json::exception& e) {
        return Result<Json>::Failure(file + ": malformed JSON: " + ParseErrorDetail(e.what()));
    }
}

}  // namespace engine
