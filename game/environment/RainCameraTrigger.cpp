/*
 * Switches rain particles by the player's presence in a trigger. Start settles which objects are
 * used, the stay event turns the rain on and the exit event turns it off.
 */
#include "game/environment/RainCameraTrigger.h"

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "engine/render/ParticleSystem.h"
#include "game/environment/RainMaterialParameter.h"

namespace game {

void RainCameraTrigger::Describe(engine::Type<RainCameraTrigger>& t) {
    t.field("CameraRain", &RainCameraTrigger::CameraRain);
    t.field("PlayerMaterial", &RainCameraTrigger::PlayerMaterial);
    t.field("outdoor", &RainCameraTrigger::outdoor);
    t.looksUpTag("Player");
}

void RainCameraTrigger::Start() {
    // An indoor volume keeps the references set in its fields, and its particles are not stopped
    // here.
    if (!outdoor) return;
    CameraRain = world().Find("Rain");
    PlayerMaterial = world().Find("RainMaterialParameterControl");
    CameraRain->RequireComponent<engine::ParticleSystem>().Stop();
}

void RainCameraTrigger::OnTriggerStay(engine::Collider& other) {
    if (!other.gameObject().CompareTag("Player")) return;
    // Asked again on each stay event, so rain stopped by leaving one volume resumes if the player
    // still stands in another that shares the particles.
    CameraRain->RequireComponent<engine::ParticleSystem>().Play();
    if (outdoor) PlayerMaterial->RequireComponent<RainMaterialParameter>().Rainy = true;
}

void RainCameraTrigger::OnTriggerExit(engine::Collider& other) {
    if (!other.gameObject().CompareTag("Player")) return;
    CameraRain->RequireComponent<engine::ParticleSystem>().Stop();
    if (outdoor) PlayerMaterial->RequireComponent<RainMaterialParameter>().Rainy = false;
}

}  // namespace game
