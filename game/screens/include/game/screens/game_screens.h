#pragma once

#include "game/gameplay/session_screens.h"

/// The game's screens as the session controller drives them.
SessionScreens& GameScreens();
