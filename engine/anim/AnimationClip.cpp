/*
 * Parses JSON key-frame data into an AnimationClip and blends its keys at a given time. A file
 * passes through ReadJsonFile and ParseAnimationClip to ClipParser::Clip, which hands bones,
 * properties and events to their own readers. Sampling leans on the parser's checks: key lists are
 * non-empty and in time order, and the length is above 0. A scene field takes a shared clip from
 * the world's AnimationSystem, or without a world only test-loads the file.
 */
#include "engine/anim/AnimationClip.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "engine/anim/AnimationSystem.h"
#include "engine/core/SceneFile.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"

namespace engine {

using json = nlohmann::json;

const char* WrapModeName(WrapMode m) {
    switch (m) {
        case WrapMode::Once:
            return "Once";
        case WrapMode::Loop:
            return "Loop";
        case WrapMode::ClampForever:
            return "ClampForever";
    }
    return "Once";
}

// With length 2, Loop maps 5 to 1 and -0.5 to 1.5, and exactly 2 wraps to 0. Once and ClampForever
// both clamp, so 5 gives 2; what sets those two modes apart is not decided here.
float AnimationClip::SampleTime(float stateTime, WrapMode mode) const {
    // A clip built in code may have no length. fmod by 0 would give NaN, and clamp requires its
    // lower bound not to exceed the upper.
    if (length <= 0) return 0;
    if (mode == WrapMode::Loop) {
        float t = std::fmod(stateTime, length);
        // fmod keeps the sign of its first argument, so a negative time needs one length added to
        // land inside the clip.
        return t < 0 ? t + length : t;
    }
    return std::clamp(stateTime, 0.f, length);
}

namespace {

// The index of the last key at or before t, and the blend factor towards the next one.
template <class V>
bool Bracket(const std::vector<Key<V>>& keys, float t, size_t* i, float* f) {
    // Reads front(), so the list must not be empty. A false return means "use key i as it is" and
    // leaves *f unset.
    if (keys.size() == 1 || t <= keys.front().time) {
        *i = 0;
        return false;
    }
    // Besides holding the last pose, this ensures that the search below finds a later key, so i +
    // 1 is a valid index for the callers.
    if (t >= keys.back().time) {
        *i = keys.size() - 1;
        return false;
    }
    // Finds the first key strictly after t. With keys at 0, 1 and 3 and t = 1.5 that is index 2,
    // so i is 1, the span is 2 and the factor is 0.25. When several keys share the time t, the
    // last of them becomes i, which makes a clean jump.
    auto next = std::upper_bound(keys.begin(), keys.end(), t,
                                 [](float x, const Key<V>& k) { return x < k.time; });
    *i = size_t(next - keys.begin()) - 1;
    float span = next->time - keys[*i].time;
    *f = span > 0 ? (t - keys[*i].time) / span : 0;
    return true;
}

}  // namespace

glm::vec3 SampleKeys(const std::vector<Key<glm::vec3>>& keys, float t) {
    size_t i;
    float f;
    // f and key i + 1 are used only when Bracket returned true.
    if (!Bracket(keys, t, &i, &f)) return keys[i].value;
    return glm::mix(keys[i].value, keys[i + 1].value, f);
}

// slerp turns at an even rate and takes the shorter way round, so a turn of more than 180 degrees
// needs a key in between.
glm::quat SampleKeys(const std::vector<Key<glm::quat>>& keys, float t) {
    size_t i;
    float f;
    if (!Bracket(keys, t, &i, &f)) return keys[i].value;
    return glm::slerp(keys[i].value, keys[i + 1].value, f);
}

float SampleKeys(const std::vector<Key<float>>& keys, float t) {
    size_t i;
    float f;
    if (!Bracket(keys, t, &i, &f)) return keys[i].value;
    // Keys of value 0 at time 0 and value 10 at time 2 give 2.5 at t = 0.5, where f is 0.25.
    return keys[i].value + (keys[i + 1].value - keys[i].value) * f;
}

namespace {

// Recursive reader for one clip. Its methods return false as soon as a check fails and may leave
// their output half filled, so the caller must discard it then.
struct ClipParser {
    std::string error;

    // Returns false so that a check can report and leave in one statement. The first reason is
    // kept, and later ones do not replace it.
    bool Fail(std::string what) {
        if (error.empty()) error = std::move(what);
        return false;
    }

    bool Number(const json& j, float* out, const std::string& where) {
        if (!j.is_number()) return Fail(where + ": expected a number");
        *out = j.get<float>();
        // JSON allows 1e39, which is beyond a float's range and turns into infinity. Let through,
        // it would spoil the blending.
        if (!std::isfinite(*out)) return Fail(where + ": the number is too large");
        return true;
    }

