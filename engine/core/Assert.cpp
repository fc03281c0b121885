/*
 * Routes a failed assertion to one replaceable, process-wide handler, and logs and aborts when
 * none is installed. A handler that returns lets the program carry on past the failed condition.
 */
#include "engine/core/Assert.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/core/Log.h"

namespace engine {

namespace {
AssertHandler& Handler() {
    static AssertHandler handler;
    return handler;
}
}  // namespace

AssertHandler SetAssertHandler(AssertHandler handler) {
    AssertHandler previous = std::move(Handler());
    Handler() = std::move(handler);
    return previous;
}

void AssertFailed(std::string_view condition, std::string_view message, std::string_view file,
                  int line) {
    if (Handler()) {
        Handler()(condition, message, file, line);
        return;
    }
    Log::Error("assertion failed: " + std::string(condition) + " (" + std::string(message) +
               ") at " + std::string(file) + ":" + std::to_string(line));
    // abort() need not flush buffered output, so it is pushed out first.
    std::fflush(stdout);
    std::abort();
}

}  // namespace engine
