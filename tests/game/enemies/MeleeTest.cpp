/*
 * Follows a melee blow from animation state to damage. On entering an attack state,
 * AIAttackBehaviour finds the table row matching the state's name, picks the hit box of that row's
 * type and arms it with a damage amount and a target layer; a contact on that layer delivers the
 * damage and disarms the box, and leaving the state disarms it too. Most tests call OnCreate,
 * OnStateEnter, OnTriggerEnter and OnStateExit by hand in that order, and one lets the physics
 * make the contact. The plain trigger box and the visibility logger are checked on their own.
 */
#include "engine/core/Renderable.h"
#include "engine/physics/Rigidbody.h"
#include "game/enemies/AIAttackBehaviour.h"
#include "game/enemies/AIHitBoxDamage.h"
#include "game/enemies/ActiveDeactive.h"
#include "game/enemies/HitBoxDamage.h"
#include "game/player/HealthManager.h"
#include "tests/game/enemies/EnemyFixture.h"

namespace enemies_test {
namespace {

using Row = BaseBehaviour::AnimationOverrideBaseAttack;
using Name = BaseBehaviour::AnimationNameAttack;

class MeleeTest : public EnemyTest {
protected:
    /// A monster with a right-hand and a sword hit box, and the attack table
    /// [(Attack1, RightHand, 30), (Attack2, Sword, 55)].
    BaseBehaviour& Armed(const std::string& name) {
        // The hit boxes are created inside the lambda, while the monster is inactive, because
        // activation is when it collects them. The long UpdateDelay keeps its own ticks from
        // interfering with hand-made attack states.
        return Monster(name, {0, 0, 0}, [&](BaseBehaviour& m, SceneObject& o) {
            m.UpdateDelay = 100;
            m.BaseAttackAnimationOverrideController = {
                Row{Name::Attack1, ColliderType::RightHand, "", 30},
                Row{Name::Attack2, ColliderType::Sword, "", 55}};
            HitBox(o, name + " Hand", ColliderType::RightHand);
            HitBox(o, name + " Sword", ColliderType::Sword);
        });
    }
    static AIHitBoxDamage& HitBox(SceneObject& monster, const std::string& name,
                                  ColliderType type) {
        SceneObject& o = monster.GetScene().CreateObject(name, &monster);
        o.SetLayer(kEnemyLayer);
        // As a trigger the box reports overlaps through OnTriggerEnter instead of pushing bodies
        // apart.
        o.AddComponent<BoxCollider>().isTrigger = true;
        auto& box = o.AddComponent<AIHitBoxDamage>();
        box.Type = type;
        return box;
    }
    // Fills in the name alone, which is what selects the table row. The callers pass string
    // literals, so the text outlives the returned info.
    static AnimatorStateInfo StateNamed(std::string_view name) {
        AnimatorStateInfo info;
        info.name = name;
        return info;
    }
};

TEST_F(MeleeTest, EnablingCollectsTheHitBoxesAndSwitchesThemOff) {
    BaseBehaviour& m = Armed("Ogre");
    ASSERT_EQ(m.HitBoxDamageCache.size(), 2u);
    ASSERT_EQ(m.HitBox.size(), 2u);
    // Both lists keep the order in which the boxes were created, and the same index must refer to
    // the same box in each, since arming sets the damage in one and enables the collider in the
    // other.
    EXPECT_EQ(m.HitBoxDamageCache[1]->Type, ColliderType::Sword);
    EXPECT_EQ(m.HitBox[1]->Object().Name(), "Ogre Sword");
    EXPECT_FALSE(m.HitBox[0]->IsEnabled());
    EXPECT_FALSE(m.HitBox[1]->IsEnabled());
    EXPECT_EQ(m.HitBoxDamageCache[0]->Control.Get(), &m);
}

TEST_F(MeleeTest, TheAttack2StateArmsTheSwordWith55AndAnUnknownStateUsesRowZero) {
    BaseBehaviour& m = Armed("Ogre");
    AIAttackBehaviour attack2;
    attack2.OnCreate(*m.Anim);
    EXPECT_EQ(attack2.Controller.Get(), &m);
    EXPECT_EQ(attack2.EnemyLayer, 9);
    log.Clear();
    attack2.OnStateEnter(*m.Anim, StateNamed("Attack2"));
    EXPECT_EQ(InfoLines(), (Lines{"Ogre", "Ogre Sword"}));
    // Attack2 matches row 1, which asks for the Sword type; the sword is box 1 and the row's
    // amount is 55. The table row and the box are looked up separately, and their indices agree
    // here only because both were listed in the same order.
    EXPECT_EQ(attack2.animationIndex, 1);
    EXPECT_EQ(attack2.HitBoxNumber, 1);
    EXPECT_EQ(attack2.DamageAmount, 55);
    AIHitBoxDamage& sword = *m.HitBoxDamageCache[1];
    EXPECT_TRUE(sword.Attack);
    EXPECT_EQ(sword.DamageAmount, 55);
    EXPECT_EQ(sword.LayerNumber, 9);
    EXPECT_TRUE(m.HitBox[1]->IsEnabled());
    attack2.OnStateExit(*m.Anim, StateNamed("Attack2"));
    EXPECT_FALSE(sword.Attack);
    EXPECT_FALSE(m.HitBox[1]->IsEnabled());
    // Later entries reuse the first lookup and log only the monster.
    log.Clear();
    attack2.OnStateEnter(*m.Anim, StateNamed("Attack2"));
    EXPECT_EQ(InfoLines(), Lines{"Ogre"});
    EXPECT_TRUE(sword.Attack);

    AIAttackBehaviour other;
    other.OnCreate(*m.Anim);
    // No row is called Roar, so row 0 applies: RightHand, which is box 0, with 30 damage.
    other.OnStateEnter(*m.Anim, StateNamed("Roar"));
    EXPECT_EQ(other.animationIndex, 0);
    EXPECT_EQ(other.HitBoxNumber, 0);
    EXPECT_EQ(other.DamageAmount, 30);
    EXPECT_TRUE(m.HitBoxDamageCache[0]->Attack);
}

TEST_F(MeleeTest, AnAttackStateServesTheMonsterWhoseAnimationItIs) {
    // An earlier monster is present so that taking the first one found in the scene would give the
    // wrong controller.
    Armed("First");
    BaseBehaviour& second = Armed("Second");
    // Changed before OnCreate, which is when the layer is copied from the monster.
    second.EnemyLayer = 12;
    AIAttackBehaviour attack;
    attack.OnCreate(*second.Anim);
    EXPECT_EQ(attack.Controller.Get(), &second);
    EXPECT_EQ(attack.EnemyLayer, 12);

    // Without a monster controller nothing happens.
    SceneObject& prop = S().CreateObject("Prop");
    auto& animator = prop.AddComponent<Animator>();
    AIAttackBehaviour lone;
    lone.OnCreate(animator);
    log.Clear();
    lone.OnStateEnter(animator, StateNamed("Attack1"));
    lone.OnStateExit(animator, StateNamed("Attack1"));
    EXPECT_TRUE(log.Entries().empty());
    // With no monster to copy from, the behaviour keeps its own initial layer.
    EXPECT_EQ(lone.EnemyLayer, 10);
}

TEST_F(MeleeTest, AMonsterWithoutAttackTableOrHitBoxIsAConfigurationErrorNotACrash) {
    BaseBehaviour& m = Still();
    AIAttackBehaviour attack;
    attack.OnCreate(*m.Anim);
    log.Clear();
    attack.OnStateEnter(*m.Anim, StateNamed("Attack1"));
    // Leaving the state must cope with an entry that armed nothing, and it adds no second error.
    attack.OnStateExit(*m.Anim, StateNamed("Attack1"));
    EXPECT_EQ(log.Texts(LogLevel::Error),
              Lines{"Monster \"Ogre\": attack state \"Attack1\" needs at least one attack-table "
                    "row and one hit box"});
}

TEST_F(MeleeTest, OneContactPerAttackWindowAndItHurtsWhatItStrikes) {
    BaseBehaviour& m = Armed("Ogre");
    AIAttackBehaviour attack;
    attack.OnCreate(*m.Anim);
    attack.OnStateEnter(*m.Anim, StateNamed("Attack2"));
    AIHitBoxDamage& sword = *m.HitBoxDamageCache[1];
    SceneObject& player = Target("Player", {0, 0, 1});
    SceneObject& wall = S().CreateObject("Wall");
    auto& wallCollider = wall.AddComponent<BoxCollider>();
    log.Clear();
    // The collider found is one of the monster's own hit boxes, on layer 10, while the sword is
    // armed for layer 9.
    sword.OnTriggerEnter(*m.Object().GetComponentInChildren<BoxCollider>());  // its own body
    sword.OnTriggerEnter(wallCollider);
    EXPECT_TRUE(sword.Attack);  // other layers leave it armed, silently
    EXPECT_TRUE(log.Entries().empty());
    auto& playerCollider = *player.GetComponent<SphereCollider>();
    sword.OnTriggerEnter(playerCollider);
    // The same collider again, as when a target touches the box twice in one swing: the first
    // contact has cleared Attack, so this one does nothing.
    sword.OnTriggerEnter(playerCollider);
    EXPECT_FALSE(sword.Attack);
    EXPECT_EQ(InfoLines(), Lines{"Damage55"});
    EXPECT_EQ(player.GetComponent<DamageReceiver>()->received, std::vector<float>{55});
    // The next window deals one more.
    attack.OnStateExit(*m.Anim, StateNamed("Attack2"));
    // Entering the state again is what arms the box for another contact, so the damage list grows
    // to two entries.
    attack.OnStateEnter(*m.Anim, StateNamed("Attack2"));
    sword.OnTriggerEnter(playerCollider);
    EXPECT_EQ(player.GetComponent<DamageReceiver>()->received, (std::vector<float>{55, 55}));
}

TEST_F(MeleeTest, ASpecialHitBoxRunsItsEventsAndWritesNoDamageLine) {
    BaseBehaviour& m = Armed("Ogre");
    SceneObject& flag = S().CreateObject("Flag");
    AIHitBoxDamage& hand = *m.HitBoxDamageCache[0];
    // For a special box a contact runs the configured actions in place of dealing damage. It is
    // armed here by setting the fields directly, without an attack state.
    hand.IsSpecial = true;
    PressAction off;
    off.target = &flag;
    off.component = "SceneObject";
    off.operation = "SetActive";
    off.argKind = PressArg::Bool;
    hand.TriggerEnter = {off};
    hand.Attack = true;
    hand.LayerNumber = kPlayerLayer;
    SceneObject& player = Target("Player", {0, 0, 1});
    log.Clear();
    hand.OnTriggerEnter(*player.GetComponent<SphereCollider>());
    EXPECT_FALSE(flag.ActiveSelf());
    EXPECT_FALSE(hand.Attack);
    EXPECT_TRUE(InfoLines().empty());
    EXPECT_TRUE(player.GetComponent<DamageReceiver>()->received.empty());
}

TEST_F(MeleeTest, APlainHitBoxIsAOneShotTrigger) {
    SceneObject& flag = S().CreateObject("Flag");
    SceneObject& zone = S().CreateObject("Zone");
    auto& box = zone.AddComponent<HitBoxDamage>();
    // This kind of box works without a monster. A contact on the chosen layer always uses it up,
    // but the actions run only if IsSpecial is set.
    box.Attack = true;
    box.LayerNumber = kPlayerLayer;
    PressAction off;
    off.target = &flag;
    off.component = "SceneObject";
    off.operation = "SetActive";
    off.argKind = PressArg::Bool;
    box.TriggerEnter = {off};
    SceneObject& player = Target("Player", {0, 0, 1});
    box.OnTriggerEnter(*player.GetComponent<SphereCollider>());
    EXPECT_FALSE(box.Attack);
    EXPECT_TRUE(flag.ActiveSelf());  // not special: only disarmed
    box.Attack = true;
    box.IsSpecial = true;
    box.OnTriggerEnter(*player.GetComponent<SphereCollider>());
    EXPECT_FALSE(flag.ActiveSelf());
    // Switched on again so that a second run of the action would show.
    flag.SetActive(true);
    box.OnTriggerEnter(*player.GetComponent<SphereCollider>());
    EXPECT_TRUE(flag.ActiveSelf());  // disarmed
}

TEST_F(MeleeTest, AnArmedHandStrikesAWalkingPlayerThroughThePhysics) {
    BaseBehaviour& m = Armed("Ogre");
    // A kinematic body is not moved by forces or contacts, so the monster and its hand stay where
    // they were put.
    m.Object().AddComponent<Rigidbody>().SetKinematic(true);
    m.HitBoxDamageCache[0]->Object().SetLocalPosition({0, 1, 1});
    AIAttackBehaviour attack;
    attack.OnCreate(*m.Anim);
    attack.OnStateEnter(*m.Anim, StateNamed("Attack1"));
    SceneObject& player = Target("Player", {0, 1, 6});
    auto& body = player.AddComponent<Rigidbody>();
    // Without gravity the player stays at height 1, level with the hand, for the whole approach.
    body.useGravity = false;
    Steps(1);
    body.SetVelocity({0, 0, -4});
    // The centres are 5 units apart and close at 4 units per second, so they meet within 1.25 s;
    // 150 frames allow 3 s.
    StepUntil([&] { return !player.GetComponent<DamageReceiver>()->received.empty(); }, 150);
    EXPECT_EQ(player.GetComponent<DamageReceiver>()->received, std::vector<float>{30});
    EXPECT_EQ(Count("Damage30"), 1);
}

// A player whose health has run out is down: no monster strikes or swings at it again.
TEST_F(MeleeTest, NoBlowLandsOnAFallenPlayerAndNoSwingStarts) {
    BaseBehaviour& m = Armed("Ogre");
    SceneObject& health = S().CreateObject("Health");
    health.AddComponent<HealthManager>().startHealth = 100;
    // CurrentHealth belongs to the class, not to one object. The component gets a frame to start
    // up before the test writes to it, so that its start value does not replace the test's.
    Steps(1);
    SceneObject& player = Target("Player", {0, 0, 1});
    auto& playerCollider = *player.GetComponent<SphereCollider>();
    AIHitBoxDamage& hand = *m.HitBoxDamageCache[0];
    m.ArmHitBox(0, 30, kPlayerLayer);
    HealthManager::CurrentHealth = 0;
    log.Clear();
    hand.OnTriggerEnter(playerCollider);
    // The contact still uses up the armed box, although no damage is passed on and no damage line
    // is written.
    EXPECT_FALSE(hand.Attack);
    EXPECT_TRUE(player.GetComponent<DamageReceiver>()->received.empty());
    EXPECT_EQ(Count("Damage30"), 0);

    // A wind-up under way when the player falls opens nothing.
    HealthManager::CurrentHealth = 50;
    // ReadyStrike prepares the blow while the player is alive and OpenHitBox is what arms it, so
    // health has to be looked at again at that later moment.
    m.ReadyStrike(0, 30, kPlayerLayer);
    HealthManager::CurrentHealth = 0;
    m.OpenHitBox();
    EXPECT_FALSE(hand.Attack);

    // The machine stands down: attack ticks no longer open an attack.
    m.View->Target = &player;
    m.AttackState = State::Attack;
    m.StopFireThrow();  // a tick at once
    // Two seconds give the tick and the animator time to start a swing if one were going to
    // happen.
    Steps(100);
    EXPECT_FALSE(m.Anim->GetBool("AttackEnter"));
    EXPECT_EQ(m.AttackNumber, 0);
    EXPECT_FALSE(m.Anim->CurrentStateName().starts_with("Attack"));
}

// An attack state opens with a wind-up: its hit box is armed by the clip's event, and only
// while the state lasts.
TEST_F(MeleeTest, AWindUpArmsTheHitBoxAtTheClipEventOnly) {
    BaseBehaviour& m = Armed("Ogre");
    AIAttackBehaviour attack;
    attack.armOnEvent = true;
    attack.OnCreate(*m.Anim);
    AIHitBoxDamage& sword = *m.HitBoxDamageCache[1];
    auto& body = m.Object().AddComponent<Renderable>();
    body.color = {0.5f, 0.2f, 0.6f, 1};
    // The alpha of the tint is its blend weight, here one half. Red goes from 0.5 to 0.5 + (1 -
    // 0.5) * 0.5 = 0.75, green from 0.2 to 0.6 and blue from 0.6 to 0.8, while the body's own
    // alpha stays 1.
    m.WindUpTint = {1, 1, 1, 0.5f};
    attack.OnStateEnter(*m.Anim, StateNamed("Attack2"));
    EXPECT_FALSE(sword.Attack);
    EXPECT_FALSE(m.HitBox[1]->IsEnabled());
    // Seen coming: the body lightens while the blow winds up, and is itself again after.
    EXPECT_EQ(body.color, (Color{0.75f, 0.6f, 0.8f, 1}));
    // Stands for the event in the attack clip. It ends the tint and arms the box with the amount
    // and layer remembered when the state was entered.
    m.OpenHitBox();
    EXPECT_EQ(body.color, (Color{0.5f, 0.2f, 0.6f, 1}));
    EXPECT_TRUE(sword.Attack);
    EXPECT_TRUE(m.HitBox[1]->IsEnabled());
    EXPECT_EQ(sword.DamageAmount, 55);
    attack.OnStateExit(*m.Anim, StateNamed("Attack2"));
    EXPECT_FALSE(sword.Attack);
    // Left during the wind-up (a hit reaction cuts it short): the late event arms nothing.
    attack.OnStateEnter(*m.Anim, StateNamed("Attack2"));
    attack.OnStateExit(*m.Anim, StateNamed("Attack2"));
    EXPECT_EQ(body.color, (Color{0.5f, 0.2f, 0.6f, 1}));
    m.OpenHitBox();
    EXPECT_FALSE(sword.Attack);
    EXPECT_FALSE(m.HitBox[1]->IsEnabled());
}

TEST_F(MeleeTest, TheVisibilityLoggerSaysVisibleAndInvisible) {
    SceneObject& o = S().CreateObject("Rock");
    auto& logger = o.AddComponent<ActiveDeactive>();
    // The handlers are called directly, so no camera or rendering is needed to check the two log
    // lines.
    logger.OnBecameVisible();
    logger.OnBecameInvisible();
    EXPECT_EQ(InfoLines(), (Lines{"Visible", "Invisible"}));
}

}  // namespace
}  // namespace enemies_test
