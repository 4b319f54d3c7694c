#pragma once

#include "engine/core/game_object.h"
#include "engine/core/object.h"

/// The network-error notice with an OK button.
class UINetError {
  public:
    /// The controller, created on first use.
    static UINetError& Instance();
    static void ResetForTests();

    /// Wires "ok"; leaves visibility alone.
    void Init(engine::GameObject* root);
    /// Shows the dialog.
    void Show();
    /// Shows or hides the dialog's root.
    void Visible(bool visible);

    /// Closes.
    void ClickOK();

    /// The dialog's root.
    engine::Handle<engine::GameObject> thisObj;
};
