#pragma once

#include <functional>
#include <memory>
#include <utility>

namespace engine {

/// A callable with identity: copies of one Action compare equal, two separately
/// made Actions never do, so lists of actions can refuse duplicates and remove one.
template <class... Args>
class BasicAction {
  public:
    BasicAction() = default;
    template <class F, class = std::enable_if_t<std::is_invocable_v<F&, Args...> &&
                                                !std::is_same_v<std::decay_t<F>, BasicAction>>>
    BasicAction(F&& f) : fn_(std::make_shared<std::function<void(Args...)>>(std::forward<F>(f))) {}

    explicit operator bool() const { return fn_ && *fn_; }
    void operator()(Args... args) const {
        if (*this)
            (*fn_)(args...);
    }
    friend bool operator==(const BasicAction& a, const BasicAction& b) { return a.fn_ == b.fn_; }

  private:
    std::shared_ptr<std::function<void(Args...)>> fn_;
};

using Action = BasicAction<>;

}  // namespace engine
