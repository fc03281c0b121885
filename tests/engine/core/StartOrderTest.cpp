/*
 * Checks that the start-order table decides the order in which component types get OnStart. Each
 * Starter type records its registered name in Events, so the list of names shows the order. The
 * table is shared by the whole Registry, so the fixture saves it before a test and restores it
 * afterwards.
 */
#include <gtest/gtest.h>

#include "Recorder.h"
#include "engine/core/Registry.h"

using namespace engine;
using enginetest::Events;

namespace {

// The number only makes distinct types from one body, so that each can be registered under its own
// name.
template <int N>
class Starter : public Component {
public:
    void OnStart() override { Events().push_back(Type().Name()); }
};
const bool kRegistered = Registry::Component<Starter<0>>("OrderA") &&
                         Registry::Component<Starter<1>>("OrderB") &&
                         Registry::Component<Starter<2>>("OrderC");

class StartOrderTable : public enginetest::EngineTest {
protected:
    ~StartOrderTable() override { Registry::SetStartOrderTable(mSaved); }
    std::vector<std::string> mSaved = Registry::StartOrderTable();
};

TEST_F(StartOrderTable, ListedTypesSetUpInTableOrderAroundTheRest) {
    Registry::SetStartOrderTable({"OrderB", "*", "OrderA"});
    // Two objects with all three types show that order goes by type across the scene: both OrderB
    // start before either OrderC, instead of each object finishing in turn.
    for (int i = 0; i < 2; ++i) {
        SceneObject& o = scene().CreateObject("o");
        o.AddComponent<Starter<0>>();
        o.AddComponent<Starter<1>>();
        o.AddComponent<Starter<2>>();
    }
    engine.Step(0.0f);
    EXPECT_EQ(TakeEvents(), (std::vector<std::string>{"OrderB", "OrderB", "OrderC", "OrderC",
                                                      "OrderA", "OrderA"}));
    EXPECT_EQ(Registry::Find("OrderC")->StartOrder(), 0) << "unlisted types keep 0";

    // Without "*" the listed types come before the rest.
    Registry::SetStartOrderTable({"OrderA", "OrderB"});
    EXPECT_LT(Registry::Find("OrderA")->StartOrder(), Registry::Find("OrderB")->StartOrder());
    EXPECT_LT(Registry::Find("OrderB")->StartOrder(), 0);
}

TEST_F(StartOrderTable, UnknownNamesAreRegistrationErrors) {
    // Only the unknown name is reported; "*" stands for the unlisted types and isn't looked up as
    // one.
    Registry::SetStartOrderTable({"*", "NoSuchComponent"});
    EXPECT_EQ(Registry::CheckTypes(),
              std::vector<std::string>{"the start-order table names \"NoSuchComponent\", which "
                                       "is not a registered component type"});
}

}  // namespace
