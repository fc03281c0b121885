#pragma once

#include <unistd.h>

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "engine/ads/Advertising.h"
#include "engine/core/Context.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/data/DataFiles.h"
#include "engine/data/PersistentStore.h"
#include "game/framework/AnalyticsHook.h"
#include "game/framework/DeveloperPanel.h"
#include "game/framework/GameManager.h"
#include "game/framework/SaveData.h"

namespace gametest {

/// A data directory of its own for one test, removed afterwards; the class-wide game state and
/// the advertising service start fresh.
class GameStateTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        mDir = std::filesystem::temp_directory_path() /
               ("robotruck-" + std::string(info->test_suite_name()) + "-" + info->name() + "-" +
                std::to_string(::getpid()));
        std::filesystem::remove_all(mDir);
        std::filesystem::create_directories(mDir);
        engine::DataFiles::SetDirectory(mDir.string());
    }
    void TearDown() override {
        std::error_code ec;
        std::filesystem::remove_all(mDir, ec);
    }

    std::string SavePath() const { return (mDir / "SavedGame.json").string(); }

    std::filesystem::path mDir;
    engine::CaptureSink mLog;
    engine::ScopedLogSink mAttach{mLog};
    engine::Context mFresh;  // the session, the store and the clock of a fresh run
};

}  // namespace gametest
