#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

#include "engine/core/action.h"

namespace engine {

/// A list of listeners called together (a button's click, an animation's completion).
template <class... Args>
class Event {
  public:
    using Listener = BasicAction<Args...>;

    /// Adds `listener` at the end; the same listener added twice is called twice.
    void AddListener(Listener listener) { listeners_.push_back(std::move(listener)); }
    /// Removes every copy of `listener`.
    void RemoveListener(const Listener& listener) { std::erase(listeners_, listener); }
    void RemoveAllListeners() { listeners_.clear(); }
    std::size_t listenerCount() const { return listeners_.size(); }
    /// Calls the listeners in the order added; changes made by a listener apply from the next call.
    void Invoke(Args... args) const {
        const std::vector<Listener> listeners = listeners_;
        for (const Listener& listener : listeners)
            listener(args...);
    }

  private:
    std::vector<Listener> listeners_;
};

}  // namespace engine
