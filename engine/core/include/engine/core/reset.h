#pragma once

namespace engine {

/// The order in which the hooks run: the game's state first, while the objects it points into
/// still exist, then the engine's services and slots, and the engine's objects last. Hooks of one
/// stage must not depend on each other.
enum class ResetStage { Game, Services, Engine };

/// Registers a way to drop one piece of process-wide state (a singleton, a static slot). Define one
/// at namespace scope in the file that holds the state, so that the hook is linked in exactly when
/// the state is.
class ResetHook {
  public:
    ResetHook(ResetStage stage, void (*reset)());
};

/// Drops every singleton and static state that registered a hook, stage by stage, so that the
/// process is as a fresh one for the next run: for test fixtures, the level tools and benchmarks.
void ResetProcessState();

}  // namespace engine
