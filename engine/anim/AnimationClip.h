// A clip: a few seconds of key-framed motion for a body's bones (and, for effects, float
// fields of components), with events that call bound methods at set times. Clips are data
// files under assets/clips/; the format is described in assets/clips/README.md.
//
// Bones are named by path below the animated object ("Hips/Spine", or a plain name such as
// "Spine" that is looked up anywhere below it). The game's procedural humanoid bodies use
// this bone set (parents first):
//   Hips
//     Spine
//       Head
//       LeftArm / LeftForeArm
//       RightArm / RightForeArm
//     LeftLeg / LeftShin
//     RightLeg / RightShin
// The empty path "" is the animated object itself (doors, boards and other props).
#pragma once

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/core/Fields.h"

namespace engine {

// What a state does at the end of its clip: Once stops and rewinds, Loop wraps around,
// ClampForever holds the last pose while the time runs on.
enum class WrapMode { Once, Loop, ClampForever };
const char* WrapModeName(WrapMode m);

template <class V>
struct Key {
    float time = 0;
    V value{};
};

// The motion of one bone: local position and rotation keys, either list may be empty.
struct BoneTrack {
    std::string path;
    std::vector<Key<glm::vec3>> position;
    std::vector<Key<glm::quat>> rotation;
};

// A float field of a component below the animated object, such as the alpha of a hit flash.
struct PropertyTrack {
    std::string path;
    std::string component;
    std::string field;
    std::vector<Key<float>> keys;
};

// A bound method called when the clip's time passes `time`; `argument` is null or a
// number, boolean or string, converted to what the method takes.
struct AnimationEvent {
    float time = 0;
    std::string function;
    nlohmann::json argument;
};

struct AnimationClip {
    std::string name;
    float length = 1;
    WrapMode wrapMode = WrapMode::Once;
    std::vector<BoneTrack> bones;
    std::vector<PropertyTrack> properties;
    std::vector<AnimationEvent> events;  // sorted by time

    // The clip time at which a state's unbounded time samples: wrapped for Loop, clamped to
    // 0..length otherwise.
    float SampleTime(float stateTime, WrapMode mode) const;
};

// Linear interpolation between keys (spherical for rotations), held flat before the first
// and after the last key. Lists must not be empty.
glm::vec3 SampleKeys(const std::vector<Key<glm::vec3>>& keys, float t);
glm::quat SampleKeys(const std::vector<Key<glm::quat>>& keys, float t);
float SampleKeys(const std::vector<Key<float>>& keys, float t);

// Reads a clip from its JSON form; false with the reason when the data is broken.
// `fallbackName` names a clip whose file gives no "name".
bool ParseAnimationClip(const nlohmann::json& j, const std::string& fallbackName,
                        AnimationClip* out, std::string* error);
// Reads a clip file; the name defaults to the file's stem.
bool LoadAnimationClip(const std::string& path, AnimationClip* out, std::string* error);

// A scene's handle to a clip file: {"asset": "clips/zombie/Walk.json"}. Clips are shared
// per world through the AnimationSystem's cache.
class AnimationClipRef {
  public:
    AnimationClipRef() = default;
    explicit AnimationClipRef(std::shared_ptr<const AnimationClip> clip) : clip_(std::move(clip)) {}
    explicit operator bool() const { return bool(clip_); }
    const AnimationClip* get() const { return clip_.get(); }
    const AnimationClip* operator->() const { return clip_.get(); }
    const std::shared_ptr<const AnimationClip>& shared() const { return clip_; }

  private:
    std::shared_ptr<const AnimationClip> clip_;
};

template <>
struct FieldTraits<AnimationClipRef> {
    static const char* Kind() { return "an animation clip {\"asset\": path}"; }
    static void Read(const nlohmann::json& j, AnimationClipRef& f, FieldReader& r);
};

}  // namespace engine
