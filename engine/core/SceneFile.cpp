/*
 * Turns scene and template JSON into objects in a World, or just into a list of faults when no
 * World is given. Loader works in passes: Expand merges templates and overrides into a tree of
 * NodeSpec, Register indexes the ids, Create makes the objects and components, and ReadFields
 * fills the fields. While a field is read, its reader calls back into the Loader to resolve ids,
 * templates and assets. Creating everything before reading lets a field refer to an object written
 * later. Faults gather in one list, so a check can report many at once, while a build with a fault
 * fails.
 */
#include "engine/core/SceneFile.h"

#include <cmath>
#include <set>
#include <unordered_map>

#include "engine/core/Stop.h"
#include "engine/core/World.h"

namespace engine {

using nlohmann::json;

namespace {

// Where a field value was written, for messages and for resolving its references.
struct Origin {
    std::string file;
    // Prefix put before an id to look it up: empty for the scene file itself, "door/" inside the
    // template instance with id "door".
    std::string scope;
};

// One component after merging. The origin is kept per field, since a template and an instance may
// each have written some of them, and an id has to be looked up in the scope of whoever wrote it.
struct ComponentSpec {
    std::string type;
    json fields = json::object();
    std::unordered_map<std::string, Origin> origin;
};

// One object with its templates already expanded; the initial values stand for keys the JSON
// leaves out. Once Register has run, ids_ and built_ hold pointers to these specs, so neither the
// roots nor a children vector may grow or move after that.
struct NodeSpec {
    std::vector<std::string> ids;  // full ids: an instance's id and its template root's id
    // For an object that comes from a template, the innermost template's file; the instance does
    // not replace it.
    std::string file;
    std::string name = "GameObject";
    std::string tag = "Untagged";
    int layer = 0;
    bool active = true;
    bool dontDestroyOnLoad = false;
    glm::vec3 position{0.f}, euler{0.f}, scale{1.f};
    std::vector<ComponentSpec> components;
    std::vector<NodeSpec> children;
};

// Shared by plain objects, instances and override entries. A key missing here is reported as
// unknown even if the code reads it, so a new key has to be added in both places.
const char* const kObjectKeys[] = {
    "id",    "name",       "tag",      "layer",    "active",   "position",         "rotation",
    "scale", "components", "children", "template", "override", "dontDestroyOnLoad"};

// A layer number written as a JSON key: "0".."31", else -1.
int LayerIndex(const std::string& text) {
    // Two characters are enough for 31, and the limit keeps n at 99 or less.
    if (text.empty() || text.size() > 2) return -1;
    int n = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return -1;
        n = n * 10 + (c - '0');
    }
    // "8" gives 8 and "31" gives 31, but "32" is out of range and "08" is refused, so a layer has
    // one spelling as a key.
    return n < 32 && (text.size() == 1 || text[0] != '0') ? n : -1;
}

bool IsObjectKey(const std::string& k) {
    for (const char* key : kObjectKeys)
        if (k == key) return true;
    return false;
}

// Turns files into built objects, or, in check mode, only into faults.
class Loader : public FieldReader {
  public:
    // A null world selects check mode. The registry and the assets are held by reference and must
    // outlive the Loader.
    Loader(TypeRegistry& types, Assets& assets, World* world)
        : types_(types), assets_(assets), world_(world) {
        if (world_)
            for (int i = 0; i < 32; ++i)
                if (!world_->LayerName(i).empty()) layers_[world_->LayerName(i)] = i;
        // emplace leaves an existing entry alone, so a name that the world already gives to
        // another layer keeps that number.
        layers_.emplace("Default", 0);
        layers_.emplace("TransparentFX", 1);
        layers_.emplace("Ignore Raycast", 2);
        layers_.emplace("Water", 4);
        layers_.emplace("UI", 5);
    }

    std::vector<std::string> faults;

    // True once a stop was asked for (a signal): the file is left half read, with one fault
    // that says so, so that a program stopping never waits for the end of a big file.
    bool Stopped(const std::string& file) {
        if (!StopRequested()) return false;
        if (!stopped_) faults.push_back(file + ": stopped before the end");
        stopped_ = true;
        return true;
    }

