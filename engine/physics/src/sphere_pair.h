#pragma once

#include <BulletCollision/CollisionDispatch/btActivatingCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCollisionCreateFunc.h>
#include <LinearMath/btVector3.h>

namespace engine::physics_detail {

/// Two spheres touch at one point. Bullet's own sphere pair clears its contact every step, so the solver
/// starts each step from nothing and a pile of balls converges slowly, sinking into itself; this one keeps
/// the point's impulse from step to step (warm starting), so that the solver starts where it stopped. Two
/// balls that would pass into each other within the step get their point while still apart, so that the
/// solver stops them where they meet instead of pushing them out of a deep overlap afterwards.
class SpherePairAlgorithm final : public btActivatingCollisionAlgorithm {
  public:
    SpherePairAlgorithm(const btCollisionAlgorithmConstructionInfo& info, const btCollisionObjectWrapper* a,
                        const btCollisionObjectWrapper* b);
    ~SpherePairAlgorithm() override;
    SpherePairAlgorithm(const SpherePairAlgorithm&) = delete;
    SpherePairAlgorithm& operator=(const SpherePairAlgorithm&) = delete;

    void processCollision(const btCollisionObjectWrapper* a, const btCollisionObjectWrapper* b,
                          const btDispatcherInfo& info, btManifoldResult* result) override;
    btScalar calculateTimeOfImpact(btCollisionObject* a, btCollisionObject* b, const btDispatcherInfo& info,
                                   btManifoldResult* result) override;
    void getAllContactManifolds(btManifoldArray& manifolds) override;

    struct CreateFunc final : btCollisionAlgorithmCreateFunc {
        btCollisionAlgorithm* CreateCollisionAlgorithm(btCollisionAlgorithmConstructionInfo& info,
                                                       const btCollisionObjectWrapper* a,
                                                       const btCollisionObjectWrapper* b) override;
    };

  private:
    static bool MeetWithinStep(const btCollisionObjectWrapper* a, const btCollisionObjectWrapper* b,
                               const btVector3& diff, btScalar radii);

    btPersistentManifold* manifold_;
    bool ownManifold_;
};

}  // namespace engine::physics_detail