    // Keys are arrays [time, v0, v1, ...] with `width` values, in time order.
    template <class V, class Make>
    bool Keys(const json& j, size_t width, const std::string& where, std::vector<Key<V>>* out,
              Make make) {
        // An empty list is refused here because Bracket reads the first and last key without
        // looking at the size.
        if (!j.is_array() || j.empty()) return Fail(where + ": expected a list of keys");
        for (size_t k = 0; k < j.size(); ++k) {
            const json& key = j[k];
            std::string at = where + "[" + std::to_string(k) + "]";
            if (!key.is_array() || key.size() != width + 1)
                return Fail(at + ": expected [time, " + std::to_string(width) + " values]");
            // Room for four values, so width must not exceed 4; the callers pass 3 and 1.
            float v[4] = {0, 0, 0, 0};
            float time;
            if (!Number(key[0], &time, at)) return false;
            for (size_t c = 0; c < width; ++c)
                if (!Number(key[c + 1], &v[c], at)) return false;
            // Equal times pass, which lets a file write a sudden jump as two keys at the same
            // moment. Only a step backwards fails, since Bracket's binary search needs sorted
            // times.
            if (!out->empty() && time < out->back().time)
                return Fail(at + ": keys must be in time order");
            out->push_back({time, make(v)});
        }
        return true;
    }

    // Both channels are optional, and one that is absent leaves its list empty. Code that samples
    // a track has to test for that first. Rotations are written as three angles and turned into
    // quaternions here, once, so that sampling can slerp them.
    bool Bone(const std::string& path, const json& j, BoneTrack* out) {
        std::string where = "bone \"" + path + "\"";
        if (!j.is_object())
            return Fail(where + ": expected {\"position\": ..., \"rotation\": ...}");
        out->path = path;
        for (auto& [key, value] : j.items()) {
            if (key == "position") {
                if (!Keys(value, 3, where + ".position", &out->position,
                          [](const float* v) { return glm::vec3(v[0], v[1], v[2]); }))
                    return false;
            } else if (key == "rotation") {
                if (!Keys(value, 3, where + ".rotation", &out->rotation,
                          [](const float* v) { return Euler(v[0], v[1], v[2]); }))
                    return false;
            } else {
                // Failing on unknown keys brings a misspelt "rotaton" to light instead of silently
                // dropping the motion.
                return Fail(where + ": unknown key \"" + key + "\"");
            }
        }
        return true;
    }

    // A missing member and one of the wrong type give the same message. mayBeEmpty is set for the
    // path, where an empty string is a legal value.
    bool String(const json& j, const char* key, std::string* out, const std::string& where,
                bool mayBeEmpty) {
        if (!j.contains(key) || !j[key].is_string())
            return Fail(where + ": \"" + key + "\" must be a string");
        *out = j[key].get<std::string>();
        if (!mayBeEmpty && out->empty()) return Fail(where + ": \"" + key + "\" is empty");
        return true;
    }

    bool Property(const json& j, size_t index, PropertyTrack* out) {
        std::string where = "properties[" + std::to_string(index) + "]";
        if (!j.is_object()) return Fail(where + ": expected {path, component, field, keys}");
        for (auto& [key, value] : j.items())
            if (key != "path" && key != "component" && key != "field" && key != "keys")
                return Fail(where + ": unknown key \"" + key + "\"");
        // The path may be left out, which leaves it empty just as writing "" does; component and
        // field must be present and non-empty.
        if (j.contains("path") && !String(j, "path", &out->path, where, true)) return false;
        if (!String(j, "component", &out->component, where, false)) return false;
        if (!String(j, "field", &out->field, where, false)) return false;
        if (!j.contains("keys")) return Fail(where + ": no \"keys\"");
        // Width 1 makes each key a [time, value] pair.
        return Keys(j["keys"], 1, where + ".keys", &out->keys, [](const float* v) { return v[0]; });
    }

    // length must already hold the clip's final value, which is why Clip reads its events last.
    bool Event(const json& j, size_t index, float length, AnimationEvent* out) {
        std::string where = "events[" + std::to_string(index) + "]";
        if (!j.is_object()) return Fail(where + ": expected {time, function, argument}");
        for (auto& [key, value] : j.items())
            if (key != "time" && key != "function" && key != "argument")
                return Fail(where + ": unknown key \"" + key + "\"");
        if (!j.contains("time") || !Number(j["time"], &out->time, where + ".time")) return false;
        // Both ends count as inside: in a clip of length 2, events at 0 and at 2 are accepted.
        if (out->time < 0 || out->time > length)
            return Fail(where + ": time must lie within the clip (0 to its length)");
        if (!String(j, "function", &out->function, where, false)) return false;
        if (j.contains("argument")) {
            const json& a = j["argument"];
            // Objects and lists are refused, leaving single values to convert for the called
            // method. Without an argument the field keeps its default, null.
            if (!a.is_null() && !a.is_number() && !a.is_boolean() && !a.is_string())
                return Fail(where + ".argument: expected a number, boolean, string or null");
            out->argument = a;
        }
        return true;
    }

