// How scene-file values become field values. FieldTraits<F> reads one JSON value into a field
// of type F and says what kind of value it expects; engine modules specialise it for their
// own asset handles. A value of the wrong kind is reported through the FieldReader, never
// thrown past it.
//
// Value forms: numbers, booleans and strings as themselves; vectors as arrays; rotations as
// Euler angles [x, y, z] in degrees; colours as [r, g, b] or [r, g, b, a] in 0..1;
// an object reference as {"ref": "id"}; a template as {"template": "name"}; an asset as
// {"asset": "sounds/shot.wav"}; a list as an array of its element's form.
#pragma once

#include <cmath>
#include <cstdint>
#include <functional>
#include <glm/gtc/quaternion.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <limits>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "engine/core/Ref.h"

namespace engine {

class World;
struct TypeInfo;
struct Template;
class TypeRegistry;

using Arg = std::variant<std::monostate, int, float, bool, std::string>;
enum class ArgKind { None, Int, Float, Bool, String };
const char* ArgKindName(ArgKind k);

// A stored object to clone: a template file under assets/templates/, by name.
class TemplateRef {
  public:
    TemplateRef() = default;
    explicit TemplateRef(std::shared_ptr<const Template> t) : t_(std::move(t)) {}
    explicit operator bool() const { return bool(t_); }
    const Template* get() const { return t_.get(); }
    const std::string& name() const;

