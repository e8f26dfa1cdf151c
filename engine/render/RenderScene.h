// What the renderer draws from: the world's enabled cameras, lights, mesh renderers, jointed
// and skinned bodies and particle systems, as they register and leave. It also runs the particle
// simulation with the frame, so the effects live on headless exactly as in a window.
#pragma once

#include <vector>

#include "engine/core/World.h"

namespace engine {

class Camera;
class Light;
class MeshRenderer;
class ParticleSystem;
class HumanoidBody;
class ModelRenderer;

class RenderScene : public Subsystem {
  public:
    using Subsystem::Subsystem;

    const std::vector<Camera*>& cameras() const { return cameras_; }
    const std::vector<Light*>& lights() const { return lights_; }
    const std::vector<MeshRenderer*>& renderers() const { return renderers_; }
    const std::vector<ParticleSystem*>& particleSystems() const { return particles_; }
    const std::vector<HumanoidBody*>& bodies() const { return bodies_; }
    // Models with skinned meshes.
    const std::vector<ModelRenderer*>& models() const { return models_; }

    void Add(Camera& c) { cameras_.push_back(&c); }
    void Add(Light& l) { lights_.push_back(&l); }
    void Add(MeshRenderer& r) { renderers_.push_back(&r); }
    void Add(ParticleSystem& p) { particles_.push_back(&p); }
    void Add(HumanoidBody& b) { bodies_.push_back(&b); }
    void Add(ModelRenderer& m) { models_.push_back(&m); }
    void Remove(Camera& c) { Erase(cameras_, &c); }
    void Remove(Light& l) { Erase(lights_, &l); }
    void Remove(MeshRenderer& r) { Erase(renderers_, &r); }
    void Remove(ParticleSystem& p) { Erase(particles_, &p); }
    void Remove(HumanoidBody& b) { Erase(bodies_, &b); }
    void Remove(ModelRenderer& m) { Erase(models_, &m); }

    void AdvanceFrame(float dt) override;

  private:
    template <class T>
    static void Erase(std::vector<T*>& v, T* x) {
        for (size_t i = 0; i < v.size(); ++i)
            if (v[i] == x) {
                v.erase(v.begin() + long(i));
                return;
            }
    }
    std::vector<Camera*> cameras_;
    std::vector<Light*> lights_;
    std::vector<MeshRenderer*> renderers_;
    std::vector<ParticleSystem*> particles_;
    std::vector<HumanoidBody*> bodies_;
    std::vector<ModelRenderer*> models_;
};

}  // namespace engine