    // Takes the scene's layer names ({"8": "Zombie"}); a layer number outside 0..31 or a name
    // that is not a string is a fault.
    void AddLayerNames(const json& settings, const std::string& file) {
        if (!settings.is_object() || !settings.contains("layers")) return;
        const json& l = settings["layers"];
        if (!l.is_object()) {
            FaultAt(file, "", "settings.layers", "expected an object of layer numbers and names");
            return;
        }
        // These names are assigned over earlier ones: {"9": "Water"} makes "Water" mean 9 for the
        // objects expanded afterwards. A bad entry is reported and the rest are still taken.
        for (auto& [index, name] : l.items()) {
            const int layer = LayerIndex(index);
            if (layer < 0)
                FaultAt(file, "", "settings.layers",
                        "\"" + index + "\" is not a layer number 0..31");
            else if (!name.is_string())
                FaultAt(file, "", "settings.layers",
                        "layer " + index + ": expected a name, found " + JsonKindName(name));
            else
                layers_[name.get<std::string>()] = layer;
        }
    }

    // Reads one object (and its subtree) into a spec, expanding templates.
    // `sameScope`: the object is a template's root; when it is itself an instance of another
    // template (a variant), the two share one set of ids.
    bool Expand(const json& j, const std::string& file, const std::string& scope,
                const std::string& parentPath, NodeSpec* out, bool sameScope = false) {
        if (Stopped(file)) return false;
        std::string here = parentPath;
        if (!j.is_object()) {
            FaultAt(file, parentPath, "",
                    "an object must be a JSON object, found " + JsonKindName(j));
            return false;
        }
        std::string id;
        // A '/' is refused because it separates scopes in full ids: "door/hinge" has to mean hinge
        // inside the instance door. After a bad id the object goes on without one.
        if (j.contains("id")) {
            if (j["id"].is_string() && !j["id"].get<std::string>().empty() &&
                j["id"].get<std::string>().find('/') == std::string::npos)
                id = j["id"].get<std::string>();
            else
                FaultAt(file, NodePath(parentPath, j), "id",
                        "expected a non-empty string without '/'");
        }
        if (j.contains("template")) {
            if (!j["template"].is_string()) {
                FaultAt(file, NodePath(parentPath, j), "template", "expected a template name");
                return false;
            }
            const std::string name = j["template"].get<std::string>();
            std::string full;
            std::string why;
            if (!assets_.Resolve("templates/" + name + ".json", &full, &why)) {
                FaultAt(file, NodePath(parentPath, j), "template",
                        "missing template \"" + name + "\"");
                return false;
            }
            // expanding_ holds the templates open on the current path, so using one twice side by
            // side is fine, while A inside B inside A is stopped before it recurses without end.
            for (auto& open : expanding_)
                if (open == name) {
                    FaultAt(file, NodePath(parentPath, j), "template",
                            "template \"" + name + "\" contains itself");
                    return false;
                }
            // Each template file is read once per load, however many instances it has.
            auto cached = templateFiles_.find(full);
            if (cached == templateFiles_.end()) {
                json read;
                std::string error;
                if (!ReadJsonFile(full, &read, &error)) {
                    faults.push_back(error);
                    return false;
                }
                cached = templateFiles_.emplace(full, std::move(read)).first;
            }
            // The nested Expand may add to templateFiles_ and rehash it. That invalidates
            // iterators but not references to elements, so go on with tj and not with cached.
            const json& tj = cached->second;
            // An instance without an id gets a made-up one such as "#1", so two such copies of a
            // template do not clash over the ids inside them. It serves as a scope and is not
            // added to ids.
            const std::string instanceId =
                scope + (id.empty() ? "#" + std::to_string(++autoId_) : id);
            // With an empty scope and the id "door", the template's own "hinge" becomes
            // "door/hinge". A variant's root without an id passes its scope on unchanged, so the
            // base template's ids sit beside those the variant adds.
            const std::string inner = sameScope && id.empty() ? scope : instanceId + "/";
            expanding_.push_back(name);
            bool ok = Expand(tj, full, inner, parentPath, out, true);
            expanding_.pop_back();
            if (!ok) return false;
            if (!id.empty()) out->ids.push_back(instanceId);
            // Runs after the template has filled the spec, so the instance's keys win. It gets the
            // outer file and scope, not inner, because ids written in an instance name objects of
            // the file that holds the instance.
            ApplyOverride(j, file, scope, parentPath, out, /*isInstance=*/true);
            return true;
        }
        out->file = file;
        if (!id.empty()) out->ids.push_back(scope + id);
        ApplyOverride(j, file, scope, parentPath, out, /*isInstance=*/false);
        return true;
    }

