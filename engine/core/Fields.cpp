/*
 * Converts parsed JSON into field values, and runs the bound calls read that way. A Read that
 * meets a wrong form reports it through the FieldReader and returns, so loading can go on and find
 * further faults. Vectors, rotations and colours share ReadNumbers; object references and call
 * targets pass through ReadRefId before the reader looks them up. A BoundCall is checked against
 * the type registry when read, then resolved again by name when invoked, where a failure throws
 * SceneFault instead.
 */
#include "engine/core/Fields.h"

#include <cmath>

#include "engine/core/Assets.h"
#include "engine/core/World.h"

namespace engine {

const char* ArgKindName(ArgKind k) {
    switch (k) {
        case ArgKind::None:
            return "no argument";
        case ArgKind::Int:
            return "an integer";
        case ArgKind::Float:
            return "a number";
        case ArgKind::Bool:
            return "a boolean";
        case ArgKind::String:
            return "a string";
    }
    return "?";
}

std::string JsonKindName(const nlohmann::json& j) {
    switch (j.type()) {
        case nlohmann::json::value_t::null:
            return "null";
        case nlohmann::json::value_t::boolean:
            return "a boolean";
        // The JSON library stores a parsed 5 as unsigned and -5 as signed; messages call both an
        // integer.
        case nlohmann::json::value_t::number_integer:
        case nlohmann::json::value_t::number_unsigned:
            return "an integer";
        case nlohmann::json::value_t::number_float:
            return "a number";
        case nlohmann::json::value_t::string:
            return "a string";
        case nlohmann::json::value_t::array:
            return "an array";
        case nlohmann::json::value_t::object:
            return "an object";
        default:
            return "a value";
    }
}

const std::string& TemplateRef::name() const {
    // Static, because the function returns a reference that must outlive the call when there is no
    // template.
    static const std::string none;
    return t_ ? t_->name : none;
}

void FieldTraits<bool>::Read(const nlohmann::json& j, bool& f, FieldReader& r) {
    if (j.is_boolean())
        f = j.get<bool>();
    else
        r.Fault("expected a boolean, found " + JsonKindName(j));
}

void FieldTraits<std::string>::Read(const nlohmann::json& j, std::string& f, FieldReader& r) {
    if (j.is_string())
        f = j.get<std::string>();
    else
        r.Fault("expected a string, found " + JsonKindName(j));
}

namespace {
// Takes an array of n numbers, or of alsoOk when that is not zero; `out` needs room for the longer
// form. On failure `out` may be partly written, so callers read into a local array and set the
// field only on true.
bool ReadNumbers(const nlohmann::json& j, float* out, size_t n, size_t alsoOk, FieldReader& r,
                 const char* kind) {
    bool sizeOk = j.is_array() && (j.size() == n || (alsoOk && j.size() == alsoOk));
    if (sizeOk)
        for (auto& e : j)
            if (!e.is_number()) sizeOk = false;
    if (!sizeOk) {
        r.Fault(std::string("expected ") + kind + ", found " + JsonKindName(j));
        return false;
    }
    for (size_t i = 0; i < j.size(); ++i) {
        out[i] = j[i].get<float>();
        // A number such as 1e39 fits a JSON double but becomes infinite as a float.
        if (!std::isfinite(out[i])) {
            r.Fault("out of range: a number is too large");
            return false;
        }
    }
    return true;
}
}  // namespace

void FieldTraits<glm::vec2>::Read(const nlohmann::json& j, glm::vec2& f, FieldReader& r) {
    float v[2];
    if (ReadNumbers(j, v, 2, 0, r, Kind())) f = {v[0], v[1]};
}

void FieldTraits<glm::vec3>::Read(const nlohmann::json& j, glm::vec3& f, FieldReader& r) {
    float v[3];
    if (ReadNumbers(j, v, 3, 0, r, Kind())) f = {v[0], v[1], v[2]};
}

void FieldTraits<glm::vec4>::Read(const nlohmann::json& j, glm::vec4& f, FieldReader& r) {
    float v[4];
    if (ReadNumbers(j, v, 4, 0, r, Kind())) f = {v[0], v[1], v[2], v[3]};
}

void FieldTraits<glm::quat>::Read(const nlohmann::json& j, glm::quat& f, FieldReader& r) {
    float v[3];
    if (ReadNumbers(j, v, 3, 0, r, Kind())) f = Euler(v[0], v[1], v[2]);
}

void FieldTraits<Color>::Read(const nlohmann::json& j, Color& f, FieldReader& r) {
    // Three numbers leave the last element alone, so [0.2, 0.4, 0.6] gets an alpha of 1.
    float v[4] = {1, 1, 1, 1};
    if (ReadNumbers(j, v, 3, 4, r, Kind())) f = {v[0], v[1], v[2], v[3]};
}

std::string IntegerRangeFault(long long lo, unsigned long long hi) {
    return "out of range: expected an integer from " + std::to_string(lo) + " to " +
           std::to_string(hi);
}

bool ReadRefId(const nlohmann::json& j, std::string* id, FieldReader& r) {
    // Null succeeds with an empty id, which is how callers recognise "no reference". An empty
    // string in the file is therefore a fault, so the two cannot be confused.
    if (j.is_null()) {
        id->clear();
        return true;
    }
    // The size test refuses extra keys: {"ref": "a", "x": 1} is reported as a wrong form, not read
    // as "a".
    if (j.is_object() && j.size() == 1 && j.contains("ref")) {
        const nlohmann::json& ref = j["ref"];
        if (!ref.is_string()) {
            r.Fault("a reference's \"ref\" must be an id string, found " + JsonKindName(ref));
            return false;
        }
        *id = ref.get<std::string>();
        if (!id->empty()) return true;
        r.Fault("a reference's \"ref\" is empty (write null for no reference)");
        return false;
    }
    r.Fault("expected a reference {\"ref\": id} or null, found " + JsonKindName(j));
    return false;
}

bool ReadAssetPath(const nlohmann::json& j, std::string* fullPath, FieldReader& r) {
    if (j.is_null()) {
        fullPath->clear();
        return true;
    }
    if (j.is_object() && j.size() == 1 && j.contains("asset") && j["asset"].is_string())
        return r.FindAsset(j["asset"].get<std::string>(), fullPath);
    r.Fault("expected an asset {\"asset\": path} or null, found " + JsonKindName(j));
    return false;
}

void FieldTraits<ObjectRef>::Read(const nlohmann::json& j, ObjectRef& f, FieldReader& r) {
    std::string id;
    // After a fault the field keeps the value it had; only an explicit null clears it.
    if (!ReadRefId(j, &id, r)) return;
    if (id.empty()) {
        f = nullptr;
        return;
    }
    r.FindObject(id, &f);
}

void FieldTraits<TemplateRef>::Read(const nlohmann::json& j, TemplateRef& f, FieldReader& r) {
    if (j.is_null()) {
        f = TemplateRef();
        return;
    }
    if (j.is_object() && j.size() == 1 && j.contains("template") && j["template"].is_string()) {
        r.FindTemplate(j["template"].get<std::string>(), &f);
        return;
    }
    r.Fault("expected a template {\"template\": name} or null, found " + JsonKindName(j));
}

void FieldTraits<BoundCall>::Read(const nlohmann::json& j, BoundCall& f, FieldReader& r) {
    // Only "arg" may be left out. The target is just tested for presence here, as ReadRefId checks
    // its form below.
    if (!j.is_object() || !j.contains("target") || !j.contains("component") ||
        !j.contains("method") || !j["component"].is_string() || !j["method"].is_string()) {
        r.Fault("expected a bound call {\"target\", \"component\", \"method\", \"arg\"}");
        return;
    }
    // An unknown key is reported without stopping, so the checks that follow can still report
    // their own faults.
    for (auto& [key, value] : j.items())
        if (key != "target" && key != "component" && key != "method" && key != "arg")
            r.Fault("unknown key \"" + key + "\" in a bound call");
    f.component = j["component"].get<std::string>();
    f.method = j["method"].get<std::string>();
    f.arg = std::monostate{};
    ArgKind given = ArgKind::None;
    if (j.contains("arg")) {
        const auto& a = j["arg"];
        // The integer test must come before is_number, which is true for integers too. A null
        // argument leaves `given` at None, the same as leaving "arg" out.
        if (a.is_boolean())
            f.arg = a.get<bool>(), given = ArgKind::Bool;
        else if (a.is_number_integer())
            f.arg = a.get<int>(), given = ArgKind::Int;
        else if (a.is_number())
            f.arg = a.get<float>(), given = ArgKind::Float;
        else if (a.is_string())
            f.arg = a.get<std::string>(), given = ArgKind::String;
        else if (!a.is_null())
            r.Fault("a bound call's argument must be a number, boolean or string");
    }
    // The method must exist on the named component type, taking what the call passes.
    std::string id;
    if (!ReadRefId(j["target"], &id, r) || id.empty()) {
        if (id.empty()) r.Fault("a bound call needs a target");
        return;
    }
    const std::string& component = f.component;
    const TypeInfo* type = r.types().Find(component);
    if (!type) {
        r.Fault("a bound call names an unknown component type \"" + component + "\"");
        return;
    }
    Component* c = nullptr;
    // The component found is not kept: this only proves that the target carries one of that type,
    // and Invoke finds it again.
    if (!r.FindComponent(
            id, component, [type](const Component& x) { return type->isInstance(x); }, &c))
        return;
    FieldTraits<ObjectRef>::Read(j["target"], f.target, r);
    const MethodInfo* m = type->Method(f.method);
    if (!m) {
        r.Fault(component + " has no bindable method \"" + f.method + "\"");
    } else if (m->arg == ArgKind::Float && given == ArgKind::Int) {
        // A whole number in the file is read as an int, so a Float method given 2 gets 2.0f.
        // Nothing converts the other way: 2.5 for an Int method is a fault.
        f.arg = float(std::get<int>(f.arg));
    } else if (m->arg != given) {
        r.Fault(component + "." + f.method + " takes " + ArgKindName(m->arg) + ", the call gives " +
                ArgKindName(given));
    }
}

void BoundCall::Invoke() const {
    GameObject& o = target.Require();
    // Looked up on each call, so the bound call holds no component pointer that could go stale
    // after loading.
    Component* c = o.GetComponent(component);
    if (!c) throw SceneFault("no " + component + " on \"" + o.path() + "\" for a bound call");
    // Asks the type of the component actually found, so the method must exist there at the time of
    // the call.
    const MethodInfo* m = c->type().Method(method);
    if (!m) throw SceneFault(component + " has no bindable method \"" + method + "\"");
    m->call(*c, arg);
}

}  // namespace engine
