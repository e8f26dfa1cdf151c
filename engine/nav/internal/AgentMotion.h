// An agent's state on the mesh, kept out of NavAgent.h so that the game never sees Detour.
#pragma once

#include <DetourPathCorridor.h>

#include <glm/vec3.hpp>

namespace engine {

struct AgentMotion {
    dtPathCorridor corridor;  // the polygons from the agent to its path's end
    int meshVersion = -1;     // the mesh the agent was placed on; -1 until placed
    glm::vec3 pos{0.f};       // on the mesh
    glm::vec3 written{0.f};   // last position given to the transform, to notice outside moves
    glm::vec3 vel{0.f};
    glm::vec3 request{0.f};  // the destination asked for
    glm::vec3 planned{0.f};  // the destination of the last full plan
    float remaining = 0;
    bool requested = false;  // a destination was asked for and not yet taken in
    bool hasPath = false;
    bool queued = false;  // waiting for a full plan
    bool live = false;    // enabled and active
    bool offMeshLogged = false;
    bool badPositionLogged = false;
};

}  // namespace engine
