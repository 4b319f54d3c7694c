/*
 * Keeps position, rotation and scale relative to the parent and works out world values by walking
 * up the parent chain on each call, with no cache. World setters convert into the parent's space
 * and then go through the local setters, which stamp the change from one shared counter. SetParent
 * keeps both ends of the link, parent_ and the parent's children_, in step.
 */
#include "engine/core/transform.h"

#include <algorithm>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/game_object.h"

namespace engine {
namespace {
std::uint64_t gStampCounter = 0;
}

void Transform::SetLocalPosition(const glm::vec3& p) {
    localPosition_ = p;
    stamp_ = ++gStampCounter;
}

void Transform::SetLocalRotation(const glm::quat& r) {
    // Normalizing here keeps rounding errors from building up when a caller multiplies rotations
    // onto the old value again and again.
    localRotation_ = glm::normalize(r);
    stamp_ = ++gStampCounter;
}

void Transform::SetLocalScale(const glm::vec3& s) {
    localScale_ = s;
    stamp_ = ++gStampCounter;
}

glm::vec3 Transform::localEulerAngles() const {
    return glm::degrees(glm::eulerAngles(localRotation_));
}

void Transform::SetLocalEulerAngles(const glm::vec3& degrees) {
    SetLocalRotation(glm::quat(glm::radians(degrees)));
}

glm::mat4 Transform::localMatrix() const {
    // Applied to a point from right to left: scale first, then rotation, then translation.
    glm::mat4 m = glm::translate(glm::mat4(1.0f), localPosition_) * glm::mat4_cast(localRotation_);
    return glm::scale(m, localScale_);
}

glm::mat4 Transform::localToWorldMatrix() const {
    return parent_ ? parent_->localToWorldMatrix() * localMatrix() : localMatrix();
}

glm::vec3 Transform::position() const {
    // The local position already lies in the parent's space, so the parent's matrix is used and
    // this transform's own rotation and scale play no part.
    return parent_ ? glm::vec3(parent_->localToWorldMatrix() * glm::vec4(localPosition_, 1.0f))
                   : localPosition_;
}

glm::quat Transform::rotation() const {
    return parent_ ? parent_->rotation() * localRotation_ : localRotation_;
}

glm::vec3 Transform::lossyScale() const {
    // Multiplies axis by axis and ignores rotation, so under a rotated parent with uneven scale
    // this only approximates the real extent.
    return parent_ ? parent_->lossyScale() * localScale_ : localScale_;
}

void Transform::SetPosition(const glm::vec3& world) {
    SetLocalPosition(parent_ ? glm::vec3(glm::inverse(parent_->localToWorldMatrix()) * glm::vec4(world, 1.0f))
                             : world);
}

void Transform::SetRotation(const glm::quat& world) {
    // World rotation is parent times local, so the inverse of the parent's must be multiplied on
    // the left to leave the local part.
    SetLocalRotation(parent_ ? glm::inverse(parent_->rotation()) * world : world);
}

glm::vec3 Transform::TransformPoint(const glm::vec3& local) const {
    return glm::vec3(localToWorldMatrix() * glm::vec4(local, 1.0f));
}

glm::vec3 Transform::InverseTransformPoint(const glm::vec3& world) const {
    return glm::vec3(glm::inverse(localToWorldMatrix()) * glm::vec4(world, 1.0f));
}

void Transform::DetachFromParent() {
    if (!parent_)
        return;
    auto& siblings = parent_->children_;
    siblings.erase(std::find(siblings.begin(), siblings.end(), this));
    parent_ = nullptr;
}

void Transform::SetParent(Transform* parent, bool worldPositionStays) {
    // Refusing itself or a descendant as parent keeps the hierarchy free of cycles, on which the
    // upward walks would never end.
    if (parent == parent_ || parent == this || (parent && parent->IsChildOf(*this)))
        return;
    // The world values must be read before the link changes, since they are computed through
    // parent_.
    const glm::vec3 worldPosition = position();
    const glm::quat worldRotation = rotation();
    const glm::vec3 worldScale = lossyScale();
    DetachFromParent();
    parent_ = parent;
    if (parent_)
        parent_->children_.push_back(this);
    if (worldPositionStays) {
        SetPosition(worldPosition);
        SetRotation(worldRotation);
        const glm::vec3 parentScale = parent_ ? parent_->lossyScale() : glm::vec3(1.0f);
        // Divides out the new parent's scale: a world scale of 6 under a parent of 2 becomes a
        // local 3. An axis on which the parent is 0 gets 0 instead of a division by zero.
        SetLocalScale(glm::vec3(parentScale.x != 0 ? worldScale.x / parentScale.x : 0.0f,
                                parentScale.y != 0 ? worldScale.y / parentScale.y : 0.0f,
                                parentScale.z != 0 ? worldScale.z / parentScale.z : 0.0f));
    }
    // Needed when no setter ran above. As the largest stamp so far it also exceeds those of the
    // old parents, so changeStamp rises even though they have left the chain.
    stamp_ = ++gStampCounter;
    owner_->OnParentChanged();
}

// Matches one path segment per pass against direct children only, and the first child of that name
// wins. For "a/b" the slash is at 1, so "a" is looked up and two characters are dropped; "b" then
// has no slash, and its match is the result. A segment without a match gives null.
Transform* Transform::Find(std::string_view nameOrPath) const {
    const Transform* current = this;
    while (current) {
        const auto slash = nameOrPath.find('/');
        const std::string_view segment = nameOrPath.substr(0, slash);
        const Transform* next = nullptr;
        for (const Transform* child : current->children_) {
            if (child->owner_->name() == segment) {
                next = child;
                break;
            }
        }
        if (!next || slash == std::string_view::npos)
            return const_cast<Transform*>(next);
        current = next;
        nameOrPath.remove_prefix(slash + 1);
    }
    return nullptr;
}

bool Transform::IsChildOf(const Transform& ancestor) const {
    for (const Transform* t = this; t; t = t->parent_) {
        if (t == &ancestor)
            return true;
    }
    return false;
}

Transform& Transform::root() {
    Transform* t = this;
    while (t->parent_)
        t = t->parent_;
    return *t;
}

// Takes the newest stamp on the way to the root, so moving an ancestor shows up here without its
// descendants being touched.
std::uint64_t Transform::changeStamp() const {
    std::uint64_t newest = stamp_;
    for (const Transform* t = parent_; t; t = t->parent_)
        newest = std::max(newest, t->stamp_);
    return newest;
}

}  // namespace engine