    // Applies the keys of an object, or of an instance's overrides, to a spec.
    void ApplyOverride(const json& j, const std::string& file, const std::string& scope,
                       const std::string& parentPath, NodeSpec* node, bool isInstance) {
        for (auto& [key, value] : j.items())
            if (!IsObjectKey(key))
                FaultAt(file, NodePath(parentPath, j), key, "unknown key \"" + key + "\"");
        // The name is applied first because path, and so the text of the faults below, is made
        // from it.
        if (j.contains("name")) {
            if (j["name"].is_string())
                node->name = j["name"].get<std::string>();
            else
                FaultAt(file, NodePath(parentPath, j), "name", "expected a string");
        }
        const std::string path = parentPath.empty() ? node->name : parentPath + "/" + node->name;
        if (j.contains("tag")) {
            if (j["tag"].is_string())
                node->tag = j["tag"].get<std::string>();
            else
                FaultAt(file, path, "tag", "expected a string");
        }
        if (j.contains("layer")) {
            const json& l = j["layer"];
            // Compared as 64 bits before the cast, so 4294967296 is refused instead of being cut
            // down to layer 0.
            if (l.is_number_integer() && l.get<int64_t>() >= 0 && l.get<int64_t>() < 32)
                node->layer = int(l.get<int64_t>());
            else if (l.is_string() && layers_.count(l.get<std::string>()))
                node->layer = layers_[l.get<std::string>()];
            else
                FaultAt(file, path, "layer", "expected a layer number 0..31 or a layer name");
        }
        ReadBool(j, "active", file, path, &node->active);
        ReadBool(j, "dontDestroyOnLoad", file, path, &node->dontDestroyOnLoad);
        ReadVec(j, "position", file, path, &node->position);
        ReadVec(j, "rotation", file, path, &node->euler);
        ReadVec(j, "scale", file, path, &node->scale);
        if (j.contains("components")) {
            if (!j["components"].is_array()) {
                FaultAt(file, path, "components", "expected an array of components");
            } else {
                for (const json& c : j["components"])
                    MergeComponent(c, file, scope, path, node, isInstance);
            }
        }
        // Children are appended, so an instance adds to those of its template; changing an
        // existing one goes through "override". A child that fails to expand is left out, with its
        // fault recorded, and its siblings go on.
        if (j.contains("children")) {
            if (!j["children"].is_array()) {
                FaultAt(file, path, "children", "expected an array of objects");
            } else {
                for (const json& c : j["children"]) {
                    NodeSpec child;
                    if (Expand(c, file, scope, path, &child))
                        node->children.push_back(std::move(child));
                }
            }
        }
        // Comes after the children, so a path may also name a child that this same instance adds.
        if (j.contains("override")) {
            const json& o = j["override"];
            if (!isInstance || !o.is_object()) {
                FaultAt(file, path, "override",
                        isInstance ? "expected an object of child paths"
                                   : "only a template instance can override");
            } else {
                for (auto& [childPath, partial] : o.items()) {
                    // Matches current names: a child renamed by an earlier entry has to be given
                    // by its new name.
                    NodeSpec* target = FindChild(node, childPath);
                    if (!target) {
                        FaultAt(file, path, "override",
                                "no child \"" + childPath + "\" in the template");
                        continue;
                    }
                    if (!partial.is_object()) {
                        FaultAt(file, path + "/" + childPath, "override", "expected an object");
                        continue;
                    }
                    // For the path "Yard/Car" and the childPath "Body/Wheel" the parent becomes
                    // "Yard/Car/Body"; the call below adds the last name itself.
                    std::string parent = path;
                    if (auto cut = childPath.rfind('/'); cut != std::string::npos)
                        parent += "/" + childPath.substr(0, cut);
                    // Passing true lets the entry merge into existing components and hold an
                    // "override" of its own.
                    ApplyOverride(partial, file, scope, parent, target, true);
                }
            }
        }
    }

