/*
 * Answers ray and sphere queries against the Bullet world and turns the results into colliders.
 * Both kinds of query call Flush first, so pending changes count, then filter twice: MayAccept
 * drops whole objects early, and Accepts judges the single collider that was hit. Results gather
 * in member lists that the next query clears, and are sorted and stripped of duplicates before
 * being copied out. FillHit reads the rayLength_ left by CastRay, so it must follow the cast that
 * made its hit.
 */
#include <algorithm>

#include "engine/core/game_object.h"
#include "world_impl.h"

namespace engine::physics_detail {
namespace {

// Longer rays lose too much precision in Bullet's single-precision ray tests.
constexpr float kMaxRayLength = 1.0e4f;

const ObjectEntry* EntryOf(const btCollisionObject* object) {
    return static_cast<const ObjectEntry*>(object->getUserPointer());
}

// Object-level prefilter: some collider of the object is on a wanted layer, and triggers are wanted
// or the object has none.
bool MayAccept(const btBroadphaseProxy* proxy, std::uint32_t mask, bool triggers) {
    const ObjectEntry* object = EntryOf(static_cast<const btCollisionObject*>(proxy->m_clientObject));
    if (!object)
        return false;
    // The group can hold several layer bits, so passing here settles nothing about a single
    // collider. With colliders on layers 2 and 5 the group is 0x24; a mask of 0x20 passes, and
    // Accepts later refuses the layer 2 collider.
    if ((static_cast<std::uint32_t>(proxy->m_collisionFilterGroup) & mask) == 0)
        return false;
    return triggers || !object->trigger;
}

}  // namespace

bool WorldImpl::Accepts(const ColliderEntry& entry, std::uint32_t mask, bool triggers) const {
    // The trigger test below dereferences placed, so a collider that no Bullet object holds must
    // be refused first.
    if (entry.removed || !entry.placed)
        return false;
    if (((1u << entry.layer) & mask) == 0)
        return false;
    return triggers || !entry.placed->trigger;
}

void WorldImpl::CastRay(const Ray& ray, float maxDistance, std::uint32_t mask, bool triggers,
                        bool closestOnly) {
    Flush();
    rayHits_.clear();
    const float length = std::min(maxDistance, kMaxRayLength);
    const float directionLength = glm::length(ray.direction);
    // Negated comparisons refuse NaN along with zero and negative values. The hit list is already
    // cleared, so callers see a miss.
    if (!(length > 0.0f) || !(directionLength > 0.0f))
        return;
    const glm::vec3 direction = ray.direction / directionLength;

    struct Callback : btCollisionWorld::RayResultCallback {
        const WorldImpl* world;
        std::uint32_t mask;
        bool triggers;
        bool closestOnly;
        std::vector<RayHit>* hits;
        bool needsCollision(btBroadphaseProxy* proxy) const override {
            return MayAccept(proxy, mask, triggers);
        }
        // Bullet takes the returned fraction as the limit for further hits. Shrinking it for
        // closestOnly cuts off what lies farther, while leaving it alone keeps hits coming for
        // RaycastAll. A refused collider returns the old limit, so it does not hide what is behind
        // it.
        btScalar addSingleResult(btCollisionWorld::LocalRayResult& result, bool normalInWorldSpace) override {
            const ObjectEntry* object = EntryOf(result.m_collisionObject);
            // With an index of -1, or with no compound on the object, ColliderAt falls back to the
            // first collider.
            const int child = result.m_localShapeInfo ? result.m_localShapeInfo->m_triangleIndex : -1;
            ColliderEntry* collider = object->ColliderAt(child);
            // A ray that starts inside a shape does not hit it.
            if (!collider || !world->Accepts(*collider, mask, triggers) || result.m_hitFraction <= 0.0f) {
                return m_closestHitFraction;
            }
            const btVector3 normal =
                normalInWorldSpace
                    ? result.m_hitNormalLocal
                    : result.m_collisionObject->getWorldTransform().getBasis() * result.m_hitNormalLocal;
            hits->push_back({collider, result.m_hitFraction, ToGlm(normal.normalized())});
            if (closestOnly) {
                m_closestHitFraction = result.m_hitFraction;
                m_collisionObject = result.m_collisionObject;
            }
            return m_closestHitFraction;
        }
    } callback;
    callback.world = this;
    callback.mask = mask;
    callback.triggers = triggers;
    callback.closestOnly = closestOnly;
    callback.hits = &rayHits_;
    rayLength_ = length;
    world_.rayTest(ToBt(ray.origin), ToBt(ray.origin + direction * length), callback);

    // One hit per collider, its nearest, then nearest first; ties by the collider's age.
    std::sort(rayHits_.begin(), rayHits_.end(), [](const RayHit& x, const RayHit& y) {
        // Grouping by serial puts a collider's hits side by side, as std::unique needs, with the
        // nearest first so that it survives. Hits of serial 4 at 0.5, 7 at 0.2 and 4 at 0.3 become
        // 4 at 0.3 and 7 at 0.2; the second sort then puts 7 in front.
        return x.collider->serial != y.collider->serial ? x.collider->serial < y.collider->serial
                                                        : x.fraction < y.fraction;
    });
    rayHits_.erase(std::unique(rayHits_.begin(), rayHits_.end(),
                               [](const RayHit& x, const RayHit& y) { return x.collider == y.collider; }),
                   rayHits_.end());
    std::sort(rayHits_.begin(), rayHits_.end(), [](const RayHit& x, const RayHit& y) {
        return x.fraction != y.fraction ? x.fraction < y.fraction : x.collider->serial < y.collider->serial;
    });
}

void WorldImpl::FillHit(const Ray& ray, const RayHit& from, RaycastHit& hit) const {
    Collider* collider = from.collider->collider;
    Rigidbody* body = from.collider->body ? from.collider->body->rigidbody : nullptr;
    hit.collider = collider;
    hit.rigidbody = body;
    hit.gameObject = body ? &body->gameObject() : &collider->gameObject();
    // The fraction is of the clamped length: with a length of 50, a fraction of 0.3 gives 15.
    hit.distance = from.fraction * rayLength_;
    hit.point = ray.origin + glm::normalize(ray.direction) * hit.distance;
    hit.normal = from.normal;
}

bool WorldImpl::Raycast(const Ray& ray, RaycastHit& hit, float maxDistance, std::uint32_t mask,
                        bool triggers) {
    CastRay(ray, maxDistance, mask, triggers, true);
    if (rayHits_.empty())
        return false;
    // A closest-only cast can still record several hits while its limit shrinks; the front is the
    // nearest because CastRay sorted them.
    FillHit(ray, rayHits_.front(), hit);
    return true;
}

int WorldImpl::RaycastAll(const Ray& ray, RaycastHit* buffer, int capacity, float maxDistance,
                          std::uint32_t mask, bool triggers) {
    if (!buffer || capacity <= 0)
        return 0;
    CastRay(ray, maxDistance, mask, triggers, false);
    // The list is sorted nearest first, so a short buffer loses the farthest hits: five hits with
    // a capacity of 3 return the nearest three.
    const int count = std::min(capacity, static_cast<int>(rayHits_.size()));
    for (int i = 0; i < count; ++i)
        FillHit(ray, rayHits_[static_cast<std::size_t>(i)], buffer[i]);
    return count;
}

int WorldImpl::OverlapSphere(const glm::vec3& center, float radius, Collider** buffer, int capacity,
                             std::uint32_t mask, bool triggers) {
    if (!buffer || capacity <= 0 || !(radius > 0.0f))
        return 0;
    Flush();
    overlaps_.clear();
    querySphere_.setUnscaledRadius(radius);
    queryObject_.setWorldTransform(btTransform(btQuaternion::getIdentity(), ToBt(center)));

    struct Callback : btCollisionWorld::ContactResultCallback {
        const WorldImpl* world;
        const btCollisionObject* query;
        std::uint32_t mask;
        bool triggers;
        std::vector<ColliderEntry*>* found;
        bool needsCollision(btBroadphaseProxy* proxy) const override {
            return MayAccept(proxy, mask, triggers);
        }
        btScalar addSingleResult(btManifoldPoint& point, const btCollisionObjectWrapper* wrap0, int,
                                 int index0, const btCollisionObjectWrapper* wrap1, int,
                                 int index1) override {
            // A positive distance is a gap between the shapes; exact touching, at zero, counts as
            // overlap.
            if (point.getDistance() > 0.0f)
                return 0.0f;
            // The query sphere may be on either side of the pair, so the other side's object and
            // child index must be picked together.
            const bool queryFirst = wrap0->getCollisionObject() == query;
            const ObjectEntry* object = EntryOf((queryFirst ? wrap1 : wrap0)->getCollisionObject());
            if (!object)
                return 0.0f;
            ColliderEntry* collider = object->ColliderAt(queryFirst ? index1 : index0);
            if (collider && world->Accepts(*collider, mask, triggers))
                found->push_back(collider);
            return 0.0f;
        }
    } callback;
    callback.world = this;
    callback.query = &queryObject_;
    callback.mask = mask;
    callback.triggers = triggers;
    callback.found = &overlaps_;
    world_.contactTest(&queryObject_, callback);

    // A collider is recorded once per contact point, so duplicates are brought together here and
    // then dropped. The order is by serial, not distance: serials 9, 4, 9 become 4, 9, and a
    // capacity of 1 keeps only 4.
    std::sort(overlaps_.begin(), overlaps_.end(),
              [](const ColliderEntry* x, const ColliderEntry* y) { return x->serial < y->serial; });
    overlaps_.erase(std::unique(overlaps_.begin(), overlaps_.end()), overlaps_.end());
    const int count = std::min(capacity, static_cast<int>(overlaps_.size()));
    for (int i = 0; i < count; ++i)
        buffer[i] = overlaps_[static_cast<std::size_t>(i)]->collider;
    return count;
}

}  // namespace engine::physics_detail
