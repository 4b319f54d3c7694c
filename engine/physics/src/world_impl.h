#pragma once

#include <btBulletDynamicsCommon.h>

#include <array>
#include <cstdint>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <memory>
#include <vector>

#include "engine/core/camera.h"
#include "engine/core/object.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody.h"
#include "pair_table.h"
#include "sphere_pair.h"

namespace engine::physics_detail {

struct BodyEntry;
struct ColliderEntry;
class WorldImpl;

inline btVector3 ToBt(const glm::vec3& v) {
    return {v.x, v.y, v.z};
}
inline glm::vec3 ToGlm(const btVector3& v) {
    return {v.x(), v.y(), v.z()};
}
inline btQuaternion ToBt(const glm::quat& q) {
    return {q.x, q.y, q.z, q.w};
}
inline glm::quat ToGlm(const btQuaternion& q) {
    return {q.w(), q.x(), q.y(), q.z()};
}

/// One Bullet collision object: a static collider's own, a rigid body, or the triggers of a body
/// that also has solid colliders (they need their own object because contact response is per object).
struct ObjectEntry {
    std::unique_ptr<btRigidBody> rb;
    std::unique_ptr<btCompoundShape> compound;
    std::vector<ColliderEntry*> colliders;  // by child index when there is a compound
    BodyEntry* body = nullptr;
    bool trigger = false;
    bool kinematic = false;
    bool inWorld = false;

    /// The collider of a child shape index, as Bullet reports it in contacts and ray hits.
    ColliderEntry* ColliderAt(int childIndex) const {
        if (colliders.empty())
            return nullptr;
        if (compound && childIndex >= 0 && childIndex < static_cast<int>(colliders.size())) {
            return colliders[static_cast<std::size_t>(childIndex)];
        }
        return colliders.front();
    }
};

struct ColliderEntry {
    WorldImpl* world = nullptr;
    Collider* collider = nullptr;
    GameObject* object = nullptr;  // the collider's, cached for the per-step checks
    Transform* transform = nullptr;
    std::uint32_t serial = 0;  // registration order; a fresh one each time the collider enters the world
    BodyEntry* body = nullptr;
    ObjectEntry* placed = nullptr;     // the Bullet object that holds its shape
    std::unique_ptr<ObjectEntry> own;  // a static collider's object
    int layer = 0;
    std::uint64_t stamp = 0;  // transform stamp when last placed
    glm::vec3 scale{1.0f};    // world scale the shape was built with
    std::unique_ptr<btCollisionShape> shape;
    std::vector<btScalar> meshVertices;  // a triangle mesh's data, referenced by meshArray
    std::vector<int> meshIndices;
    std::unique_ptr<btTriangleIndexVertexArray> meshArray;
    std::uint64_t order = 0;  // when it entered the world
    std::size_t index = 0;    // in WorldImpl::colliders_
    bool dirtyStatic = false;
    bool removed = false;
};

struct BodyEntry {
    WorldImpl* world = nullptr;
    Rigidbody* rigidbody = nullptr;
    GameObject* object = nullptr;  // the body's, cached for the per-step checks
    Transform* transform = nullptr;
    int layer = 0;  // of the body's object when last built
    ObjectEntry main;
    std::unique_ptr<ObjectEntry> triggers;
    std::vector<ColliderEntry*> colliders;  // in entry order
    std::uint64_t stamp = 0;
    glm::vec3 force{0.0f};            // Force-mode sum for the next step
    btVector3 meanVelocity{0, 0, 0};  // over the last 0.18 s or so
    float innerRadius = 0.0f;         // the thinnest half-size of its solid shapes
    std::uint64_t order = 0;          // when it entered the world
    std::size_t index = 0;            // in WorldImpl::bodies_
    bool dirty = false;
    bool forced = false;  // listed in WorldImpl::forced_
    bool hasChildColliders = false;
    bool planar = false;  // Z position frozen, X and Y rotation free
    bool removed = false;
};

class WorldImpl {
  public:
    WorldImpl(PhysicsWorld& owner, const PhysicsSettings& settings);
    ~WorldImpl();

