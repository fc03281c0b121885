#include <gtest/gtest.h>

#include <algorithm>

#include "Recorder.h"
#include "engine/core/Registry.h"

using namespace engine;

namespace {

class Vehicle : public Component {
public:
    float speed = 1;
};
class Truck : public Vehicle {
public:
    int wheels = 6;
};
class MonsterTruck : public Truck {};
class Plain : public Component {};
// Never registered: found through its subclasses all the same.
class Loud : public Component {};
class Horn : public Loud {};
// Registered below, in the test, without its base.
class Stray : public Vehicle {};
// An interface beside the component base: lookups cast across to it.
class Honks {
public:
    virtual ~Honks() = default;
    int volume = 3;
};
class LoudTruck : public Truck, public Honks {};
// Asked nothing elsewhere, so its kept answers start small.
class Siren : public Component {};

const bool kRegistered =
    Registry::Component<Vehicle>("TypesVehicle").Field("speed", &Vehicle::speed) &&
    Registry::Component<Truck>("TypesTruck").Base<Vehicle>().Field("wheels", &Truck::wheels) &&
    Registry::Component<MonsterTruck>("TypesMonsterTruck").Base<Truck>() &&
    Registry::Component<Plain>("TypesPlain") && Registry::Component<Horn>("TypesHorn") &&
    Registry::Component<Siren>("TypesSiren");

class ComponentTypes : public enginetest::EngineTest {};

// Every way of asking for a base type finds the subclass, and all in the same order.
template <class Base>
void ExpectFoundEverywhere(Scene& scene, SceneObject& holder, Component& sub) {
    SceneObject& parent = *holder.Parent();
    const TypeInfo& type = Registry::TypeOf<Base>();
    EXPECT_EQ(holder.GetComponent<Base>(), &sub);
    EXPECT_EQ(holder.GetComponent(type), &sub);
    EXPECT_EQ(holder.GetComponents<Base>(), std::vector<Base*>{static_cast<Base*>(&sub)});
    EXPECT_EQ(holder.GetComponentInParent<Base>(), &sub);
    EXPECT_EQ(parent.GetComponentInChildren<Base>(), &sub);
    EXPECT_EQ(parent.GetComponentsInChildren<Base>(), std::vector<Base*>{static_cast<Base*>(&sub)});
    EXPECT_EQ(scene.FindComponent<Base>(), &sub);
    EXPECT_EQ(scene.FindComponents<Base>(), std::vector<Base*>{static_cast<Base*>(&sub)});
    EXPECT_EQ(scene.FindComponents(type, false), std::vector<Component*>{&sub});
    if (!type.IsPlaceholder()) {
        const TypeInfo* byName = Registry::Find(type.Name());
        ASSERT_NE(byName, nullptr);
        EXPECT_EQ(holder.GetComponent(*byName), &sub);
        EXPECT_TRUE(sub.Type().IsA(*byName));
    }
}

TEST_F(ComponentTypes, ASubclassIsFoundByEveryLookupOfItsBases) {
    SceneObject& parent = scene().CreateObject("garage");
    SceneObject& holder = scene().CreateObject("truck", &parent);
    holder.AddComponent<Plain>();
    MonsterTruck& monster = holder.AddComponent<MonsterTruck>();
    {
        SCOPED_TRACE("registered base");
        ExpectFoundEverywhere<Vehicle>(scene(), holder, monster);
        ExpectFoundEverywhere<Truck>(scene(), holder, monster);
        ExpectFoundEverywhere<MonsterTruck>(scene(), holder, monster);
    }
    SceneObject& car = scene().CreateObject("car", &scene().CreateObject("street"));
    Horn& horn = car.AddComponent<Horn>();
    {
        SCOPED_TRACE("base never registered");
        ExpectFoundEverywhere<Loud>(scene(), car, horn);
    }
    // Inherited fields come with the registered bases.
    const auto fields = monster.Type().Fields();
    EXPECT_EQ(fields.size(), 2u);
    EXPECT_TRUE(log.Texts(LogLevel::Error).empty());
}

// A lookup's answer is kept per component type: asking again, for other components of the
// same type or of other types, gives each its own answer, and a cast across to an interface
// lands on the interface part of each component.
TEST_F(ComponentTypes, KeptLookupAnswersServeEveryComponentOfTheirType) {
    SceneObject& a = scene().CreateObject("a");
    SceneObject& b = scene().CreateObject("b");
    Truck& truck = a.AddComponent<Truck>();
    LoudTruck& loudA = a.AddComponent<LoudTruck>();
    MonsterTruck& monster = b.AddComponent<MonsterTruck>();
    LoudTruck& loudB = b.AddComponent<LoudTruck>();
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(a.GetComponent<MonsterTruck>(), nullptr);
        EXPECT_EQ(b.GetComponent<MonsterTruck>(), &monster);
        EXPECT_EQ(a.GetComponent<Truck>(), &truck);
        EXPECT_EQ(b.GetComponent<LoudTruck>(), &loudB);
        EXPECT_EQ(a.GetComponent<Honks>(), static_cast<Honks*>(&loudA));
        EXPECT_EQ(b.GetComponent<Honks>(), static_cast<Honks*>(&loudB));
        EXPECT_EQ(b.GetComponent<Honks>()->volume, 3);
        EXPECT_EQ(a.GetComponents<Vehicle>(), (std::vector<Vehicle*>{&truck, &loudA}));
        EXPECT_EQ(b.GetComponent<Plain>(), nullptr);
    }
}

// A question may ask another of the same type on its way, growing the kept answers past their
// room; the first answer must land in the answers as they are after it, not in the old room.
TEST_F(ComponentTypes, AQuestionThatGrowsTheAnswersKeepsItsOwnAnswer) {
    const TypeInfo& type = Registry::TypeOf<Siren>();
    const std::size_t outer = TypeInfo::NewCastSlot();
    std::size_t inner = outer;
    for (int i = 0; i < 64; ++i) inner = TypeInfo::NewCastSlot();
    int asked = 0, innerAsked = 0;
    const auto ask = [&] {
        ++asked;
        EXPECT_FALSE(type.Answer(inner, [&] { return ++innerAsked, false; }));
        return true;
    };
    for (int round = 0; round < 3; ++round) {
        EXPECT_TRUE(type.Answer(outer, ask));
        EXPECT_FALSE(type.Answer(inner, [&] { return ++innerAsked, true; }));
    }
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(innerAsked, 1);
}

TEST_F(ComponentTypes, ASubclassRegisteredWithoutItsBaseIsAnError) {
    EXPECT_TRUE(Registry::CheckTypes().empty());
    Registry::Component<Stray>("TypesStray");
    EXPECT_EQ(Registry::CheckTypes(),
              std::vector<std::string>{
                  "component type \"TypesStray\" derives from \"TypesVehicle\" but is registered "
                  "without .Base<TypesVehicle>() on its way there"});
    // Put right, so that later engines of this program start clean.
    Registry::Component<Stray>("TypesStray").Base<Vehicle>();
    EXPECT_TRUE(Registry::CheckTypes().empty());
}

}  // namespace
