#include "engine/render/ModelRenderer.h"

#include "engine/core/World.h"
#include "engine/render/Mesh.h"
#include "engine/render/RenderScene.h"

namespace engine {

void ModelRenderer::Describe(Type<ModelRenderer>& t) {
    t.field("model", &ModelRenderer::model);
    t.field("castShadows", &ModelRenderer::castShadows);
}

bool ModelRenderer::Palette(size_t index, std::array<glm::mat4, kMaxSkinJoints>* out) const {
    const Skinned& s = skinned_.at(index);
    for (size_t j = 0; j < s.joints.size(); ++j) {
        GameObject* o = s.joints[j].get();
        if (!o) return false;
        (*out)[j] = o->transform().localToWorld() * s.skin->inverseBind[j];
    }
    return true;
}

Transform* ModelRenderer::Node(std::string_view name) const {
    if (model) {
        int i = model->FindNode(name);
        if (i >= 0 && size_t(i) < nodes_.size())
            if (GameObject* o = nodes_[size_t(i)].get()) return &o->transform();
    }
    return nullptr;
}

void ModelRenderer::Awake() {
    Build();
}

void ModelRenderer::OnEnable() {
    Build();
    Register();
}

void ModelRenderer::Register() {
    if (skinned_.empty() || registered_) return;
    world().Service<RenderScene>().Add(*this);
    registered_ = true;
}

void ModelRenderer::OnDisable() {
    if (!registered_) return;
    registered_ = false;
    if (auto* s = world().FindService<RenderScene>()) s->Remove(*this);
}

void ModelRenderer::Build() {
    if (built_ || !model) return;
    built_ = true;
    const Model& m = *model;
    nodes_.assign(m.nodes.size(), ObjectRef());
    // Parents first: a node's object is made (or found) under its parent's.
    std::vector<int> open(m.roots.rbegin(), m.roots.rend());
    std::vector<Transform*> parentOf(m.nodes.size(), &transform());
    while (!open.empty()) {
        int i = open.back();
        open.pop_back();
        const ModelNode& n = m.nodes[size_t(i)];
        Transform* parent = parentOf[size_t(i)];
        Transform* own = nullptr;
        if (parent == &transform() && n.name == gameObject().name()) {
            own = &transform();  // the model of a prop named as its object: the object itself
        } else {
            for (Transform* c : parent->children())
                if (c->gameObject().name() == n.name) {
                    own = c;
                    break;
                }
            if (!own) own = &world().CreateObject(n.name, parent).transform();
            // The file places its nodes, made or merged, so the skin fits its joints.
            own->SetLocalPosition(n.position);
            own->SetLocalRotation(n.rotation);
            own->SetLocalScale(n.scale);
        }
        nodes_[size_t(i)] = &own->gameObject();
        for (auto c = n.children.rbegin(); c != n.children.rend(); ++c) {
            parentOf[size_t(*c)] = own;
            open.push_back(*c);
        }
    }
    for (size_t i = 0; i < m.nodes.size(); ++i) {
        const ModelNode& n = m.nodes[i];
        GameObject* o = nodes_[i].get();
        if (n.mesh < 0 || !o) continue;
        const ModelMesh& mm = m.meshes[size_t(n.mesh)];
        if (mm.mesh->skinned && n.skin >= 0) {
            Skinned s;
            s.mesh = &mm;
            s.skin = &m.skins[size_t(n.skin)];
            for (int j : s.skin->joints) s.joints.push_back(nodes_[size_t(j)]);
            s.node = o;
            skinned_.push_back(std::move(s));
            continue;
        }
        // A template that already gives the node a shape keeps it; one that gives it only a
        // renderer (for a reference to its material) has the model's mesh drawn with it.
        if (o->GetComponent<MeshFilter>()) continue;
        auto* r = o->GetComponent<MeshRenderer>();
        if (!r) {
            r = &o->AddComponent<MeshRenderer>();
            r->castShadows = castShadows;
        }
        if (r->materials.empty()) r->materials = mm.materials;
        o->AddComponent<MeshFilter>().customMesh = mm.mesh;
    }
    if (isActiveAndEnabled()) Register();  // built by hand after it was switched on
}

}  // namespace engine