    // Works in two passes. The first takes the plain settings and rejects unknown keys; the second
    // reads the lists. JSON members may come in any order, so "events" can precede "length" in a
    // file and still be checked against it.
    bool Clip(const json& j, AnimationClip* out) {
        if (!j.is_object()) return Fail("a clip file holds one JSON object");
        for (auto& [key, value] : j.items()) {
            if (key == "name") {
                if (!value.is_string() || value.get<std::string>().empty())
                    return Fail("\"name\" must be a non-empty string");
                out->name = value.get<std::string>();
            } else if (key == "length") {
                if (!Number(value, &out->length, "length")) return false;
                if (!(out->length > 0)) return Fail("length: must be above 0");
            } else if (key == "wrapMode") {
                // A value that is not a string matches none of the names below and ends in the
                // same error.
                std::string m = value.is_string() ? value.get<std::string>() : "";
                if (m == "Once")
                    out->wrapMode = WrapMode::Once;
                else if (m == "Loop")
                    out->wrapMode = WrapMode::Loop;
                else if (m == "ClampForever")
                    out->wrapMode = WrapMode::ClampForever;
                else
                    return Fail("wrapMode: expected \"Once\", \"Loop\" or \"ClampForever\"");
            } else if (key != "bones" && key != "properties" && key != "events") {
                return Fail("unknown key \"" + key + "\"");
            }
        }
        // The struct has a default length of 1, so without this check a forgotten length would go
        // unnoticed.
        if (!j.contains("length")) return Fail("no \"length\"");
        if (j.contains("bones")) {
            if (!j["bones"].is_object()) return Fail("bones: expected {\"path\": {...}}");
            for (auto& [path, track] : j["bones"].items()) {
                // The track is appended first and filled in place. The pointer stays valid because
                // Bone adds nothing to this list.
                out->bones.emplace_back();
                if (!Bone(path, track, &out->bones.back())) return false;
            }
        }
        if (j.contains("properties")) {
            if (!j["properties"].is_array()) return Fail("properties: expected a list");
            for (size_t i = 0; i < j["properties"].size(); ++i) {
                out->properties.emplace_back();
                if (!Property(j["properties"][i], i, &out->properties.back())) return false;
            }
        }
        if (j.contains("events")) {
            if (!j["events"].is_array()) return Fail("events: expected a list");
            for (size_t i = 0; i < j["events"].size(); ++i) {
                out->events.emplace_back();
                if (!Event(j["events"][i], i, out->length, &out->events.back())) return false;
            }
            // Stable, so events at the same time keep their order in the file. Sorting after the
            // loop also keeps the index in error messages equal to the position in the file.
            std::stable_sort(
                out->events.begin(), out->events.end(),
                [](const AnimationEvent& a, const AnimationEvent& b) { return a.time < b.time; });
        }
        return true;
    }
};

}  // namespace

bool ParseAnimationClip(const json& j, const std::string& fallbackName, AnimationClip* out,
                        std::string* error) {
    // Parsing fills a local clip, so *out stays untouched when the data is broken.
    AnimationClip clip;
    clip.name = fallbackName;
    ClipParser p;
    if (!p.Clip(j, &clip)) {
        if (error) *error = p.error;
        return false;
    }
    *out = std::move(clip);
    return true;
}

bool LoadAnimationClip(const std::string& path, AnimationClip* out, std::string* error) {
    json j;
    if (!ReadJsonFile(path, &j, error)) return false;
    std::string why;
    // "clips/zombie/Walk.json" gives "Walk", which is used unless the file has its own "name".
    std::string stem = std::filesystem::path(path).stem().string();
    if (!ParseAnimationClip(j, stem, out, &why)) {
        if (error) *error = path + ": " + why;
        return false;
    }
    return true;
}

void FieldTraits<AnimationClipRef>::Read(const json& j, AnimationClipRef& f, FieldReader& r) {
    std::string full;
    if (!ReadAssetPath(j, &full, r)) return;
    // An empty path is a valid way to say "no clip" and clears the handle without a fault.
    if (full.empty()) {
        f = AnimationClipRef();
        return;
    }
    std::string error;
    if (World* w = r.world()) {
        auto clip = w->Service<AnimationSystem>().LoadClip(full, &error);
        // On failure the fault is recorded and the handle becomes empty, so a previous clip does
        // not linger.
        if (!clip) r.Fault(error);
        f = AnimationClipRef(std::move(clip));
        return;
    }
    // Check mode: read it to report a broken file, keep nothing.
    error = r.CheckAsset(full, [&full] {
        AnimationClip probe;
        std::string why;
        // An empty result means the file is good, which is what the test after this call relies
        // on.
        return LoadAnimationClip(full, &probe, &why) ? std::string() : why;
    });
    if (!error.empty()) r.Fault(error);
}

}  // namespace engine
