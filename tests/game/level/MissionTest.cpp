// The mission: info points, key items, the base entrance's hint, countdown and blast, and the
// second way of making stones harmless. The rig meets the zone through the physics scene.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LevelFixture.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/PhysicsScene.h"
#include "engine/physics/Rigidbody.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/level/BaseEntranceStones.h"
#include "game/level/Explosion.h"
#include "game/level/Info.h"
#include "game/level/KeyItemAdd.h"
#include "game/level/KeyItems.h"
#include "game/level/KeyZone.h"

using level_test::LevelFixture;

namespace {

// An info point or key item as the scene holds them: a holder with the tagged collider and
// the behaviour under it.
template <class T>
T& Point(engine::World& w, const char* name, const char* tag) {
    // Tests look the holder up by name to see whether the whole point has gone, although the
    // behaviour sits on its child.
    engine::GameObject& holder = w.CreateObject(name);
    engine::GameObject& trigger = w.CreateObject("Trigger", &holder.transform());
    trigger.SetTag(tag);
    trigger.AddComponent<engine::BoxCollider>().SetTrigger(true);
    return trigger.AddComponent<T>();
}

// The panel is closed first so that its opening can be credited to the info point. showInfo() is
// called directly, without a gaze or a collision.
TEST(Info, OpensThePanelWithFindBaseOnceAndGoes) {
    LevelFixture level;
    level.world.Tick(0.02f);
    level.stage->CloseObjective();
    auto& info = Point<game::Info>(level.world, "InfoPoint", "Info");
    info.FindBase = info.testInfo = true;  // FindBase wins
    info.showInfo();
    EXPECT_TRUE(level.Panel().activeSelf());
    EXPECT_TRUE(level.Panel("FindBase").activeSelf());
    EXPECT_FALSE(level.Panel("Test").activeSelf());
    EXPECT_EQ(info.Objectives, &level.Panel());
    const auto& lines = level.log().lines();
    const std::vector<std::string> expected = {"Show Info", "FindBase", "Objectives (GameObject)",
                                               "FindBase (GameObject)"};
    // Only the last four lines are compared, because the controller's start may have logged others
    // before them.
    EXPECT_THAT(std::vector<std::string>(lines.end() - 4, lines.end()),
                ::testing::ElementsAreArray(expected));
    level.world.Tick(0.02f);
    EXPECT_EQ(level.world.Find("InfoPoint"), nullptr);

    // Closed and opened by another point: the first message stays on beside the new one.
    level.stage->CloseObjective();
    // Showing a message switches on its own object and leaves its siblings alone, so "FindBase" is
    // still active when the panel opens for "Test".
    auto& test = Point<game::Info>(level.world, "InfoPoint2", "Info");
    test.testInfo = true;
    test.showInfo();
    EXPECT_TRUE(level.Panel("FindBase").activeSelf());
    EXPECT_TRUE(level.Panel("Test").activeSelf());
    EXPECT_EQ(level.world.faultCount(), 0);
}

// The decoy has no kind set, so using it changes nothing, logs nothing and leaves it in the scene.
TEST(KeyItemAdd, ExplosivesAreAYesOrNoAndADecoyStays) {
    LevelFixture level;
    level.world.Tick(0.02f);
    auto& decoy = Point<game::KeyItemAdd>(level.world, "Decoy", "KeyItem");
    decoy.addKeyItem();
    level.world.Tick(0.02f);
    EXPECT_NE(level.world.Find("Decoy"), nullptr);
    EXPECT_FALSE(level.rig().RequireComponent<game::KeyItems>().Explosives);
    EXPECT_FALSE(level.log().Contains("added explosives"));

    // The second item is used up and logged as well, though the flag is already true: two log
    // lines, one yes.
    for (const char* name : {"Explosives1", "Explosives2"}) {
        auto& item = Point<game::KeyItemAdd>(level.world, name, "KeyItem");
        item.explosives = true;
        item.addKeyItem();
        EXPECT_EQ(item.Player, &level.rig());
        level.world.Tick(0.02f);
        EXPECT_EQ(level.world.Find(name), nullptr) << name;
    }
    EXPECT_TRUE(level.rig().RequireComponent<game::KeyItems>().Explosives);
    EXPECT_EQ(level.log().Count("added explosives"), 2);
}

// The base entrance with its eight trigger objects, ten units ahead of the rig.
class EntranceFixture : public LevelFixture {
  public:
    // Slot 0 stays empty so that the indices match the numbers in the object names.
    engine::GameObject* trigger[9] = {};
    engine::GameObject& zone;
    std::vector<engine::GameObject*> stones;
    game::KeyZone* keyZone = nullptr;

