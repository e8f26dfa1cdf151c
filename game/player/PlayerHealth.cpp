/*
 * Trigger contacts drive the health: OnTriggerEnter reads the other object's tag, forwards
 * pick-ups, info points and key items by registered type and method name, and subtracts whatever
 * DamageOf gives for the tag. A blow also starts Blood, which shows the overlay for a second.
 * LateUpdate derives the bar and the game-over panel from healthCount alone, so code that changes
 * the count need not touch either. Start has to resolve the panel, camera and overlay first, as
 * the other methods use them unchecked.
 */
#include "game/player/PlayerHealth.h"

#include <string>

#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "engine/ui/Image.h"
#include "game/foundation/SettingsKeys.h"

namespace game {

namespace {

engine::GameObject& Named(engine::World& w, const char* name) {
    engine::GameObject* o = w.Find(name);
    if (!o) throw engine::SceneFault(std::string("no active object named \"") + name + "\"");
    return *o;
}

// The contact's own behaviour, known here only by its registered name.
engine::Component& BehaviourOn(engine::GameObject& o, const char* type) {
    engine::Component* c = o.GetComponent(type);
    if (!c) throw engine::SceneFault(std::string("no ") + type + " on \"" + o.path() + "\"");
    return *c;
}

// Resolves the method through the type registry and passes an empty argument. A missing behaviour
// or method raises SceneFault instead of ignoring the contact.
void Call(engine::GameObject& o, const char* type, const char* method) {
    engine::Component& c = BehaviourOn(o, type);
    const engine::MethodInfo* m = c.type().Method(method);
    if (!m) throw engine::SceneFault(std::string(type) + " has no method " + method);
    m->call(c, engine::Arg{});
}

}  // namespace

void PlayerHealth::Describe(engine::Type<PlayerHealth>& t) {
    t.field("HealthBarImage", &PlayerHealth::HealthBarImage);
    t.field("GameOver", &PlayerHealth::GameOver);
    t.field("maxHealth", &PlayerHealth::maxHealth);
    t.field("healthCount", &PlayerHealth::healthCount);
    t.field("CanvasBlood", &PlayerHealth::CanvasBlood);
    t.field("CanvasBloodImage", &PlayerHealth::CanvasBloodImage);
    t.field("Cam", &PlayerHealth::Cam);
    t.sequence("Blood", &PlayerHealth::Blood);
    t.looksUp("GameOver");
    t.looksUp("Main Camera");
}

void PlayerHealth::Start() {
    // The lookup finds active objects only, so the panel must be active in the scene when this
    // runs and is hidden only afterwards.
    GameOver = &Named(world(), "GameOver");
    GameOver->SetActive(false);
    // Overrides any healthCount set in the scene, while maxHealth comes from the settings store.
    healthCount = kStartHealth;
    maxHealth = Read(world().settings(), keys::maxHealth);
    Cam = &Named(world(), "Main Camera");
    CanvasBlood = &transform().Require("CanvasBlood").gameObject();
    CanvasBloodImage = &CanvasBlood->transform().Require("CanvasBloodImage").gameObject();
}

void PlayerHealth::LateUpdate() {
    // Set in both directions each frame, so the panel disappears again if health rises above 0. At
    // 50 of 100 the bar is half full.
    GameOver->SetActive(healthCount <= 0);
    HealthBarImage->RequireComponent<engine::Image>().SetFillAmount((1.f / float(maxHealth)) *
                                                                    float(healthCount));
}

int PlayerHealth::DamageOf(std::string_view tag) {
    struct Blow {
        std::string_view tag;
        int lost;
    };
    static constexpr Blow kBlows[] = {
        {"Enemy", 1}, {"Hurt", 1}, {"BigHurt", 10}, {"LargeHurt", 51}};
    for (const Blow& b : kBlows)
        if (b.tag == tag) return b.lost;
    // Tags must match exactly; an unlisted one costs nothing and starts no overlay.
    return 0;
}

void PlayerHealth::OnTriggerEnter(engine::Collider& other) {
    Log("Player collider other " + other.ToString());
    engine::GameObject& o = other.gameObject();
    if (o.CompareTag("PowerUp")) {
        engine::Component& pickUp = BehaviourOn(o, "PowerUp");
        // Needs the object form of a method, because the pick-up is given this player's object;
        // Call passes no argument.
        const engine::ObjectMethodInfo* give = pickUp.type().ObjectMethod("givePowerUp");
        if (!give) throw engine::SceneFault("PowerUp has no method givePowerUp");
        give->call(pickUp, gameObject());
    }
    if (o.CompareTag("Info")) Call(o, "Info", "showInfo");
    if (o.CompareTag("KeyItem")) Call(o, "KeyItemAdd", "addKeyItem");
    if (const int lost = DamageOf(o.tag()); lost > 0) {
        Log("hitted by zombie");
        // The loss is split around the start of the overlay but adds up to lost: BigHurt takes 1
        // and then 9, and LargeHurt brings a full 50 down to -1.
        healthCount -= 1;
        StartSequence("Blood");
        healthCount -= lost - 1;
    }
}

// Several blows run side by side; the first to end hides the overlay.
engine::Sequence PlayerHealth::Blood() {
    CanvasBlood->SetActive(true);
    // Aimed once, at the camera's position when the blow lands; this sequence does not follow
    // later head movement.
    CanvasBloodImage->transform().LookAt(Cam->transform().position());
    co_await engine::Seconds(kBloodSeconds);
    CanvasBlood->SetActive(false);
}

}  // namespace game
