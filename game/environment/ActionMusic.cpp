/*
 * Finds the object's audio source once on start, then polls it each frame and deactivates the
 * object when nothing plays.
 */
#include "game/environment/ActionMusic.h"

#include "engine/core/GameObject.h"
#include "engine/core/World.h"

namespace game {

void ActionMusic::Start() {
    audioSource = &RequireComponent<engine::AudioSource>();
}

void ActionMusic::Update() {
    if (!audioSource->isPlaying()) gameObject().SetActive(false);
}

}  // namespace game
