#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <utility>

namespace engine {

namespace detail {

/// Size of the blocks an action's shared state is made in; a larger state goes to the heap.
inline constexpr std::size_t kActionBlock = 128;
void* AllocateActionState(std::size_t bytes);
void FreeActionState(void* state, std::size_t bytes) noexcept;

/// Gives an action's shared state a block kept for reuse, so that the actions made during play take
/// no heap memory once as many have lived at once before (or were reserved).
template <class T>
struct ActionStateAllocator {
    using value_type = T;
    ActionStateAllocator() = default;
    template <class U>
    ActionStateAllocator(const ActionStateAllocator<U>&) noexcept {}
    T* allocate(std::size_t n) { return static_cast<T*>(AllocateActionState(n * sizeof(T))); }
    void deallocate(T* p, std::size_t n) noexcept { FreeActionState(p, n * sizeof(T)); }
    friend bool operator==(const ActionStateAllocator&, const ActionStateAllocator&) { return true; }
};

}  // namespace detail

/// Keeps at least `count` blocks ready for actions to come, so that making them takes no heap memory.
void ReserveActions(std::size_t count);

/// A callable with identity: copies of one Action compare equal, two separately
/// made Actions never do, so lists of actions can refuse duplicates and remove one.
template <class... Args>
class BasicAction {
  public:
    BasicAction() = default;
    template <class F, class = std::enable_if_t<std::is_invocable_v<F&, Args...> &&
                                                !std::is_same_v<std::decay_t<F>, BasicAction>>>
    BasicAction(F&& f)
        : fn_(std::allocate_shared<Holder<std::decay_t<F>>>(
              detail::ActionStateAllocator<Holder<std::decay_t<F>>>{}, std::forward<F>(f))) {}

    explicit operator bool() const { return fn_ && !fn_->Empty(); }
    void operator()(Args... args) const {
        if (*this)
            fn_->Call(args...);
    }
    friend bool operator==(const BasicAction& a, const BasicAction& b) { return a.fn_ == b.fn_; }

  private:
    struct Callable {
        virtual ~Callable() = default;
        virtual void Call(Args... args) = 0;
        virtual bool Empty() const = 0;
    };
    // The callable itself lives in the shared state, beside its counts: one block for both.
    template <class F>
    struct Holder final : Callable {
        template <class G>
        explicit Holder(G&& g) : f(std::forward<G>(g)) {}
        void Call(Args... args) override { f(args...); }
        // An empty function or a null function pointer calls nothing.
        bool Empty() const override {
            if constexpr (std::is_constructible_v<bool, const F&>)
                return !static_cast<bool>(f);
            else
                return false;
        }
        F f;
    };

    std::shared_ptr<Callable> fn_;
};

using Action = BasicAction<>;

}  // namespace engine
