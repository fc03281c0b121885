/*
 * Runs a monster's state machine in a hand-stepped scene and checks its ticks, state changes,
 * attacks, damage and death. The fixture builds the monster inactive, lets a lambda set its fields
 * and then activates it, so those settings are in place when the first tick runs. From there a
 * test either steps frames of 1/50 s and waits for a state, or takes a monster whose ticks are 100
 * s apart and calls the state methods itself. Results are read from the monster's fields, its
 * animator and the captured log, which is cleared where earlier lines would disturb a comparison.
 */
#include "engine/physics/ConstantForce.h"
#include "engine/physics/Rigidbody.h"
#include "engine/ui/Image.h"
#include "tests/game/enemies/EnemyFixture.h"

namespace enemies_test {
namespace {

using Using = BaseBehaviour::UsingState;

class BaseBehaviourTest : public EnemyTest {};

TEST_F(BaseBehaviourTest, CreationFindsItsPartsAndHandsThemItsSettings) {
    BaseBehaviour& m = Monster("Ogre", {0, 0, 0}, [](BaseBehaviour& b, SceneObject&) {
        b.Speed = 2.5f;
        b.AnimationSpeed = 1.5f;
        b.DetectionRange = 33;
    });
    // No frame is stepped before these checks, so finding the parts and copying the settings must
    // both happen during activation. The 100 expected for MaxHealth is the Health that the fixture
    // sets.
    ASSERT_TRUE(m.Anim && m.Agent && m.Tracker && m.View);
    EXPECT_EQ(m.View->viewRadius, 33);
    EXPECT_EQ(m.Anim->speed, 1.5f);
    EXPECT_EQ(m.Agent->speed, 2.5f);
    EXPECT_EQ(m.MaxHealth, 100);
    EXPECT_TRUE(m.isStarted);
}

TEST_F(BaseBehaviourTest, AFreshMonsterIdlesThenRampagesThenPatrols) {
    BaseBehaviour& m =
        Monster("Ogre", {0, 0, 0}, [](BaseBehaviour& b, SceneObject&) { b.UpdateDelay = 0.5f; });
    // The first tick ran at enabling: Idle, which asks for Rampage.
    EXPECT_EQ(m.AttackState, State::Rampage);
    // The state has been requested but has not run yet: its log line is written by the tick that
    // executes it, half a second later.
    EXPECT_EQ(Count("Rampage"), 0);
    Steps(1);
    EXPECT_EQ(m.Anim->CurrentStateName(), "Idle");
    // Forty frames are 0.8 s, enough for the tick at 0.5 s but not for the one at 1.0 s. The
    // tolerance of 0.03 s allows for the tick landing a frame late.
    StepUntil([&] { return m.AttackState == State::Patrol; }, 40);
    EXPECT_NEAR(Time::Now(), 0.5, 0.03);
    EXPECT_EQ(Count("Rampage"), 1);
    // The third tick is the first patrol: it walks.
    StepUntil([&] { return m.Anim->CurrentStateName() == "Walk"; }, 40);
    EXPECT_NEAR(Time::Now(), 1.0, 0.03);
    EXPECT_EQ(m.AttackState, State::Patrol);
}

TEST_F(BaseBehaviourTest, ASwitchedOffRampageLeadsStraightToPatrol) {
    BaseBehaviour& m = Monster("Ogre", {0, 0, 0}, [](BaseBehaviour& b, SceneObject&) {
        // The first field of a row is the state it governs, and false switches that state off. A
        // request for it then moves on to the state of the following row: Rampage is off in row 0,
        // so it becomes Patrol from row 1, although row 0 also mentions Idle.
        b.StateConditions = {Using{State::Rampage, State::Idle, false},
                             Using{State::Patrol, State::Chase, true}};
    });
    EXPECT_EQ(m.AttackState, State::Patrol);
    Steps(30);
    EXPECT_EQ(Count("Rampage"), 0);
    // ChangeState returns true when the request was redirected and false when the requested state
    // itself was taken.
    EXPECT_TRUE(m.ChangeState(State::Rampage));
    EXPECT_FALSE(m.ChangeState(State::Chase));  // a row with value true redirects nothing
    EXPECT_EQ(m.AttackState, State::Chase);
}

TEST_F(BaseBehaviourTest, RedirectionsWithNowhereToGoKeepTheRequestAndWarnOnce) {
    struct Case {
        std::vector<Using> rows;
        State request;
        std::string warning;
    };
    // The second case is a cycle: Chase is off in row 0 and moves on to Attack, whose row 2 is off
    // and moves on to Chase again. The third fails one hop later than the first: Rampage moves on
    // to Patrol, which is off in the last row and has no successor, so the original request is
    // kept, not the state reached on the way.
    const Case cases[] = {
        {{Using{State::Chase, State::Idle, true}, Using{State::Patrol, State::Idle, false}},
         State::Patrol,
         "Monster \"Ogre\": state Patrol is switched off in the last row of StateConditions; "
         "keeping Patrol"},
        {{Using{State::Chase, State::Idle, false}, Using{State::Attack, State::Idle, true},
          Using{State::Attack, State::Idle, false}, Using{State::Chase, State::Idle, true}},
         State::Chase,
         "Monster \"Ogre\": the StateConditions redirections from Chase lead back to Chase; "
         "keeping Chase"},
        {{Using{State::Rampage, State::Idle, false}, Using{State::Patrol, State::Idle, false}},
         State::Rampage,
         "Monster \"Ogre\": state Patrol is switched off in the last row of StateConditions; "
         "keeping Rampage"},
    };
    for (const Case& c : cases) {
        BaseBehaviour& m = Still();
        m.StateConditions = c.rows;
        log.Clear();
        EXPECT_FALSE(m.ChangeState(c.request));
        // The same impossible request is made a second time by another route. The log must still
        // hold a single warning, so the comparison is with a list of exactly one line.
        m.UpdateState(c.request);
        EXPECT_EQ(m.AttackState, c.request);
        EXPECT_EQ(log.Texts(LogLevel::Warning), Lines{c.warning});
        S().Destroy(m.Object());
        Steps(1);
    }
}

TEST_F(BaseBehaviourTest, AttackRangeIsStrictBothWays) {
    struct Case {
        State from;
        float distance;
        State to;
    };
    // At exactly 2.0, the AttackRange set by the fixture, neither state lets go: Chase needs a
    // distance below it to attack, and Attack needs one above it to chase again. A monster
    // standing on the boundary therefore does not flicker between the two.
    const Case cases[] = {
        {State::Chase, 1.99f, State::Attack}, {State::Chase, 2.0f, State::Chase},
        {State::Chase, 2.01f, State::Chase},  {State::Attack, 1.99f, State::Attack},
        {State::Attack, 2.0f, State::Attack}, {State::Attack, 2.01f, State::Chase},
    };
    BaseBehaviour& m = Still();
    SceneObject& player = Target("Player", {0, 0, 2});
    for (const Case& c : cases) {
        player.SetPosition({0, 0, c.distance});
        // Target, cone and state are set again for each case because the one before may have
        // changed them; the first case, for example, ends with the cone switched off.
        m.View->Target = &player;
        m.View->SetEnabled(true);
        m.AttackState = c.from;
        if (c.from == State::Chase)
            m.Chase();
        else
            m.Attack();
        EXPECT_EQ(m.AttackState, c.to) << StateName(c.from) << " at " << c.distance;
        // Going to attack switches the cone off; going back to chase switches it on.
        if (c.from != c.to) {
            EXPECT_EQ(m.View->IsEnabled(), c.to == State::Chase);
        }
    }
}

TEST_F(BaseBehaviourTest, AttackingFacesTheTargetAndDrawsOnlyOneOrTwo) {
    BaseBehaviour& m = Still();
    SceneObject& player = Target("Player", {1, 0.5f, 1});
    m.View->Target = &player;
    bool seen[3] = {false, false, false};
    for (int i = 0; i < 200; ++i) {
        m.AttackState = State::Attack;
        m.StartAttack();
        // This must be an ASSERT, since the number indexes the three-element array just below.
        // Slot 0 stays unused, as 0 means no attack is chosen.
        ASSERT_TRUE(m.AttackNumber == 1 || m.AttackNumber == 2) << m.AttackNumber;
        EXPECT_EQ(m.Anim->GetInteger("AttackNumber"), m.AttackNumber);
        seen[m.AttackNumber] = true;
    }
    EXPECT_TRUE(seen[1] && seen[2]);
    EXPECT_EQ(m.AttackState, State::Attack);
    EXPECT_TRUE(m.Anim->GetBool("AttackEnter"));
    EXPECT_FALSE(m.Anim->GetBool("AttackExit"));
    EXPECT_FALSE(m.Agent->IsEnabled());
    // Turned on the ground plane toward the target, the height dropped.
    const Vec3 forward = m.Object().Forward();
    EXPECT_NEAR(forward.y, 0, 1e-5);
    EXPECT_NEAR(forward.x, forward.z, 1e-5);
    // Equal x and z would also hold for a monster facing directly away, at about (-0.71, 0,
    // -0.71), so the sign has to be checked as well.
    EXPECT_GT(forward.x, 0);
    Steps(1);  // a reset in the frame of an attack tick yields to the attack
    m.ResetAnimator();
    EXPECT_EQ(m.AttackNumber, 0);
    EXPECT_EQ(m.Anim->GetInteger("AttackNumber"), 0);
    EXPECT_FALSE(m.Anim->GetBool("AttackEnter"));
    m.StopAttack();
    EXPECT_TRUE(m.Anim->GetBool("AttackExit"));
}

/// Notes the time of every attack tick.
class TimedMonster : public BaseBehaviour {
public:
    std::vector<double> attacks;
    // The time is noted before the base method runs, so a tick is recorded whatever state the base
    // method leaves behind.
    void Attack() override {
        attacks.push_back(Time::Now());
        BaseBehaviour::Attack();
    }
};
// The initialiser registers the type as a side effect during static initialisation, so the fixture
// can add the component by the time a test runs.
const bool kTimedRegistered =
    Registry::Component<TimedMonster>("TimedMonster").Base<BaseBehaviour>();

TEST_F(BaseBehaviourTest, AttackTicksComeOneToAttackDelaySecondsApartAndResetAfterAClip) {
    auto& m = Monster<TimedMonster>("Ogre", {0, 0, 0},
                                    [](TimedMonster& b, SceneObject&) { b.AttackDelay = 2; });
    // One unit away is inside the AttackRange of 2, so the monster has no reason to leave Attack.
    // The loop below asserts that in each frame, because a spell of chasing would stretch the gaps
    // being measured.
    SceneObject& player = Target("Player", {0, 0, 1});
    m.View->Target = &player;
    m.AttackState = State::Attack;
    bool resetSeen = false;
    // 2500 frames are 50 s. With gaps of at most about 2 s that gives some 24 ticks, comfortably
    // above the 20 demanded.
    for (int i = 0; i < 2500; ++i) {
        Steps(1);
        ASSERT_EQ(m.AttackState, State::Attack);
        resetSeen = resetSeen || m.AttackNumber == 0;
    }
    ASSERT_GT(m.attacks.size(), 20u);
    // Both start outside the expected range of 1 to 2 s, so the first measured gap replaces them.
    double shortest = 10, longest = 0;
    // Starting at 2 leaves the gap between the first two ticks out of the measurement. The size
    // check above guarantees that there are enough entries left.
    for (std::size_t i = 2; i < m.attacks.size(); ++i) {
        const double gap = m.attacks[i] - m.attacks[i - 1];
        shortest = std::min(shortest, gap);
        longest = std::max(longest, gap);
    }
    EXPECT_GE(shortest, 1.0 - 1e-6);
    // A tick can run only on a frame, so one that falls due just after a frame waits for the next;
    // hence the extra kFrame on the upper bound.
    EXPECT_LE(longest, 2.0 + kFrame + 1e-6);
    EXPECT_GT(longest - shortest, 0.5);  // drawn afresh each tick
    EXPECT_TRUE(resetSeen);  // one clip playing: the reset comes a second after a tick
}

// With an AttackDelay of 1 every tick falls due in the frame of the reset the tick before it
// scheduled; the tick runs first, so the reset must not undo the attack it has just started.
TEST_F(BaseBehaviourTest, AnAttackTickSurvivesAResetDueInItsFrame) {
    for (const float delay : {1.0f, 1.5f}) {
        SCOPED_TRACE(delay);
        auto& m = Monster("Ogre", {0, 0, 0},
                          [&](BaseBehaviour& b, SceneObject&) { b.AttackDelay = delay; });
        SceneObject& player = Target("Player", {0, 0, 1});
        m.View->Target = &player;
        m.AttackState = State::Attack;
        int swings = 0;
        bool inAttack = false;
        for (int i = 0; i < static_cast<int>(8 / kFrame); ++i) {
            Steps(1);
            const bool now = m.Anim->CurrentStateName().starts_with("Attack");
            // Counts entries into an attack state, not frames spent in one: the sequence Attack1,
            // Attack1, Idle, Attack2 gives 2. A reset that cancelled the new attack would keep the
            // animator out of these states and the count low.
            swings += now && !inAttack ? 1 : 0;
            inAttack = now;
        }
        EXPECT_GE(swings, 5);
        // Both objects are removed and a frame is run before the next delay, so that the second
        // round starts with one monster and one player.
        S().Destroy(m.Object());
        S().Destroy(player);
        Steps(1);
    }
}

// The special attack's animation must hand the monster back to its melee states.
TEST_F(BaseBehaviourTest, MeleeResumesAfterTheSpecialAttack) {
    auto& m = Monster("Ogre", {0, 0, 0}, [](BaseBehaviour& b, SceneObject&) {
        b.useSpecial = true;
        b.SpecialAttackDelay = 2;
    });
    SceneObject& player = Target("Player", {0, 0, 1});
    m.View->Target = &player;
    m.AttackState = State::Attack;
    // StepUntil returns its limit when the condition is never met, so a result below 500 means
    // that it was. The order of the waits matters: isStarted is already true after creation and
    // says something only once the special attack has cleared it.
    ASSERT_LT(StepUntil([&] { return m.Anim->CurrentStateName() == "Special"; }, 500), 500);
    ASSERT_LT(StepUntil([&] { return m.isStarted; }, 500), 500);  // StopFireThrow
    const int afterSpecial =
        StepUntil([&] { return m.Anim->CurrentStateName().starts_with("Attack"); }, 150);
    EXPECT_LT(afterSpecial, 150) << "still in " << m.Anim->CurrentStateName();
}

TEST_F(BaseBehaviourTest, ASecondAttackTickBeforeTheSpecialFiresSchedulesNoOther) {
    BaseBehaviour& m = Still();
    m.useSpecial = true;
    SceneObject& player = Target("Player", {0, 0, 1});
    m.View->Target = &player;
    m.AttackState = State::Attack;
    m.StartAttack();
    // Half a second passes, so the second StartAttack comes while the special attack of the first
    // is still pending.
    Steps(25);
    m.StartAttack();
    EXPECT_TRUE(m.IsInvoking("SpecialAttack"));
    StepUntil([&] { return !m.IsInvoking("SpecialAttack"); }, 200);
    // Had the second call scheduled another special attack, this line would appear twice by the
    // time nothing is pending.
    EXPECT_EQ(Count("Damage300"), 1);
    EXPECT_FALSE(m.isStarted);  // the machine waits for the special animation
    Steps(1);
    EXPECT_EQ(m.Anim->CurrentStateName(), "Special");
    // The special animation's own events end it and start the ticks again.
    StepUntil([&] { return m.isStarted; }, 200);
    EXPECT_EQ(m.Anim->CurrentStateName(), "Special");
}

TEST_F(BaseBehaviourTest, ANewTickRoutineEndsTheOneStillWaiting) {
    BaseBehaviour& m = Still();
    // The count with one tick routine waiting is the baseline. Each StopFireThrow starts a new
    // routine, and so does reactivation, so without ending the old one the count would grow and
    // the monster would tick several times per interval.
    const std::size_t routines = S().RoutineCount();
    m.StopFireThrow();
    m.StopFireThrow();
    Steps(1);
    EXPECT_EQ(S().RoutineCount(), routines);
    m.Object().SetActive(false);
    m.Object().SetActive(true);
    Steps(1);
    EXPECT_EQ(S().RoutineCount(), routines);
}

TEST_F(BaseBehaviourTest, ALostTargetMakesPatrolAndChaseAlternate) {
    BaseBehaviour& m = Monster("Ogre", {0, 0, 0}, [](BaseBehaviour& b, SceneObject&) {
        b.AttackState = State::Patrol;
        b.UpdateDelay = 0.1f;
    });
    SceneObject& player = Target("Player", {0, 0, 50});
    m.View->Target = &player;
    // The target is still referenced but inactive, which is what counts as lost here. Patrol goes
    // to Chase because the cone has a target, and Chase goes back because it cannot be pursued.
    player.SetActive(false);
    std::vector<State> states;
    State before = m.AttackState;
    for (int i = 0; i < 60 && states.size() < 6; ++i) {
        Steps(1);
        // Records changes, not ticks. With a tick every 0.1 s, or five frames, six changes need
        // about 30 frames, so the limit of 60 leaves room.
        if (m.AttackState != before) states.push_back(before = m.AttackState);
    }
    EXPECT_EQ(states, (std::vector<State>{State::Chase, State::Patrol, State::Chase, State::Patrol,
                                          State::Chase, State::Patrol}));
    EXPECT_TRUE(m.View->IsEnabled());
    EXPECT_EQ(m.View->Target.Get(), &player);  // the cone keeps it
}

TEST_F(BaseBehaviourTest, ThreeHitsOfFortyKillAtTheNextTickAndReportOneTask) {
    SceneObject* bar = nullptr;
    SceneObject* flag = nullptr;
    BaseBehaviour& m = Monster("Ogre", {0, 0, 0}, [&](BaseBehaviour& b, SceneObject& o) {
        b.UpdateDelay = 1;
        bar = &S().CreateObject("Bar", &o);
        b.FG = &S().CreateObject("FG", bar).AddComponent<Image>();
        // Starts the bar away from full, so that the value of 1 checked after activation proves it
        // was set then.
        b.FG->SetFillAmount(0.3f);
        flag = &S().CreateObject("Flag");
        PressAction off;
        off.target = flag;
        off.component = "SceneObject";
        off.operation = "SetActive";
        off.argKind = PressArg::Bool;
        b.DelayedEventDead = {off};
        b.DelayTime = 2;
    });
    EXPECT_EQ(m.FG->FillAmount(), 1);  // full at enabling, no tween
    // Only 0.04 s have passed and the next tick is due at 1 s, so all the hits below land between
    // two ticks.
    Steps(2);
    log.Clear();
    m.Object().SendMessage("RecieveDamage", 40.0f);
    m.Object().SendMessage("Damage", 40.0f);
    m.Object().SendMessage("ApplyDamage", 40.0f);
    // Three message names reach the same damage code: 100 - 3 * 40 = -20. Health is not held at 0,
    // and the state turns to Dead at once, while isDead waits for the tick that runs that state.
    EXPECT_EQ(m.Health, -20);
    EXPECT_EQ(m.AttackState, State::Dead);
    EXPECT_FALSE(m.isDead);
    m.Object().SendMessage("ApplyDamage", DamagePackage{40, {}});
    // A hit on a monster already in Dead takes no health but still writes its log line, hence four
    // lines for three effective hits.
    EXPECT_EQ(m.Health, -20);
    EXPECT_EQ(InfoLines(), (Lines{"Receive Damage Called     40", "Receive Damage Called     40",
                                  "Receive Damage Called     40", "Receive Damage Called     40"}));
    Steps(20);
    EXPECT_NEAR(m.FG->FillAmount(), 0, 1e-6);  // the tween's target is held at 0
    StepUntil([&] { return m.isDead; }, 100);
    EXPECT_EQ(Count("Dead"), 1);
    EXPECT_EQ(Count("Task Completed"), 1);
    EXPECT_FALSE(bar->ActiveSelf());
    EXPECT_FALSE(m.View->IsEnabled());
    EXPECT_FALSE(m.Agent->IsEnabled());
    EXPECT_FALSE(m.Tracker->IsEnabled());
    m.RecieveDamage(40);
    Steps(1);
    EXPECT_EQ(m.Anim->CurrentStateName(), "Dead");
    EXPECT_TRUE(flag->ActiveSelf());
    // 110 frames are 2.2 s, just past the DelayTime of 2 s, after which the delayed actions switch
    // the flag off.
    Steps(110);
    EXPECT_FALSE(flag->ActiveSelf());  // the second stage ran
    EXPECT_FALSE(m.IsEnabled());
    Steps(200);
    EXPECT_EQ(Count("Dead"), 1);
    EXPECT_EQ(Count("Task Completed"), 1);
}

TEST_F(BaseBehaviourTest, AWeaponKitPackageHurtsByItsWholeAmount) {
    BaseBehaviour& m = Still();
    log.Clear();
    // ApplyDamage takes a package here and a bare number elsewhere; both end in the same
    // subtraction and the same log line.
    m.Object().SendMessage("ApplyDamage", DamagePackage{25, {}}, SendMode::RequireReceiver);
    EXPECT_EQ(m.Health, 75);
    EXPECT_EQ(InfoLines(), Lines{"Receive Damage Called     25"});
}

TEST_F(BaseBehaviourTest, ReEnablingMakesThePresentHealthTheFullHealth) {
    BaseBehaviour& m = Still();
    SceneObject& bar = S().CreateObject("Bar", &m.Object());
    m.FG = &bar.AddComponent<Image>();
    m.RecieveDamage(40);
    Steps(30);
    // The fill is Health divided by MaxHealth, 60 / 100 = 0.6, read after 0.6 s so that the tween
    // has finished. Enabling again makes 60 the new full value, so 30 more damage leaves 30 / 60 =
    // 0.5.
    EXPECT_NEAR(m.FG->FillAmount(), 0.6f, 1e-6);
    m.SetEnabled(false);
    m.SetEnabled(true);
    EXPECT_EQ(m.MaxHealth, 60);
    EXPECT_EQ(m.FG->FillAmount(), 1);
    m.RecieveDamage(30);
    Steps(30);
    EXPECT_NEAR(m.FG->FillAmount(), 0.5f, 1e-6);
}

TEST_F(BaseBehaviourTest, AHitPlaysTheHitStateUnlessItAlreadyPlays) {
    BaseBehaviour& m = Still();
    m.HitState = "Hit";
    // One point of damage leaves the monster alive, so the hit animation is not displaced by
    // death.
    m.RecieveDamage(1);
    Steps(1);
    EXPECT_EQ(m.Anim->CurrentStateName(), "Hit");
}

TEST(AmountText, IsTheShortestDecimalThatReadsBack) {
    // The float nearest to 0.15 is slightly larger, about 0.150000006, yet the text must be the
    // short form that converts back to the same float.
    const std::pair<float, const char*> cases[] = {{20, "20"},   {0.15f, "0.15"}, {12.5f, "12.5"},
                                                   {-20, "-20"}, {300, "300"},    {0, "0"}};
    for (const auto& [amount, text] : cases) EXPECT_EQ(enemies::FormatAmount(amount), text);
}

TEST_F(BaseBehaviourTest, AFractionalHitIsLoggedInItsDecimalForm) {
    BaseBehaviour& m = Still();
    log.Clear();
    m.RecieveDamage(0.15f);
    m.GiveDamage(12.5f);
    EXPECT_EQ(InfoLines(), (Lines{"Receive Damage Called     0.15", "Damage12.5"}));
}

TEST_F(BaseBehaviourTest, TheRagdollIsMadeInertAtCreation) {
    Rigidbody* limb = nullptr;
    Collider* limbCollider = nullptr;
    ConstantForce* push = nullptr;
    BaseBehaviour& m = Monster("Ogre", {0, 0, 0}, [&](BaseBehaviour& b, SceneObject& o) {
        b.useAnimation = false;
        SceneObject& pelvis = S().CreateObject("Pelvis", &o);
        // The force sits on the pelvis itself while the body and collider sit on its child, so the
        // search has to cover the pelvis and what hangs below it.
        push = &pelvis.AddComponent<ConstantForce>();
        SceneObject& leg = S().CreateObject("Leg", &pelvis);
        limb = &leg.AddComponent<Rigidbody>();
        limbCollider = &leg.AddComponent<SphereCollider>();
        b.Pelvis = &pelvis;
    });
    EXPECT_EQ(m.body.size(), 1u);
    EXPECT_EQ(m.Col.size(), 1u);
    EXPECT_TRUE(limb->isKinematic);
    EXPECT_FALSE(limbCollider->IsEnabled());
    EXPECT_FALSE(push->IsEnabled());
}

TEST_F(BaseBehaviourTest, MissingPartsAreConfigurationErrorsAndTheMonsterStillTicks) {
    // Built by hand because the fixture's Monster would add the very parts that must be absent.
    // The object is inactive while Health is set, so activation sees 10.
    SceneObject& o = S().CreateObject("Bare");
    o.SetActive(false);
    auto& m = o.AddComponent<BaseBehaviour>();
    m.Health = 10;
    o.SetActive(true);
    EXPECT_EQ(
        log.Texts(LogLevel::Error),
        (Lines{"Monster \"Bare\" has no Animator", "Monster \"Bare\" has no NavMeshAgent",
               "Monster \"Bare\" has no WaypointFollower", "Monster \"Bare\" has no FieldOfView",
               "Monster \"Bare\" has no Pelvis and useAnimation is off"}));
    Steps(20);
    EXPECT_EQ(m.AttackState, State::Patrol);
    // 10 - 20 is below zero, so the next tick must carry out the death without an animator, agent,
    // route follower or cone to switch off.
    m.RecieveDamage(20);
    Steps(5);
    EXPECT_TRUE(m.isDead);
    EXPECT_EQ(Count("Task Completed"), 1);
}

}  // namespace
}  // namespace enemies_test
