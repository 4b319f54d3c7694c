#pragma once

#include "engine/core/game_object.h"
#include "engine/core/object.h"
#include "engine/ui/text.h"

/// The in-game bar: level label, restart and back to home.
class UIGaming {
  public:
    /// The controller, created on first use.
    static UIGaming& Instance();
    static void ResetForTests();

    /// Wires "resetbtn", "levelshow" and "backbtn"; restarting becomes allowed.
    void Init(engine::GameObject* root);
    /// Refreshes the label, then shows the bar.
    void Show();
    /// Label = translation of "levelshow", a space, the stored level.
    void UpdateLevel();
    /// Sets canResetLevel.
    void CanReset(bool can);
    /// Shows or hides the bar's root.
    void Visible(bool visible);

    /// Rebuilds the level being played while restarting is allowed.
    void ClickReset();
    /// Back to home with pin taps paused; the level is kept.
    void ClickBack();

    /// The bar's root.
    engine::Handle<engine::GameObject> thisObj;
    /// The level label.
    engine::Handle<engine::Text> levelShow;
    /// Whether the restart button works.
    bool canResetLevel = true;
};
