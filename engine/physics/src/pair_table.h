#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace engine::physics_detail {

/// Open-addressing map from a collider pair's key to its contact state. Looked up once per contact
/// manifold and swept once per step, so it keeps its slots in one array. Keys 0 and ~0 are reserved.
template <class Value>
class PairTable {
  public:
    Value* Find(std::uint64_t key) {
        if (slots_.empty())
            return nullptr;
        for (std::size_t i = Home(key);; i = (i + 1) & Mask()) {
            if (slots_[i].key == key)
                return &slots_[i].value;
            if (slots_[i].key == kEmpty)
                return nullptr;
        }
    }

    /// Adds a key that is not in the table.
    void Insert(std::uint64_t key, const Value& value) {
        if ((used_ + 1) * 4 > slots_.size() * 3)
            Rehash(live_ * 2 + 2 > slots_.size() ? slots_.size() * 2 : slots_.size());
        std::size_t i = Home(key);
        while (slots_[i].key != kEmpty && slots_[i].key != kErased)
            i = (i + 1) & Mask();
        if (slots_[i].key == kEmpty)
            ++used_;
        slots_[i] = {key, value};
        ++live_;
    }

    /// Erases every entry for which pred(value) holds.
    template <class Pred>
    void EraseIf(Pred pred) {
        for (Slot& slot : slots_) {
            if (slot.key != kEmpty && slot.key != kErased && pred(slot.value)) {
                slot.key = kErased;
                --live_;
            }
        }
    }

    /// Makes room for `entries` entries without growing.
    void Reserve(std::size_t entries) {
        std::size_t capacity = 64;
        while (entries * 4 > capacity * 3)
            capacity *= 2;
        if (capacity <= slots_.size())
            return;
        old_.reserve(capacity);
        Rehash(capacity);
        old_.reserve(capacity);
    }
    /// Entries in the table.
    std::size_t size() const { return live_; }

    void Clear() {
        slots_.clear();
        used_ = 0;
        live_ = 0;
    }

  private:
    static constexpr std::uint64_t kEmpty = 0;
    static constexpr std::uint64_t kErased = ~std::uint64_t{0};
    struct Slot {
        std::uint64_t key = kEmpty;
        Value value{};
    };

    std::size_t Mask() const { return slots_.size() - 1; }
    std::size_t Home(std::uint64_t key) const {
        return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> 32) & Mask();
    }
    // Also clears the erased marks, which would otherwise lengthen every probe. The two arrays take
    // turns, so that a rehash at the same size takes no new memory.
    void Rehash(std::size_t capacity) {
        old_.swap(slots_);
        slots_.assign(capacity < 64 ? 64 : capacity, Slot{});
        used_ = 0;
        live_ = 0;
        for (const Slot& slot : old_) {
            if (slot.key != kEmpty && slot.key != kErased)
                Insert(slot.key, slot.value);
        }
        old_.clear();
    }

    std::vector<Slot> slots_;
    std::vector<Slot> old_;
    std::size_t used_ = 0;  // live and erased slots
    std::size_t live_ = 0;
};

}  // namespace engine::physics_detail
