#pragma once

#include "app/options.h"

/// Sets up the engine and the game from the options and runs frames; returns the exit code.
int RunGame(const ProgramOptions& options);