    void MergeComponent(const json& c, const std::string& file, const std::string& scope,
                        const std::string& path, NodeSpec* node, bool isInstance) {
        if (!c.is_object() || !c.contains("type") || !c["type"].is_string()) {
            FaultAt(file, path, "components", "a component needs a \"type\" string");
            return;
        }
        const std::string type = c["type"].get<std::string>();
        ComponentSpec* target = nullptr;
        // An instance changes the first component of the type, or adds one if there is none, so
        // two entries of one type in an instance land on the same component. A plain object gets
        // one component per entry and can hold several of a type.
        if (isInstance)
            for (auto& existing : node->components)
                if (existing.type == type) {
                    target = &existing;
                    break;
                }
        if (!target) {
            node->components.push_back({type, json::object(), {}});
            target = &node->components.back();
        }
        // A value is replaced whole and its origin with it. If a template writes speed 2 and
        // target "gun" and the instance writes speed 5, speed now belongs to the instance, while
        // "gun" is still looked up in the template's scope.
        for (auto& [key, value] : c.items()) {
            if (key == "type") continue;
            target->fields[key] = value;
            target->origin[key] = {file, scope};
        }
    }

    // Follows one name per '/': "Body/Head" takes the child Body, then its child Head. The first
    // child of a name wins, and a part without a match gives null. The pointer leads into a
    // children vector and is lost when that vector grows.
    static NodeSpec* FindChild(NodeSpec* node, const std::string& path) {
        size_t start = 0;
        while (node && start <= path.size()) {
            size_t slash = path.find('/', start);
            std::string part =
                path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
            NodeSpec* next = nullptr;
            for (auto& c : node->children)
                if (c.name == part) {
                    next = &c;
                    break;
                }
            node = next;
            if (slash == std::string::npos) break;
            start = slash + 1;
        }
        return node;
    }

    // Registers ids, then checks or builds the components of a list of root specs.
    bool Process(std::vector<NodeSpec>& roots, Transform* parent, bool checkLookUps,
                 std::vector<GameObject*>* builtRoots) {
        // Pointers into roots are kept from here on, so the caller must leave the vector unchanged
        // while this Loader is in use. All roots are registered before any field is read, so a
        // field can name an id in a later root.
        for (auto& r : roots) Register(r, "");
        // A build stops here before it touches the world; a check goes on to find the remaining
        // faults.
        if (!faults.empty() && !checkOnly()) return false;
        if (world_) {
            // Awakening is held back while objects exist whose fields are not read yet. Both ways
            // out below call ResumeAwake, and a new return added in between must do so too.
            world_->SuspendAwake();
            for (auto& r : roots) {
                GameObject& o = Create(r, parent);
                if (builtRoots) builtRoots->push_back(&o);
            }
        }
        for (auto& r : roots) {
            if (Stopped(r.file)) break;
            ReadFields(r, "");
        }
        // Skipped after a stop: the templates named by unread objects would be missing from the
        // list, and names they bring would be reported as absent.
        if (checkLookUps && !stopped_) CheckLookUps(roots);
        if (world_) {
            if (!faults.empty()) {
                // Comes before ResumeAwake, so the roots listed in builtRoots are gone by the time
                // awakening goes on.
                for (GameObject* o : builtRootsOrEmpty(builtRoots)) world_->DestroyImmediate(*o);
                world_->ResumeAwake();
                return false;
            }
            world_->ResumeAwake();
        }
        return faults.empty();
    }

    // --- FieldReader ---------------------------------------------------------------------
    void Fault(std::string_view what) override {
        // A field reader passes just the message; the place comes from what ReadFields noted
        // before the read.
        FaultAt(curFile_, curPath_, curField_, std::string(what));
    }
    bool checkOnly() const override { return world_ == nullptr; }
    World* world() override { return world_; }
    TypeRegistry& types() override { return types_; }

    // An unknown id is reported by Lookup. In check mode a known id gives true with out left
    // untouched, since no object exists to refer to.
    bool FindObject(std::string_view id, ObjectRef* out) override {
        const NodeSpec* n = Lookup(id);
        if (!n) return false;
        if (world_ && out) *out = ObjectRef(built_[n]);
        return true;
    }

    // Takes the first component that satisfies the predicate. In check mode there are no built
    // objects, so prototypes of the types in the spec are tested instead and out is not written.
    bool FindComponent(std::string_view id, std::string_view typeName,
                       const std::function<bool(const Component&)>& is, Component** out) override {
        const NodeSpec* n = Lookup(id);
        if (!n) return false;
        if (world_) {
            for (auto& c : built_[n]->components())
                if (is(*c)) {
                    *out = c.get();
                    return true;
                }
        } else {
            for (auto& c : n->components)
                if (const Component* proto = Prototype(c.type); proto && is(*proto)) return true;
        }
        Fault("object \"" + std::string(id) + "\" has no " + std::string(typeName));
        return false;
    }

