// Engine-wide state belongs to the engine that made it: the next engine starts where the first
// one started, whatever the first one did.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/Application.h"
#include "engine/core/Context.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/data/DataFiles.h"
#include "engine/data/PersistentStore.h"
#include "tests/engine/core/TempDir.h"

using namespace engine;
using testing_support::TempDir;

namespace {

// One reading of engine-wide state. Two of these, taken from two engines in turn, are compared
// field by field.
struct Observed {
    std::uint64_t frames = 0;
    double now = 0;
    float scale = 0;
    std::uint64_t firstDraw = 0;
    std::string identifier;
    Platform platform = Platform::Desktop;
    bool quit = false;
    int storedKey = 0;
};

// Reading is not free of effects: Random::Next() moves the generator on, so this must run once per
// engine, before anything else draws, for firstDraw to be the first number.
Observed Observe() {
    Observed o;
    o.frames = Time::FrameCount();
    o.now = Time::Now();
    o.scale = Time::Scale();
    o.firstDraw = Random::Next();
    o.identifier = Application::Identifier();
    o.platform = Application::RunningPlatform();
    o.quit = Application::QuitRequested();
    // The fallback -1 stands for an absent key, which sets it apart from the 7 that Disturb
    // stores.
    o.storedKey = PersistentStore::GetInt("ContextTestKey", -1);
    return o;
}

// Everything an engine can be made to change, changed.
void Disturb(Engine& engine) {
    Time::SetScale(0.5f);
    engine.StepFrames(30);
    // Both the seed and the position in its sequence are moved, so a generator carried over would
    // give the next engine a different first draw.
    Random::SetSeed(99);
    Random::Next();
    Application::SetIdentifier("com.example.other");
    Application::SetPlatform(Platform::Android);
    Application::Quit();
    PersistentStore::SetInt("ContextTestKey", 7);
}

TEST(Context, TwoEnginesOneAfterTheOtherStartFromTheSameState) {
    TempDir data;
    // The checks before the restore below are EXPECTs, which do not return from the test, so a
    // failed one still puts the directory back.
    const std::string savedDirectory = DataFiles::Directory();
    DataFiles::SetDirectory(data.Path());
    Observed first, second;
    {
        // The block ends the first engine before the second is made; the two must not overlap
        // here.
        Engine engine;
        first = Observe();
        Disturb(engine);
        // Shows that Disturb took hold. Had it changed nothing, equal readings later would mean
        // nothing.
        EXPECT_EQ(Time::Scale(), 0.5f);
        EXPECT_TRUE(Application::QuitRequested());
    }
    // The store is read again from its file, not kept from the last engine.
    std::filesystem::remove(data.PathOf("PersistentStore.json"));
    {
        Engine engine;
        second = Observe();
    }
    DataFiles::SetDirectory(savedDirectory);
    EXPECT_EQ(second.frames, 0u);
    EXPECT_EQ(second.frames, first.frames);
    EXPECT_EQ(second.now, first.now);
    EXPECT_EQ(second.scale, 1.0f);
    // The number itself is not fixed here, just that both engines draw the same one first.
    EXPECT_EQ(second.firstDraw, first.firstDraw) << "each engine draws from the default seed";
    EXPECT_EQ(second.identifier, first.identifier);
    EXPECT_EQ(second.platform, Platform::Desktop);
    EXPECT_FALSE(second.quit);
    EXPECT_EQ(second.storedKey, -1) << "the store is the file's, not the last engine's";
}

// The identifier is set at three depths: in the outer context, by the engine's own start, and
// inside the engine. The last change has to go with the engine and uncover the outer value.
TEST(Context, StateOutsideEveryEngineIsNotTheEngines) {
    Context outside;
    Application::SetIdentifier("com.example.outside");
    {
        Engine engine;
        EXPECT_EQ(Application::Identifier(), "com.orvan.robotruck");
        Application::SetIdentifier("com.example.inside");
    }
    EXPECT_EQ(Application::Identifier(), "com.example.outside");
}

TEST(Context, AnEnginesLogReachesTheSinksAroundItAndItsOwnGoWithIt) {
    CaptureSink around;
    ScopedLogSink attachAround(around);
    // Declared outside the block so its texts can still be read once the engine and the attachment
    // are gone.
    CaptureSink inside;
    {
        Engine engine;
        ScopedLogSink attachInside(inside);
        Log::Info("during");
    }
    Log::Info("after");
    EXPECT_EQ(around.Texts(), (std::vector<std::string>{"during", "after"}));
    EXPECT_EQ(inside.Texts(), (std::vector<std::string>{"during"}));
}

TEST(Context, ASinkThatGoesWhileAnEngineRunsIsForgottenAroundItToo) {
    // Held by pointer so that the sink and its attachment can end in the middle of the engine's
    // life, which plain locals of this scope could not.
    auto gone = std::make_unique<CaptureSink>();
    auto attach = std::make_unique<ScopedLogSink>(*gone);
    CaptureSink kept;
    ScopedLogSink attachKept(kept);
    {
        Engine engine;
        // The attachment goes first, since it refers to the sink.
        attach.reset();
        gone.reset();  // a dangling sink around the engine would be written to below
    }
    Log::Info("after the engine");
    EXPECT_EQ(kept.Texts(), (std::vector<std::string>{"after the engine"}));
}

// Counts constructions and reports destruction through a static pointer, so the report outlives
// the object. A null pointer turns reporting off.
struct Counted {
    static inline int made = 0;
    static inline std::vector<std::string>* order = nullptr;
    std::string name = "counted";
    Counted() { ++made; }
    ~Counted() {
        if (order) order->push_back(name);
    }
};
// Asks for Counted inside its own constructor, so Counted is complete before Later is, and
// destruction in reverse order takes Later first.
struct Later {
    explicit Later(Context& context) : outerHadOne(context.Outer() != nullptr) {
        context.Get<Counted>();  // made first, so it goes last
    }
    ~Later() {
        if (Counted::order) Counted::order->push_back("later");
    }
    bool outerHadOne;
};

TEST(Context, StateIsMadeOnFirstUseAndGoesInTheReverseOrder) {
    std::vector<std::string> order;
    Counted::order = &order;
    // The counter is static and keeps its value between tests in one process, so it starts again
    // from zero here.
    Counted::made = 0;
    {
        Context context;
        // Find looks without making: null here, and the object's address once ContextState has
        // made it. Making Later brings the count to 1, and asking for Counted directly leaves it
        // there.
        EXPECT_EQ(context.Find<Counted>(), nullptr);
        EXPECT_TRUE(ContextState<Later>().outerHadOne);
        EXPECT_EQ(Counted::made, 1);
        EXPECT_EQ(&ContextState<Counted>(), context.Find<Counted>());
        EXPECT_EQ(Counted::made, 1) << "made once";
        EXPECT_EQ(&Context::Current(), &context);
    }
    // Cleared after the context has gone, so both destructors have reported, and before the local
    // vector they wrote to ends.
    Counted::order = nullptr;
    EXPECT_EQ(order, (std::vector<std::string>{"later", "counted"}));
}

}  // namespace
