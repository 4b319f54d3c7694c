#pragma once

/// Registers GameManager, the ball, bomb and sensor components and the level asset type for content files.
void RegisterGameplayComponents();
