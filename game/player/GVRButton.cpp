/*
 * GvrOn and GvrOff set the gaze state, and Update turns it into a running timer, the ring's fill
 * and, past totalTime, the bound calls. Leaving resets the timer, so short glances do not add up.
 * SetGazedAt chooses the material, on hover just when materialHover is set.
 */
#include "game/player/GVRButton.h"

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/ui/EventTrigger.h"

namespace game {

void GVRButton::Describe(engine::Type<GVRButton>& t) {
    t.field("imgCircle", &GVRButton::imgCircle);
    t.field("GVRClick", &GVRButton::GVRClick);
    t.field("totalTime", &GVRButton::totalTime);
    t.field("gvrTimer", &GVRButton::gvrTimer);
    t.field("inactiveMaterial", &GVRButton::inactiveMaterial);
    t.field("gazedAtMaterial", &GVRButton::gazedAtMaterial);
    t.field("materialHover", &GVRButton::materialHover);
    t.method("GvrOn", &GVRButton::GvrOn);
    t.method("GvrOff", &GVRButton::GvrOff);
    t.method("SetGazedAt", &GVRButton::SetGazedAt);
}

void GVRButton::Start() {
    myRenderer = GetComponent<engine::MeshRenderer>();
    // Applies the inactive material at start whatever materialHover says.
    SetGazedAt(false);
}

void GVRButton::Update() {
    if (gvrStatus) {
        gvrTimer += world().time().deltaTime;
        // With totalTime 2, half a second of gaze gives a fill of 0.25. The timer keeps growing
        // past totalTime, so the ratio then exceeds 1.
        imgCircle->SetFillAmount(gvrTimer / totalTime);
        Log("fill");
    }
    // Past the dwell the calls run in every frame, until the gaze leaves and resets the timer.
    if (gvrTimer > totalTime) engine::InvokeAll(*this, "GVRClick", GVRClick);
}

void GVRButton::GvrOn() {
    gvrStatus = true;
    if (materialHover) SetGazedAt(true);
}

void GVRButton::GvrOff() {
    gvrStatus = false;
    gvrTimer = 0;
    imgCircle->SetFillAmount(0);
    if (materialHover) SetGazedAt(false);
}

void GVRButton::SetGazedAt(bool gazedAt) {
    // The materials and the renderer are optional: if one of the three is absent, the button keeps
    // its look and the dwell still works.
    if (!inactiveMaterial || !gazedAtMaterial || !myRenderer) return;
    myRenderer->SetSharedMaterial(gazedAt ? gazedAtMaterial : inactiveMaterial);
}

}  // namespace game
