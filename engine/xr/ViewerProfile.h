// The optics of a phone headset: where the lenses sit and how they bend the image, which
// the renderer needs for its per-eye views and the lens distortion pass. The cardboard
// device has a built-in default viewer, so a headset works without any set-up.
#pragma once

#include <string>

namespace engine {

struct ViewerProfile {
    std::string name;
    float interLensDistance = 0.f;     // metres between the lens centres
    float screenToLensDistance = 0.f;  // metres from the phone's screen to the lenses
    float trayToLensDistance = 0.f;    // metres from the phone's tray edge to the lens centres
    // Radial distortion of the lenses: a point at radius r (tan-angle units) is seen at
    // r * (1 + k1 r^2 + k2 r^4).
    float k1 = 0.f;
    float k2 = 0.f;
    // The largest half-angles each eye sees through its lens, in degrees.
    float fovLeft = 0.f, fovRight = 0.f, fovBottom = 0.f, fovTop = 0.f;

    float Distort(float r) const {
        float r2 = r * r;
        return r * (1.f + k1 * r2 + k2 * r2 * r2);
    }
    float verticalFov() const { return fovBottom + fovTop; }
};

// The viewer assumed for "cardboard" when none is configured: the common 2015 cardboard.
inline ViewerProfile DefaultCardboardViewer() {
    ViewerProfile v;
    v.name = "Cardboard (default viewer)";
    v.interLensDistance = 0.064f;
    v.screenToLensDistance = 0.039f;
    v.trayToLensDistance = 0.035f;
    v.k1 = 0.34f;
    v.k2 = 0.55f;
    v.fovLeft = v.fovRight = v.fovBottom = v.fovTop = 60.f;
    return v;
}

}  // namespace engine