    bool FindTemplate(std::string_view name, TemplateRef* out) override {
        auto t = assets_.LoadTemplate(name, types_);
        if (!t) {
            Fault("missing template \"" + std::string(name) + "\"");
            return false;
        }
        // A template's own faults are passed on once, however many fields name it. referenced_
        // keeps the template alive, so its address in seenTemplates_ cannot be reused by another,
        // and CheckLookUps goes through that list later.
        if (seenTemplates_.insert(t.get()).second) {
            for (auto& f : t->faults) faults.push_back(f);
            referenced_.push_back(t);
        }
        *out = TemplateRef(t);
        return true;
    }

    bool FindAsset(std::string_view path, std::string* fullPath) override {
        std::string why;
        if (assets_.Resolve(path, fullPath, &why)) return true;
        Fault(why);
        return false;
    }

    // A file used by many fields is examined once per Loader. The first check given for a path
    // decides for later callers too.
    std::string CheckAsset(const std::string& fullPath,
                           const std::function<std::string()>& check) override {
        auto it = checkedAssets_.find(fullPath);
        if (it == checkedAssets_.end()) it = checkedAssets_.emplace(fullPath, check()).first;
        return it->second;
    }

  private:
    static std::vector<GameObject*> builtRootsOrEmpty(std::vector<GameObject*>* v) {
        return v ? *v : std::vector<GameObject*>{};
    }

    // Names an object in faults raised before its spec has a name: the written name, else the
    // template's, else the default.
    static std::string NodePath(const std::string& parentPath, const json& j) {
        std::string name =
            j.is_object() && j.contains("name") && j["name"].is_string()
                ? j["name"].get<std::string>()
                : (j.is_object() && j.contains("template") && j["template"].is_string()
                       ? j["template"].get<std::string>()
                       : "GameObject");
        return parentPath.empty() ? name : parentPath + "/" + name;
    }

    // Gives "file:path:field: what", such as "yard.scene.json:Car/Wheel:scale: expected...". An
    // empty part still leaves its colon, so the parts keep their positions.
    void FaultAt(const std::string& file, const std::string& path, const std::string& field,
                 const std::string& what) {
        faults.push_back(file + ":" + path + ":" + field + ": " + what);
    }

    void ReadBool(const json& j, const char* key, const std::string& file, const std::string& path,
                  bool* out) {
        // Indexing a const json with a missing key is undefined in nlohmann::json, so this test
        // has to come first. A missing or bad value leaves *out as the default or the template set
        // it.
        if (!j.contains(key)) return;
        if (j[key].is_boolean())
            *out = j[key].get<bool>();
        else
            FaultAt(file, path, key, "expected a boolean, found " + JsonKindName(j[key]));
    }

    void ReadVec(const json& j, const char* key, const std::string& file, const std::string& path,
                 glm::vec3* out) {
        if (!j.contains(key)) return;
        const json& v = j[key];
        bool ok = v.is_array() && v.size() == 3;
        if (ok)
            for (auto& e : v) ok = ok && e.is_number();
        if (!ok) {
            FaultAt(file, path, key, "expected an array of 3 numbers, found " + JsonKindName(v));
            return;
        }
        const glm::vec3 value{v[0].get<float>(), v[1].get<float>(), v[2].get<float>()};
        // JSON numbers are read as doubles: 1e39 is valid there but becomes infinity as a float,
        // which would spread through the transforms.
        if (!std::isfinite(value.x) || !std::isfinite(value.y) || !std::isfinite(value.z))
            FaultAt(file, path, key, "a number is too large for a float");
        else
            *out = value;
    }

    void Register(NodeSpec& n, const std::string& parentPath) {
        const std::string path = parentPath.empty() ? n.name : parentPath + "/" + n.name;
        for (auto& id : n.ids) {
            // The first object keeps a disputed id and the second is reported. Full ids are
            // compared, so "hinge" in two instances is "a/hinge" and "b/hinge" and does not clash.
            auto [it, fresh] = ids_.emplace(id, &n);
            if (!fresh) FaultAt(n.file, path, "id", "duplicate id \"" + id + "\"");
        }
        names_.insert(n.name);
        tags_.insert(n.tag);
        for (auto& c : n.children) Register(c, path);
    }

