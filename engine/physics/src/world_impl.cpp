/*
 * Keeps a Bullet world in step with the engine's colliders and rigidbodies, which it mirrors as
 * entries. Registration, removal and changes of structure mark entries as dirty; Flush later finds
 * each collider's owner, takes the changed objects out of Bullet, rebuilds them in the order they
 * entered, and puts them back. A body becomes one Bullet object for its solid colliders and, when
 * it has triggers too, a second that follows it, while a collider without a body gets an object of
 * its own. Removed entries stay allocated until Flush has emptied the lists that point at them,
 * and are then kept for reuse. The free functions at the top are hooks that Bullet calls for
 * materials, layers and pairs.
 */
#include "world_impl.h"

#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>
#include <BulletCollision/CollisionDispatch/btCollisionObjectWrapper.h>
#include <BulletCollision/CollisionDispatch/btCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCompoundCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btManifoldResult.h>

#include <algorithm>
#include <cmath>

#include "engine/core/game_object.h"
#include "engine/core/log.h"

namespace engine::physics_detail {
namespace {

// The worlds alive now, in the order they were constructed. A static inside a function exists from
// its first use, whatever order the translation units initialise in.
std::vector<WorldImpl*>& LiveWorlds() {
    static std::vector<WorldImpl*> worlds;
    return worlds;
}

// Materials mix as the average of the two sides, not Bullet's product.
btScalar AverageFriction(const btCollisionObject* a, const btCollisionObject* b) {
    // Friction 0.6 against 0.2 gives 0.4 here, where a product would give 0.12.
    return (a->getFriction() + b->getFriction()) * btScalar(0.5);
}

btScalar AverageRestitution(const btCollisionObject* a, const btCollisionObject* b) {
    return (a->getRestitution() + b->getRestitution()) * btScalar(0.5);
}

// Child shapes of a compound carry their collider, so the layer matrix holds per collider.
bool ChildLayersCollide(const btCollisionShape* a, const btCollisionShape* b) {
    // BuildShape stores the entry as the shape's user pointer. A shape without one has no layer to
    // test, so its pair is let through.
    const auto* ca = static_cast<const ColliderEntry*>(a->getUserPointer());
    const auto* cb = static_cast<const ColliderEntry*>(b->getUserPointer());
    if (!ca || !cb)
        return true;
    return ca->world->LayersCollide(ca->layer, cb->layer);
}

// The contact margin of the world being stepped (a near callback has no user data).
btScalar gContactMargin = 0.0f;

// Bullet's default near callback, with contacts found up to the margin before two convex shapes touch.
// Compound and mesh algorithms treat a margin as a closest-points query and keep no contacts, so they
// get none.
void NearCallback(btBroadphasePair& pair, btCollisionDispatcher& dispatcher, const btDispatcherInfo& info) {
    auto* a = static_cast<btCollisionObject*>(pair.m_pProxy0->m_clientObject);
    auto* b = static_cast<btCollisionObject*>(pair.m_pProxy1->m_clientObject);
    // Beyond the broadphase filter, the dispatcher turns away pairs that need no contact now, such
    // as two objects that are both asleep or static.
    if (!dispatcher.needsCollision(a, b))
        return;
    btCollisionObjectWrapper wrapA(nullptr, a->getCollisionShape(), a, a->getWorldTransform(), -1, -1);
    btCollisionObjectWrapper wrapB(nullptr, b->getCollisionShape(), b, b->getWorldTransform(), -1, -1);
    // The algorithm is made once and cached in the pair, and contact points kept in its manifold
    // carry over to later steps. It goes when the pair goes, so an object taken out of the world
    // loses its old contacts.
    if (!pair.m_algorithm)
        pair.m_algorithm = dispatcher.findAlgorithm(&wrapA, &wrapB, nullptr, BT_CONTACT_POINT_ALGORITHMS);
    if (!pair.m_algorithm)
        return;
    btManifoldResult result(&wrapA, &wrapB);
    if (a->getCollisionShape()->isConvex() && b->getCollisionShape()->isConvex()) {
        result.m_closestPointDistanceThreshold = gContactMargin;
    }
    // This is always the discrete test, whatever mode the dispatch info asks for.
    pair.m_algorithm->processCollision(&wrapA, &wrapB, info, &result);
}

// The mean velocity of the sleep check is taken over about this long, seconds: long enough to smooth out
// the jitter of a resting pile and to show a slow but steady acceleration (a ball starting down a 3 degree
// slope lags its mean by 0.37 units/s^2 times the window, which must stay above sleepDrift), short enough
// to let a pile that has just stopped sleep soon after.
constexpr float kDriftWindow = 0.18f;

// Shapes thinner than this are not simulated reliably; keep every dimension above it.
constexpr float kMinExtent = 1.0e-4f;
// Bullet's default margin of 0.04 rounds the corners of the small boxes of a level (a box keeps its
// size, the margin lies inside it).
constexpr float kConvexMargin = 0.01f;
// A hull grows by its margin on every side; keep that growth below what the eye sees.
constexpr float kHullMargin = 0.002f;

// Neither placement carries the scale, because a Bullet transform has only a rotation and an
// origin. BuildShape works the scale into the shape's dimensions instead.
btTransform Placement(const Transform& t) {
    return btTransform(ToBt(t.rotation()), ToBt(t.position()));
}

btTransform ColliderPlacement(const Collider& collider) {
    const Transform& t = collider.transform();
    // The centre goes through the collider's whole transform, so the Bullet origin lies at the
    // centre of the shape and not at the game object.
    return btTransform(ToBt(t.rotation()), ToBt(t.TransformPoint(collider.center())));
}

float MaxAxis(const glm::vec3& v) {
    return std::max({v.x, v.y, v.z});
}

// The radius below which a fast body can skip a wall: the thinnest half-size of its shape.
float InnerRadius(const btCollisionShape& shape) {
    switch (shape.getShapeType()) {
        case SPHERE_SHAPE_PROXYTYPE:
            return static_cast<const btSphereShape&>(shape).getRadius();
        case BOX_SHAPE_PROXYTYPE: {
            const btVector3 half = static_cast<const btBoxShape&>(shape).getHalfExtentsWithMargin();
            // A box with half extents 0.5, 0.1 and 2 gives 0.1.
            return half[half.minAxis()];
        }
        case CAPSULE_SHAPE_PROXYTYPE:
            return static_cast<const btCapsuleShape&>(shape).getRadius();
        default: {
            btVector3 center;
            btScalar radius;
            shape.getBoundingSphere(center, radius);
            // Other shapes have no cheap thinnest size, so half the bounding radius is an
            // estimate: a bounding radius of 1 counts as 0.5, even for a flat hull.
            return radius * 0.5f;
        }
    }
}

}  // namespace

// The world constructed last wins. When it is destroyed the one before it becomes current again,
// and with none left the result is null.
WorldImpl* CurrentWorld() {
    auto& worlds = LiveWorlds();
    return worlds.empty() ? nullptr : worlds.back();
}

// Decides whether two objects may form a pair. The tests run from general to special: layers
// first, then two objects of the same body, then the speed test for sweeps, and last the rule for
// pairs without a dynamic body.
bool WorldImpl::PairFilter::needBroadphaseCollision(btBroadphaseProxy* proxy0,
                                                    btBroadphaseProxy* proxy1) const {
    // Both sides must accept each other. Group and mask are unions over an object's colliders, so
    // a pair may pass here and still have single children turned away by ChildLayersCollide.
    if ((proxy0->m_collisionFilterGroup & proxy1->m_collisionFilterMask) == 0 ||
        (proxy1->m_collisionFilterGroup & proxy0->m_collisionFilterMask) == 0) {
        return false;
    }
    const auto* o0 = static_cast<const ObjectEntry*>(
        static_cast<const btCollisionObject*>(proxy0->m_clientObject)->getUserPointer());
    const auto* o1 = static_cast<const ObjectEntry*>(
        static_cast<const btCollisionObject*>(proxy1->m_clientObject)->getUserPointer());
    // An object without an entry is not one of the mirrored ones, so the layer test alone decides
    // for it.
    if (!o0 || !o1)
        return true;
    // A body's solid object and its trigger follower overlap all the time and must not report each
    // other.
    if (o0->body && o0->body == o1->body)
        return false;
    const bool dynamic0 = o0->body && !o0->kinematic;
    const bool dynamic1 = o1->body && !o1->kinematic;
    // While Bullet sweeps fast bodies, two dynamic ones are considered only if they close in fast
    // enough. Outside the sweeps such a pair always passes, so ordinary contacts are unaffected.
    if (sweeping && dynamic0 && dynamic1)
        return Closing(*o0->rb, *o1->rb);
    if (dynamic0 || dynamic1)
        return true;
    // Without a dynamic body only trigger overlaps are of interest, and they need a rigid body.
    return (o0->trigger || o1->trigger) && (o0->body || o1->body);
}

// Compares the speed along the line between the centres with the limit. Both sides are multiplied
// by the distance, which saves a division: with a gap of 2 and an approach of 6 along it, 12 is
// compared with twice the limit. Bodies with coinciding centres have no direction and count as
// closing.
bool WorldImpl::PairFilter::Closing(const btRigidBody& a, const btRigidBody& b) const {
    const btVector3 gap = b.getCenterOfMassPosition() - a.getCenterOfMassPosition();
    const btVector3 approach = a.getLinearVelocity() - b.getLinearVelocity();
    const btScalar length = gap.length();
    return length <= 0 || approach.dot(gap) > sweepClosingSpeed * length;
}

void WorldImpl::SweptWorld::createPredictiveContacts(btScalar timeStep) {
    // The same filter object also serves the broadphase. The flag must be down again after the
    // base call, or slow pairs of dynamic bodies would be refused as ordinary pairs and pass
    // through each other.
    filter_.sweeping = true;
    btDiscreteDynamicsWorld::createPredictiveContacts(timeStep);
    filter_.sweeping = false;
}

void WorldImpl::SweptWorld::integrateTransforms(btScalar timeStep) {
    // Bullet sweeps again while it moves the bodies, so the flag is raised here as well as for the
    // predictive contacts.
    filter_.sweeping = true;
    btDiscreteDynamicsWorld::integrateTransforms(timeStep);
    filter_.sweeping = false;
}

WorldImpl::WorldImpl(PhysicsWorld& owner, const PhysicsSettings& settings)
    : owner_(owner),
      settings_(settings),
      gravity_(settings.gravity),
      dispatcher_(&configuration_),
      world_(&dispatcher_, &broadphase_, &solver_, &configuration_, filter_),
      querySphere_(1.0f) {
    // All 32 bits set in every mask: each layer collides with all others until
    // IgnoreLayerCollision clears a bit.
    layerMasks_.fill(~0u);
    // At least one substep, because the next line divides by the count.
    settings_.substeps = std::max(1, settings_.substeps);
    dampingDt_ = Engine::kFixedDeltaTime / static_cast<float>(settings_.substeps);
    // The share of the old mean velocity that survives one pass. With a pass of 0.01 s it is
    // exp(-0.01 / 0.18), about 0.946, so the window stays the same length in seconds whatever the
    // number of substeps.
    driftKeep_ = std::exp(-dampingDt_ / kDriftWindow);

    UseGlobals();
    // One breaking threshold for every pair: the relative one is far too small for small balls.
    dispatcher_.setDispatcherFlags(dispatcher_.getDispatcherFlags() &
                                   ~btCollisionDispatcher::CD_USE_RELATIVE_CONTACT_BREAKING_THRESHOLD);
    dispatcher_.setNearCallback(&NearCallback);
    // Replaces Bullet's own algorithm for two bare spheres. The create function is held by
    // pointer, so it has to live as long as the dispatcher uses it.
    if (settings_.keepSphereContacts)
        dispatcher_.registerCollisionCreateFunc(SPHERE_SHAPE_PROXYTYPE, SPHERE_SHAPE_PROXYTYPE,
                                                &spherePairs_);

    filter_.sweepClosingSpeed = settings_.continuousClosingSpeed;
    broadphase_.getOverlappingPairCache()->setOverlapFilterCallback(&filter_);
    world_.setGravity(ToBt(gravity_));
    // Bullet then refreshes the bounding boxes of active objects alone, which spares a large level
    // the cost of its static parts. An object moved by hand must therefore be awake for its box to
    // follow.
    world_.setForceUpdateAllAabbs(false);
    world_.getSolverInfo().m_numIterations = settings_.solverIterations;
    world_.getDispatchInfo().m_useContinuous = settings_.continuousCollision;
    queryObject_.setCollisionShape(&querySphere_);
    LiveWorlds().push_back(this);
}

// Cuts the links from the components first, so that a later Remove finds a null entry and returns.
// The Bullet objects leave the world before the entries that own them are freed, since the world
// holds plain pointers to them.
WorldImpl::~WorldImpl() {
    std::erase(LiveWorlds(), this);
    for (auto& b : bodies_) {
        b->rigidbody->entry_ = nullptr;
        RemoveFromWorld(b->main);
        if (b->triggers)
            RemoveFromWorld(*b->triggers);
    }
    for (auto& c : colliders_) {
        c->collider->entry_ = nullptr;
        if (c->own)
            RemoveFromWorld(*c->own);
    }
    // These wait for a Flush that will not come. Remove has already taken them out, and
    // RemoveFromWorld returns at once for an object that is not in the world.
    for (auto& b : removedBodies_) {
        RemoveFromWorld(b->main);
        if (b->triggers)
            RemoveFromWorld(*b->triggers);
    }
    pairs_.Clear();
    bodies_.clear();
    removedBodies_.clear();
    colliders_.clear();
    removedColliders_.clear();
}

// Bullet keeps these as variables of the whole process, not of a world. With several worlds alive,
// the last call decides for all of them, so a world has to call this again before it steps after
// another one did.
void WorldImpl::UseGlobals() const {
    gCalculateCombinedFrictionCallback = &AverageFriction;
    gCalculateCombinedRestitutionCallback = &AverageRestitution;
    gCompoundChildShapePairCallback = &ChildLayersCollide;
    gCompoundCompoundChildShapePairCallback = &ChildLayersCollide;
    gDeactivationTime = settings_.sleepTime;
    gDbvtMargin = settings_.broadphaseMargin;
    gContactBreakingThreshold = settings_.contactBreakingThreshold;
    gContactMargin = settings_.contactMargin;
}

// ---- registration ----

void WorldImpl::Add(Collider& collider) {
    // A collider belongs to one world at a time. Adding it twice, or while another world has it,
    // does nothing.
    if (collider.entry_)
        return;
    // A collider that leaves and comes back (a ball re-announcing its contacts) reuses a spare entry.
    std::unique_ptr<ColliderEntry> entry;
    if (spareColliders_.empty()) {
        entry = std::make_unique<ColliderEntry>();
    } else {
        entry = std::move(spareColliders_.back());
        spareColliders_.pop_back();
    }
    entry->world = this;
    entry->collider = &collider;
    entry->object = &collider.gameObject();
    entry->transform = &collider.transform();
    // The serial is the identity that contacts go by and is renewed whenever they must begin
    // afresh. The order is given once here and fixes the collider's place in every later rebuild.
    entry->serial = nextSerial_++;
    entry->order = nextOrder_++;
    entry->layer = collider.gameObject().layer();
    entry->index = colliders_.size();
    collider.entry_ = entry.get();
    // The owner is not looked up yet, because a body above this collider may be registered later
    // in the same step; Flush does it. The plain pointer stays valid when the unique_ptr moves,
    // since the entry itself stays where it is.
    unresolved_.push_back(entry.get());
    colliders_.push_back(std::move(entry));
    dirty_ = true;
}

void WorldImpl::Remove(Collider& collider) {
    ColliderEntry* entry = collider.entry_;
    if (!entry)
        return;
    collider.entry_ = nullptr;
    Detach(*entry);
    // Other lists, such as the unresolved and dirty ones, may still point at this entry. The flag
    // makes Flush skip it, and the memory stays until Flush has emptied those lists.
    entry->removed = true;
    entry->collider = nullptr;
    const std::size_t index = entry->index;
    removedColliders_.push_back(std::move(colliders_[index]));
    // The last entry fills the gap, so removal costs the same for any count: taking out index 1 of
    // five moves the one at index 4 to index 1. The list therefore loses its order of entry, which
    // is why each entry stores its own.
    if (index + 1 != colliders_.size()) {
        colliders_[index] = std::move(colliders_.back());
        colliders_[index]->index = index;
    }
    colliders_.pop_back();
    dirty_ = true;
}

void WorldImpl::Add(Rigidbody& body) {
    if (body.entry_)
        return;
    std::unique_ptr<BodyEntry> entry;
    if (spareBodies_.empty()) {
        entry = std::make_unique<BodyEntry>();
    } else {
        entry = std::move(spareBodies_.back());
        spareBodies_.pop_back();
    }
    entry->world = this;
    entry->rigidbody = &body;
    entry->object = &body.gameObject();
    entry->transform = &body.transform();
    entry->main.body = entry.get();
    entry->order = nextOrder_++;
    entry->index = bodies_.size();
    body.entry_ = entry.get();
    MarkDirty(*entry);
    // Colliders below may now belong to this body.
    body.gameObject().GetComponentsInChildren(bodyColliders_);
    // Colliders that were static, or that belonged to a body further up, are looked at again.
    // Those not registered here are skipped, as their own Add will queue them.
    for (Collider* collider : bodyColliders_) {
        if (collider->entry_ && collider->entry_->world == this)
            unresolved_.push_back(collider->entry_);
    }
    bodies_.push_back(std::move(entry));
}

void WorldImpl::Remove(Rigidbody& body) {
    BodyEntry* entry = body.entry_;
    if (!entry)
        return;
    body.entry_ = nullptr;
    // These fields hold what was set while no Bullet body existed. Cleared, they let the component
    // start from rest if it is added again.
    body.velocity_ = glm::vec3(0.0f);
    body.angularVelocity_ = glm::vec3(0.0f);
    body.pendingForce_ = glm::vec3(0.0f);
    RemoveFromWorld(entry->main);
    if (entry->triggers)
        RemoveFromWorld(*entry->triggers);
    // The colliders outlive their body. Each goes back to the unresolved list, so that the next
    // Flush gives it to a body further up or makes it static. Detach is not used here, because it
    // would erase from the list being walked.
    for (ColliderEntry* c : entry->colliders) {
        c->body = nullptr;
        c->placed = nullptr;
        c->serial = nextSerial_++;
        unresolved_.push_back(c);
    }
    entry->colliders.clear();
    entry->removed = true;
    activity_ = true;
    // The list holds plain pointers, and this entry will be reused for another body.
    std::erase(forced_, entry);
    const std::size_t index = entry->index;
    removedBodies_.push_back(std::move(bodies_[index]));
    if (index + 1 != bodies_.size()) {
        bodies_[index] = std::move(bodies_.back());
        bodies_[index]->index = index;
    }
    bodies_.pop_back();
    dirty_ = true;
    // Noted now and not left to Flush: if the last dynamic body goes and a new one comes before
    // the next Flush, that Flush sees a dynamic body all the same and would miss that a new round
    // has begun.
    if (!HasDynamicBody())
        idle_ = true;
}

// A new serial ends the collider's present contacts and starts new ones, while other changes keep
// them. A collider with neither a body nor an object of its own is still waiting to be resolved,
// and Resolve will mark it.
void WorldImpl::ColliderChanged(ColliderEntry& entry, bool newIdentity) {
    if (newIdentity) {
        entry.serial = nextSerial_++;
        activity_ = true;
    }
    if (entry.body) {
        MarkDirty(*entry.body);
    } else if (entry.own) {
        MarkDirty(entry);
    }
}

// Structural changes wait for a rebuild. Others, such as mass or drag, go to Bullet at once,
// unless the body is not built yet or is already dirty, in which case Rebuild applies them.
void WorldImpl::BodyChanged(BodyEntry& entry, bool structural) {
    if (structural) {
        MarkDirty(entry);
    } else if (entry.main.rb && !entry.dirty) {
        ApplyBodySettings(entry);
    }
}

// Walks from the collider's own object up to the root and takes the nearest body registered in
// this world. A collider under a wheel that has a body, itself under a car with one, belongs to
// the wheel.
BodyEntry* WorldImpl::FindOwner(Collider& collider) {
    for (Transform* t = &collider.transform(); t; t = t->parent()) {
        for (const auto& component : t->gameObject().components()) {
            auto* body = dynamic_cast<Rigidbody*>(component.get());
            if (body && body->entry_ && body->entry_->world == this)
                return body->entry_;
        }
    }
    return nullptr;
}

void WorldImpl::Resolve(ColliderEntry& entry) {
    BodyEntry* owner = FindOwner(*entry.collider);
    // If the owner is unchanged the collider keeps its serial, and with it its contacts. Being
    // queued more than once does no harm for the same reason.
    if (owner ? entry.body == owner : entry.own != nullptr)
        return;
    Detach(entry);
    entry.body = owner;
    if (owner) {
        auto& list = owner->colliders;
        // Inserted by order of entry, so the list does not depend on the order of resolving. It
        // matters beyond repeatability, because the first collider gives the body its material.
        list.insert(std::upper_bound(
                        list.begin(), list.end(), &entry,
                        [](const ColliderEntry* a, const ColliderEntry* b) { return a->order < b->order; }),
                    &entry);
        MarkDirty(*owner);
    } else {
        entry.own = std::make_unique<ObjectEntry>();
        statics_.push_back(&entry);
        MarkDirty(entry);
    }
}

void WorldImpl::Detach(ColliderEntry& entry) {
    if (entry.body) {
        std::erase(entry.body->colliders, &entry);
        MarkDirty(*entry.body);
        entry.body = nullptr;
    }
    if (entry.own) {
        // Bullet must let go of the object before the reset frees it.
        RemoveFromWorld(*entry.own);
        entry.own.reset();
        std::erase(statics_, &entry);
    }
    // A collider that was part of a built object may have had contacts, so its leaving counts as
    // activity.
    if (entry.placed)
        activity_ = true;
    entry.placed = nullptr;
    // A fresh identity: the contacts of its old place end, and new ones begin afresh.
    entry.serial = nextSerial_++;
}

void WorldImpl::MarkDirty(BodyEntry& body) {
    // The flag keeps a body from being listed, and so rebuilt, twice in one Flush.
    if (!body.dirty) {
        body.dirty = true;
        dirtyBodies_.push_back(&body);
    }
    dirty_ = true;
}

void WorldImpl::MarkDirty(ColliderEntry& staticCollider) {
    if (!staticCollider.dirtyStatic) {
        staticCollider.dirtyStatic = true;
        dirtyStatics_.push_back(&staticCollider);
    }
    dirty_ = true;
}

// Brings Bullet up to date with all changes since the last call, and returns at once if there are
// none. Ownership is settled first, since it marks more entries dirty; then come the rebuilds, and
// last the release of removed entries, once no list points at them.
void WorldImpl::Flush() {
    if (!dirty_)
        return;
    std::vector<ColliderEntry*>& unresolved = resolving_;
    // The swap leaves an empty list for new entries and lets the two buffers keep their memory
    // from one call to the next.
    unresolved.swap(unresolved_);
    for (ColliderEntry* c : unresolved) {
        if (!c->removed)
            Resolve(*c);
    }
    unresolved.clear();
    // Rebuilt in the order things entered the world, so that Bullet sees the same sequence every run.
    std::vector<RebuildItem>& items = rebuilding_;
    items.clear();
    for (BodyEntry* b : dirtyBodies_) {
        if (!b->removed)
            items.push_back({b->order, b, nullptr});
    }
    for (ColliderEntry* c : dirtyStatics_) {
        // Cleared before the test below, because a collider that has since joined a body is
        // skipped there and must still be able to enter the list again later.
        c->dirtyStatic = false;
        if (!c->removed && c->own)
            items.push_back({c->order, nullptr, c});
    }
    dirtyBodies_.clear();
    dirtyStatics_.clear();
    std::sort(items.begin(), items.end(),
              [](const RebuildItem& x, const RebuildItem& y) { return x.order < y.order; });
    // Out of the world first: a rebuilt shape may still be referenced by another dirty object.
    for (const RebuildItem& item : items) {
        if (item.body) {
            RemoveFromWorld(item.body->main);
            if (item.body->triggers)
                RemoveFromWorld(*item.body->triggers);
        } else {
            RemoveFromWorld(*item.collider->own);
        }
    }
    // The second pass builds and inserts. All changed objects are out by now, so none of them can
    // meet another's half replaced shape.
    for (const RebuildItem& item : items) {
        if (item.body) {
            item.body->dirty = false;
            Rebuild(*item.body);
        } else {
            RebuildStatic(*item.collider, false);
        }
    }
    FreeRemoved();
    ReserveLists();
    dirty_ = false;
    // Going from no dynamic body to at least one starts a new round, and the broadphase is reset
    // for it. Further dynamic bodies added during the round leave idle_ false and cause no reset.
    if (!HasDynamicBody()) {
        idle_ = true;
    } else if (idle_) {
        idle_ = false;
        Restart();
    }
}

bool WorldImpl::HasDynamicBody() const {
    // Asks the component and not the entry, whose kinematic flag is brought up to date by a
    // rebuild.
    return std::any_of(bodies_.begin(), bodies_.end(),
                       [](const auto& b) { return !b->rigidbody->isKinematic_; });
}

// Bullet's broadphase keeps a history (its trees, their incremental optimisation, its stages and
// counters) that decides the order of pairs, and so of the solver's work. Starting each new round of
// simulation from a reset broadphase, with every object re-entered in the order it first entered,
// makes a round play the same whatever the world simulated before.
void WorldImpl::Restart() {
    struct Item {
        std::uint64_t order;
        ObjectEntry* object;
    };
    std::vector<Item> items;
    for (const auto& b : bodies_) {
        if (b->main.inWorld)
            items.push_back({b->order, &b->main});
        if (b->triggers && b->triggers->inWorld)
            items.push_back({b->order, b->triggers.get()});
    }
    for (ColliderEntry* c : statics_) {
        if (c->own && c->own->inWorld)
            items.push_back({c->order, c->own.get()});
    }
    // A body and its trigger follower share one order. The stable sort keeps the body first, as
    // they were collected.
    std::stable_sort(items.begin(), items.end(),
                     [](const Item& x, const Item& y) { return x.order < y.order; });
    for (const Item& item : items)
        RemoveFromWorld(*item.object);
    TX_ASSERT(world_.getNumCollisionObjects() == 0, "the broadphase resets only once it is empty");
    broadphase_.resetPool(&dispatcher_);
    for (const Item& item : items)
        AddToWorld(*item.object);
}

void WorldImpl::ReserveLists() {
    // Room is made here, at a change of structure, so that filling these lists during a step need
    // not allocate. Both the unresolved list and the one it is swapped with need it.
    const std::size_t objects = colliders_.size() + bodies_.size();
    for (auto* list : {&unresolved_, &resolving_, &dirtyStatics_, &solidScratch_, &triggerScratch_})
        list->reserve(colliders_.size());
    dirtyBodies_.reserve(bodies_.size());
    rebuilding_.reserve(objects);
    removedColliders_.reserve(colliders_.size());
    spareColliders_.reserve(colliders_.size());
    // Each body's colliders may leave and come back in one step (balls that all turn at once).
    while (spareColliders_.size() < bodies_.size())
        spareColliders_.push_back(std::make_unique<ColliderEntry>());
}

void WorldImpl::FreeRemoved() {
    // The assignment frees the shape and the mesh data. The entry is then as good as new for the
    // next Add.
    for (auto& entry : removedColliders_) {
        *entry = ColliderEntry{};
        spareColliders_.push_back(std::move(entry));
    }
    removedColliders_.clear();
    for (auto& entry : removedBodies_) {
        Recycle(*entry);
        spareBodies_.push_back(std::move(entry));
    }
    removedBodies_.clear();
}

// Cleared for its next body, keeping the memory of its collider lists.
void WorldImpl::Recycle(BodyEntry& entry) {
    // The lists are moved out before the assignment, which would otherwise free their buffers.
    // Clearing keeps the capacity, so they return empty but with their room.
    std::vector<ColliderEntry*> colliders = std::move(entry.colliders);
    std::vector<ColliderEntry*> mainColliders = std::move(entry.main.colliders);
    entry = BodyEntry{};
    colliders.clear();
    mainColliders.clear();
    entry.colliders = std::move(colliders);
    entry.main.colliders = std::move(mainColliders);
}

// Prepares for so many more bodies and colliders on top of the present ones, so that adding them
// later need not allocate entries or grow these lists.
void WorldImpl::Reserve(std::size_t moreBodies, std::size_t moreColliders) {
    const std::size_t bodies = bodies_.size() + moreBodies;
    const std::size_t colliders = colliders_.size() + moreColliders;
    colliders_.reserve(colliders);
    bodies_.reserve(bodies);
    removedColliders_.reserve(colliders);
    removedBodies_.reserve(bodies);
    spareColliders_.reserve(colliders);
    spareBodies_.reserve(bodies);
    for (auto* list : {&unresolved_, &resolving_, &dirtyStatics_, &solidScratch_, &triggerScratch_})
        list->reserve(colliders);
    dirtyBodies_.reserve(bodies);
    forced_.reserve(bodies);
    rebuilding_.reserve(bodies + colliders);
    bodyColliders_.reserve(colliders);
    // Besides the colliders to come, each body's may leave and come back in one step.
    while (spareColliders_.size() < moreColliders + bodies)
        spareColliders_.push_back(std::make_unique<ColliderEntry>());
    // Live, removed and spare entries all count, as removed ones become spare at the next Flush.
    // With 10 live, 2 removed and 15 wanted, 3 are made.
    while (bodies_.size() + removedBodies_.size() + spareBodies_.size() < bodies)
        spareBodies_.push_back(std::make_unique<BodyEntry>());
    // A body of one collider (a ball) fills its lists without growing them.
    for (auto* list : {&removedBodies_, &spareBodies_}) {
        for (auto& entry : *list) {
            entry->colliders.reserve(1);
            entry->main.colliders.reserve(1);
        }
    }
    // Balls in a pile touch six others at most; each contact begins with an event.
    pairs_.Reserve(colliders * 4);
    events_.reserve(colliders * 2);
    rayHits_.reserve(colliders);
    overlaps_.reserve(colliders);
}

// Flushes first, so that a body just added has its Bullet object. The entry must still be
// registered. The reference outlasts rebuilds, because FillObject keeps an existing rigid body and
// exchanges its shape.
btRigidBody& WorldImpl::Body(BodyEntry& entry) {
    Flush();
    return *entry.main.rb;
}

// ---- building ----

void WorldImpl::BuildShape(ColliderEntry& entry, bool dynamicBody) {
    // Makes the Bullet shape at the collider's present scale and stores it in the entry. The
    // object that uses the old shape must be out of the world. The shape stays null for a mesh
    // without points, and callers check for that.
    const Collider& collider = *entry.collider;
    entry.scale = collider.transform().lossyScale();
    entry.layer = collider.gameObject().layer();
    // A mirrored scale must not give negative sizes. Meshes use the signed scale below, so their
    // points stay mirrored.
    const glm::vec3 s = glm::abs(entry.scale);
    // The old shape goes before the mesh data it reads.
    entry.shape.reset();
    entry.meshArray.reset();
    std::unique_ptr<btCollisionShape> shape;
    switch (collider.kind()) {
        case Collider::Kind::Sphere: {
            // A sphere cannot be stretched, so the largest axis counts: radius 0.5 under a scale
            // of (1, 2, 1) becomes 1.
            const float r = static_cast<const SphereCollider&>(collider).radius() * MaxAxis(s);
            shape = std::make_unique<btSphereShape>(std::max(r, kMinExtent));
            break;
        }
        case Collider::Kind::Box: {
            const glm::vec3 half =
                glm::max(static_cast<const BoxCollider&>(collider).size() * s * 0.5f, kMinExtent);
            auto box = std::make_unique<btBoxShape>(ToBt(half));
            // The margin lies inside the box and must not fill it. A half size of 0.004 gets a
            // margin of 0.002 instead of 0.01.
            box->setMargin(std::min(kConvexMargin, 0.5f * std::min({half.x, half.y, half.z})));
            shape = std::move(box);
            break;
        }
        case Collider::Kind::Capsule: {
            const auto& capsule = static_cast<const CapsuleCollider&>(collider);
            const int axis = std::clamp(capsule.direction(), 0, 2);
            float across = 0.0f;
            for (int i = 0; i < 3; ++i) {
                if (i != axis)
                    across = std::max(across, s[i]);
            }
            const float r = std::max(capsule.radius() * across, kMinExtent);
            // Bullet counts the height without the round caps. Height 2 with radius 0.5 leaves a
            // cylinder of 1; height 0.8 would leave less than nothing, so it becomes 0 and the
            // capsule is a sphere.
            const float cylinder = std::max(capsule.height() * s[axis] - 2.0f * r, 0.0f);
            if (axis == 0) {
                shape = std::make_unique<btCapsuleShapeX>(r, cylinder);
            } else if (axis == 1) {
                shape = std::make_unique<btCapsuleShape>(r, cylinder);
            } else {
                shape = std::make_unique<btCapsuleShapeZ>(r, cylinder);
            }
            break;
        }
        case Collider::Kind::Mesh: {
            const auto& mesh = static_cast<const MeshCollider&>(collider);
            if (mesh.points().empty())
                break;
            const auto& triangles = mesh.triangles();
            // Bullet's triangle mesh cannot be moved by forces, so a dynamic body gets the convex
            // hull even if the collider asks for a surface. Kinematic bodies and static colliders
            // keep their triangles.
            const bool surface = !mesh.convex() && !dynamicBody && triangles.size() >= 3;
            if (!surface) {
                auto hull = std::make_unique<btConvexHullShape>();
                for (const glm::vec3& p : mesh.points())
                    hull->addPoint(ToBt(p * entry.scale), false);
                // The points were added without updating the bounds each time, so this one call is
                // needed before the hull is used.
                hull->recalcLocalAabb();
                hull->optimizeConvexHull();
                hull->setMargin(kHullMargin);
                shape = std::move(hull);
                break;
            }
            entry.meshVertices.clear();
            for (const glm::vec3& p : mesh.points()) {
                const glm::vec3 v = p * entry.scale;
                entry.meshVertices.insert(entry.meshVertices.end(), {v.x, v.y, v.z});
            }
            // Drops an incomplete last triangle: 8 indices become 6.
            const std::size_t count = triangles.size() / 3 * 3;
            entry.meshIndices.clear();
            for (std::size_t i = 0; i < count; ++i) {
                // An index beyond the last vertex is clamped to it, so Bullet does not read past
                // the vertex array.
                entry.meshIndices.push_back(static_cast<int>(std::min<std::uint32_t>(
                    triangles[i], static_cast<std::uint32_t>(mesh.points().size() - 1))));
            }
            // Bullet keeps pointers into the two vectors and copies nothing. They live in the
            // entry and must not change or move while the shape exists.
            entry.meshArray = std::make_unique<btTriangleIndexVertexArray>(
                static_cast<int>(count / 3), entry.meshIndices.data(), static_cast<int>(3 * sizeof(int)),
                static_cast<int>(mesh.points().size()), entry.meshVertices.data(),
                static_cast<int>(3 * sizeof(btScalar)));
            shape = std::make_unique<btBvhTriangleMeshShape>(entry.meshArray.get(), true);
            break;
        }
    }
    if (shape)
        shape->setUserPointer(&entry);
    entry.shape = std::move(shape);
}

void WorldImpl::FillObject(ObjectEntry& object, const std::vector<ColliderEntry*>& colliders,
                           const btTransform& frame, GameObject& frameObject) {
    // Gives the object one shape for all listed colliders, and creates its rigid body the first
    // time. The object must be out of the world, because its rigid body points at the old
    // compound, freed here, until the new shape is set. An empty list leaves the empty shape, so
    // there is always one.
    object.colliders = colliders;
    object.compound.reset();
    btCollisionShape* shape = &emptyShape_;
    for (ColliderEntry* c : colliders)
        c->placed = &object;
    // A single collider needs no compound if its shape already sits at the frame. That holds on
    // the body's own object with a zero centre, or for a static collider, whose frame includes the
    // centre.
    if (colliders.size() == 1 && &colliders[0]->collider->gameObject() == &frameObject &&
        (colliders[0]->collider->center() == glm::vec3(0.0f) || !colliders[0]->body)) {
        shape = colliders[0]->shape.get();
    } else if (!colliders.empty()) {
        object.compound =
            std::make_unique<btCompoundShape>(colliders.size() > 4, static_cast<int>(colliders.size()));
        // Children are placed relative to the frame: with the frame at x = 10 and a collider at x
        // = 12, both unrotated, the child lies at x = 2. The compound gets its own bounding tree
        // above four children.
        const btTransform toLocal = frame.inverse();
        for (ColliderEntry* c : colliders)
            object.compound->addChildShape(toLocal * ColliderPlacement(*c->collider), c->shape.get());
        shape = object.compound.get();
    }
    if (!object.rb) {
        btRigidBody::btRigidBodyConstructionInfo info(0.0f, nullptr, shape);
        object.rb = std::make_unique<btRigidBody>(info);
        object.rb->setUserPointer(&object);
    } else {
        object.rb->setCollisionShape(shape);
    }
}

void WorldImpl::Rebuild(BodyEntry& b) {
    RemoveFromWorld(b.main);
    if (b.triggers)
        RemoveFromWorld(*b.triggers);
    Rigidbody& body = *b.rigidbody;
    Transform& t = body.transform();
    // Read before FillObject creates the rigid body; the first build takes over the velocities
    // stored in the component.
    const bool existing = b.main.rb != nullptr;
    // Keep the simulated placement unless the transform was moved from outside since the last step.
    const btTransform frame =
        existing && b.stamp == t.changeStamp() ? b.main.rb->getWorldTransform() : Placement(t);
    b.stamp = t.changeStamp();
    b.layer = b.object->layer();

    std::vector<ColliderEntry*>& solid = solidScratch_;
    std::vector<ColliderEntry*>& triggers = triggerScratch_;
    solid.clear();
    triggers.clear();
    b.hasChildColliders = false;
    for (ColliderEntry* c : b.colliders) {
        BuildShape(*c, !body.isKinematic_);
        c->stamp = c->collider->transform().changeStamp();
        // FillObject sets this again for the colliders it uses, so one without a shape ends up
        // placed nowhere.
        c->placed = nullptr;
        if (&c->collider->gameObject() != &body.gameObject())
            b.hasChildColliders = true;
        if (!c->shape)
            continue;
        (c->collider->isTrigger() ? triggers : solid).push_back(c);
    }
    b.main.body = &b;
    b.main.kinematic = body.isKinematic_;
    // With triggers alone, the main object itself becomes the trigger and no follower is needed.
    b.main.trigger = solid.empty() && !triggers.empty();
    FillObject(b.main, solid.empty() ? triggers : solid, frame, body.gameObject());
    btRigidBody& rb = *b.main.rb;
    rb.setWorldTransform(frame);
    rb.setInterpolationWorldTransform(frame);
    ApplyBodySettings(b);
    // Velocities and force given before the body existed are handed over once, without their
    // frozen axes for the velocities, and then cleared. Later rebuilds keep the velocity that
    // Bullet holds.
    if (!existing) {
        rb.setLinearVelocity(ToBt(body.velocity_) * rb.getLinearFactor());
        rb.setAngularVelocity(ToBt(body.angularVelocity_) * rb.getAngularFactor());
        if (body.pendingForce_ != glm::vec3(0.0f))
            AddForce(b, body.pendingForce_);
        body.velocity_ = glm::vec3(0.0f);
        body.angularVelocity_ = glm::vec3(0.0f);
        body.pendingForce_ = glm::vec3(0.0f);
    }
    // Added after the settings, because Bullet reads the collision flags when it takes a body in,
    // to tell static ones from the rest.
    AddToWorld(b.main);
    // The request is used up here, so a later rebuild wakes the body as usual.
    if (body.sleepRequested_) {
        body.sleepRequested_ = false;
        rb.setLinearVelocity(btVector3(0, 0, 0));
        rb.setAngularVelocity(btVector3(0, 0, 0));
        rb.setActivationState(ISLAND_SLEEPING);
    } else {
        rb.activate(true);
    }

    // Bullet turns contact response on or off for a whole object, so triggers beside solid
    // colliders need a second one. It is kinematic and has no push of its own; PlaceFollower moves
    // it to where the body is.
    if (!solid.empty() && !triggers.empty()) {
        if (!b.triggers)
            b.triggers = std::make_unique<ObjectEntry>();
        ObjectEntry& follower = *b.triggers;
        follower.body = &b;
        follower.kinematic = true;
        follower.trigger = true;
        FillObject(follower, triggers, frame, body.gameObject());
        follower.rb->setMassProps(0.0f, btVector3(0, 0, 0));
        follower.rb->setCollisionFlags(btCollisionObject::CF_KINEMATIC_OBJECT |
                                       btCollisionObject::CF_NO_CONTACT_RESPONSE);
        follower.rb->setWorldTransform(frame);
        follower.rb->setInterpolationWorldTransform(frame);
        AddToWorld(follower);
        follower.rb->activate(true);
    } else {
        b.triggers.reset();
    }
}

// Builds the object of a collider without a body. With keepFrame the object stays where Bullet has
// it, takes no new change stamp and wakes no neighbours; otherwise it is placed from the
// transform.
void WorldImpl::RebuildStatic(ColliderEntry& c, bool keepFrame) {
    ObjectEntry& object = *c.own;
    RemoveFromWorld(object);
    const btTransform frame =
        keepFrame && object.rb ? object.rb->getWorldTransform() : ColliderPlacement(*c.collider);
    if (!keepFrame)
        c.stamp = c.collider->transform().changeStamp();
    BuildShape(c, false);
    object.trigger = c.collider->isTrigger();
    object.body = nullptr;
    std::vector<ColliderEntry*>& own = solidScratch_;
    own.clear();
    if (c.shape)
        own.push_back(&c);
    FillObject(object, own, frame, c.collider->gameObject());
    // FillObject sets this for listed colliders only, and a collider without a shape is not
    // listed.
    c.placed = &object;
    btRigidBody& rb = *object.rb;
    rb.setMassProps(0.0f, btVector3(0, 0, 0));
    int flags =
        object.kinematic ? btCollisionObject::CF_KINEMATIC_OBJECT : btCollisionObject::CF_STATIC_OBJECT;
    if (object.trigger)
        flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    rb.setCollisionFlags(flags);
    rb.setFriction(c.collider->material().dynamicFriction);
    rb.setRestitution(c.collider->material().bounciness);
    rb.setWorldTransform(frame);
    rb.setInterpolationWorldTransform(frame);
    AddToWorld(object);
    if (object.kinematic)
        rb.activate(true);
    if (!keepFrame)
        WakeBodiesAround(rb);
}

void WorldImpl::WakeBodiesAround(const btCollisionObject& object) {
    // Sleeping bodies are not tested against anything; a collider that appears among them must wake
    // them for its present contacts to be found.
    struct Waker : btBroadphaseAabbCallback {
        bool process(const btBroadphaseProxy* proxy) override {
            auto* other = static_cast<btCollisionObject*>(proxy->m_clientObject);
            const auto* entry = static_cast<const ObjectEntry*>(other->getUserPointer());
            // Only sleeping dynamic bodies need waking. The callback returns true in any case, so
            // the search goes on to the next box.
            if (entry && entry->body && !entry->kinematic && !other->isActive())
                other->activate(true);
            return true;
        }
    } waker;
    btVector3 min;
    btVector3 max;
    object.getCollisionShape()->getAabb(object.getWorldTransform(), min, max);
    broadphase_.aabbTest(min, max, waker);
}

float WorldImpl::DragToDamping(float drag) const {
    if (drag <= 0.0f)
        return 0.0f;
    // Bullet scales velocity by (1 - d)^dt each pass; match v / (1 + drag * dt) per pass.
    const float perPass = 1.0f / (1.0f + drag * dampingDt_);
    // With drag 1 and a pass of 0.01 s, perPass is 1 / 1.01, about 0.990. Raised to the power 100
    // that is about 0.370, so the damping is 0.630, and Bullet's 0.370^0.01 gives 0.990 again.
    return std::clamp(1.0f - std::pow(perPass, 1.0f / dampingDt_), 0.0f, 1.0f);
}

// Copies the component's settings to the built rigid body. It may run at any time between
// rebuilds, so each value is set outright and none builds on an earlier call. Mass comes first, as
// gravity is stored as a force for the current mass.
void WorldImpl::ApplyBodySettings(BodyEntry& b) {
    const Rigidbody& body = *b.rigidbody;
    btRigidBody& rb = *b.main.rb;
    const bool kinematic = body.isKinematic_;
    btCollisionShape* shape = rb.getCollisionShape();
    btVector3 inertia(0, 0, 0);
    if (kinematic) {
        rb.setMassProps(0.0f, inertia);
    } else {
        if (shape != &emptyShape_) {
            shape->calculateLocalInertia(body.mass_, inertia);
        } else {
            // Without a collider there is no shape to take the inertia from, and Bullet treats
            // zero inertia as a body that cannot turn.
            inertia.setValue(0.1f * body.mass_, 0.1f * body.mass_, 0.1f * body.mass_);
        }
        rb.setMassProps(body.mass_, inertia);
    }
    // setMassProps marks a zero mass static; the flags decide what the body is.
    int flags = rb.getCollisionFlags() &
                ~(btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_KINEMATIC_OBJECT |
                  btCollisionObject::CF_NO_CONTACT_RESPONSE);
    if (kinematic)
        flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
    if (b.main.trigger)
        flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    rb.setCollisionFlags(flags);
    rb.updateInertiaTensor();

    const RigidbodyConstraints c = body.constraints_;
    const auto free = [c](RigidbodyConstraints bit) { return HasAll(c, bit) ? 0.0f : 1.0f; };
    const btVector3 linear(free(RigidbodyConstraints::FreezePositionX),
                           free(RigidbodyConstraints::FreezePositionY),
                           free(RigidbodyConstraints::FreezePositionZ));
    const btVector3 angular(free(RigidbodyConstraints::FreezeRotationX),
                            free(RigidbodyConstraints::FreezeRotationY),
                            free(RigidbodyConstraints::FreezeRotationZ));
    rb.setLinearFactor(linear);
    rb.setAngularFactor(angular);
    // The factors limit what forces and impulses add from now on. Speed already present along a
    // frozen axis has to be removed here.
    rb.setLinearVelocity(rb.getLinearVelocity() * linear);
    rb.setAngularVelocity(rb.getAngularVelocity() * angular);
    b.planar = !kinematic && linear.z() == 0.0f && angular.x() != 0.0f && angular.y() != 0.0f;

    if (body.useGravity_ && !kinematic) {
        // The flag tells Bullet whether the world's gravity may overwrite the body's own. Without
        // it, a body that ignores gravity would be given some when added to the world.
        rb.setFlags(rb.getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
        rb.setGravity(ToBt(gravity_));
    } else {
        rb.setFlags(rb.getFlags() | BT_DISABLE_WORLD_GRAVITY);
        rb.setGravity(btVector3(0, 0, 0));
    }
    rb.setDamping(DragToDamping(body.drag_), DragToDamping(body.angularDrag_));
    rb.setSleepingThresholds(settings_.sleepLinearThreshold, settings_.sleepAngularThreshold);

    b.innerRadius = 0.0f;
    if (!kinematic && !b.main.colliders.empty()) {
        // The thinnest collider decides, since it is the first that could skip a wall.
        b.innerRadius = InnerRadius(*b.main.colliders.front()->shape);
        for (const ColliderEntry* e : b.main.colliders)
            b.innerRadius = std::min(b.innerRadius, InnerRadius(*e->shape));
    }
    // Bullet sweeps a body once it moves further than this in a pass, and a threshold of 0 turns
    // sweeping off. With a factor of 0.5 and an inner radius of 0.2, sweeping starts at 0.1 units.
    rb.setCcdMotionThreshold(settings_.continuousCollision ? settings_.continuousMotion * b.innerRadius
                                                           : 0.0f);
    rb.setCcdSweptSphereRadius(0.9f * b.innerRadius);

    // A Bullet body has one friction and one bounciness, so the collider that entered first speaks
    // for all of them.
    const PhysicMaterial material =
        b.main.colliders.empty() ? PhysicMaterial{} : b.main.colliders.front()->collider->material();
    rb.setFriction(material.dynamicFriction);
    rb.setRestitution(material.bounciness);
}

void WorldImpl::AddToWorld(ObjectEntry& object) {
    if (object.inWorld || !object.rb)
        return;
    // Each collider adds its layer's bit and its layer's mask: layers 0 and 3 give group 9. An
    // object without colliders has an empty group and mask, so the pair filter refuses it
    // everything.
    std::uint32_t group = 0;
    std::uint32_t mask = 0;
    for (const ColliderEntry* c : object.colliders) {
        group |= 1u << c->layer;
        mask |= layerMasks_[static_cast<std::size_t>(c->layer)];
    }
    world_.addRigidBody(object.rb.get(), static_cast<int>(group), static_cast<int>(mask));
    object.inWorld = true;
}

// Bullet drops the object's pairs along with it, so their cached algorithms and impulses are lost
// and contacts are found anew after AddToWorld.
void WorldImpl::RemoveFromWorld(ObjectEntry& object) {
    if (!object.inWorld)
        return;
    world_.removeRigidBody(object.rb.get());
    object.inWorld = false;
}

void WorldImpl::PlaceFollower(BodyEntry& b) {
    btRigidBody& follower = *b.triggers->rb;
    follower.setWorldTransform(b.main.rb->getWorldTransform());
    // Must stay awake, since Bullet updates the bounding boxes of active objects alone. The caller
    // makes sure that the body has a follower.
    follower.activate(true);
}

// ---- settings ----

void WorldImpl::IgnoreLayerCollision(int a, int b, bool ignore) {
    // The masks have 32 bits, and a shift outside 0 to 31 would be undefined.
    if (a < 0 || a > 31 || b < 0 || b > 31)
        return;
    const auto ua = static_cast<std::size_t>(a);
    const auto ub = static_cast<std::size_t>(b);
    if (ignore) {
        // The bit is changed on both sides to keep the matrix symmetric, so the order of a and b
        // does not matter.
        layerMasks_[ua] &= ~(1u << b);
        layerMasks_[ub] &= ~(1u << a);
    } else {
        layerMasks_[ua] |= 1u << b;
        layerMasks_[ub] |= 1u << a;
    }
    // Existing pairs were filtered with the old matrix.
    for (auto& body : bodies_)
        MarkDirty(*body);
    // Colliders that belong to a body are covered by the loop above.
    for (auto& c : colliders_) {
        if (c->own)
            MarkDirty(*c);
    }
}

void WorldImpl::gravity(const glm::vec3& g) {
    gravity_ = g;
    world_.setGravity(ToBt(g));
    // Bullet passes a new gravity on to awake bodies alone, so each built body gets it here. Dirty
    // ones receive it from their rebuild.
    for (auto& b : bodies_) {
        if (b->main.rb && !b->dirty)
            ApplyBodySettings(*b);
    }
}

int WorldImpl::dynamicBodyCount() const {
    int count = 0;
    for (const auto& b : bodies_)
        count += b->rigidbody->isKinematic_ ? 0 : 1;
    return count;
}

int WorldImpl::awakeBodyCount() const {
    int count = 0;
    for (const auto& b : bodies_) {
        // A body that is not built yet has no Bullet state and is not counted until a Flush has
        // made it.
        if (!b->rigidbody->isKinematic_ && b->main.rb && b->main.rb->isActive())
            ++count;
    }
    return count;
}

}  // namespace engine::physics_detail
