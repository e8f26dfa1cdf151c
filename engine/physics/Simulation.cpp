#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "engine/physics/internal/Records.h"

namespace engine {

void StepWorld::updateAabbs() {
    for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i)
        if (m_nonStaticRigidBodies[i]->isActive()) updateSingleAabb(m_nonStaticRigidBodies[i]);
}

void StepWorld::solveConstraints(btContactSolverInfo& info) {
    for (int i = 0; i < m_dispatcher1->getNumManifolds(); ++i) {
        btPersistentManifold* m = m_dispatcher1->getManifoldByIndexInternal(i);
        if (m->getNumContacts() == 0) continue;
        Entry* a = EntryOf(m->getBody0());
        Entry* b = EntryOf(m->getBody1());
        if (!(a && a->mixed) && !(b && b->mixed)) continue;
        const btManifoldPoint& pt = m->getContactPoint(0);
        ColliderSlot* ca = a && a->mixed ? a->Child(pt.m_index0) : nullptr;
        ColliderSlot* cb = b && b->mixed ? b->Child(pt.m_index1) : nullptr;
        if ((ca && ca->collider->isTrigger()) || (cb && cb->collider->isTrigger()))
            m->setContactProcessingThreshold(-BT_LARGE_FLOAT);
    }
    btDiscreteDynamicsWorld::solveConstraints(info);
}

namespace {
constexpr float kPrediction = 1.0f;  // of a moving box's half size, stretched ahead
}  // namespace

Simulation::Simulation(World& w) : world(w) {
    // A box that moves is stretched ahead along its motion, so that a walker takes its
    // place in the broadphase tree anew (and has its pairs looked for) only every few
    // steps; pairs whose boxes part are all dropped at the next step.
    broadphase.m_deferedcollide = false;
    broadphase.m_prediction = kPrediction;
    broadphase.m_cupdates = 100;
}

void Simulation::Log(const std::string& line) {
    world.log().Write(line);
}

}  // namespace engine