    const NodeSpec* Lookup(std::string_view id) {
        // The scope is that of the field being read, so "hinge" written in a template finds the
        // one in its own instance. A scene's field, with its empty scope, reaches the same object
        // as "door/hinge".
        auto it = ids_.find(curScope_ + std::string(id));
        if (it != ids_.end()) return it->second;
        Fault("no object with id \"" + std::string(id) + "\"");
        return nullptr;
    }

    // Adds the components in the order of the spec, which ReadFields relies on to match the nth
    // component of a type to its entry. built_ is how later passes get from a spec to its object.
    GameObject& Create(NodeSpec& n, Transform* parent) {
        GameObject& o = world_->CreateObject(n.name, parent);
        built_[&n] = &o;
        o.SetTag(n.tag);
        o.SetLayer(n.layer);
        o.transform().SetLocalPosition(n.position);
        o.transform().SetLocalEulerAngles(n.euler);
        o.transform().SetLocalScale(n.scale);
        if (!n.active) o.SetActive(false);
        if (n.dontDestroyOnLoad && !parent) world_->DontDestroyOnLoad(o);
        // Types that are unknown or cannot be created are passed over here without a word, because
        // ReadFields reports them.
        for (auto& c : n.components)
            if (const TypeInfo* type = types_.Find(c.type); type && type->create)
                o.AddComponent(*type);
        for (auto& child : n.children) Create(child, &o.transform());
        return o;
    }

    // Keeps one unattached component per type to answer type questions in check mode. A null is
    // kept too, for a type that is unknown or cannot be created.
    const Component* Prototype(const std::string& typeName) {
        auto it = protos_.find(typeName);
        if (it != protos_.end()) return it->second.get();
        const TypeInfo* type = types_.Find(typeName);
        std::unique_ptr<Component> proto = type && type->create ? type->create() : nullptr;
        return (protos_[typeName] = std::move(proto)).get();
    }

    void ReadFields(NodeSpec& n, const std::string& parentPath) {
        const std::string path = parentPath.empty() ? n.name : parentPath + "/" + n.name;
        GameObject* o = world_ ? built_[&n] : nullptr;
        std::unordered_map<std::string, int> seen;  // nth component of a type on this object
        for (auto& spec : n.components) {
            int nth = seen[spec.type]++;
            const TypeInfo* type = types_.Find(spec.type);
            std::string file = n.file;
            // A component added by an instance was written in another file than n.file, so the
            // file of a field's origin is preferred when there is one.
            if (!spec.origin.empty()) file = spec.origin.begin()->second.file;
            if (!type) {
                FaultAt(file, path, spec.type, "unknown component type \"" + spec.type + "\"");
                continue;
            }
            if (!type->create) {
                FaultAt(file, path, spec.type, spec.type + " cannot be placed in a scene");
                continue;
            }
            // In check mode the values go into a throwaway component, so the same field readers
            // test them as in a build.
            std::unique_ptr<Component> scratch;
            Component* target = nullptr;
            if (o) {
                // k goes up on a type match alone, because && stops short otherwise. With nth at 1
                // the second component of exactly this type is taken.
                int k = 0;
                for (auto& c : o->components())
                    if (&c->type() == type && k++ == nth) target = c.get();
            } else {
                scratch = type->create();
                target = scratch.get();
            }
            if (!target) continue;
            for (auto& [key, value] : spec.fields.items()) {
                // Has to be set before the read, since the reader may call back into Fault and the
                // Find methods, which take their place and scope from these members.
                const Origin& from = spec.origin[key];
                curFile_ = from.file;
                curScope_ = from.scope;
                curPath_ = path;
                curField_ = key;
                // Handled for any component type before its own fields are searched, so a
                // registered field with this name would not be reached.
                if (key == "enabled") {
                    if (value.is_boolean()) {
                        if (o) target->SetEnabled(value.get<bool>());
                    } else {
                        Fault("expected a boolean, found " + JsonKindName(value));
                    }
                    continue;
                }
                const FieldInfo* field = type->Field(key);
                if (!field) {
                    Fault(spec.type + " has no field \"" + key + "\"");
                    continue;
                }
                field->read(*target, value, *this);
            }
            curField_.clear();
        }
        for (auto& c : n.children) ReadFields(c, path);
    }

    void CollectNames(const NodeSpec& n, std::set<std::string>* names,
                      std::set<std::string>* tags) {
        names->insert(n.name);
        tags->insert(n.tag);
        for (auto& c : n.children) CollectNames(c, names, tags);
    }

