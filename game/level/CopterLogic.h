// The helicopter's guns: at random moments a draw over the projectile templates may begin a
// salvo of 1 to 3 shots, 0.2 seconds apart, from its two launch points in turn. Draws come 2
// to 4 whole seconds apart, 5 to 9 for the first. How the helicopter flies is scene data.
#pragma once

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Fields.h"
#include "engine/core/Ref.h"
#include "engine/core/Registry.h"

namespace game {

class CopterLogic : public engine::Behaviour {
  public:
    static void Describe(engine::Type<CopterLogic>& t);

    static constexpr float kShotInterval = 0.2f;

    std::vector<engine::ObjectRef> Spawners;   // launch points 0 and 1, used in turn
    std::vector<engine::TemplateRef> Bullets;  // only a draw of index 0 begins a salvo
    float RandomSpawnerTime = 0;               // since the last draw
    float MaxTime = 0;                         // from the last draw to the next
    float delayingTime = 0;                    // since the last shot of the salvo
    int BulletType = 0;                        // drawn at the last draw
    int countBullets = 0;                      // shots of the running salvo
    int MaxBullets = 0;                        // length of the next or running salvo
    int OrderSpawn = 0;                        // launch point of the last shot
    bool SpawnRockets = false;                 // a salvo is running

    void Start() override;
    void Update() override;

  private:
    void Draw();
    void Shoot();
};

}  // namespace game
