#include "engine/nav/NavigationSystem.h"

#include <DetourCommon.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <glm/geometric.hpp>
#include <glm/trigonometric.hpp>

#include "engine/core/Assert.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/nav/NavAgent.h"
#include "engine/nav/NavMeshCache.h"
#include "engine/nav/SceneGeometry.h"
#include "engine/nav/internal/AgentMotion.h"

namespace engine {

namespace {

constexpr int kMaxPath = 256;
constexpr int kMaxCorners = 4;
// Half sizes of the box searched for the mesh under an agent, and near a destination.
const glm::vec3 kPlaceExtents{2.f, 4.f, 2.f};
const glm::vec3 kTargetExtents{10.f, 20.f, 10.f};
const glm::vec3 kFarTargetExtents{60.f, 100.f, 60.f};
constexpr float kArrived = 0.05f;
// Bodies an agent is pushed by in one step; a crush round the player stays linear in cost.
constexpr int kMaxContacts = 6;
// What finding a destination's polygon counts against the search budget.
constexpr int kPlanStartCost = 8;

float Flat(glm::vec3 v) {
    return std::sqrt(v.x * v.x + v.z * v.z);
}

float Sane(float v) {
    return std::isfinite(v) && v > 0 ? v : 0.f;
}

// Cell coordinates are offset to stay positive, so the cells of a column sort together.
uint32_t CellKey(int x, int z) {
    return (uint32_t((x + 32768) & 0xffff) << 16) | uint32_t((z + 32768) & 0xffff);
}

}  // namespace

NavigationSystem::NavigationSystem(World& world)
    : Subsystem(world), cacheDir_(DefaultNavCacheDir()) {}

NavigationSystem::~NavigationSystem() {
    for (NavAgent* a : agents_) a->system_ = nullptr;
}

void NavigationSystem::Add(NavAgent& agent) {
    world().CheckThread();
    DEADGAZE_ASSERT(!agent.system_, "an agent added to the navigation twice");
    DEADGAZE_ASSERT(&agent.world() == &world(), "an agent of another world");
    // The frame's loops hold the agent list and the scratch reserved for it.
    DEADGAZE_ASSERT(!advancing_, "an agent added while the agents move");
    agent.system_ = this;
    agents_.push_back(&agent);
    live_.reserve(agents_.size());
    bodies_.reserve(agents_.size());
    grid_.reserve(agents_.size());
    gridScratch_.reserve(agents_.size());
    push_.reserve(agents_.size());
    slide_.reserve(agents_.size());
    contacts_.reserve(agents_.size());
    queue_.reserve(agents_.size());
}

void NavigationSystem::Remove(NavAgent& agent) {
    world().CheckThread();
    DEADGAZE_ASSERT(agent.system_ == this, "an agent removed that the navigation does not hold");
    DEADGAZE_ASSERT(!advancing_, "an agent removed while the agents move");
    agents_.erase(std::remove(agents_.begin(), agents_.end(), &agent), agents_.end());
    queue_.erase(std::remove(queue_.begin(), queue_.end(), &agent), queue_.end());
    if (planning_ == &agent) planning_ = nullptr;
    agent.system_ = nullptr;
    agent.motion_->queued = false;
}

// ---- the mesh ---------------------------------------------------------------------------

PreparedNavMesh PrepareNavMesh(const NavGeometry& geometry, const NavBuildSettings& settings,
                               const std::string& shippedPath, const std::string& cacheDir) {
    PreparedNavMesh out;
    if (geometry.empty()) return out;
    out.key = NavGeometryHash(geometry, settings);
    std::string why;
    if (!shippedPath.empty()) {
        uint64_t fileKey = 0;
        switch (ReadNavMeshFile(shippedPath, &out.key, *out.mesh, &fileKey, &why)) {
            case NavMeshFileResult::Loaded:
                out.source = NavMeshSource::Shipped;
                return out;
            case NavMeshFileResult::Corrupt:
                out.log.push_back("navigation: shipped mesh " + shippedPath + " not used (" + why +
                                  ")");
                break;
            case NavMeshFileResult::Missing:
                break;
        }
    }
    NavMeshCache cache(cacheDir);
    switch (cache.Load(out.key, *out.mesh, &why)) {
        case NavMeshCache::Result::Loaded:
            out.source = NavMeshSource::Cache;
            return out;
        case NavMeshCache::Result::Corrupt:
            out.log.push_back("navigation: cache " + cache.PathFor(out.key) + " is damaged (" +
                              why + "); rebuilding");
            break;
        case NavMeshCache::Result::Missing:
            break;
    }
    if (!out.mesh->Build(geometry, settings, &why)) {
        out.log.push_back("navigation: no mesh: " + why);
        return out;
    }
    out.source = NavMeshSource::Built;
    if (!cacheDir.empty() && !cache.Store(out.key, *out.mesh, &why))
        out.log.push_back("navigation: mesh not cached: " + why);
    return out;
}

void NavigationSystem::Adopt(PreparedNavMesh prepared) {
    meshMade_ = true;
    expectMesh_ = false;
    ++meshVersion_;
    planning_ = nullptr;
    for (auto& line : prepared.log) world().log().Write(line);
    mesh_.Swap(*prepared.mesh);
    source_ = mesh_.ready() ? prepared.source : MeshSource::None;
}

std::string NavigationSystem::ShippedMeshPath() const {
    std::string full, why;
    if (world().sceneName().empty() ||
        !world().assets().Resolve("nav/" + world().sceneName() + ".navmesh", &full, &why))
        return {};
    return full;
}

bool NavigationSystem::UseGeometry(const NavGeometry& geometry) {
    Adopt(PrepareNavMesh(geometry, buildSettings, ShippedMeshPath(), cacheDir_));
    return mesh_.ready();
}

bool NavigationSystem::BuildFromScene() {
    if (!sceneWantsMesh_) {
        Adopt(PreparedNavMesh{});
        return false;
    }
    return UseGeometry(GatherSceneGeometry(world()));
}

void NavigationSystem::SceneLoading(const nlohmann::json& settings) {
    meshMade_ = false;
    auto it = settings.find("navigation");
    sceneWantsMesh_ = it == settings.end() || !it->is_boolean() || it->get<bool>();
}

void NavigationSystem::SceneLoaded() {
    if (expectMesh_) return;  // the loading screen brings it
    BuildFromScene();
}

// ---- agents -----------------------------------------------------------------------------

bool NavigationSystem::Place(NavAgent& agent, glm::vec3 at, bool keepDestination) {
    AgentMotion& m = *agent.motion_;
    const bool wanted = m.hasPath || m.queued || m.requested;
    m.meshVersion = -1;
    m.hasPath = false;
    if (!keepDestination && m.queued) {
        queue_.erase(std::remove(queue_.begin(), queue_.end(), &agent), queue_.end());
        m.queued = false;
    }
    if (planning_ == &agent) {
        planning_ = nullptr;  // its search started from where it no longer is
        if (keepDestination) m.requested = true;
    }
    if (!mesh_.ready()) return false;
    dtPolyRef ref = 0;
    float nearest[3];
    mesh_.query()->findNearestPoly(&at.x, &kPlaceExtents.x, &mesh_.filter(), &ref, nearest);
    if (!ref) {
        if (!m.offMeshLogged)
            // A diagnostic of the scene's placement, for the log file: nothing a player can
            // act on.
            world().log().Write(LogLevel::Game, "NavAgent: " + agent.gameObject().path() +
                                                    ": not on the navigation mesh");
        m.offMeshLogged = true;
        m.written = agent.transform().position();
        return false;
    }
    m.offMeshLogged = false;
    m.corridor.reset(ref, nearest);
    m.pos = glm::vec3(nearest[0], nearest[1], nearest[2]);
    m.meshVersion = meshVersion_;
    if (keepDestination && wanted) m.requested = true;  // plan again from here
    const Terrain* terrain = ActiveTerrain(world());
    Write(agent, 0, terrain ? TerrainHeight(*terrain, m.pos) : m.pos.y);
    return true;
}

// Takes in a destination asked for since the last frame: slides the path's end when the
// point moved a little, queues a full plan when it moved more.
void NavigationSystem::TakeRequest(NavAgent& agent) {
    AgentMotion& m = *agent.motion_;
    m.requested = false;
    if (m.hasPath && !m.queued && Flat(m.request - m.planned) <= replanDistance) {
        m.corridor.moveTargetPosition(&m.request.x, mesh_.query(), &mesh_.filter());
        return;
    }
    if (m.hasPath) m.corridor.moveTargetPosition(&m.request.x, mesh_.query(), &mesh_.filter());
    Enqueue(agent);
}

// Starts the search for the agent's path; false when nothing of the mesh is near its
// destination (it then has no path).
bool NavigationSystem::BeginPlan(NavAgent& agent) {
    AgentMotion& m = *agent.motion_;
    m.queued = false;
    m.planned = m.request;
    dtNavMeshQuery& q = *mesh_.query();
    const dtQueryFilter& filter = mesh_.filter();
    planEndRef_ = 0;
    q.findNearestPoly(&m.request.x, &kTargetExtents.x, &filter, &planEndRef_, &planEnd_.x);
    if (!planEndRef_)
        q.findNearestPoly(&m.request.x, &kFarTargetExtents.x, &filter, &planEndRef_, &planEnd_.x);
    if (!planEndRef_ ||
        dtStatusFailed(q.initSlicedFindPath(m.corridor.getFirstPoly(), planEndRef_,
                                            m.corridor.getPos(), &planEnd_.x, &filter))) {
        m.hasPath = false;
        m.remaining = 0;
        return false;
    }
    return true;
}

// Hands the found path to the agent. It may have walked on while the search ran over
// several frames: the path is taken from the polygon it stands on now.
void NavigationSystem::FinishPlan(NavAgent& agent) {
    AgentMotion& m = *agent.motion_;
    dtNavMeshQuery& q = *mesh_.query();
    dtPolyRef path[kMaxPath];
    int n = 0;
    q.finalizeSlicedFindPath(path, &n, kMaxPath);
    if (!m.live) {
        m.requested = true;  // asked again once it is back
        return;
    }
    if (n == 0) {
        m.hasPath = false;
        return;
    }
    int from = 0;
    while (from < n && path[from] != m.corridor.getFirstPoly()) ++from;
    if (from == n) {
        Enqueue(agent);  // walked off the searched route: search again
        return;
    }
    glm::vec3 end = planEnd_;
    if (path[n - 1] != planEndRef_) q.closestPointOnPoly(path[n - 1], &end.x, &end.x, nullptr);
    m.corridor.setCorridor(&end.x, path + from, n - from);
    m.hasPath = true;
}

void NavigationSystem::Enqueue(NavAgent& agent) {
    if (agent.motion_->queued) return;
    agent.motion_->queued = true;
    queue_.push_back(&agent);
}

// Serves the queue in order within the frame's budget of search steps; a search that needs
// more goes on in the next frame.
void NavigationSystem::RunPlans() {
    dtNavMeshQuery& q = *mesh_.query();
    int budget = planStepsPerFrame;
    size_t served = 0;
    while (budget > 0) {
        if (!planning_) {
            if (served == queue_.size()) break;
            NavAgent* a = queue_[served++];
            AgentMotion& m = *a->motion_;
            if (!m.live || m.meshVersion != meshVersion_) {
                m.queued = false;
                m.requested = true;  // keep the wish for when it is back
                continue;
            }
            budget -= kPlanStartCost;
            if (BeginPlan(*a)) planning_ = a;
            continue;
        }
        int done = 0;
        dtStatus status = q.updateSlicedFindPath(budget, &done);
        budget -= std::max(done, 1);
        if (dtStatusInProgress(status)) break;
        NavAgent* a = planning_;
        planning_ = nullptr;
        FinishPlan(*a);
    }
    queue_.erase(queue_.begin(), queue_.begin() + long(served));
}

// Sets the velocity the agent wants: towards the next corner at its speed, braking so that it
// comes to rest at the stopping distance.
void NavigationSystem::Steer(NavAgent& agent, float dt) {
    AgentMotion& m = *agent.motion_;
    // A speed or acceleration that is negative or not a number stands the agent still
    // rather than sending a broken position to Detour.
    const float speed = Sane(agent.speed), acceleration = Sane(agent.acceleration);
    const float stopping = Sane(agent.stoppingDistance);
    glm::vec3 desired(0.f);
    if (m.hasPath) {
        float corners[kMaxCorners * 3];
        unsigned char flags[kMaxCorners];
        dtPolyRef polys[kMaxCorners];
        int n = m.corridor.findCorners(corners, flags, polys, kMaxCorners, mesh_.query(),
                                       &mesh_.filter());
        glm::vec3 at = m.pos, next = at;
        float remaining = 0;
        bool reachesEnd = n == 0;
        for (int i = 0; i < n; ++i) {
            glm::vec3 c(corners[i * 3], corners[i * 3 + 1], corners[i * 3 + 2]);
            if (i == 0) next = c;
            remaining += Flat(c - at);
            at = c;
            if (flags[i] & DT_STRAIGHTPATH_END) reachesEnd = true;
        }
        if (!reachesEnd) {
            const float* t = m.corridor.getTarget();
            remaining += Flat(glm::vec3(t[0], t[1], t[2]) - at);
        }
        m.remaining = remaining;
        float top = speed;
        if (remaining <= std::max(stopping, kArrived))
            top = 0;
        else
            top = std::min(top, std::sqrt(2.f * acceleration * (remaining - stopping)));
        glm::vec3 dir = next - m.pos;
        dir.y = 0;
        float len = Flat(dir);
        if (agent.isStopped) top = 0;
        if (len > 1e-4f && top > 0) desired = dir / len * top;
    }
    glm::vec3 dv = desired - m.vel;
    dv.y = 0;
    float maxDv = acceleration * dt;
    float l = Flat(dv);
    if (l > maxDv && l > 0) dv *= maxDv / l;
    m.vel += dv;
    m.vel.y = 0;
}

void NavigationSystem::BuildGrid() {
    bodies_.clear();
    grid_.clear();
    float widest = 0.25f;
    for (NavAgent* a : live_) {
        bodies_.push_back({a->motion_->pos, a->motion_->vel, a->radius, a->height});
        widest = std::max(widest, a->radius);
    }
    // Cells as wide as the widest pair's reach: touching agents are in neighbouring cells.
    cellSize_ = 2.f * widest;
    for (int i = 0; i < int(bodies_.size()); ++i) grid_.push_back({CellOf(bodies_[i].pos), i});
    // A stable radix sort, a byte at a time: linear in the agents, and entries of one cell
    // stay in agent order.
    gridScratch_.resize(grid_.size());
    for (int shift = 0; shift < 32; shift += 8) {
        size_t count[257] = {};
        for (const Cell& c : grid_) ++count[((c.key >> shift) & 0xff) + 1];
        for (int b = 0; b < 256; ++b) count[b + 1] += count[b];
        for (const Cell& c : grid_) gridScratch_[count[(c.key >> shift) & 0xff]++] = c;
        grid_.swap(gridScratch_);
    }
}

uint32_t NavigationSystem::CellOf(glm::vec3 p) const {
    return CellKey(int(std::floor(p.x / cellSize_)), int(std::floor(p.z / cellSize_)));
}

// Keeps agents from walking into each other: overlapping pairs are pushed apart, each by half
// the overlap, measured before any of them moves so the order of agents does not matter.
// Each pair is met once, from the grid entry that sorts first: the rest of its own cell,
// then the cell above it and the next column.
void NavigationSystem::Separate() {
    push_.assign(bodies_.size(), glm::vec3(0.f));
    slide_.assign(bodies_.size(), glm::vec3(0.f));
    contacts_.assign(bodies_.size(), 0);
    auto byKey = [](const Cell& c, uint32_t k) { return c.key < k; };
    auto meet = [&](int i, int j) {
        const Body& a = bodies_[i];
        const Body& b = bodies_[j];
        glm::vec3 d = a.pos - b.pos;
        if (std::fabs(d.y) > std::max(a.height, b.height)) return;
        d.y = 0;
        float dist2 = d.x * d.x + d.z * d.z, reach = a.radius + b.radius;
        if (dist2 >= reach * reach) return;
        float dist = std::sqrt(dist2);
        glm::vec3 n = dist > 1e-4f ? d / dist : glm::vec3(i < j ? 1.f : -1.f, 0, 0);
        glm::vec3 half = n * (0.5f * (reach - dist));
        push_[i] += half;
        push_[j] -= half;
        // Walking into a body it touches is cut to sliding past it.
        if (float into = -glm::dot(a.vel, n); into > 0) slide_[i] += n * into;
        if (float into = glm::dot(b.vel, n); into > 0) slide_[j] -= n * into;
        ++contacts_[i];
        ++contacts_[j];
    };
    // The search for each run starts where the same run of the entry before ended: entries
    // come in key order and so do their runs, so the whole scan is one pass over the grid.
    // An agent at its cap of contacts meets no one more, so its scan stops there.
    std::vector<Cell>::const_iterator from[2] = {grid_.cbegin(), grid_.cbegin()};
    for (size_t g = 0; g < grid_.size(); ++g) {
        const int i = grid_[g].agent;
        const uint32_t key = grid_[g].key;
        for (size_t h = g + 1; h < grid_.size() && grid_[h].key == key; ++h) {
            if (contacts_[i] >= kMaxContacts) break;
            if (contacts_[grid_[h].agent] < kMaxContacts) meet(i, grid_[h].agent);
        }
        if (contacts_[i] >= kMaxContacts) continue;
        const glm::vec3 p = bodies_[i].pos;
        const int cx = int(std::floor(p.x / cellSize_)), cz = int(std::floor(p.z / cellSize_));
        // The cell above in this column, then the three cells of the next column: their keys
        // are consecutive, so one search finds each run.
        const uint32_t runs[2][2] = {{CellKey(cx, cz + 1), CellKey(cx, cz + 1)},
                                     {CellKey(cx + 1, cz - 1), CellKey(cx + 1, cz + 1)}};
        for (int r = 0; r < 2; ++r) {
            const uint32_t first = runs[r][0], last = runs[r][1];
            auto it = from[r];
            // Keys wrap at the grid's far edge; there a run can lie before the last one.
            if (it != grid_.begin() && std::prev(it)->key >= first)
                it = std::lower_bound(grid_.cbegin(), grid_.cend(), first, byKey);
            else
                while (it != grid_.end() && it->key < first) ++it;
            from[r] = it;
            for (; it != grid_.end() && it->key <= last; ++it) {
                if (contacts_[i] >= kMaxContacts) break;
                if (contacts_[it->agent] < kMaxContacts) meet(i, it->agent);
            }
        }
    }
}

void NavigationSystem::Write(NavAgent& agent, float dt, float groundY) {
    AgentMotion& m = *agent.motion_;
    Transform& t = agent.transform();
    glm::vec3 p(m.pos.x, groundY, m.pos.z);
    t.SetPosition(p);
    m.written = t.position();
    // Walkers turn about the vertical only, towards where they are going.
    if (dt > 0 && Flat(m.vel) > 0.1f && agent.angularSpeed > 0) {
        glm::vec3 f = t.forward();
        float yaw = glm::degrees(std::atan2(f.x, f.z));
        float delta = DeltaAngle(yaw, glm::degrees(std::atan2(m.vel.x, m.vel.z)));
        float most = agent.angularSpeed * dt;
        if (std::fabs(delta) > 1e-3f)
            t.SetRotation(Euler(0, yaw + std::clamp(delta, -most, most), 0));
    }
}

void NavigationSystem::Step(float dt) {
    const Terrain* terrain = ActiveTerrain(world());
    dtNavMeshQuery* q = mesh_.query();
    // Agents are taken in grid order, so neighbours that read the same tiles run together;
    // each one's result does not depend on the order.
    BuildGrid();
    for (const Cell& c : grid_) {
        Steer(*live_[c.agent], dt);
        bodies_[c.agent].vel = live_[c.agent]->motion_->vel;
    }
    Separate();
    for (const Cell& c : grid_) {
        const size_t i = size_t(c.agent);
        NavAgent& a = *live_[i];
        AgentMotion& m = *a.motion_;
        glm::vec3 slid = m.vel + slide_[i];
        float before = Flat(m.vel), after = Flat(slid);
        m.vel = after > before && after > 0 ? slid * (before / after) : slid;
        glm::vec3 from = m.pos;
        glm::vec3 to = from + m.vel * dt + push_[i];
        if (to != from) {
            m.corridor.movePosition(&to.x, q, &mesh_.filter());
            const float* p = m.corridor.getPos();
            m.pos = glm::vec3(p[0], p[1], p[2]);
        }
        // What the walls allowed is what the body did.
        glm::vec3 moved = m.pos - from - push_[i];
        moved.y = 0;
        if (Flat(moved) < Flat(m.vel * dt)) m.vel = moved / dt;
        Write(a, dt, terrain ? TerrainHeight(*terrain, m.pos) : m.pos.y);
    }
}

void NavigationSystem::AdvanceFrame(float dt) {
    // The first agent may come after the scene has loaded (a spawner's clone).
    if (!meshMade_ && !expectMesh_) BuildFromScene();
    if (!mesh_.ready() || !(dt > 0)) return;
    dt = std::min(dt, maxStep);
    advancing_ = true;
    live_.clear();
    for (NavAgent* a : agents_) {
        AgentMotion& m = *a->motion_;
        if (!m.live) continue;
        glm::vec3 now = a->transform().position();
        if (m.meshVersion != meshVersion_ || now != m.written) {
            // Moved by someone else (or new here): start again from where it stands.
            if (!std::isfinite(now.x) || !std::isfinite(now.y) || !std::isfinite(now.z)) {
                if (!m.badPositionLogged)
                    world().log().Write("NavAgent: " + a->gameObject().path() +
                                        ": refused a position that is not finite");
                m.badPositionLogged = true;
                m.meshVersion = -1;
                continue;
            }
            m.badPositionLogged = false;
            if (!Place(*a, now, true)) continue;
        }
        if (m.requested) TakeRequest(*a);
        live_.push_back(a);
    }
    RunPlans();
    Step(dt);
    advancing_ = false;
}

}  // namespace engine
