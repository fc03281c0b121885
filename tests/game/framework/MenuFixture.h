#pragma once

#include <memory>
#include <string>

#include "engine/ads/Advertising.h"
#include "engine/core/Application.h"
#include "engine/core/Engine.h"
#include "engine/core/Scene.h"
#include "engine/data/Content.h"
#include "engine/data/PersistentStore.h"
#include "engine/data/SceneManager.h"
#include "game/framework/GameSettings.h"
#include "game/framework/Orvan_CrossPromotion.h"
#include "tests/engine/core/TempDir.h"
#include "tests/game/framework/TestSupport.h"

namespace gametest {

/// A running engine on a content directory of its own: a build list of empty menu scenes and a
/// settings file, so that screens can load scenes and open addresses.
class MenuTest : public GameStateTest {
protected:
    // Step(30) therefore covers half a second.
    static constexpr float kFrame = 1.0f / 60.0f;

    void SetUp() override {
        GameStateTest::SetUp();
        mSavedContent = engine::Content::Directory();
        mContent.Write("build.json",
                       R"({"scenes": ["Consent", "SplashScreen", "MainMenu", "LevelSelection",
                                      "PlayerSelection", "GamePlay"]})");
        for (const char* name : {"Consent", "SplashScreen", "MainMenu", "LevelSelection",
                                 "PlayerSelection", "GamePlay"})
            mContent.Write(std::string("scenes/") + name + ".json",
                           std::string(R"({"name": ")") + name + R"(", "objects": []})");
        mContent.Write("settings.json", R"({"storeHost": "https://store.test/",
            "developerName": "Test+Maker", "privacyPolicyUrl": "https://maker.test/privacy",
            "termsUrl": "https://maker.test/terms", "applicationId": "com.test.game"})");
        engine::Content::SetDirectory(mContent.Path());
        mEngine = std::make_unique<engine::Engine>();
    }
    void TearDown() override {
        mEngine.reset();
        engine::Content::SetDirectory(mSavedContent);
        GameStateTest::TearDown();
    }

    engine::Scene& Scene() { return mEngine->ActiveScene(); }
    /// A new run of the program: a fresh scene and session, the same data directory.
    void Restart(const std::string& scene) {
        mEngine.reset();
        mEngine = std::make_unique<engine::Engine>();
        mEngine->SetActiveScene(std::make_unique<engine::Scene>(scene));
        engine::AdvertisingService::SetInstance(std::make_unique<engine::LocalAdvertising>());
    }
    void Step(int frames = 1) { mEngine->StepFrames(frames, kFrame); }
    void StepSeconds(double seconds) { mEngine->StepSeconds(seconds, kFrame); }
    const std::string& ActiveScene() { return mEngine->ActiveScene().Name(); }
    const std::vector<engine::AdRequest>& Ads() {
        return engine::LocalAdvertising::Current()->Requests();
    }
    /// An object that stays inactive until the test has set the component's fields.
    engine::SceneObject& Held(const std::string& name) {
        engine::SceneObject& object = Scene().CreateObject(name);
        object.SetActive(false);
        return object;
    }

    testing_support::TempDir mContent;
    std::string mSavedContent;
    std::unique_ptr<engine::Engine> mEngine;
};

}  // namespace gametest