    PhysicsWorld& owner() { return owner_; }
    const PhysicsSettings& settings() const { return settings_; }

    void Add(Collider& collider);
    void Remove(Collider& collider);
    void Add(Rigidbody& body);
    void Remove(Rigidbody& body);
    /// The shape or material changed; with newIdentity its present contacts end and begin afresh.
    void ColliderChanged(ColliderEntry& entry, bool newIdentity);
    /// Mass, drag, gravity or constraints changed; structural when the body must re-enter the world.
    void BodyChanged(BodyEntry& entry, bool structural);
    /// Builds everything added or changed since the last call.
    void Flush();
    void Reserve(std::size_t bodies, std::size_t colliders);
    btRigidBody& Body(BodyEntry& entry);
    /// Adds to the force applied over the next step.
    void AddForce(BodyEntry& entry, const glm::vec3& force);

    void Step(float dt);
    /// Bullet keeps these settings in globals shared by every world; set them before stepping.
    void UseGlobals() const;
    void SyncTransforms();

    bool Raycast(const Ray& ray, RaycastHit& hit, float maxDistance, std::uint32_t mask, bool triggers);
    int RaycastAll(const Ray& ray, RaycastHit* buffer, int capacity, float maxDistance, std::uint32_t mask,
                   bool triggers);
    int OverlapSphere(const glm::vec3& center, float radius, Collider** buffer, int capacity,
                      std::uint32_t mask, bool triggers);

    void IgnoreLayerCollision(int a, int b, bool ignore);
    bool LayersCollide(int a, int b) const { return (layerMasks_[a & 31] >> (b & 31)) & 1u; }
    glm::vec3 gravity() const { return gravity_; }
    void gravity(const glm::vec3& g);
    bool queriesHitTriggers = true;

    std::uint64_t stepCount() const { return stepCount_; }
    int dynamicBodyCount() const;
    int awakeBodyCount() const;

  private:
    struct PairState {
        std::uint64_t seenStep = 0;  // the last step its contact was found
        float minDistance = 0.0f;    // the closest gap of that step
    };
    struct Event {
        std::uint64_t key;
        bool trigger;
        Handle<Collider> a, b;
        Handle<Rigidbody> bodyA, bodyB;
        glm::vec3 point;
    };
    struct RayHit {
        ColliderEntry* collider;
        float fraction;
        glm::vec3 normal;
    };
    class PairFilter : public btOverlapFilterCallback {
      public:
        bool needBroadphaseCollision(btBroadphaseProxy* proxy0, btBroadphaseProxy* proxy1) const override;
        /// Set while Bullet sweeps fast bodies: static and kinematic objects stop a sweep, dynamic bodies
        /// only when the two close faster than sweepClosingSpeed (units/s).
        bool sweeping = false;
        float sweepClosingSpeed = 0.0f;

      private:
        bool Closing(const btRigidBody& a, const btRigidBody& b) const;
    };
    /// Bullet's world, with the filter told when it answers for a sweep.
    class SweptWorld : public btDiscreteDynamicsWorld {
      public:
        SweptWorld(btDispatcher* dispatcher, btBroadphaseInterface* broadphase, btConstraintSolver* solver,
                   btCollisionConfiguration* configuration, PairFilter& filter)
            : btDiscreteDynamicsWorld(dispatcher, broadphase, solver, configuration), filter_(filter) {}

      protected:
        void createPredictiveContacts(btScalar timeStep) override;
        void integrateTransforms(btScalar timeStep) override;

      private:
        PairFilter& filter_;
    };

