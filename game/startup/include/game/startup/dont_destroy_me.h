#pragma once

#include "engine/core/component.h"

/// Keeps its object alive across scene switches.
class DontDestroyMe : public engine::ComponentOf<DontDestroyMe> {
  public:
    void Awake() override;
    /// Quits the app when `exit` is true.
    void CloseGame(bool exit);
};