  private:
    std::shared_ptr<const Template> t_;
};

// A colour in linear 0..1 components.
struct Color {
    float r = 1, g = 1, b = 1, a = 1;
    bool operator==(const Color&) const = default;
};

// What a field reader may ask of the scene loader. In check mode nothing is built: the
// look-ups only validate and hand back empty handles.
class FieldReader {
  public:
    virtual ~FieldReader() = default;
    virtual void Fault(std::string_view what) = 0;
    virtual bool checkOnly() const = 0;
    // The object with this id in the file; reports a fault and returns false when none.
    virtual bool FindObject(std::string_view id, ObjectRef* out) = 0;
    // A component of the object with this id that passes `is`; `typeName` is for the message.
    virtual bool FindComponent(std::string_view id, std::string_view typeName,
                               const std::function<bool(const Component&)>& is,
                               Component** out) = 0;
    virtual bool FindTemplate(std::string_view name, TemplateRef* out) = 0;
    // Resolves a path under the asset folder; reports a missing file or a path that leaves it.
    virtual bool FindAsset(std::string_view path, std::string* fullPath) = 0;
    virtual World* world() = 0;  // null in check mode
    virtual TypeRegistry& types() = 0;
    // Check mode: `check` reads an asset file and gives its fault ("" when sound). The loader
    // runs it once per file, however many fields name the file, and hands back its answer.
    virtual std::string CheckAsset(const std::string& fullPath,
                                   const std::function<std::string()>& check) {
        (void)fullPath;
        return check();
    }
};

template <class F, class Enable = void>
struct FieldTraits;

std::string JsonKindName(const nlohmann::json& j);

template <>
struct FieldTraits<bool> {
    static const char* Kind() { return "a boolean"; }
    static void Read(const nlohmann::json& j, bool& f, FieldReader& r);
};
// "out of range: expected an integer from LO to HI"
std::string IntegerRangeFault(long long lo, unsigned long long hi);

// Reads an integer that fits F exactly (a number written 3.0 counts as 3); false when the value
// is of another kind or outside F's range, so nothing ever wraps.
template <class F>
bool ReadInteger(const nlohmann::json& j, F* out, FieldReader& r) {
    using L = std::numeric_limits<F>;
    bool fits = false;
    if (j.is_number_unsigned()) {
        const uint64_t v = j.get<uint64_t>();
        fits = v <= uint64_t(L::max());
        if (fits) *out = F(v);
    } else if (j.is_number_integer()) {
        const int64_t v = j.get<int64_t>();
        fits = v < 0 ? L::is_signed && v >= int64_t(L::min()) : uint64_t(v) <= uint64_t(L::max());
        if (fits) *out = F(v);
    } else if (j.is_number_float()) {
        const double d = j.get<double>();
        if (!std::isfinite(d) || d != std::trunc(d)) {
            r.Fault("expected an integer, found a number with a fraction");
            return false;
        }
        fits = d >= double(L::min()) && d < double(L::max()) + 1.0;
        if (fits) *out = F(d);
    } else {
        r.Fault("expected an integer, found " + JsonKindName(j));
        return false;
    }
    if (!fits) r.Fault(IntegerRangeFault((long long)L::min(), (unsigned long long)L::max()));
    return fits;
}

// Reads a number that stays finite as an F (1e308 is too large for a float).
template <class F>
bool ReadFloat(const nlohmann::json& j, F* out, FieldReader& r) {
    if (!j.is_number()) {
        r.Fault("expected a number, found " + JsonKindName(j));
        return false;
    }
    const F v = j.get<F>();
    if (!std::isfinite(v)) {
        r.Fault("out of range: the number is too large");
        return false;
    }
    *out = v;
    return true;
}

template <class F>
struct FieldTraits<F, std::enable_if_t<std::is_integral_v<F> && !std::is_same_v<F, bool>>> {
    static const char* Kind() { return "an integer"; }
    static void Read(const nlohmann::json& j, F& f, FieldReader& r) { ReadInteger(j, &f, r); }
};
template <class F>
struct FieldTraits<F, std::enable_if_t<std::is_enum_v<F>>> {
    static const char* Kind() { return "an integer"; }
    static void Read(const nlohmann::json& j, F& f, FieldReader& r) {
        if (int v = 0; ReadInteger(j, &v, r)) f = F(v);
    }
};
template <class F>
struct FieldTraits<F, std::enable_if_t<std::is_floating_point_v<F>>> {
    static const char* Kind() { return "a number"; }
    static void Read(const nlohmann::json& j, F& f, FieldReader& r) { ReadFloat(j, &f, r); }
};
template <>
struct FieldTraits<std::string> {
    static const char* Kind() { return "a string"; }
    static void Read(const nlohmann::json& j, std::string& f, FieldReader& r);
};
template <>
struct FieldTraits<glm::vec2> {
    static const char* Kind() { return "an array of 2 numbers"; }
    static void Read(const nlohmann::json& j, glm::vec2& f, FieldReader& r);
};
template <>
struct FieldTraits<glm::vec3> {
    static const char* Kind() { return "an array of 3 numbers"; }
    static void Read(const nlohmann::json& j, glm::vec3& f, FieldReader& r);
};
template <>
struct FieldTraits<glm::vec4> {
    static const char* Kind() { return "an array of 4 numbers"; }
    static void Read(const nlohmann::json& j, glm::vec4& f, FieldReader& r);
};
template <>
struct FieldTraits<glm::quat> {
    static const char* Kind() { return "Euler angles [x, y, z]"; }
    static void Read(const nlohmann::json& j, glm::quat& f, FieldReader& r);
};
template <>
struct FieldTraits<Color> {
    static const char* Kind() { return "a colour [r, g, b] or [r, g, b, a]"; }
    static void Read(const nlohmann::json& j, Color& f, FieldReader& r);
};
template <>
struct FieldTraits<ObjectRef> {
    static const char* Kind() { return "an object reference {\"ref\": id}"; }
    static void Read(const nlohmann::json& j, ObjectRef& f, FieldReader& r);
};
template <>
struct FieldTraits<TemplateRef> {
    static const char* Kind() { return "a template {\"template\": name}"; }
    static void Read(const nlohmann::json& j, TemplateRef& f, FieldReader& r);
};

// Reads {"ref": id}, or null for no reference; false after reporting a fault.
bool ReadRefId(const nlohmann::json& j, std::string* id, FieldReader& r);
// Reads {"asset": path}; false after reporting a fault.
bool ReadAssetPath(const nlohmann::json& j, std::string* fullPath, FieldReader& r);

template <class T>
struct FieldTraits<ComponentRef<T>> {
    static const char* Kind() { return "a component reference {\"ref\": id}"; }
    static void Read(const nlohmann::json& j, ComponentRef<T>& f, FieldReader& r);
};

template <class E>
struct FieldTraits<std::vector<E>> {
    static const char* Kind() { return "an array"; }
    static void Read(const nlohmann::json& j, std::vector<E>& f, FieldReader& r) {
        if (!j.is_array()) {
            r.Fault(std::string("expected an array, found ") + JsonKindName(j));
            return;
        }
        f.clear();
        f.resize(j.size());
        for (size_t i = 0; i < j.size(); ++i) FieldTraits<E>::Read(j[i], f[i], r);
    }
};

// A call bound in the scene, as buttons and gaze buttons hold them: the method of a
// component on an object, with its argument.
//   {"target": {"ref": "stage"}, "component": "StageManager", "method": "DisableInfo",
//    "arg": "Info1"}
struct BoundCall {
    ObjectRef target;
    std::string component;
    std::string method;
    Arg arg;
    // Calls the method; throws SceneFault when the target, component or method is missing.
    void Invoke() const;
};
template <>
struct FieldTraits<BoundCall> {
    static const char* Kind() { return "a bound call {target, component, method, arg}"; }
    static void Read(const nlohmann::json& j, BoundCall& f, FieldReader& r);
};

}  // namespace engine
