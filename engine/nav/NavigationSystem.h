// The navigation of one world: its mesh, made while a scene loads from the active terrain and
// the obstacle boxes (read from the mesh shipped with the scene, assets/nav/NAME.navmesh, or
// from the cache when its geometry's hash matches, else built), and the agents that walk it.
// The mesh is never made late, when the first agent appears: that stalled play for seconds.
// A loading screen makes it on its worker thread (PrepareNavMesh) and hands it over (Adopt).
//
// How the agents move, and why: Detour's crowd is made for 20 to 30 agents, and a level can
// hold hundreds of zombies. So every agent follows its own path corridor (Detour's
// dtPathCorridor) with its own steering: seek the next corner, brake for the end, keep apart
// from neighbours found in a hashed grid (pushed out of overlaps, walking into a body turned
// into sliding past it), and slide along the mesh's edges. Full path searches are queued and
// served in order within a budget of search steps a frame (a long search goes on in the next
// frame) while the agent keeps walking its old path; a destination that moves a little only
// slides the path's end. The cost is linear in the number of agents, nothing is allocated
// per frame, and a run is the same for the same frame times. A disabled agent drops out of
// all of it (others walk through where it stands) and keeps its path for when it is back.
#pragma once

#include <glm/vec3.hpp>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/World.h"
#include "engine/nav/NavMesh.h"

namespace engine {

class NavAgent;
struct AgentMotion;

enum class NavMeshSource { None, Built, Cache, Shipped };

// A mesh made away from the main thread, with what the main thread's log should say of it.
struct PreparedNavMesh {
    uint64_t key = 0;  // the hash of the geometry it belongs to
    std::unique_ptr<NavMesh> mesh = std::make_unique<NavMesh>();
    NavMeshSource source = NavMeshSource::None;
    std::vector<std::string> log;
};

// Shipped file (when its key is the geometry's), then the cache, then a build that is cached.
// Touches no world: safe on any thread. `shippedPath` and `cacheDir` may be "".
PreparedNavMesh PrepareNavMesh(const NavGeometry& geometry, const NavBuildSettings& settings,
                               const std::string& shippedPath, const std::string& cacheDir);

class NavigationSystem : public Subsystem {
  public:
    explicit NavigationSystem(World& world);
    ~NavigationSystem() override;

    NavBuildSettings buildSettings;
    int planStepsPerFrame = 2048;  // path search steps a frame; the rest wait their turn
    float replanDistance = 1.0f;   // a destination this far from the last plan's is replanned
    float maxStep = 0.1f;          // the longest frame time the agents are moved by

    // Where built meshes are kept (DefaultNavCacheDir() until set); "" keeps none.
    void SetCacheDir(std::string dir) { cacheDir_ = std::move(dir); }
    const std::string& cacheDir() const { return cacheDir_; }

    // Makes the mesh for this geometry, from the cache when it was built before; false after
    // a log line when nothing walkable came of it.
    bool UseGeometry(const NavGeometry& geometry);
    // The same for the loaded scene's terrain and obstacle boxes.
    bool BuildFromScene();

    using MeshSource = NavMeshSource;
    MeshSource meshSource() const { return source_; }
    const NavMesh& mesh() const { return mesh_; }
    // Path searches asked for and not finished (the one under way included).
    int pendingPlans() const { return int(queue_.size()) + (planning_ ? 1 : 0); }

    // Takes a mesh prepared for the loaded scene (on the main thread).
    void Adopt(PreparedNavMesh prepared);
    // The scene being loaded gets its mesh through Adopt(): its load does not make one.
    void ExpectMesh(bool on = true) { expectMesh_ = on; }
    // False for a scene whose settings say "navigation": false (a menu with a backdrop of
    // terrain and no one walking): it gets no mesh.
    bool sceneWantsMesh() const { return sceneWantsMesh_; }
    bool waitingForMesh() const { return expectMesh_ && !meshMade_; }
    // The mesh shipped with the current scene, "" when it has none.
    std::string ShippedMeshPath() const;

    void SceneLoading(const nlohmann::json& settings) override;
    void SceneLoaded() override;
    void AdvanceFrame(float dt) override;

  private:
    friend class NavAgent;
    void Add(NavAgent& agent);
    void Remove(NavAgent& agent);
    bool Place(NavAgent& agent, glm::vec3 at, bool keepDestination);
    void TakeRequest(NavAgent& agent);
    void Enqueue(NavAgent& agent);
    bool BeginPlan(NavAgent& agent);
    void FinishPlan(NavAgent& agent);
    void RunPlans();
    void Steer(NavAgent& agent, float dt);
    void Separate();
    uint32_t CellOf(glm::vec3 p) const;
    void Write(NavAgent& agent, float dt, float groundY);
    void Step(float dt);
    void BuildGrid();

    NavMesh mesh_;
    int meshVersion_ = 0;
    bool meshMade_ = false;   // for this scene, built or found empty
    bool advancing_ = false;  // the agents move: none joins or leaves
    bool expectMesh_ = false;
    bool sceneWantsMesh_ = true;
    MeshSource source_ = MeshSource::None;
    std::string cacheDir_;
    std::vector<NavAgent*> agents_;  // in the order they joined
    std::vector<NavAgent*> queue_;   // waiting for a full plan, oldest first
    NavAgent* planning_ = nullptr;   // whose search is under way
    glm::vec3 planEnd_{0.f};
    uint32_t planEndRef_ = 0;
    struct Cell {
        uint32_t key;
        int agent;
    };
    std::vector<Cell> grid_, gridScratch_;  // live agents sorted by grid cell
    struct Body {
        glm::vec3 pos, vel;
        float radius, height;
    };
    std::vector<Body> bodies_;  // the live agents' state at the start of the step
    std::vector<NavAgent*> live_;
    std::vector<glm::vec3> push_, slide_;
    std::vector<int> contacts_;
    float cellSize_ = 2.f;
};

}  // namespace engine
