/*
 * Builds a player in code, with its objects, components and clips wired by hand, so that health
 * and gun can be tested without a level. The constructor creates the objects, sends the world's
 * sounds to `heard` and fills in the fields of health and gun. It runs no frame, so a test can
 * still change settings before its first tick. Zombie and Wall then add targets to the same world,
 * while Fill and HeardCount read the results back from the bars and the recording.
 */
#include "RigFixture.h"

#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Light.h"
#include "engine/render/ParticleSystem.h"
#include "engine/ui/Image.h"
#include "game/player/MyShooting.h"
#include "game/player/PlayerHealth.h"
#include "game/zombies/ZombieLife.h"
#include "game/zombies/ZombieLogic.h"

namespace rig_test {

engine::AudioClipRef Sound(const std::string& name) {
    auto clip = std::make_shared<engine::AudioClip>();
    clip->name = name;
    clip->sampleRate = 1000;
    clip->channels = 1;
    // 100 samples at 1000 a second give 0.1 s of silence; the recording tells sounds apart by name
    // alone.
    clip->samples.assign(100, 0);
    return engine::AudioClipRef(clip);
}

namespace {

engine::GameObject& Bar(engine::World& w, const char* name) {
    engine::GameObject& o = w.CreateObject(name);
    o.AddComponent<engine::Image>();
    return o;
}

template <class T>
T& Add(engine::GameObject& o) {
    return o.AddComponent<T>();
}

}  // namespace

// Members are initialised in the order the header declares them, whatever the order here. Parents
// such as root, camera and canvasBlood must stay declared before the children that take their
// transforms, and each object before its components.
Rig::Rig()
    : gameOver(world.CreateObject("GameOver")),
      root(world.CreateObject("Player")),
      camera(world.CreateObject("Main Camera", &root.transform())),
      canvasBlood(world.CreateObject("CanvasBlood", &root.transform())),
      canvasBloodImage(world.CreateObject("CanvasBloodImage", &canvasBlood.transform())),
      healthBar(Bar(world, "HealthBar")),
      ammoBar(Bar(world, "AmmoBar")),
      magazinesBar(Bar(world, "MagazinesBar")),
      muzzle(world.CreateObject("MuzzleLight", &camera.transform())),
      body(Add<engine::BoxCollider>(root)),
      light(Add<engine::Light>(muzzle)),
      flashes(Add<engine::ParticleSystem>(world.CreateObject("Flashes", &camera.transform()))),
      health(Add<game::PlayerHealth>(root)),
      gun(Add<game::MyShooting>(root)) {
    world.Service<engine::AudioSystem>().UseDevice(std::make_unique<RecordingDevice>(&heard));
    root.SetTag("Player");
    root.SetLayer(2);  // the aiming ray passes through the player's own body
    body.size = {1, 2, 1};
    root.AddComponent<engine::Rigidbody>().isKinematic = true;
    auto& shot = root.AddComponent<engine::AudioSource>();
    // Otherwise the shot would sound at start-up and add an entry to `heard` that no bullet
    // caused.
    shot.playOnAwake = false;
    shot.clip = Sound("shot");
    camera.transform().SetLocalPosition({0, 0.5f, 0});
    // Starts hidden, so a test that finds the overlay active knows that a blow has shown it.
    canvasBlood.SetActive(false);
    canvasBloodImage.transform().SetLocalPosition({0, 0.5f, 0.3f});
    // Turned away from the camera on purpose, so that facing it later has to be the work of the
    // health component.
    canvasBloodImage.transform().SetEulerAngles({0, 90, 0});

    health.HealthBarImage = &healthBar;
    gun.PlayerCamera = &camera;
    gun.Light = &muzzle;
    gun.Flashes = &flashes;
    gun.LightIntensity = 3;
    // The lambda is called on the spot and leaves a minimal template, a single root named
    // BloodBurst.
    gun.ExploBlood = [] {
        auto t = std::make_shared<engine::Template>();
        t->name = "ExploBlood";
        t->root = {{"name", "BloodBurst"}};
        return engine::TemplateRef(t);
    }();
    gun.ReloadingSound = Sound("reload");
    gun.BulletsFlyBy = {Sound("flyby")};
    gun.EnoughSound = {Sound("click"), Sound("last")};
    gun.BloodHits = {Sound("blood")};
    gun.capacity = 1;
    gun.AmmoBarImage = &ammoBar;
    gun.MagazinesBarImage = &magazinesBar;
}

engine::GameObject& Rig::Zombie(glm::vec3 position, const std::string& name,
                                engine::Transform* parent) {
    engine::GameObject& z = world.CreateObject(name, parent);
    z.SetTag("Enemy");
    z.transform().SetPosition(position);
    z.AddComponent<engine::BoxCollider>().size = {1, 2, 1};
    z.AddComponent<game::ZombieLogic>().SetEnabled(false);
    z.AddComponent<game::ZombieLife>().SetEnabled(false);
    return z;
}

engine::GameObject& Rig::Wall(glm::vec3 position, glm::vec3 size) {
    engine::GameObject& w = world.CreateObject("Wall");
    w.transform().SetPosition(position);
    w.AddComponent<engine::BoxCollider>().size = size;
    return w;
}

float Rig::Fill(const engine::GameObject& bar) const {
    return bar.GetComponent<engine::Image>()->fillAmount();
}

size_t Rig::HeardCount(const std::string& clip) const {
    size_t n = 0;
    // The comparison adds 1 for a matching name and 0 otherwise.
    for (const Heard& h : heard) n += h.clip == clip;
    return n;
}

}  // namespace rig_test
