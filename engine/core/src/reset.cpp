/*
 * Collects reset functions as ResetHook objects are constructed, and runs them stage by stage, in
 * registration order within a stage.
 */
#include "engine/core/reset.h"

#include <utility>
#include <vector>

namespace engine {
namespace {

std::vector<std::pair<ResetStage, void (*)()>>& Hooks() {
    // Built on first use, so hooks that are statics of other files can register in any
    // initialization order.
    static std::vector<std::pair<ResetStage, void (*)()>> hooks;
    return hooks;
}

}  // namespace

ResetHook::ResetHook(ResetStage stage, void (*reset)()) {
    Hooks().emplace_back(stage, reset);
}

void ResetProcessState() {
    for (const ResetStage stage : {ResetStage::Game, ResetStage::Services, ResetStage::Engine}) {
        for (const auto& [hookStage, reset] : Hooks()) {
            if (hookStage == stage)
                reset();
        }
    }
}

}  // namespace engine
