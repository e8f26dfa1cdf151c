/*
 * Turns a prop from a trigger into a falling solid body on contact with an axe, after darkening
 * its lamp if it has one.
 */
#include "game/level/DestructibleProps.h"

#include "engine/core/World.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Mesh.h"

namespace game {

void DestructibleProps::Describe(engine::Type<DestructibleProps>& t) {
    t.field("Lights", &DestructibleProps::Lights);
    t.field("Lamp", &DestructibleProps::Lamp);
    t.field("MeshEmmisive", &DestructibleProps::MeshEmmisive);
}

void DestructibleProps::OnTriggerEnter(engine::Collider& other) {
    if (!other.gameObject().CompareTag("Axe")) return;
    // Lights alone decides whether there is a lamp: when it is true, Lamp and MeshEmmisive must
    // both be set; when it is false, neither is used.
    if (Lights) {
        Lamp->SetActive(false);
        MeshEmmisive->RequireComponent<engine::MeshRenderer>().material().DisableKeyword(
            "_EMISSION");
    }
    RequireComponent<engine::BoxCollider>().SetTrigger(false);
    RequireComponent<engine::Rigidbody>().isKinematic = false;
}

}  // namespace game
