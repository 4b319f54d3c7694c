#pragma once

#include "game/gameplay/session_screens.h"

/// Registers GameManager, the ball, bomb and sensor components and the level asset type for content files;
/// every GameManager they place drives `screens`.
void RegisterGameplayComponents(SessionScreens& screens);