    // The base class has already loaded the scene and bound `keyZones`, so the zone can be created
    // under it in the initializer list, where a reference member has to be bound.
    EntranceFixture() : zone(world.CreateObject("BaseEntranceZone", &keyZones->transform())) {
        world.Service<engine::PhysicsScene>().SetGravity({0, 0, 0});
        world.Tick(0.02f);  // the controller keeps the gaze rig
        for (int i = 1; i <= 8; ++i) {
            trigger[i] = &world.CreateObject("TrigerObject" + std::to_string(i));
            // The starting state is chosen so that each later switch is visible: entry turns 2 off
            // and 6 on, and the blast turns 6 off and 1, 3, 5 and 7 on.
            trigger[i]->SetActive(i == 2 || i == 4 || i == 8);
        }
        // The blast sits at z = 12 and the stones at z = 14, well inside its radius of 20, so the
        // push drives them towards larger z.
        trigger[3]->transform().SetPosition({0, 0, 12});
        auto& blast = trigger[3]->AddComponent<game::Explosion>();
        blast.radius = 20;
        blast.power = 500;
        for (int i = 0; i < 3; ++i) {
            engine::GameObject& stone =
                world.CreateObject("Stone" + std::to_string(i), &trigger[4]->transform());
            stone.SetTag("BigHurt");
            stone.transform().SetPosition({float(i) - 1, 0, 14});
            stone.AddComponent<engine::BoxCollider>();
            // Kinematic bodies ignore forces, so the stones hold still until the sequence releases
            // them.
            stone.AddComponent<engine::Rigidbody>().isKinematic = true;
            stones.push_back(&stone);
        }
        // The zone spans z = 9 to 11. A rig one unit deep is inside at z = 10 and far outside at z
        // = 0, the two places used by Enter and Leave.
        zone.transform().SetPosition({0, 0, 10});
        auto& box = zone.AddComponent<engine::BoxCollider>();
        box.size = {4, 4, 2};
        box.SetTrigger(true);
        keyZone = &zone.AddComponent<game::KeyZone>();
        keyZone->BaseEntrance = true;
        engine::ObjectRef* fields[] = {nullptr,
                                       &keyZone->TrigerObject1,
                                       &keyZone->TrigerObject2,
                                       &keyZone->TrigerObject3,
                                       &keyZone->TrigerObject4,
                                       &keyZone->TrigerObject5,
                                       &keyZone->TrigerObject6,
                                       &keyZone->TrigerObject7,
                                       &keyZone->TrigerObject8};
        for (int i = 1; i <= 8; ++i) *fields[i] = trigger[i];
        // The container is activated only after the fields are filled, so the zone wakes with its
        // trigger objects already set.
        keyZones->SetActive(true);
        world.Tick(0.02f);
    }
    void Step(float z) {
        rig().transform().SetPosition({0, 0, z});
        world.RunFrames(3);
    }
    void Enter() { Step(10); }
    void Leave() { Step(0); }
    std::string Text() {
        return Panel("BaseEntranceCounter/Text").RequireComponent<engine::Text>().text;
    }
};

TEST(KeyZone, WithoutExplosivesShowsTheHintWhileThePlayerStandsIn) {
    EntranceFixture e;
    // The test never sets these two fields; the zone finds the controller and the active rig
    // itself.
    EXPECT_EQ(e.keyZone->StageManager, e.world.Find("StageManager"));
    EXPECT_EQ(e.keyZone->ActivePlayer, &e.rig());
    // The second round shows that, without explosives, the zone is not used up and the hint comes
    // back.
    for (int round = 0; round < 2; ++round) {
        e.Enter();
        EXPECT_TRUE(e.Panel("BaseEntranceInfo").activeSelf()) << round;
        e.Leave();
        EXPECT_FALSE(e.Panel("BaseEntranceInfo").activeSelf()) << round;
    }
    EXPECT_FALSE(e.Panel("BaseEntranceCounter").activeSelf());
    EXPECT_TRUE(e.trigger[2]->activeSelf());

    // A zone that is not the base entrance reacts to nothing.
    e.keyZone->BaseEntrance = false;
    e.Enter();
    EXPECT_FALSE(e.Panel("BaseEntranceInfo").activeSelf());
    EXPECT_EQ(e.world.faultCount(), 0);
}

TEST(KeyZone, CountsDownOnceAndBlowsTheEntranceOpen) {
    EntranceFixture e;
    e.rig().RequireComponent<game::KeyItems>().Explosives = true;
    // The rig is placed by hand instead of through Enter(), which runs three frames at once.
    // Ticking singly gives the time of entry to within a frame, and all later times count from it.
    e.rig().transform().SetPosition({0, 0, 10});
    double entered = -1;
    for (int i = 0; i < 10 && entered < 0; ++i) {
        e.world.Tick(0.02f);
        if (e.Panel("BaseEntranceCounter").activeSelf()) entered = e.world.time().time;
    }
    ASSERT_GE(entered, 0);
    // Switching off its own collider is what makes the zone react only once.
    EXPECT_FALSE(e.zone.RequireComponent<engine::BoxCollider>().enabled());
    EXPECT_TRUE(e.trigger[6]->activeSelf());
    EXPECT_FALSE(e.trigger[2]->activeSelf());
    EXPECT_EQ(e.Text(), "Explosives Fired");
    EXPECT_FALSE(e.Panel("BaseEntranceInfo").activeSelf());

    // Out and in again: the zone no longer reacts.
    e.Leave();
    e.Enter();

    // Runs up to a time measured from entry, so the frames spent on leaving and entering again do
    // not shift the schedule.
    auto runTo = [&](double t) { e.world.Run(entered + t - e.world.time().time); };
    // Each text lasts one second and is sampled in its middle, so frame rounding cannot matter.
    // Two messages and ten numbers take 2 + 10 = 12 seconds.
    const std::pair<double, const char*> texts[] = {{0.5, "Explosives Fired"},
                                                    {1.5, "RUN !!!!"},
                                                    {2.5, "10"},
                                                    {3.5, "9"},
                                                    {4.5, "8"},
                                                    {5.5, "7"},
                                                    {6.5, "6"},
                                                    {7.5, "5"},
                                                    {8.5, "4"},
                                                    {9.5, "3"},
                                                    {10.5, "2"},
                                                    {11.5, "1"}};
    for (auto [t, text] : texts) {
        runTo(t);
        EXPECT_EQ(e.Text(), text) << t;
        EXPECT_TRUE(e.Panel("BaseEntranceCounter").activeSelf()) << t;
    }
    // The fixture gave the counter a sizeDelta of 300 by 80, so this size is the work of the
    // countdown.
    EXPECT_EQ(e.Panel("BaseEntranceCounter").RequireComponent<engine::RectTransform>().size(),
              glm::vec2(20, 20));
    runTo(12.1);
    EXPECT_FALSE(e.Panel("BaseEntranceCounter").activeSelf());
    // The blast comes two seconds after the counter goes, at 14. Checks at 13.95 and 14.05 bracket
    // it.
    runTo(13.95);
    for (int i : {1, 3, 5, 7}) EXPECT_FALSE(e.trigger[i]->activeSelf()) << i;
    EXPECT_TRUE(e.stones[0]->RequireComponent<engine::Rigidbody>().isKinematic);
    EXPECT_FALSE(e.log().Contains("Explosion fired"));

    runTo(14.05);
    for (int i : {1, 3, 5, 7}) EXPECT_TRUE(e.trigger[i]->activeSelf()) << i;
    EXPECT_FALSE(e.trigger[6]->activeSelf());
    EXPECT_TRUE(e.trigger[8]->activeSelf());
    EXPECT_EQ(e.log().Count("Explosion fired"), 1);
    // Under physics before the push: the blast throws each stone away from its centre.
    runTo(15);
    // The stones started at z = 14. A stone still kinematic when pushed would not have moved, so
    // passing 14.5 also proves the order of release and push.
    for (engine::GameObject* stone : e.stones) {
        EXPECT_FALSE(stone->RequireComponent<engine::Rigidbody>().isKinematic);
        EXPECT_GT(stone->transform().position().z, 14.5f) << stone->name();
        EXPECT_TRUE(stone->CompareTag("BigHurt"));
    }
    // The tag goes five seconds after the blast, at 14 + 5 = 19, so flying stones keep it until
    // then.
    runTo(18.9);
    EXPECT_TRUE(e.stones[2]->CompareTag("BigHurt"));
    runTo(19.05);
    for (engine::GameObject* stone : e.stones) EXPECT_EQ(stone->tag(), "Untagged");
    // A long run to the end shows that nothing in the sequence starts again.
    runTo(40);
    EXPECT_EQ(e.log().Count("Explosion fired"), 1);
    EXPECT_EQ(e.world.faultCount(), 0);
}

// Needs no level: the component works only on the list it is given. The checks fall at 2.96 s and
// 2.96 + 0.06 = 3.02 s after the call, on either side of three seconds.
TEST(BaseEntranceStones, UntagsItsStonesThreeSecondsAfterTheCall) {
    engine::World w;
    std::vector<engine::ObjectRef> stones;
    for (int i = 0; i < 2; ++i) {
        engine::GameObject& s = w.CreateObject("Stone");
        s.SetTag("BigHurt");
        stones.push_back(&s);
    }
    auto& untag = w.CreateObject("Stones").AddComponent<game::BaseEntranceStones>();
    untag.stones = stones;
    w.Tick(0.02f);
    untag.removeBigHurtTagFromStones();
    w.Run(2.96);
    EXPECT_TRUE(stones[1]->CompareTag("BigHurt"));
    w.Run(0.06);
    for (auto& s : stones) EXPECT_EQ(s->tag(), "Untagged");
}

}  // namespace
