/*
 * Plays keyframe clips on a tree of transforms and on float fields, blending several by layer and
 * weight. Clips become states found by name; Play, CrossFade, Blend and Stop only set a state's
 * flags, weight and fade, and Advance does a frame's work. It steps fades and times, gathers the
 * events passed, then samples: Bind turns track paths into channel numbers, Collect takes weighted
 * samples, BlendChannels mixes them and WritePose stores the result. Channel numbers index bones_
 * and properties_, so they hold only until the next binding. Gathered events go back to the
 * caller; FireEvent delivers one to the object's components.
 */
#include "engine/anim/Animation.h"

#include <algorithm>
#include <cmath>

#include "engine/anim/AnimationSystem.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"

namespace engine {

// ---- states -------------------------------------------------------------------------------

void AnimationState::AddMixingTransform(Transform& bone, bool recursive) {
    // A bone has one entry: naming it again changes the recursive flag instead of adding a second.
    for (Mix& m : mixing_)
        if (m.bone.get() == &bone.gameObject()) {
            if (m.recursive == recursive) return;  // already so: nothing to bind again
            m.recursive = recursive;
            if (owner_) owner_->Rebind();
            return;
        }
    // The first entry narrows the state from every bone its clip names to the listed ones;
    // BindState applies the list.
    mixing_.push_back({ObjectRef(&bone.gameObject()), recursive});
    if (owner_) owner_->Rebind();
}

// Removing the last entry leaves the list empty, which BindState reads as no restriction, so the
// state drives all its clip's bones again.
void AnimationState::RemoveMixingTransform(Transform& bone) {
    std::erase_if(mixing_, [&](const Mix& m) { return m.bone.get() == &bone.gameObject(); });
    if (owner_) owner_->Rebind();
}

// ---- description --------------------------------------------------------------------------

namespace {

// Binds CrossFade and Blend by the clip's name alone: a bound call carries one argument, so
// the fade keeps its default length.
template <class T>
void BindNameCall(Type<T>& t, const char* name, void (*call)(T&, const std::string&)) {
    // The function pointer is captured by value, so the entry outlives this call. std::get needs
    // the argument to hold a string, which the String kind declares.
    t.info().methods.push_back({name, ArgKind::String, [call](Component& c, const Arg& a) {
                                    call(static_cast<T&>(c), std::get<std::string>(a));
                                }});
}

}  // namespace

void Animation::Describe(Type<Animation>& t) {
    t.field("clip", &Animation::clip);
    t.field("clips", &Animation::clips);
    t.field("playAutomatically", &Animation::playAutomatically);
    // Play and Stop are overloaded, so the casts pick one, and the forms without an argument get
    // names of their own to stay apart from those that take a clip name.
    t.method("PlayDefault", static_cast<bool (Animation::*)()>(&Animation::Play));
    t.method("Play", static_cast<bool (Animation::*)(std::string_view)>(&Animation::Play));
    t.method("StopAll", static_cast<void (Animation::*)()>(&Animation::Stop));
    t.method("Stop", static_cast<void (Animation::*)(std::string_view)>(&Animation::Stop));
    // The template argument is spelled out because a lambda converts to a function pointer only
    // when the parameter type is already known; deduction from the lambda would fail.
    BindNameCall<Animation>(t, "CrossFade",
                            [](Animation& a, const std::string& n) { a.CrossFade(n); });
    BindNameCall<Animation>(t, "Blend", [](Animation& a, const std::string& n) { a.Blend(n); });
}

void Animator::Describe(Type<Animator>& t) {
    t.inherit<Animation>();
    t.field("speed", &Animator::speed);
}

// ---- life ---------------------------------------------------------------------------------

void Animation::Awake() {
    LoadClips();
}

void Animation::OnEnable() {
    world().Service<AnimationSystem>().Add(*this);
    // Disabling does not stop the states, so one that was playing before simply carries on here;
    // the default clip starts only when nothing plays.
    if (playAutomatically && !isPlaying() && DefaultState()) Play();
}

void Animation::OnDisable() {
    // FindService rather than Service, so that leaving does not create the system just to be
    // removed from it.
    if (auto* s = world().FindService<AnimationSystem>()) s->Remove(*this);
}

void Animation::OnDestroy() {
    OnDisable();
}

// Unlike Animation, an Animator starts over each time it is enabled: all states are rewound and
// the default one plays, whatever playAutomatically says.
void Animator::OnEnable() {
    world().Service<AnimationSystem>().Add(*this);
    Stop();
    if (AnimationState* s = DefaultState()) Play(s->name());
}

void Animation::LoadClips() {
    if (clipsLoaded_) return;
    // Set before the loop and not reset here, so the list is read once: later changes to clips
    // have no effect, and AddClip is the way to add more.
    clipsLoaded_ = true;
    for (const AnimationClipRef& c : clips)
        if (c) AddClip(c.shared());
}

void Animation::Warn(std::string_view what) {
    std::string line = "animation: \"" + gameObject().path() + "\": " + std::string(what);
    // Each distinct message is logged once per component, since many of these calls would
    // otherwise repeat it every frame.
    if (std::find(warned_.begin(), warned_.end(), line) != warned_.end()) return;
    warned_.push_back(line);
    Log(line);
}

// ---- states by name -----------------------------------------------------------------------

AnimationState* Animation::State(std::string_view name) {
    // Loading here lets a lookup by name work even before Awake has run.
    LoadClips();
    for (auto& s : states_)
        if (s->name_ == name) return s.get();
    return nullptr;
}

// The strict lookup: a missing clip throws, where Lookup logs a warning and lets the operation do
// nothing.
AnimationState& Animation::RequireState(std::string_view name) {
    if (AnimationState* s = State(name)) return *s;
    throw SceneFault("no clip \"" + std::string(name) + "\" in the Animation of \"" +
                     gameObject().path() + "\"");
}

// Adding under a name already in use swaps the clip inside the existing state: its time, weight,
// layer and mixing list stay, but its wrap mode becomes the new clip's. The reference stays good
// as more clips are added, because the list holds pointers and growing it does not move the
// states.
AnimationState& Animation::AddClip(std::shared_ptr<const AnimationClip> c, std::string name) {
    if (name.empty()) name = c->name;
    AnimationState* s = nullptr;
    for (auto& existing : states_)
        if (existing->name_ == name) s = existing.get();
    if (!s) {
        states_.push_back(std::make_unique<AnimationState>());
        s = states_.back().get();
    }
    s->owner_ = this;
    s->name_ = std::move(name);
    // Read before the next line moves the clip pointer away.
    s->wrapMode = c->wrapMode;
    s->clip_ = std::move(c);
    bindingDirty_ = true;
    return *s;
}

// A default name that matches no clip gives null with a warning, not the first clip; the first one
// stands in only when no name is set.
AnimationState* Animation::DefaultState() {
    LoadClips();
    if (!clip.empty()) {
        AnimationState* s = State(clip);
        if (!s) Warn("its default clip \"" + clip + "\" is not among its clips");
        return s;
    }
    return states_.empty() ? nullptr : states_.front().get();
}

AnimationState* Animation::Lookup(std::string_view name, const char* operation) {
    AnimationState* s = State(name);
    if (!s) Warn(std::string(operation) + ": no clip \"" + std::string(name) + "\"");
    return s;
}

// ---- operations ---------------------------------------------------------------------------

void Animation::StopState(AnimationState& s) {
    // The weight is left as it was, because Play sets it to 1 and Blend starts a stopped state
    // from 0.
    s.enabled = false;
    s.time = 0;
    s.fading_ = false;
}

bool Animation::Play() {
    AnimationState* s = DefaultState();
    if (!s) {
        Warn("Play: no default clip");
        return false;
    }
    return Play(s->name());
}

bool Animation::Play(std::string_view name) {
    AnimationState* s = Lookup(name, "Play");
    if (!s) return false;
    // Only states on the same layer are stopped, so a clip on another layer keeps playing over or
    // under this one.
    for (auto& other : states_)
        if (other.get() != s && other->layer == s->layer) StopState(*other);
    // A state already playing keeps its time: calling Play every frame does not restart the clip.
    if (!s->enabled) Starting();
    s->enabled = true;
    s->weight = 1;
    s->fading_ = false;
    return true;
}

void Animation::CrossFade(std::string_view name, float fadeLength) {
    AnimationState* s = Lookup(name, "CrossFade");
    if (!s) return;
    if (fadeLength <= 0) {
        Play(name);
        return;
    }
    for (auto& other : states_) {
        if (other.get() == s || other->layer != s->layer || !other->enabled) continue;
        other->fading_ = true;
        other->fadeTarget_ = 0;
        // The rate is in weight per second for a full fade from 1 to 0, so a state already at 0.5
        // is out after half of fadeLength: with 0.4 s the rate is 2.5 and it takes 0.2 s.
        other->fadeRate_ = 1 / fadeLength;
        other->stopWhenFaded_ = true;
    }
    // Blend also clears stopWhenFaded_, so a state that was on its way out and is called back is
    // not stopped.
    Blend(name, 1, fadeLength);
}

void Animation::Blend(std::string_view name, float targetWeight, float fadeLength) {
    AnimationState* s = Lookup(name, "Blend");
    if (!s) return;
    if (!s->enabled) {
        Starting();
        s->enabled = true;
        s->weight = 0;
    }
    // A state blended to 0 stays enabled and its time runs on, silent, until it is stopped or
    // blended up again; only CrossFade stops what it fades out.
    s->stopWhenFaded_ = false;
    if (fadeLength <= 0) {
        s->weight = targetWeight;
        s->fading_ = false;
        return;
    }
    s->fading_ = s->weight != targetWeight;
    s->fadeTarget_ = targetWeight;
    s->fadeRate_ = 1 / fadeLength;
}

void Animation::Stop(std::string_view name) {
    if (AnimationState* s = Lookup(name, "Stop")) StopState(*s);
}

void Animation::Stop() {
    for (auto& s : states_) StopState(*s);
}

// Neither loads clips nor warns: an unknown name is simply not playing.
bool Animation::IsPlaying(std::string_view name) const {
    for (auto& s : states_)
        if (s->name_ == name) return s->enabled;
    return false;
}

bool Animation::isPlaying() const {
    for (auto& s : states_)
        if (s->enabled) return true;
    return false;
}

// ---- binding ------------------------------------------------------------------------------

Transform* Animation::FindBone(const std::string& path) const {
    Transform& root = const_cast<Animation*>(this)->transform();
    if (path.empty()) return &root;
    if (Transform* t = root.Find(path)) return t;
    // A path with a slash must match exactly; only plain names get the wider search.
    if (path.find('/') != std::string::npos) return nullptr;
    // A plain bone name is looked for anywhere below, so one clip fits bodies whose bones
    // nest a little differently.
    std::vector<Transform*> open(root.children().begin(), root.children().end());
    // The list grows while it is walked, hence the index. Children are added at the end, so the
    // search goes level by level and the bone nearest the root wins when names repeat.
    for (size_t i = 0; i < open.size(); ++i) {
        if (open[i]->gameObject().name() == path) return open[i];
        open.insert(open.end(), open[i]->children().begin(), open[i]->children().end());
    }
    return nullptr;
}

int Animation::BoneIndex(const std::string& path) {
    // A bone that was not found is remembered too, so further tracks with that path skip the
    // search.
    for (size_t i = 0; i < bones_.size(); ++i)
        if (bones_[i].path == path) return bones_[i].object ? int(i) : -1;
    Transform* t = FindBone(path);
    bones_.push_back({path, t ? ObjectRef(&t->gameObject()) : ObjectRef(), t != nullptr});
    if (!t) Warn("no bone \"" + path + "\"");
    return t ? int(bones_.size() - 1) : -1;
}

int Animation::PropertyIndex(const PropertyTrack& track, const AnimationClip& c) {
    Transform* t = FindBone(track.path);
    Component* comp = t ? t->gameObject().GetComponent(track.component) : nullptr;
    if (!comp || !FieldOf<float>(*comp, track.field)) {
        Warn("clip \"" + c.name + "\" animates " + track.component + "." + track.field + " at \"" +
             track.path + "\", which has no such float field");
        return -1;
    }
    // Tracks on the same field of the same component share one channel, which is what lets two
    // clips blend on it instead of overwriting each other.
    for (size_t i = 0; i < properties_.size(); ++i)
        if (properties_[i].component.get() == comp && properties_[i].field == track.field)
            return int(i);
    properties_.push_back({AnyComponentRef(comp), track.field});
    return int(properties_.size() - 1);
}

void Animation::BindState(AnimationState& s) {
    const AnimationClip& c = *s.clip_;
    // -1 marks a track that drives nothing; Collect skips it.
    s.positionChannel_.assign(c.bones.size(), -1);
    s.rotationChannel_.assign(c.bones.size(), -1);
    for (size_t i = 0; i < c.bones.size(); ++i) {
        int bone = BoneIndex(c.bones[i].path);
        if (bone < 0) continue;
        if (!s.mixing_.empty()) {
            const Transform& t = bones_[bone].object->transform();
            bool inside = false;
            for (const auto& m : s.mixing_) {
                GameObject* mix = m.bone.get();
                // An entry whose bone is destroyed is passed over, but the list still counts as
                // not empty, so a state with only such entries drives no bones.
                if (!mix) continue;
                inside |= m.recursive ? t.IsChildOf(mix->transform()) : &t == &mix->transform();
            }
            if (!inside) continue;
        }
        if (!c.bones[i].position.empty()) s.positionChannel_[i] = bone;
        if (!c.bones[i].rotation.empty()) s.rotationChannel_[i] = bone;
    }
    // The mixing list limits bones only; property tracks are bound regardless.
    s.propertyChannel_.assign(c.properties.size(), -1);
    for (size_t i = 0; i < c.properties.size(); ++i)
        s.propertyChannel_[i] = PropertyIndex(c.properties[i], c);
}

// Called when a stopped state starts, so a missing bone costs a new search then and not every
// frame. Bind itself looks only for bones that were found and have since gone.
void Animation::Starting() {
    // A body built after the clips were bound gets its bones when a clip starts.
    for (const Bone& b : bones_) bindingDirty_ |= !b.found;
}

void Animation::Bind() {
    LoadClips();
    // A bone destroyed since the last binding makes every state look again.
    for (const Bone& b : bones_) bindingDirty_ |= b.found && !b.object;
    if (!bindingDirty_) return;
    bindingDirty_ = false;
    // Clearing the tables voids every channel number handed out, so all the states must be bound
    // again together.
    bones_.clear();
    properties_.clear();
    for (auto& s : states_) BindState(*s);
    // Room for every channel of every state at once, so blending more states than ever before
    // takes nothing from the heap mid-play.
    size_t channels = 0, properties = 0;
    for (auto& s : states_) {
        channels += s->clip_->bones.size();
        properties += s->clip_->properties.size();
    }
    positionSamples_.reserve(channels);
    rotationSamples_.reserve(channels);
    propertySamples_.reserve(properties);
}

// ---- the pose -----------------------------------------------------------------------------

// Per channel, higher layers take their weight first and pass on what they leave; within a
// layer weights summing above 1 are scaled down. What the layers give in total is then
// scaled up to 1, so a lone state at weight 0.5 still shows its whole pose.
void Animation::BlendChannels(std::vector<ChannelSample>& samples, bool rotations,
                              std::vector<Blended>& out) {
    // The samples of a channel and layer keep the states' order, so the sums below add in the
    // same order whichever standard library sorts them.
    std::sort(samples.begin(), samples.end(), [](const ChannelSample& a, const ChannelSample& b) {
        // Sorting puts a channel's samples side by side with its highest layer first, as the loop
        // below needs.
        if (a.channel != b.channel) return a.channel < b.channel;
        if (a.layer != b.layer) return a.layer > b.layer;
        return a.state < b.state;
    });
    for (size_t i = 0; i < samples.size();) {
        const int channel = samples[i].channel;
        float remaining = 1, total = 0;
        glm::vec4 sum(0.f);
        // Any fixed sample of the channel serves as the reference for signs.
        const glm::vec4 reference = samples[i].value;
        while (i < samples.size() && samples[i].channel == channel) {
            size_t end = i;
            float layerSum = 0;
            while (end < samples.size() && samples[end].channel == channel &&
                   samples[end].layer == samples[i].layer)
                layerSum += samples[end++].weight;
            if (layerSum > 0 && remaining > 0) {
                // With weight 0.25 on layer 1 and 1 on layer 0, the upper layer takes 0.25 and
                // leaves 0.75, all of which goes to the lower. Two states at weight 1 on one layer
                // have a sum of 2 and a share of 1, so each counts 0.5.
                float share = std::min(layerSum, 1.f) * remaining;
                for (size_t k = i; k < end; ++k) {
                    float w = samples[k].weight / layerSum * share;
                    glm::vec4 v = samples[k].value;
                    // q and -q are the same rotation: add them on the same side.
                    if (rotations && glm::dot(v, reference) < 0) v = -v;
                    sum += v * w;
                    total += w;
                }
                remaining -= share;
            }
            i = end;
        }
        // No weight at all leaves the channel unset, and the transform or field keeps its present
        // value.
        if (total <= 0) continue;
        if (size_t(channel) >= out.size()) out.resize(channel + 1);
        out[channel].set = true;
        out[channel].value = sum / total;
        // A weighted sum of unit quaternions is shorter than 1 in general and must be brought back
        // to unit length.
        if (rotations) out[channel].value = glm::normalize(out[channel].value);
    }
}

void Animation::Collect(const AnimationState& s, int state, float sampleTime) {
    if (s.weight <= 0) return;
    const AnimationClip& c = *s.clip_;
    // The state's time may run past the clip's length; the wrap mode decides where in the clip
    // that falls.
    const float t = c.SampleTime(sampleTime, s.wrapMode);
    for (size_t i = 0; i < c.bones.size(); ++i) {
        if (s.positionChannel_[i] >= 0)
            positionSamples_.push_back({s.positionChannel_[i], s.layer, state, s.weight,
                                        glm::vec4(SampleKeys(c.bones[i].position, t), 0)});
        if (s.rotationChannel_[i] >= 0) {
            glm::quat q = SampleKeys(c.bones[i].rotation, t);
            // Stored as x, y, z, w to share the vec4 blending with positions; glm::quat's
            // constructor takes w first, so the readers reorder it.
            rotationSamples_.push_back(
                {s.rotationChannel_[i], s.layer, state, s.weight, glm::vec4(q.x, q.y, q.z, q.w)});
        }
    }
    for (size_t i = 0; i < c.properties.size(); ++i)
        if (s.propertyChannel_[i] >= 0)
            propertySamples_.push_back({s.propertyChannel_[i], s.layer, state, s.weight,
                                        glm::vec4(SampleKeys(c.properties[i].keys, t), 0, 0, 0)});
}

void Animation::BlendAll() {
    // Must come first: it may renumber the channels, and the result arrays below take their sizes
    // from its tables.
    Bind();
    positionSamples_.clear();
    rotationSamples_.clear();
    propertySamples_.clear();
    for (size_t k = 0; k < states_.size(); ++k)
        if (states_[k]->enabled) Collect(*states_[k], int(k), states_[k]->time);
    // Assigning also resets the set flags, so a channel driven last frame but not in this one is
    // not written again.
    positions_.assign(bones_.size(), {});
    rotations_.assign(bones_.size(), {});
    propertyValues_.assign(properties_.size(), {});
    BlendChannels(positionSamples_, false, positions_);
    BlendChannels(rotationSamples_, true, rotations_);
    BlendChannels(propertySamples_, false, propertyValues_);
}

// Returns the blended pose without touching the transforms, leaving out bones that no state
// drives.
std::vector<BonePose> Animation::SamplePose() {
    BlendAll();
    std::vector<BonePose> pose;
    for (size_t i = 0; i < bones_.size(); ++i) {
        GameObject* o = bones_[i].object.get();
        if (!o || (!positions_[i].set && !rotations_[i].set)) continue;
        BonePose p;
        p.path = bones_[i].path;
        p.bone = &o->transform();
        p.hasPosition = positions_[i].set;
        p.hasRotation = rotations_[i].set;
        p.position = glm::vec3(positions_[i].value);
        const glm::vec4& r = rotations_[i].value;
        if (p.hasRotation) p.rotation = glm::quat(r.w, r.x, r.y, r.z);
        pose.push_back(std::move(p));
    }
    return pose;
}

void Animation::WritePose() {
    for (size_t i = 0; i < bones_.size(); ++i) {
        GameObject* o = bones_[i].object.get();
        if (!o) continue;
        if (positions_[i].set) o->transform().SetLocalPosition(glm::vec3(positions_[i].value));
        if (rotations_[i].set) {
            const glm::vec4& r = rotations_[i].value;
            o->transform().SetLocalRotation(glm::quat(r.w, r.x, r.y, r.z));
        }
    }
    for (size_t i = 0; i < properties_.size(); ++i) {
        Component* c = properties_[i].component.get();
        if (!c || !propertyValues_[i].set) continue;
        // The field is looked up again for each write, so no raw pointer into the component is
        // kept between frames.
        if (float* f = FieldOf<float>(*c, properties_[i].field)) *f = propertyValues_[i].value.x;
    }
}

void Animation::Sample() {
    BlendAll();
    WritePose();
}

// ---- the frame ----------------------------------------------------------------------------

namespace {

// Appends the events of a clip whose time lies between `from` and `to` (state time, in the
// direction of play: from included, to excluded, and the clip's end included once reached).
void PassedEvents(const AnimationState& s, float from, float to,
                  std::vector<Animation::PendingEvent>* out,
                  const std::shared_ptr<const AnimationClip>& clip) {
    const AnimationClip& c = *clip;
    if (c.events.empty() || from == to) return;
    const bool forward = to > from;
    const float lo = std::min(from, to), hi = std::max(from, to);
    auto passed = [&](float t) {
        // An event on the border between two steps is left to the one that starts there: a step
        // from 0.4 to 0.5 passes over an event at 0.5. The clip's end is the exception, because a
        // Once state rewinds on reaching it and has no next step.
        if (forward) return t >= lo && (t < hi || (t == hi && t == c.length));
        return t <= hi && (t > lo || (t == lo && t == 0));
    };
    if (s.wrapMode != WrapMode::Loop) {
        for (const AnimationEvent& e : c.events)
            if (passed(e.time)) out->push_back({&e, clip});
        return;
    }
    // A looping clip passes its events once per cycle; a huge step counts a bounded number.
    const double first = std::floor(lo / c.length), last = std::floor(hi / c.length);
    // Each cycle shifts the event by a whole clip length. With length 2 and a step from 1.9 to
    // 2.1, cycles 0 and 1 are tried: an event at 1.95 passes in the first, and one at 0 passes in
    // the second as 2.0.
    for (double k = first; k <= last && k < first + 64; ++k)
        for (const AnimationEvent& e : c.events)
            if (passed(float(k * c.length + e.time))) out->push_back({&e, clip});
}

}  // namespace

void Animation::Advance(float dt, std::vector<PendingEvent>* events) {
    // Scales fades as well as clip times: at playback speed 2 a fade of 0.3 s takes 0.15 s. A
    // state's own speed moves only its time.
    dt *= playbackSpeed();
    ending_.clear();
    for (auto& sp : states_) {
        AnimationState& s = *sp;
        if (s.fading_) {
            // A little slack, so a fade of whole frames ends on its last frame despite
            // rounding.
            float step = s.fadeRate_ * dt;
            // Over 0.3 s at 0.1 s a frame the step is about 0.333. After two frames about 0.333 is
            // left, and without the slack rounding could leave a sliver for a fourth frame.
            if (std::abs(s.fadeTarget_ - s.weight) <= step + 1e-5f) {
                s.weight = s.fadeTarget_;
                s.fading_ = false;
                // A state stopped here is skipped by the check below, so it neither moves nor
                // raises events this frame.
                if (s.stopWhenFaded_ && s.weight <= 0) StopState(s);
            } else {
                s.weight += s.weight < s.fadeTarget_ ? step : -step;
            }
        }
        if (!s.enabled) continue;
        // A Once clip that reaches its end this frame shows its last pose, then rewinds.
        const float from = s.time;
        s.time += dt * s.speed;
        if (s.wrapMode == WrapMode::Once && (s.speed >= 0 ? s.time >= s.length() : s.time <= 0)) {
            // Held at the exact end, so the last pose is sampled and an event at the clip's end
            // counts as passed.
            s.time = s.speed >= 0 ? s.length() : 0;
            ending_.push_back(&s);
        }
        // A state with no weight keeps its time running but raises no events.
        if (s.weight > 0) PassedEvents(s, from, s.time, events, s.clip_);
    }
    Sample();
    // Only after sampling: stopping a state earlier would drop its last pose from the blend.
    for (AnimationState* s : ending_) StopState(*s);
    ending_.clear();
}

void Animation::FireEvent(const AnimationEvent& e, const AnimationClip& c) {
    // Receivers are gathered as references before any is called, since a handler may add or
    // destroy components; each is checked again just before its turn.
    std::vector<AnyComponentRef> receivers;
    for (auto& comp : gameObject().components())
        if (comp->type().Method(e.function)) receivers.emplace_back(comp.get());
    if (receivers.empty()) {
        Warn("event \"" + e.function + "\" of clip \"" + c.name + "\" has no receiver");
        return;
    }
    for (const AnyComponentRef& r : receivers) {
        Component* comp = r.get();
        if (!comp) continue;
        const MethodInfo* m = comp->type().Method(e.function);
        Arg arg;
        const nlohmann::json& a = e.argument;
        bool fits = true;
        switch (m->arg) {
            case ArgKind::None:
                break;
            case ArgKind::Int:
                // A missing argument counts as zero, false or an empty string, and a fractional
                // number is rounded for an int: 2.6 arrives as 3.
                fits = a.is_number() || a.is_null();
                if (fits) arg = a.is_null() ? 0 : int(std::lround(a.get<double>()));
                break;
            case ArgKind::Float:
                fits = a.is_number() || a.is_null();
                if (fits) arg = a.is_null() ? 0.f : a.get<float>();
                break;
            case ArgKind::Bool:
                fits = a.is_boolean() || a.is_null();
                if (fits) arg = a.is_boolean() && a.get<bool>();
                break;
            case ArgKind::String:
                fits = a.is_string() || a.is_null();
                if (fits) arg = a.is_string() ? a.get<std::string>() : std::string();
                break;
        }
        if (!fits) {
            // A mismatch skips this receiver only; the others still get the event.
            Warn("event \"" + e.function + "\" of clip \"" + c.name + "\": " + comp->typeName() +
                 "." + e.function + " takes " + ArgKindName(m->arg));
            continue;
        }
        world().Guard(*comp, "animation event", [&] { m->call(*comp, arg); });
    }
}

}  // namespace engine
