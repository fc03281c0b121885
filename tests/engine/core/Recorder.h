#pragma once

#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"

namespace enginetest {

/// The events components and systems of a test write, in order.
inline std::vector<std::string>& Events() {
    static std::vector<std::string> events;
    return events;
}

/// A fresh engine and an empty event list for each test, with the log captured.
class EngineTest : public ::testing::Test {
protected:
    EngineTest() : attach(log) { Events().clear(); }
    ~EngineTest() override { Events().clear(); }

    engine::Scene& scene() { return engine.ActiveScene(); }
    /// The events written since the last call, then forgets them.
    std::vector<std::string> TakeEvents() {
        std::vector<std::string> e = std::move(Events());
        Events().clear();
        return e;
    }

    engine::CaptureSink log;
    engine::ScopedLogSink attach;
    engine::Engine engine;
};

}  // namespace enginetest
