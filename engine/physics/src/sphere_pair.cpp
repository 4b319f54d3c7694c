#include "sphere_pair.h"

#include <BulletCollision/CollisionDispatch/btCollisionDispatcher.h>
#include <BulletCollision/CollisionDispatch/btCollisionObjectWrapper.h>
#include <BulletCollision/CollisionDispatch/btManifoldResult.h>
#include <BulletCollision/CollisionShapes/btSphereShape.h>

#include <cstdlib>
#include <new>

namespace engine::physics_detail {

SpherePairAlgorithm::SpherePairAlgorithm(const btCollisionAlgorithmConstructionInfo& info,
                                         const btCollisionObjectWrapper* a, const btCollisionObjectWrapper* b)
    : btActivatingCollisionAlgorithm(info, a, b), manifold_(info.m_manifold), ownManifold_(!manifold_) {
    if (ownManifold_)
        manifold_ = m_dispatcher->getNewManifold(a->getCollisionObject(), b->getCollisionObject());
}

SpherePairAlgorithm::~SpherePairAlgorithm() {
    if (ownManifold_)
        m_dispatcher->releaseManifold(manifold_);
}

void SpherePairAlgorithm::processCollision(const btCollisionObjectWrapper* a,
                                           const btCollisionObjectWrapper* b, const btDispatcherInfo&,
                                           btManifoldResult* result) {
    result->setPersistentManifold(manifold_);
    const auto* sphereA = static_cast<const btSphereShape*>(a->getCollisionShape());
    const auto* sphereB = static_cast<const btSphereShape*>(b->getCollisionShape());
    const btVector3 diff = a->getWorldTransform().getOrigin() - b->getWorldTransform().getOrigin();
    const btScalar length = diff.length();
    const btScalar radii = sphereA->getRadius() + sphereB->getRadius();

    // The point is made afresh where the spheres now touch (a rolling ball's old point has turned away);
    // only its impulse carries over.
    const bool kept = manifold_->getNumContacts() == 1;
    const btScalar impulse = kept ? manifold_->getContactPoint(0).m_appliedImpulse : btScalar(0);
    manifold_->clearManifold();
    const btScalar gap = length - radii;
    const bool ahead = gap > result->m_closestPointDistanceThreshold;
    if (ahead && !MeetWithinStep(a, b, diff, radii))
        return;
    const btVector3 normalOnB = length > SIMD_EPSILON ? diff / length : btVector3(1, 0, 0);
    const btVector3 onB = b->getWorldTransform().getOrigin() + sphereB->getRadius() * normalOnB;
    // A point still apart lets the solver close the gap in this step and no more; Bullet drops points
    // beyond the manifold's breaking threshold, so the threshold makes room for it.
    const btScalar breaking = manifold_->getContactBreakingThreshold();
    if (ahead)
        manifold_->setContactBreakingThreshold(gap + breaking);
    result->addContactPoint(normalOnB, onB, gap);
    manifold_->setContactBreakingThreshold(breaking);
    if (manifold_->getNumContacts() != 1)
        return;
    btManifoldPoint& point = manifold_->getContactPoint(0);
    if (kept)
        point.m_appliedImpulse = impulse;
    // It stops the two where they meet; a bounce from a distance would push them apart unseen.
    if (ahead)
        point.m_combinedRestitution = 0;
}

bool SpherePairAlgorithm::MeetWithinStep(const btCollisionObjectWrapper* a, const btCollisionObjectWrapper* b,
                                         const btVector3& diff, btScalar radii) {
    // Bullet has moved each awake body to where it would be at the end of the step, unhindered.
    const btVector3 next = a->getCollisionObject()->getInterpolationWorldTransform().getOrigin() -
                           b->getCollisionObject()->getInterpolationWorldTransform().getOrigin();
    const btVector3 motion = next - diff;
    const btScalar motion2 = motion.length2();
    const btScalar t = motion2 > SIMD_EPSILON
                           ? btClamped(-diff.dot(motion) / motion2, btScalar(0), btScalar(1))
                           : btScalar(0);
    return (diff + t * motion).length2() < radii * radii;
}

btScalar SpherePairAlgorithm::calculateTimeOfImpact(btCollisionObject*, btCollisionObject*,
                                                    const btDispatcherInfo&, btManifoldResult*) {
    return btScalar(1);
}

void SpherePairAlgorithm::getAllContactManifolds(btManifoldArray& manifolds) {
    if (ownManifold_)
        manifolds.push_back(manifold_);
}

btCollisionAlgorithm* SpherePairAlgorithm::CreateFunc::CreateCollisionAlgorithm(
    btCollisionAlgorithmConstructionInfo& info, const btCollisionObjectWrapper* a,
    const btCollisionObjectWrapper* b) {
    void* memory = info.m_dispatcher1->allocateCollisionAlgorithm(sizeof(SpherePairAlgorithm));
    return new (memory) SpherePairAlgorithm(info, a, b);
}

}  // namespace engine::physics_detail
