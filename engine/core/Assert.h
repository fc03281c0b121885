#pragma once

#include <functional>
#include <string_view>

namespace engine {

/// Called when an ENGINE_ASSERT fails; the default logs the failure and aborts.
using AssertHandler = std::function<void(std::string_view condition, std::string_view message,
                                         std::string_view file, int line)>;

/// Replaces the assert handler (tests install one that records); returns the previous one.
AssertHandler SetAssertHandler(AssertHandler handler);

/// Reports a failed assertion to the current handler.
void AssertFailed(std::string_view condition, std::string_view message, std::string_view file,
                  int line);

}  // namespace engine

/// A programming error: the condition must hold. No side effects when it does.
#define ENGINE_ASSERT(cond, message)                                      \
    do {                                                                  \
        if (!(cond)) {                                                    \
            ::engine::AssertFailed(#cond, (message), __FILE__, __LINE__); \
        }                                                                 \
    } while (false)
