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

std::size_t FindJsonTooDeep(std::string_view text, int maxDepth) {
    int depth = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\')
                ++i;  // the escaped character cannot end the string
            else if (c == '"')
                inString = false;
            continue;
        }
        if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > maxDepth) return i;
        } else if (c == ']' || c == '}') {
            // Unbalanced closers are the parser's to report; they never make text deeper.
            if (depth > 0) --depth;
        }
    }
    return std::string_view::npos;
}

Result<Json> ParseJsonText(std::string_view text, const std::string& file) {
    if (const std::size_t deep = FindJsonTooDeep(text); deep != std::string_view::npos)
        return Result<Json>::Failure(file + ": line " + std::to_string(LineOfByte(text, deep + 1)) +
                                     ": JSON nested deeper than " + std::to_string(kMaxJsonDepth) +
                                     " levels");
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
