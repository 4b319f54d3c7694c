#include "engine/core/object.h"

namespace engine {

Object::Object() : id_(detail::ObjectRegistry::Get().Register(this)) {}

Object::~Object() {
    detail::ObjectRegistry::Get().Unregister(id_);
}

namespace detail {

ObjectRegistry& ObjectRegistry::Get() {
    // Never destroyed: objects held by other statics may unregister during exit.
    static ObjectRegistry* registry = new ObjectRegistry();
    return *registry;
}

ObjectId ObjectRegistry::Register(Object* object) {
    std::uint32_t index;
    if (!free_.empty()) {
        index = free_.back();
        free_.pop_back();
    } else {
        index = static_cast<std::uint32_t>(slots_.size());
        slots_.push_back({});
    }
    slots_[index].object = object;
    return {index, slots_[index].generation};
}

void ObjectRegistry::Unregister(ObjectId id) {
    if (id.index >= slots_.size() || slots_[id.index].generation != id.generation)
        return;
    Slot& slot = slots_[id.index];
    slot.object = nullptr;
    // Generation 0 stays reserved for the null handle.
    if (++slot.generation == 0)
        slot.generation = 1;
    free_.push_back(id.index);
}

}  // namespace detail
}  // namespace engine
