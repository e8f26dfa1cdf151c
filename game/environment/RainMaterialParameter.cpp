/*
 * Moves two material values up or down at one shared rate, writes them to the renderer, then holds
 * each at its own bound. `Rainy`, set from outside, picks the direction and the pair of bounds.
 */
#include "game/environment/RainMaterialParameter.h"

#include "engine/core/World.h"

namespace game {

void RainMaterialParameter::Describe(engine::Type<RainMaterialParameter>& t) {
    t.field("RendMat", &RainMaterialParameter::RendMat);
    t.field("TimeParam_Metalic", &RainMaterialParameter::TimeParam_Metalic);
    t.field("TimeParam_Smooth", &RainMaterialParameter::TimeParam_Smooth);
    t.field("WantedParam_M", &RainMaterialParameter::WantedParam_M);
    t.field("WantedParam_S", &RainMaterialParameter::WantedParam_S);
    t.field("EndWantedParam_M", &RainMaterialParameter::EndWantedParam_M);
    t.field("EndWantedParam_S", &RainMaterialParameter::EndWantedParam_S);
    t.field("Rainy", &RainMaterialParameter::Rainy);
    t.field("ReadySet", &RainMaterialParameter::ReadySet);
}

void RainMaterialParameter::Update() {
    // Scaling by the frame time makes the pace independent of the frame rate: a frame of 0.02 s
    // gives 0.02 / 20 = 0.001, so going from 0 to 0.5 takes 10 s.
    const float rate = world().time().deltaTime / kSecondsPerUnit;
    const float step = Rainy ? rate : -rate;
    TimeParam_Metalic += step;
    TimeParam_Smooth += step;
    engine::Material& m = RendMat->material();
    m.SetFloat("_Metallic", TimeParam_Metalic);
    m.SetFloat("_Glossiness", TimeParam_Smooth);
    if (Rainy) {
        if (TimeParam_Metalic >= WantedParam_M) {
            ReadySet = 1;
            TimeParam_Metalic = WantedParam_M;
        }
        if (TimeParam_Smooth >= WantedParam_S) {
            TimeParam_Smooth = WantedParam_S;
            ReadySet = 0;
        }
    } else {
        // A value that starts below its dry bound jumps up to it: 0 with a bound of 0.2 becomes
        // 0.2 in the first dry update.
        if (TimeParam_Metalic <= EndWantedParam_M) {
            ReadySet = 1;
            TimeParam_Metalic = EndWantedParam_M;
        }
        if (TimeParam_Smooth <= EndWantedParam_S) {
            TimeParam_Smooth = EndWantedParam_S;
            ReadySet = 0;
        }
    }
}

}  // namespace game