    BodyEntry* FindOwner(Collider& collider);
    void Resolve(ColliderEntry& entry);
    void Detach(ColliderEntry& entry);
    void MarkDirty(BodyEntry& body);
    void MarkDirty(ColliderEntry& staticCollider);
    void Rebuild(BodyEntry& body);
    void RebuildStatic(ColliderEntry& entry, bool keepFrame);
    float DragToDamping(float drag) const;
    void BuildShape(ColliderEntry& entry, bool dynamicBody);
    void ApplyBodySettings(BodyEntry& body);
    void AddToWorld(ObjectEntry& object);
    void RemoveFromWorld(ObjectEntry& object);
    void FillObject(ObjectEntry& object, const std::vector<ColliderEntry*>& colliders,
                    const btTransform& frame, GameObject& frameObject);
    void PlaceFollower(BodyEntry& body);
    static void Recycle(BodyEntry& entry);
    void WakeBodiesAround(const btCollisionObject& object);
    void FreeRemoved();
    /// Takes the memory the lists can need for what is in the world, so that the steps take none.
    void ReserveLists();
    bool HasDynamicBody() const;
    /// Every body and kinematic object sleeps, and nothing moved or was pushed since the last step.
    bool Idle() const;
    /// Resets the broadphase and re-enters every object in entry order.
    void Restart();
    /// Keeps awake the slow bodies that keep moving one way; HoldIfDrifting for one awake body.
    void HoldDrifting();
    void HoldIfDrifting(BodyEntry& body) const;
    void WriteBack();
    void CollectEvents();
    void Dispatch();
    void Deliver(const Event& event, bool sideA);
    bool Accepts(const ColliderEntry& entry, std::uint32_t mask, bool triggers) const;
    void CastRay(const Ray& ray, float maxDistance, std::uint32_t mask, bool triggers, bool closestOnly);
    void FillHit(const Ray& ray, const RayHit& from, RaycastHit& hit) const;

    PhysicsWorld& owner_;
    PhysicsSettings settings_;
    glm::vec3 gravity_;
    std::array<std::uint32_t, 32> layerMasks_;

    btDefaultCollisionConfiguration configuration_;
    SpherePairAlgorithm::CreateFunc spherePairs_;
    btCollisionDispatcher dispatcher_;
    btDbvtBroadphase broadphase_;
    btSequentialImpulseConstraintSolver solver_;
    SweptWorld world_;
    PairFilter filter_;
    btEmptyShape emptyShape_;
    btSphereShape querySphere_;
    btCollisionObject queryObject_;

    std::vector<std::unique_ptr<ColliderEntry>> colliders_;
    std::vector<std::unique_ptr<BodyEntry>> bodies_;
    std::vector<std::unique_ptr<ColliderEntry>> removedColliders_;
    std::vector<std::unique_ptr<BodyEntry>> removedBodies_;
    std::vector<ColliderEntry*> statics_;  // colliders with their own static or kinematic object
    std::vector<ColliderEntry*> unresolved_;
    std::vector<BodyEntry*> dirtyBodies_;
    std::vector<ColliderEntry*> dirtyStatics_;
    std::vector<BodyEntry*> forced_;
    // Rebuilt in the order things entered the world.
    struct RebuildItem {
        std::uint64_t order;
        BodyEntry* body;
        ColliderEntry* collider;
    };
    // Working lists of Flush and the rebuilds, kept so that their memory is reused.
    std::vector<ColliderEntry*> resolving_;
    std::vector<RebuildItem> rebuilding_;
    std::vector<ColliderEntry*> solidScratch_;
    std::vector<ColliderEntry*> triggerScratch_;
    std::vector<std::unique_ptr<ColliderEntry>> spareColliders_;  // freed entries kept for the next Add
    std::vector<std::unique_ptr<BodyEntry>> spareBodies_;
    std::vector<Collider*> bodyColliders_;  // the colliders under a body being added
    bool dirty_ = false;
    bool activity_ = false;  // a kinematic moved or a collider left its place since the last event scan
    bool idle_ = true;       // no dynamic body in the world since the last restart
    std::uint32_t nextSerial_ = 1;
    std::uint64_t nextOrder_ = 1;
    std::uint64_t stepCount_ = 0;
    int awake_ = 0;  // dynamic bodies awake after the last step

    PairTable<PairState> pairs_;  // touching collider pairs
    std::vector<Event> events_;
    std::vector<RayHit> rayHits_;
    float rayLength_ = 0.0f;
    std::vector<ColliderEntry*> overlaps_;
    float dampingDt_;
    float driftKeep_;  // share of a body's mean velocity kept from one pass to the next
};

/// The world that components join when they are enabled.
WorldImpl* CurrentWorld();

}  // namespace engine::physics_detail