    // Compares the names and tags that component types say they look up with those present in the
    // specs and in the referenced templates. It has to follow ReadFields, which fills referenced_.
    void CheckLookUps(std::vector<NodeSpec>& roots) {
        std::set<std::string> names(names_.begin(), names_.end());
        std::set<std::string> tags(tags_.begin(), tags_.end());
        // Objects that the scene's templates bring count too: a spawner's zombies are there.
        for (size_t i = 0; i < referenced_.size(); ++i) {
            // A separate Loader keeps the ids and faults of this expansion out of the scene's. Its
            // faults are dropped, as FindTemplate has already passed on those the template
            // recorded.
            Loader sub(types_, assets_, nullptr);
            NodeSpec spec;
            if (sub.Expand(referenced_[i]->root, referenced_[i]->file, "", "", &spec))
                CollectNames(spec, &names, &tags);
        }
        struct Walk {
            Loader& l;
            std::set<std::string>& names;
            std::set<std::string>& tags;
            void operator()(const NodeSpec& n, const std::string& parentPath) {
                const std::string path = parentPath.empty() ? n.name : parentPath + "/" + n.name;
                for (auto& c : n.components) {
                    const TypeInfo* type = l.types_.Find(c.type);
                    // ReadFields has already reported the unknown type.
                    if (!type) continue;
                    for (auto& name : type->looksUpNames)
                        if (!names.count(name))
                            l.FaultAt(
                                n.file, path, c.type,
                                "looks up an object named \"" + name + "\" that the scene lacks");
                    for (auto& tag : type->looksUpTags)
                        if (!tags.count(tag))
                            l.FaultAt(
                                n.file, path, c.type,
                                "looks up the tag \"" + tag + "\" that no object of the scene has");
                }
                for (auto& c : n.children) (*this)(c, path);
            }
        };
        for (auto& r : roots) Walk{*this, names, tags}(r, "");
    }

