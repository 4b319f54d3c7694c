#include <algorithm>

#include "engine/core/game_object.h"
#include "world_impl.h"

namespace engine::physics_detail {
namespace {

btTransform Placement(const Transform& t) {
    return btTransform(ToBt(t.rotation()), ToBt(t.position()));
}

bool ScaleChanged(const ColliderEntry& c) {
    return c.transform->lossyScale() != c.scale;
}

template <class Fn>
void SendToComponents(GameObject& object, Fn&& fn) {
    // A handler may add components; read the size each time.
    for (std::size_t i = 0; i < object.components().size(); ++i) {
        Component* component = object.components()[i].get();
        if (!component->IsMarkedForDestroy())
            fn(*component);
    }
}

}  // namespace

void WorldImpl::AddForce(BodyEntry& entry, const glm::vec3& force) {
    entry.force += force;
    if (!entry.forced) {
        entry.forced = true;
        forced_.push_back(&entry);
    }
}

void WorldImpl::Step(float dt) {
    UseGlobals();
    SyncTransforms();
    if (settings_.skipIdleSteps && Idle()) {
        ++stepCount_;
        return;
    }
    const float pass = dt / static_cast<float>(settings_.substeps);
    for (int i = 0; i < settings_.substeps; ++i) {
        // Bullet clears forces after every pass; a Force-mode force acts over the whole step.
        for (BodyEntry* b : forced_)
            b->main.rb->applyCentralForce(ToBt(b->force));
        world_.stepSimulation(pass, 0, pass);
        // After the last pass WriteBack holds them, in the loop it runs anyway.
        if (i + 1 < settings_.substeps)
            HoldDrifting();
    }
    for (BodyEntry* b : forced_) {
        b->force = glm::vec3(0.0f);
        b->forced = false;
    }
    forced_.clear();
    ++stepCount_;
    WriteBack();
    CollectEvents();
    Dispatch();
}

bool WorldImpl::Idle() const {
    // With nothing awake no contact can begin or end; a collider that left its place ends its contacts.
    if (awake_ != 0 || activity_ || !forced_.empty())
        return false;
    const btCollisionObjectArray& objects = world_.getCollisionObjectArray();
    for (int i = 0; i < objects.size(); ++i) {
        if (!objects[i]->isStaticObject() && objects[i]->isActive())
            return false;
    }
    return true;
}

void WorldImpl::SyncTransforms() {
    Flush();
    for (auto& entry : bodies_) {
        BodyEntry& b = *entry;
        const std::uint64_t stamp = b.transform->changeStamp();
        bool rebuild = b.object->layer() != b.layer;
        if (b.hasChildColliders) {
            for (const ColliderEntry* c : b.colliders) {
                if (c->object == b.object)
                    continue;
                // A child moved within the body (its stamp outgrew the body's), or changed layer.
                const std::uint64_t childStamp = c->transform->changeStamp();
                if ((childStamp > stamp && childStamp != c->stamp) || c->object->layer() != c->layer)
                    rebuild = true;
            }
        }
        if (stamp != b.stamp) {
            for (const ColliderEntry* c : b.colliders) {
                if (ScaleChanged(*c))
                    rebuild = true;
            }
        }
        if (rebuild) {
            Rebuild(b);
            continue;
        }
        if (stamp == b.stamp)
            continue;
        b.stamp = stamp;
        btRigidBody& rb = *b.main.rb;
        const btTransform target = Placement(*b.transform);
        rb.setWorldTransform(target);
        // A kinematic body keeps its last placement as the start of this step's motion: Bullet turns
        // the move into the velocity that pushes the bodies in its way.
        if (!b.main.kinematic)
            rb.setInterpolationWorldTransform(target);
        rb.activate(true);
        if (b.main.kinematic)
            activity_ = true;
        if (b.triggers)
            PlaceFollower(b);
    }
    // Backwards: a collider moved under a body leaves the list.
    for (std::size_t i = statics_.size(); i-- > 0;) {
        ColliderEntry& c = *statics_[i];
        const std::uint64_t stamp = c.transform->changeStamp();
        if (c.object->layer() != c.layer) {
            MarkDirty(c);
            continue;
        }
        if (stamp == c.stamp)
            continue;
        if (FindOwner(*c.collider)) {
            // Moved under a rigid body.
            Resolve(c);
            continue;
        }
        if (ScaleChanged(c)) {
            RebuildStatic(c, false);
            continue;
        }
        c.stamp = stamp;
        ObjectEntry& object = *c.own;
        if (!object.kinematic) {
            object.kinematic = true;
            RebuildStatic(c, true);
        }
        btRigidBody& rb = *object.rb;
        // Bodies asleep on it are woken where it was: a fast slide can leave a sleeper behind before
        // any contact with the moving collider is ever found.
        WakeBodiesAround(rb);
        rb.setWorldTransform(btTransform(ToBt(c.transform->rotation()),
                                         ToBt(c.transform->TransformPoint(c.collider->center()))));
        rb.activate(true);
        activity_ = true;
    }
    Flush();
}

void WorldImpl::HoldDrifting() {
    for (auto& entry : bodies_) {
        BodyEntry& b = *entry;
        if (!b.main.kinematic && b.main.rb->isActive())
            HoldIfDrifting(b);
    }
}

void WorldImpl::HoldIfDrifting(BodyEntry& b) const {
    if (settings_.sleepDrift <= 0.0f)
        return;
    btRigidBody& rb = *b.main.rb;
    const btVector3& velocity = rb.getLinearVelocity();
    b.meanVelocity = b.meanVelocity * driftKeep_ + velocity * (1.0f - driftKeep_);
    // Bullet lets an island sleep once all its bodies want to; one that drifts holds it awake. The mean
    // lags the velocity of a ball that speeds up, or turns back on a slope, by its acceleration times the
    // window.
    const float limit = settings_.sleepDrift * settings_.sleepDrift;
    if (rb.getActivationState() == WANTS_DEACTIVATION &&
        (b.meanVelocity.length2() > limit || (velocity - b.meanVelocity).length2() > limit)) {
        rb.setActivationState(ACTIVE_TAG);
    }
}

void WorldImpl::WriteBack() {
    const float spinKeep = 1.0f / (1.0f + settings_.planarSpinDamping * Engine::kFixedDeltaTime);
    const Transform* cachedParent = nullptr;
    std::uint64_t cachedStamp = 0;
    glm::mat4 toParent(1.0f);
    glm::quat toParentRotation(1.0f, 0.0f, 0.0f, 0.0f);
    awake_ = 0;
    for (auto& entry : bodies_) {
        BodyEntry& b = *entry;
        if (b.main.kinematic)
            continue;
        btRigidBody& rb = *b.main.rb;
        if (!rb.isActive())
            continue;
        ++awake_;
        HoldIfDrifting(b);
        const btTransform& w = rb.getWorldTransform();
        const glm::vec3 position = ToGlm(w.getOrigin());
        const glm::quat rotation = ToGlm(w.getRotation());
        Transform& t = *b.transform;
        if (const Transform* parent = t.parent()) {
            // Siblings share a parent: invert its matrix once.
            if (parent != cachedParent || parent->changeStamp() != cachedStamp) {
                cachedParent = parent;
                cachedStamp = parent->changeStamp();
                toParent = glm::inverse(parent->localToWorldMatrix());
                toParentRotation = glm::inverse(parent->rotation());
            }
            t.SetLocalPosition(glm::vec3(toParent * glm::vec4(position, 1.0f)));
            t.SetLocalRotation(toParentRotation * rotation);
        } else {
            t.SetLocalPosition(position);
            t.SetLocalRotation(rotation);
        }
        b.stamp = t.changeStamp();
        if (b.planar) {
            const btVector3 spin = rb.getAngularVelocity();
            rb.setAngularVelocity(btVector3(spin.x() * spinKeep, spin.y() * spinKeep, spin.z()));
        }
        if (b.triggers)
            PlaceFollower(b);
    }
}

void WorldImpl::CollectEvents() {
    events_.clear();
    // With every body asleep and nothing moved, no contact can have begun or ended.
    if (awake_ == 0 && !activity_)
        return;
    activity_ = false;
    const float gap = settings_.contactEndGap;
    const std::uint64_t step = stepCount_;
    std::size_t seen = 0;
    bool apart = false;
    const int manifolds = dispatcher_.getNumManifolds();
    for (int i = 0; i < manifolds; ++i) {
        const btPersistentManifold* m = dispatcher_.getManifoldByIndexInternal(i);
        const int points = m->getNumContacts();
        if (points == 0)
            continue;
        const auto* o0 = static_cast<const ObjectEntry*>(m->getBody0()->getUserPointer());
        const auto* o1 = static_cast<const ObjectEntry*>(m->getBody1()->getUserPointer());
        if (!o0 || !o1)
            continue;
        int deepest = 0;
        for (int p = 1; p < points; ++p) {
            if (m->getContactPoint(p).getDistance() < m->getContactPoint(deepest).getDistance())
                deepest = p;
        }
        const btManifoldPoint& point = m->getContactPoint(deepest);
        const float distance = point.getDistance();
        ColliderEntry* a = o0->ColliderAt(point.m_index0);
        ColliderEntry* b = o1->ColliderAt(point.m_index1);
        if (!a || !b || a->removed || b->removed)
            continue;
        if (a->serial > b->serial)
            std::swap(a, b);
        const std::uint64_t key = (static_cast<std::uint64_t>(a->serial) << 32) | b->serial;
        PairState* pair = pairs_.Find(key);
        if (!pair) {
            if (distance >= settings_.contactBeginGap)
                continue;
            pairs_.Insert(key, {step, distance});
            ++seen;
            const glm::vec3 at =
                (ToGlm(point.getPositionWorldOnA()) + ToGlm(point.getPositionWorldOnB())) * 0.5f;
            events_.push_back({key, o0->trigger || o1->trigger, a->collider, b->collider,
                               a->body ? a->body->rigidbody : nullptr, b->body ? b->body->rigidbody : nullptr,
                               at});
        } else if (pair->seenStep != step) {
            pair->seenStep = step;
            pair->minDistance = distance;
            ++seen;
            apart = apart || distance > gap;
        } else {
            pair->minDistance = std::min(pair->minDistance, distance);
        }
    }
    // A pair ends once it clears the gap, or when its contact is gone (sleeping pairs keep theirs).
    if (seen != pairs_.size() || apart) {
        pairs_.EraseIf([gap, step](const PairState& p) { return p.seenStep != step || p.minDistance > gap; });
    }
}

void WorldImpl::Dispatch() {
    if (events_.empty())
        return;
    std::vector<Event> events;
    events.swap(events_);
    std::sort(events.begin(), events.end(), [](const Event& x, const Event& y) { return x.key < y.key; });
    for (const Event& event : events) {
        Deliver(event, true);
        Deliver(event, false);
    }
    events.clear();
    if (events_.empty())
        events_.swap(events);
}

void WorldImpl::Deliver(const Event& event, bool sideA) {
    Collider* self = (sideA ? event.a : event.b).get();
    Collider* other = (sideA ? event.b : event.a).get();
    // Objects deactivated (or colliders disabled) by an earlier handler hear nothing more.
    if (!self || !other || !self->isActiveAndEnabled() || !other->isActiveAndEnabled())
        return;
    if (!self->entry_ || !other->entry_)
        return;
    Rigidbody* selfBody = (sideA ? event.bodyA : event.bodyB).get();
    Rigidbody* otherBody = (sideA ? event.bodyB : event.bodyA).get();
    GameObject& selfObject = self->gameObject();
    GameObject* bodyObject =
        selfBody && &selfBody->gameObject() != &selfObject ? &selfBody->gameObject() : nullptr;
    if (event.trigger) {
        const auto send = [other](Component& c) { c.OnTriggerEnter(*other); };
        SendToComponents(selfObject, send);
        if (bodyObject)
            SendToComponents(*bodyObject, send);
    } else {
        const Collision collision{otherBody ? &otherBody->gameObject() : &other->gameObject(), other,
                                  otherBody, event.point};
        const auto send = [&collision](Component& c) { c.OnCollisionEnter(collision); };
        SendToComponents(selfObject, send);
        if (bodyObject)
            SendToComponents(*bodyObject, send);
    }
}

}  // namespace engine::physics_detail
