// Where the head looks: a source of the head's orientation, read once a frame and applied to
// the head camera. On a desktop the mouse turns the head; tests and the autoplay bot set the
// pose directly. A phone's motion sensors become one more source: a class that implements
// Read() from the platform's rotation sensor, with nothing else changed. A tracked headset
// also tells where the head has moved, which moves the head camera from its place on the rig.
#pragma once

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

namespace engine {

class World;

class HeadPoseSource {
  public:
    virtual ~HeadPoseSource() = default;
    // The head's orientation relative to the rig, in the game's convention.
    virtual glm::quat Read(World& world) = 0;
    // Where the head has moved from where it was when tracking began, in metres on the rig's
    // axes (x right, y up, z ahead), read after Read() in the same frame. False for a source
    // that knows the orientation alone, which leaves the head camera at its place.
    virtual bool ReadPosition(World& world, glm::vec3* offset) {
        (void)world;
        (void)offset;
        return false;
    }
};

// A headset's tracked pose, set from outside each frame (a browser's XR session), on the game's
// axes: the orientation and, when the headset tracks it, the position.
class TrackedHeadPose : public HeadPoseSource {
  public:
    glm::quat rotation{1.f, 0.f, 0.f, 0.f};
    glm::vec3 position{0.f};
    bool tracksPosition = false;

    // The same pose given on WebXR's axes (right-handed, looking along -z): the z axis mirrored.
    void SetFromWebXr(const float orientation[4], const float* position3);

    glm::quat Read(World& world) override;
    bool ReadPosition(World& world, glm::vec3* offset) override;
};

// Mouse look: "Mouse X" turns the heading, "Mouse Y" the pitch, which stops at 89 degrees up
// or down so the view never flips over.
class MouseLook : public HeadPoseSource {
  public:
    float sensitivity = 2.f;  // degrees per unit of the mouse axes (0.2 per pixel)
    float yaw = 0.f;
    float pitch = 0.f;  // positive looks down

    glm::quat Read(World& world) override;
};

// A pose set from outside, in degrees: yaw about up, pitch (positive looks down), roll.
class ScriptedHeadPose : public HeadPoseSource {
  public:
    float yaw = 0.f, pitch = 0.f, roll = 0.f;

    void Set(float yawDegrees, float pitchDegrees, float rollDegrees = 0.f) {
        yaw = yawDegrees;
        pitch = pitchDegrees;
        roll = rollDegrees;
    }
    glm::quat Read(World& world) override;
};

#if defined(__EMSCRIPTEN__)
// In a browser: the phone's orientation as the page reads it from its sensors (the Generic
// Sensor API's relative orientation, else the deviceorientation events), in the game's angles.
class PageOrientation : public HeadPoseSource {
  public:
    // True once the page has had a reading: a phone, not a desktop's browser.
    static bool Available();
    glm::quat Read(World& world) override;
};
#endif

}  // namespace engine
