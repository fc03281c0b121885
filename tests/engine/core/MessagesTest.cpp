/*
 * Checks which component operations SendMessage reaches on a scene object, and how the registry
 * hands operations and fields down from a base type. Small component types register their
 * receivers during static initialisation, several of them under the same name. A receiver adds a
 * line to the shared Events() list, so a test can read off which overload ran and in what order.
 * The remaining results show in the return value and the captured log.
 */
#include <gtest/gtest.h>

#include "Recorder.h"
#include "engine/core/Registry.h"

using namespace engine;
using enginetest::Events;

namespace {

struct Package {
    int amount = 0;
};

class Typed : public Component {
public:
    // The cast drops the fraction, so 5.0f is recorded as "5"; std::to_string on the float itself
    // would give "5.000000".
    void Damage(float v) { Events().push_back("typed.float " + std::to_string(int(v))); }
    void DamageInt(int v) { Events().push_back("typed.int " + std::to_string(v)); }
    void DamagePackage(Package p) {
        Events().push_back("typed.package " + std::to_string(p.amount));
    }
};
class Plain : public Component {
public:
    void Damage() { Events().push_back("plain"); }
};
// Shows the order of choice between a typed and a parameterless receiver: a float goes to the
// first, while an int, a Package or a text falls back to the second instead of being converted to
// float.
class Both : public Component {
public:
    void Damage(float) { Events().push_back("both.float"); }
    void DamageNone() { Events().push_back("both.none"); }
};
class Unrelated : public Component {};

// The three receivers of Typed share one name and differ only in parameter type, so the type of
// the value sent has to pick among them.
const bool kRegistered = Registry::Component<Typed>("Typed")
                             .Operation("Damage", &Typed::Damage)
                             .Operation("Damage", &Typed::DamageInt)
                             .Operation("Damage", &Typed::DamagePackage) &&
                         Registry::Component<Plain>("Plain").Operation("Damage", &Plain::Damage) &&
                         Registry::Component<Both>("Both")
                             .Operation("Damage", &Both::Damage)
                             .Operation("Damage", &Both::DamageNone) &&
                         Registry::Component<Unrelated>("Unrelated");

class Messages : public enginetest::EngineTest {
protected:
    SceneObject& target = scene().CreateObject("target");
};

struct MessageCase {
    const char* name;
    Arg value;
    std::vector<std::string> expected;
};

TEST_F(Messages, EveryComponentGetsItsMatchingReceiver) {
    target.AddComponent<Typed>();
    target.AddComponent<Plain>();
    target.AddComponent<Both>();
    target.AddComponent<Unrelated>();
    // The expected lines follow the order in which the components were added; Unrelated
    // contributes none.
    const MessageCase cases[] = {
        {"float", Arg(5.0f), {"typed.float 5", "plain", "both.float"}},
        {"int", Arg(7), {"typed.int 7", "plain", "both.none"}},
        {"package", Arg(Package{3}), {"typed.package 3", "plain", "both.none"}},
        {"text (no typed receiver)", Arg("x"), {"plain", "both.none"}},
        {"no value", Arg(), {"plain", "both.none"}},
    };
    for (const MessageCase& c : cases) {
        // The list outlives a send, so lines from the previous case would otherwise be counted
        // here.
        Events().clear();
        EXPECT_TRUE(target.SendMessage("Damage", c.value));
        EXPECT_EQ(Events(), c.expected) << c.name;
    }
    EXPECT_TRUE(log.Texts(LogLevel::Error).empty());
}

TEST_F(Messages, MissingRequiredReceiverIsAnErrorLineAndNothingElse) {
    target.AddComponent<Unrelated>();
    EXPECT_FALSE(target.SendMessage("Damage", Arg(1.0f), SendMode::RequireReceiver));
    EXPECT_EQ(log.Texts(LogLevel::Error),
              std::vector<std::string>{"SendMessage Damage has no receiver!"});
    log.Clear();
    EXPECT_FALSE(target.SendMessage("Damage", Arg(1.0f), SendMode::DontRequireReceiver));
    EXPECT_TRUE(log.Entries().empty());
    EXPECT_TRUE(Events().empty());
}

TEST_F(Messages, InactiveObjectsReceiveNothing) {
    target.AddComponent<Plain>();
    target.SetActive(false);
    // Plain accepts a message without a value, so the inactive object is the only reason for the
    // false result.
    EXPECT_FALSE(target.SendMessage("Damage", {}, SendMode::DontRequireReceiver));
    EXPECT_TRUE(Events().empty());
}

TEST_F(Messages, DisabledComponentsStillReceive) {
    target.AddComponent<Plain>().SetEnabled(false);
    EXPECT_TRUE(target.SendMessage("Damage"));
    EXPECT_EQ(Events(), std::vector<std::string>{"plain"});
}

TEST(Registry, OperationsAndFieldsAreInheritedFromTheBase) {
    struct Base : Component {
        int hp = 10;
        void Hit() {}
    };
    struct Derived : Base {
        float speed = 2;
    };
    // Base is registered first, before Derived names it as its base. The static keeps a repeated
    // run of the test from registering the types again.
    static const bool registered =
        Registry::Component<Base>("TestBase").Field("hp", &Base::hp).Operation("Hit", &Base::Hit) &&
        Registry::Component<Derived>("TestDerived").Base<Base>().Field("speed", &Derived::speed);
    (void)registered;
    const TypeInfo* derived = Registry::Find("TestDerived");
    ASSERT_NE(derived, nullptr);
    EXPECT_TRUE(derived->HasOperation("Hit"));
    EXPECT_TRUE(derived->IsA(*Registry::Find("TestBase")));
    std::vector<std::string> names;
    for (const ComponentField* f : derived->Fields()) names.push_back(f->name);
    // Inherited fields come before the type's own.
    EXPECT_EQ(names, (std::vector<std::string>{"hp", "speed"}));
    EXPECT_EQ(derived->Defaults().dump(), R"({"hp":10,"speed":2.0})");
}

}  // namespace
