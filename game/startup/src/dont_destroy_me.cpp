/*
 * Marks its object to survive scene loads and offers a conditional process exit.
 */
#include "game/startup/dont_destroy_me.h"

#include <cstdlib>

#include "engine/core/engine.h"

void DontDestroyMe::Awake() {
    engine::engine().DontDestroyOnLoad(&gameObject());
}

void DontDestroyMe::CloseGame(bool exit) {
    if (exit)
        std::exit(EXIT_SUCCESS);
}
