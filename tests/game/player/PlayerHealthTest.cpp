// Player health: the start-up, the cost of each kind of contact, the blood overlay's second,
// game over and the way back with a health pick-up; and the kick feedback of PlayerHit.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <glm/geometric.hpp>

#include "RigFixture.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/PhysicsScene.h"
#include "game/player/PlayerControl.h"
#include "game/player/PlayerHealth.h"
#include "game/player/PlayerHit.h"

using rig_test::Rig;

namespace {

// The pick-ups, info points and key items as the rig sees them, under their registered
// names: the health pick-up adds 25 up to the capacity, as the level's pick-up does.
struct FakePowerUp : engine::Behaviour {
    // The argument-taking method goes through objectMethod, while the argument-free ones of the
    // two fakes below go through method.
    static void Describe(engine::Type<FakePowerUp>& t) {
        t.objectMethod("givePowerUp", &FakePowerUp::givePowerUp);
    }
    void givePowerUp(engine::GameObject& other) {
        auto& h = other.RequireComponent<game::PlayerHealth>();
        // A count of 90 out of 100 goes to 100, not 115. At the capacity or above it stays as it
        // is, and the log line is written either way.
        if (h.healthCount < h.maxHealth) h.healthCount = std::min(h.healthCount + 25, h.maxHealth);
        Log("power up given to " + other.name());
    }
};
struct FakeInfo : engine::Behaviour {
    static void Describe(engine::Type<FakeInfo>& t) { t.method("showInfo", &FakeInfo::showInfo); }
    void showInfo() { Log("info shown"); }
};
struct FakeKeyItem : engine::Behaviour {
    static void Describe(engine::Type<FakeKeyItem>& t) {
        t.method("addKeyItem", &FakeKeyItem::addKeyItem);
    }
    void addKeyItem() { Log("key item added"); }
};

class HealthRig : public Rig {
  public:
    // The fakes are registered before Contact can add one. The tick completes the rig's first
    // frame, so a health value that a test sets afterwards comes after start-up.
    HealthRig() {
        world.types().Add<FakePowerUp>("PowerUp");
        world.types().Add<FakeInfo>("Info");
        world.types().Add<FakeKeyItem>("KeyItemAdd");
        world.Tick(0.02f);
    }
    // A collider tagged `tag` with that tag's behaviour, far from the rig.
    engine::BoxCollider& Contact(const std::string& tag) {
        engine::GameObject& o = world.CreateObject(tag + "Thing");
        o.SetTag(tag);
        // The distance keeps the physics scene from reporting an entry of its own, so Touch stays
        // the only contact unless a test moves the object.
        o.transform().SetPosition({50, 0, 0});
        if (tag == "PowerUp") o.AddComponent<FakePowerUp>();
        if (tag == "Info") o.AddComponent<FakeInfo>();
        // A tag and a registered name can differ: the KeyItem tag gets the behaviour registered as
        // KeyItemAdd. Tags without a line here, such as Hurt, get the collider alone.
        if (tag == "KeyItem") o.AddComponent<FakeKeyItem>();
        auto& c = o.AddComponent<engine::BoxCollider>();
        c.SetTrigger(true);
        return c;
    }
    // Calls the trigger handler directly, without a physics step. Guard turns a failure inside it
    // into a counted world fault, which the tests read through faultCount.
    void Touch(engine::Collider& c) {
        world.Guard(health, "OnTriggerEnter", [&] { health.OnTriggerEnter(c); });
    }
};

TEST(PlayerHealth, StartsAtHalfOfTheDefaultCapacity) {
    HealthRig rig;
    EXPECT_EQ(rig.health.healthCount, 50);
    EXPECT_EQ(rig.health.maxHealth, 100);
    EXPECT_FLOAT_EQ(rig.Fill(rig.healthBar), 0.5f);
    EXPECT_FALSE(rig.gameOver.activeSelf());
    // The rig assigns only HealthBarImage, so these four references must have been found by the
    // health component itself during start-up.
    EXPECT_EQ(rig.health.GameOver, &rig.gameOver);
    EXPECT_EQ(rig.health.Cam, &rig.camera);
    EXPECT_EQ(rig.health.CanvasBlood, &rig.canvasBlood);
    EXPECT_EQ(rig.health.CanvasBloodImage, &rig.canvasBloodImage);
    EXPECT_EQ(rig.world.faultCount(), 0);
}

TEST(PlayerHealth, StoredCapacityScalesTheBarButNotTheStartHealth) {
    Rig rig;
    // The capacity has to be stored before the first frame, which is why this test takes the plain
    // Rig: HealthRig has already ticked once. The bar then shows 50 / 200 = 0.25.
    rig.world.settings().SetInt("maxHealth", 200);
    rig.world.Tick(0.02f);
    EXPECT_EQ(rig.health.healthCount, 50);
    EXPECT_FLOAT_EQ(rig.Fill(rig.healthBar), 0.25f);
}

// One row of the contact table. A `lost` above zero also marks the contact as a blow, which must
// log its line and show the overlay; a null `line` skips the behaviour's log check.
struct ContactCase {
    const char* tag;
    int lost;
    const char* line;  // what the contact's own behaviour logs, if any
};

class ContactByTag : public ::testing::TestWithParam<ContactCase> {};

TEST_P(ContactByTag, CostsHealthByTagAndHandsPickUpsOn) {
    const ContactCase c = GetParam();
    HealthRig rig;
    rig.health.healthCount = 40;  // below the capacity, so a pick-up takes
    engine::BoxCollider& other = rig.Contact(c.tag);
    rig.Touch(other);

    EXPECT_TRUE(rig.world.log().Contains("Player collider other " + other.ToString()));
    const bool blow = c.lost > 0;
    EXPECT_EQ(rig.world.log().Contains("hitted by zombie"), blow);
    EXPECT_EQ(rig.canvasBlood.activeSelf(), blow);
    if (c.line) {
        EXPECT_TRUE(rig.world.log().Contains(c.line));
    }
    const int gained = std::string(c.tag) == "PowerUp" ? 25 : 0;
    // From 40, PowerUp ends at 40 + 25 = 65 and LargeHurt at 40 - 51 = -11, since the count is not
    // held at zero.
    EXPECT_EQ(rig.health.healthCount, 40 - c.lost + gained);
    EXPECT_EQ(rig.world.faultCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    PlayerHealth, ContactByTag,
    ::testing::Values(ContactCase{"Enemy", 1, nullptr}, ContactCase{"Hurt", 1, nullptr},
                      ContactCase{"BigHurt", 10, nullptr}, ContactCase{"LargeHurt", 51, nullptr},
                      ContactCase{"PowerUp", 0, "power up given to Player"},
                      ContactCase{"Info", 0, "info shown"},
                      ContactCase{"KeyItem", 0, "key item added"},
                      ContactCase{"Untagged", 0, nullptr}, ContactCase{"Axe", 0, nullptr}));

// The tag promises an Info behaviour that the object lacks. The failed call must end as one
// counted fault and leave the health alone.
TEST(PlayerHealth, ContactWithoutItsBehaviourIsASceneFault) {
    HealthRig rig;
    engine::GameObject& o = rig.world.CreateObject("BareInfo");
    o.SetTag("Info");
    rig.Touch(o.AddComponent<engine::BoxCollider>());
    EXPECT_EQ(rig.world.faultCount(), 1);
    EXPECT_EQ(rig.health.healthCount, 50);
}

TEST(PlayerHealth, OverlayShowsForOneSecondFromTheFirstBlow) {
    HealthRig rig;
    engine::BoxCollider& hurt = rig.Contact("Hurt");
    rig.Touch(hurt);
    EXPECT_TRUE(rig.canvasBlood.activeSelf());
    // The overlay's picture faces the head camera.
    const glm::vec3 toCamera = glm::normalize(rig.camera.transform().position() -
                                              rig.canvasBloodImage.transform().position());
    // The rig places the picture straight ahead of the camera but turned 90 degrees aside, where
    // this dot product would be about 0. It passes only if the blow has turned the picture to the
    // camera.
    EXPECT_GT(glm::dot(rig.canvasBloodImage.transform().forward(), toCamera), 0.9999f);

    rig.world.RunFrames(25);  // 0.5 s: a second blow
    rig.Touch(hurt);
    // 25 + 24 frames of 0.02 s make 0.98 s, so the overlay is still up, and the next frame reaches
    // 1 s. Had the second blow restarted the time, the overlay would last until 1.5 s.
    rig.world.RunFrames(24);
    EXPECT_TRUE(rig.canvasBlood.activeSelf());
    rig.world.RunFrames(1);  // 1 s after the first blow
    EXPECT_FALSE(rig.canvasBlood.activeSelf());
    EXPECT_EQ(rig.health.healthCount, 48);
}

TEST(PlayerHealth, GameOverAtZeroAndBackWithAHealthPickUp) {
    HealthRig rig;
    rig.health.healthCount = 1;
    rig.Touch(rig.Contact("Hurt"));
    // The panel and the bar are checked after a frame, not straight after the touch.
    rig.world.Tick(0.02f);
    EXPECT_EQ(rig.health.healthCount, 0);
    EXPECT_TRUE(rig.gameOver.activeSelf());
    EXPECT_FLOAT_EQ(rig.Fill(rig.healthBar), 0.f);

    // A pick-up still works at zero: 0 + 25 = 25, and the next frame takes the panel away again.
    rig.Touch(rig.Contact("PowerUp"));
    rig.world.Tick(0.02f);
    EXPECT_EQ(rig.health.healthCount, 25);
    EXPECT_FALSE(rig.gameOver.activeSelf());
}

TEST(PlayerHealth, LargeBlowAtTheStartHealthEndsBelowZero) {
    HealthRig rig;
    rig.Touch(rig.Contact("LargeHurt"));
    rig.Touch(rig.Contact("Enemy"));  // blows still land when down
    rig.world.Tick(0.02f);
    // 50 - 51 - 1 = -2: the count goes on below zero, while the bar's fill reads 0 rather than a
    // negative share.
    EXPECT_EQ(rig.health.healthCount, -2);
    EXPECT_TRUE(rig.gameOver.activeSelf());
    EXPECT_FLOAT_EQ(rig.Fill(rig.healthBar), 0.f);
}

// Through the physics scene: a strike volume that stays inside the rig's body costs once,
// and again only after it has left and come back.
TEST(PlayerHealth, EachEntryCountsOnce) {
    HealthRig rig;
    engine::BoxCollider& hurt = rig.Contact("Hurt");
    engine::Transform& volume = hurt.transform();
    // The rig's body is 1 x 2 x 1 around the origin, so the volume's centre lies on its front face
    // and the two overlap. Ten frames of overlap cost one point, not ten.
    volume.SetPosition({0, 0, 0.5f});
    rig.world.RunFrames(10);
    EXPECT_EQ(rig.health.healthCount, 49);
    volume.SetPosition({20, 0, 0});
    // These frames let the physics scene see the volume outside. Moved away and back between two
    // steps, it would never seem to have left.
    rig.world.RunFrames(3);
    volume.SetPosition({0, 0, 0.5f});
    rig.world.RunFrames(3);
    EXPECT_EQ(rig.health.healthCount, 48);
}

TEST(PlayerHit, ZombieTouchRaisesTheKickFlag) {
    Rig rig;
    auto& arms = rig.camera.AddComponent<game::PlayerControl>();
    arms.SetEnabled(false);  // the flag stays up for the check
    engine::GameObject& volume = rig.world.CreateObject("KickVolume", &rig.root.transform());
    auto& hit = volume.AddComponent<game::PlayerHit>();
    // MainCam is not set by the test; the component has found the camera by the end of this frame.
    rig.world.Tick(0.02f);
    EXPECT_EQ(hit.MainCam, &rig.camera);

    engine::GameObject& prop = rig.world.CreateObject("Prop");
    auto& propCollider = prop.AddComponent<engine::BoxCollider>();
    // The untagged prop has to come first: with the arms disabled nothing lowers the flag again,
    // so after the zombie this check would prove nothing.
    hit.OnTriggerEnter(propCollider);
    EXPECT_FALSE(arms.PlayerKick);

    // The zombie stands 30 units away, so only the direct call below can raise the flag.
    engine::GameObject& zombie = rig.Zombie({30, 0, 0});
    hit.OnTriggerEnter(*zombie.GetComponent<engine::BoxCollider>());
    EXPECT_TRUE(arms.PlayerKick);
}

}  // namespace
