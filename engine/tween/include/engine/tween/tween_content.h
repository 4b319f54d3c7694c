#pragma once

namespace engine {

/// Registers TweenAnimation for content files.
void RegisterTweenComponents();

}  // namespace engine
