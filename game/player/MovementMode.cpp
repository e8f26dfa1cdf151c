/*
 * Switches the walking mode by writing autoMove and stopMove on the player's MoveScript; the
 * walking itself happens there, when its next Update reads the flags. No handler here sets both
 * flags.
 */
#include "game/player/MovementMode.h"

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "game/player/MoveScript.h"

namespace game {

void MovementMode::Describe(engine::Type<MovementMode>& t) {
    t.field("Player", &MovementMode::Player);
    t.field("AutoMoveBtn", &MovementMode::AutoMoveBtn);
    t.field("ManualMoveBtn", &MovementMode::ManualMoveBtn);
    t.method("AutoMovement", &MovementMode::AutoMovement);
    t.method("StopMovement", &MovementMode::StopMovement);
    t.method("ManualMovement", &MovementMode::ManualMovement);
}

// Looked up at every call, so a changed Player takes effect at the next click.
MoveScript& MovementMode::walk() const {
    return Player->RequireComponent<MoveScript>();
}

void MovementMode::AutoMovement() {
    Log("Auto Movement clicked !!!!!!!!!!!!");
    MoveScript& move = walk();
    if (move.autoMove) return;
    move.autoMove = true;
    // MoveScript tests autoMove first, but a stopMove left set would hide the walk button once
    // autoMove went off.
    move.stopMove = false;
}

void MovementMode::StopMovement() {
    Log("Stop Movement clicked !!!!!!!!!!!!");
    MoveScript& move = walk();
    move.stopMove = true;
    move.autoMove = false;
}

// Manual walking is reached from Auto only; from Stopped the automatic button comes first.
void MovementMode::ManualMovement() {
    Log("Manual Movement clicked !!!!!!!!!!!!");
    MoveScript& move = walk();
    if (!move.autoMove) return;
    Log("Manual Movement fired !!!!!!!!!!!!");
    move.stopMove = false;
    move.autoMove = false;
}

}  // namespace game