    TypeRegistry& types_;
    Assets& assets_;
    World* world_;
    bool stopped_ = false;
    std::unordered_map<std::string, int> layers_;
    // Full id to spec, not owned: the pointers lead into the roots given to Process.
    std::unordered_map<std::string, NodeSpec*> ids_;
    std::unordered_map<const NodeSpec*, GameObject*> built_;
    std::unordered_map<std::string, std::unique_ptr<Component>> protos_;
    std::set<std::string> names_, tags_;
    std::set<const Template*> seenTemplates_;
    std::vector<std::shared_ptr<const Template>> referenced_;
    std::vector<std::string> expanding_;
    std::unordered_map<std::string, json> templateFiles_;  // by full path; entries never move
    std::unordered_map<std::string, std::string> checkedAssets_;  // full path: its fault or ""
    // Counts on through the whole load, across files, so made-up scopes differ from one another.
    int autoId_ = 0;
    std::string curFile_, curPath_, curField_, curScope_;
};

bool IsSceneFile(const std::string& path) {
    const std::string suffix = ".scene.json";
    // The size is tested first because the subtraction would wrap around for a path shorter than
    // the suffix.
    return path.size() >= suffix.size() &&
           path.compare(path.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// Reads the top of a scene file into root specs.
bool ExpandScene(Loader& l, const std::string& path, const json& file,
                 std::vector<NodeSpec>* roots) {
    if (!file.is_object()) {
        l.faults.push_back(path + ":::" + " a scene file must be a JSON object");
        return false;
    }
    // These faults do not stop the reading. The result is false just when there is no list of
    // objects to read, so a caller has to look at faults as well.
    for (auto& [key, value] : file.items())
        if (key != "settings" && key != "objects")
            l.faults.push_back(path + "::" + key + ": unknown key \"" + key + "\"");
    // Layer names are taken before the objects, because Expand turns an object's layer name into a
    // number at once.
    if (file.contains("settings")) {
        if (!file["settings"].is_object())
            l.faults.push_back(path + "::settings: expected an object");
        else
            l.AddLayerNames(file["settings"], path);
    }
    if (!file.contains("objects") || !file["objects"].is_array()) {
        l.faults.push_back(path + "::objects: a scene needs an \"objects\" array");
        return false;
    }
    for (const json& o : file["objects"]) {
        NodeSpec n;
        if (l.Expand(o, path, "", "", &n)) roots->push_back(std::move(n));
    }
    return true;
}

}  // namespace

std::vector<std::string> CheckFile(const std::string& path, TypeRegistry& types, Assets& assets) {
    json file;
    std::string error;
    if (!ReadJsonFile(path, &file, &error)) return {error};
    return CheckJson(path, file, types, assets);
}

std::vector<std::string> CheckJson(const std::string& path, const json& file, TypeRegistry& types,
                                   Assets& assets) {
    Loader l(types, assets, nullptr);
    std::vector<NodeSpec> roots;
    // The file name decides how the JSON is read. Look-ups are checked for a scene alone, since
    // what a template looks for may be in the scene that uses it.
    if (IsSceneFile(path)) {
        if (ExpandScene(l, path, file, &roots)) l.Process(roots, nullptr, true, nullptr);
    } else {
        NodeSpec n;
        if (l.Expand(file, path, "", "", &n)) {
            roots.push_back(std::move(n));
            l.Process(roots, nullptr, false, nullptr);
        }
    }
    return l.faults;
}

bool BuildSceneFile(World& world, const std::string& path, json* settings,
                    std::vector<std::string>* faults) {
    json file;
    std::string error;
    if (!ReadJsonFile(path, &file, &error)) {
        faults->push_back(error);
        return false;
    }
    // Copied before the build, so the caller gets the settings even if the build then fails.
    // Without a "settings" key the caller's value stays as it was.
    if (settings && file.is_object() && file.contains("settings")) *settings = file["settings"];
    return BuildSceneJson(world, path, file, faults);
}

bool BuildSceneJson(World& world, const std::string& path, const json& file,
                    std::vector<std::string>* faults) {
    Loader l(world.types(), world.assets(), &world);
    std::vector<NodeSpec> roots;
    // ExpandScene can return true with faults recorded, hence the separate test, which keeps a
    // faulty scene from reaching Process.
    bool ok = ExpandScene(l, path, file, &roots) && l.faults.empty() &&
              l.Process(roots, nullptr, true, nullptr);
    faults->insert(faults->end(), l.faults.begin(), l.faults.end());
    // Entries that were in the list before count too, so it has to come in empty for a good build
    // to return true.
    return ok && faults->empty();
}

// Keeps the parsed JSON as the template and throws the specs away; BuildTemplate expands them
// again for each clone. The Loader has no world, so this pass just gathers faults, which
// FindTemplate later hands to whoever refers to the template.
Template ReadTemplate(const std::string& name, const std::string& path, TypeRegistry& types,
                      Assets& assets) {
    Template t;
    t.name = name;
    t.file = path;
    std::string error;
    if (!ReadJsonFile(path, &t.root, &error)) {
        t.faults.push_back(error);
        return t;
    }
    Loader l(types, assets, nullptr);
    std::vector<NodeSpec> roots(1);
    if (l.Expand(t.root, path, "", "", &roots[0])) l.Process(roots, nullptr, false, nullptr);
    t.faults = l.faults;
    return t;
}

GameObject* BuildTemplate(World& world, const Template& t, glm::vec3 position, glm::quat rotation,
                          Transform* parent, std::vector<std::string>* faults) {
    // A template from another folder (a bundle's) finds its pictures and nested templates there.
    Assets own;
    // own stands before the Loader because the Loader keeps a reference to it. An empty assetRoot
    // means that the world's assets are used.
    const bool foreign = !t.assetRoot.empty() && t.assetRoot != world.assets().root();
    if (foreign) own.SetRoot(t.assetRoot);
    Loader l(world.types(), foreign ? own : world.assets(), &world);
    std::vector<NodeSpec> roots(1);
    std::vector<GameObject*> built;
    bool ok = l.Expand(t.root, t.file, "", "", &roots[0]) && l.faults.empty();
    if (ok) {
        // The clone goes where it is asked, whatever the template's own transform says.
        roots[0].position = glm::vec3(0.f);
        roots[0].euler = glm::vec3(0.f);
        // built receives the root, both for Process to destroy it after a fault and for the code
        // below to return it.
        ok = l.Process(roots, parent, false, &built);
    }
    faults->insert(faults->end(), l.faults.begin(), l.faults.end());
    if (!ok || built.empty()) return nullptr;
    GameObject* o = built[0];
    // Position and rotation come from the caller, while the scale stays the one the template
    // gives.
    o->transform().SetPosition(position);
    o->transform().SetRotation(rotation);
    return o;
}

}  // namespace engine
