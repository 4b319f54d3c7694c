#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/log.h"

namespace engine {

/// Identity of a live engine object: a slot index and the slot's generation (0 = null).
struct ObjectId {
    std::uint32_t index = 0;
    std::uint32_t generation = 0;
    friend bool operator==(ObjectId, ObjectId) = default;
};

/// Base of everything a handle can refer to: game objects and components.
class Object {
  public:
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    virtual ~Object();

    /// The registry identity; stays the same for the object's whole life.
    ObjectId id() const { return id_; }
    /// True once Destroy was called on it (it is removed at the end of the frame).
    bool IsMarkedForDestroy() const { return markedForDestroy_; }

  protected:
    Object();

  private:
    friend class Engine;
    ObjectId id_;
    bool markedForDestroy_ = false;
};

namespace detail {

/// Slots of all live objects; a slot's generation grows each time it is freed.
class ObjectRegistry {
  public:
    static ObjectRegistry& Get();
    ObjectId Register(Object* object);
    void Unregister(ObjectId id);
    Object* Find(ObjectId id) const {
        if (id.index >= slots_.size())
            return nullptr;
        const Slot& slot = slots_[id.index];
        return slot.generation == id.generation ? slot.object : nullptr;
    }

  private:
    struct Slot {
        Object* object = nullptr;
        std::uint32_t generation = 1;
    };
    std::vector<Slot> slots_;
    std::vector<std::uint32_t> free_;
};

}  // namespace detail

/// Weak reference to an object; tests false once the object has been destroyed.
template <class T>
class Handle {
  public:
    Handle() = default;
    Handle(T* object) : id_(object ? static_cast<const Object*>(object)->id() : ObjectId{}) {}

    /// The object, or nullptr when it no longer exists.
    T* get() const { return static_cast<T*>(detail::ObjectRegistry::Get().Find(id_)); }
    explicit operator bool() const { return get() != nullptr; }
    /// The object; dereferencing a handle whose object is gone is a programmer error.
    T* operator->() const { return Live(); }
    T& operator*() const { return *Live(); }
    ObjectId id() const { return id_; }
    friend bool operator==(const Handle& a, const Handle& b) { return a.id_ == b.id_; }

  private:
    T* Live() const {
        T* object = get();
        TX_ASSERT(object, "dereferenced a handle whose object no longer exists");
        return object;
    }
    ObjectId id_;
};

}  // namespace engine
