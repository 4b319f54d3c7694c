#pragma once

#include "engine/core/game_object.h"
#include "engine/core/object.h"

/// The rating prompt: sends the player to the store page.
class UIAppStars {
  public:
    /// The controller, created on first use.
    static UIAppStars& Instance();
    static void ResetForTests();

    /// Wires "rate", "later" and "nothanks"; leaves visibility alone.
    void Init(engine::GameObject* root);
    /// Shows the dialog.
    void Show();
    /// Shows or hides the dialog's root.
    void Visible(bool visible);

    /// Opens the store page, then closes.
    void ClickRate();
    /// Closes.
    void ClickLater();
    /// Closes.
    void ClickNo();

    /// The dialog's root.
    engine::Handle<engine::GameObject> thisObj;
};
