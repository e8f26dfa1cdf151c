// Clip-based animation of a scene object and the bones below it. An Animation holds one
// named state per clip; states play, cross-fade and blend by weight, and a state on a higher
// layer with a mixing transform drives only the bones below that transform (a throw over the
// upper body while the legs keep running). The AnimationSystem advances every enabled
// Animation after the frame's timed sequences and writes the blended pose to the bones, so
// the renderer draws what the animation says and tests read it headless.
//
// Animator is the variant that plays its default clip from the start whenever it is
// switched on (the component enabled or its object activated), at its own speed.
#pragma once

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/anim/AnimationClip.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Registry.h"

namespace engine {

class Animation;
class Transform;

// The play state of one clip in an Animation. `time` runs unbounded for Loop and
// ClampForever clips (normalizedTime passes 1); a Once clip stops and rewinds at its end,
// or at time 0 when it plays backwards.
class AnimationState {
  public:
    const std::string& name() const { return name_; }
    const AnimationClip& clip() const { return *clip_; }
    float length() const { return clip_->length; }
    float normalizedTime() const { return time / clip_->length; }
    void SetNormalizedTime(float t) { time = t * clip_->length; }

    // From now on this state drives only `bone` (and, when recursive, the bones below it),
    // besides the mixing transforms it has; adding one twice changes nothing.
    void AddMixingTransform(Transform& bone, bool recursive = true);
    void RemoveMixingTransform(Transform& bone);

    float time = 0;        // seconds
    float speed = 1;       // negative plays backwards
    float weight = 0;      // blend weight within its layer
    bool enabled = false;  // playing
    int layer = 0;         // higher layers take their weight first
    WrapMode wrapMode = WrapMode::Once;

  private:
    friend class Animation;
    struct Mix {
        ObjectRef bone;
        bool recursive = true;
    };
    Animation* owner_ = nullptr;
    std::string name_;
    std::shared_ptr<const AnimationClip> clip_;
    std::vector<Mix> mixing_;
    // A running fade moves the weight towards its target by `rate` per second.
    bool fading_ = false;
    float fadeTarget_ = 0;
    float fadeRate_ = 0;
    bool stopWhenFaded_ = false;
    // Channels of the owner that each track drives; -1 when unbound or masked out.
    std::vector<int> positionChannel_, rotationChannel_, propertyChannel_;
};

// The blended local pose of one bone, as SamplePose computes it.
struct BonePose {
    std::string path;
    Transform* bone = nullptr;
    bool hasPosition = false, hasRotation = false;
    glm::vec3 position{0.f};
    glm::quat rotation{1.f, 0.f, 0.f, 0.f};
};

class Animation : public Component {
  public:
    static void Describe(Type<Animation>& t);

    std::string clip;                     // the default clip's name; the first clip when empty
    std::vector<AnimationClipRef> clips;  // one state per clip, named after it; read when
                                          // the component wakes (later, use AddClip)
    bool playAutomatically = true;        // play the default clip when switched on

    // States by name; null when the Animation has no such clip.
    AnimationState* operator[](std::string_view name) { return State(name); }
    AnimationState* State(std::string_view name);
    // As State, but a missing clip is a fault of the scene data.
    AnimationState& RequireState(std::string_view name);
    const std::vector<std::unique_ptr<AnimationState>>& states() const { return states_; }
    // Adds (or replaces) a state for a clip; the name defaults to the clip's.
    AnimationState& AddClip(std::shared_ptr<const AnimationClip> clip, std::string name = {});

    // Plays at full weight at once and stops the other states of its layer; a state that
    // already plays keeps its time. False when there is no such clip.
    bool Play();
    bool Play(std::string_view name);
    // Fades the state in to weight 1 and the other states of its layer out (they stop when
    // faded). A full fade from 0 to 1 takes fadeLength seconds, so calling it every frame
    // does not slow it down.
    void CrossFade(std::string_view name, float fadeLength = 0.3f);
    // Fades only this state towards targetWeight at the same rate; the others keep theirs.
    void Blend(std::string_view name, float targetWeight = 1, float fadeLength = 0.3f);
    void Stop(std::string_view name);  // stops and rewinds
    void Stop();
    bool IsPlaying(std::string_view name) const;
    bool isPlaying() const;

    // The pose the playing states blend to now, without writing it: the bones that some
    // playing state drives, each with the channels it has.
    std::vector<BonePose> SamplePose();
    // Writes the current pose to the bones now (the system does it every frame).
    void Sample();
    // Looks the bones up again (after the body below the object was rebuilt).
    void Rebind() { bindingDirty_ = true; }

    // One frame: fades, times, pose, and the events whose time was passed, which are
    // appended to `events` for the system to fire once every Animation has moved.
    struct PendingEvent {
        const AnimationEvent* event;
        std::shared_ptr<const AnimationClip> clip;  // keeps the event alive
    };
    void Advance(float dt, std::vector<PendingEvent>* events);
    // Calls the event's method on every component of this object that binds it.
    void FireEvent(const AnimationEvent& e, const AnimationClip& clip);

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

  protected:
    virtual float playbackSpeed() const { return 1; }
    AnimationState* DefaultState();
    void Warn(std::string_view what);

  private:
    struct Bone {
        std::string path;
        ObjectRef object;
        bool found = false;
    };
    struct Property {
        AnyComponentRef component;
        std::string field;
    };
    struct ChannelSample {
        int channel;
        int layer;
        int state;  // the state's place in states_: a state gives a channel one sample
        float weight;
        glm::vec4 value;
    };
    struct Blended {
        bool set = false;
        glm::vec4 value{0.f};
    };

    void LoadClips();
    void Bind();
    void BindState(AnimationState& s);
    int BoneIndex(const std::string& path);
    int PropertyIndex(const PropertyTrack& track, const AnimationClip& clip);
    Transform* FindBone(const std::string& path) const;
    void Collect(const AnimationState& s, int state, float sampleTime);
    void BlendAll();
    void WritePose();
    static void BlendChannels(std::vector<ChannelSample>& samples, bool rotations,
                              std::vector<Blended>& out);
    AnimationState* Lookup(std::string_view name, const char* operation);
    void StopState(AnimationState& s);
    void Starting();

    std::vector<std::unique_ptr<AnimationState>> states_;
    bool clipsLoaded_ = false;
    bool bindingDirty_ = true;
    std::vector<Bone> bones_;
    std::vector<Property> properties_;
    std::vector<std::string> warned_;
    // Scratch of the per-frame blend, kept to avoid allocations.
    std::vector<ChannelSample> positionSamples_, rotationSamples_, propertySamples_;
    std::vector<Blended> positions_, rotations_, propertyValues_;
    std::vector<AnimationState*> ending_;
};

class Animator : public Animation {
  public:
    static void Describe(Type<Animator>& t);

    float speed = 1;  // multiplies the clips' own speeds

    void OnEnable() override;

  protected:
    float playbackSpeed() const override { return speed; }
};

}  // namespace engine
