#pragma once

#include "engine/core/game_object.h"
#include "engine/core/object.h"

namespace engine {
class Text;
}

/// The home screen lying over the built level: a tap anywhere starts playing.
class UIHome {
  public:
    /// The controller, created on first use.
    static UIHome& Instance();
    static void ResetForTests();

    /// Wires the screen's buttons and starts the start prompt's endless animation.
    void Init(engine::GameObject* root);
    /// Shows the screen with the player's level and coins.
    void Show();
    /// Hides the screen.
    void Hide();
    /// Hides the screen and every screen opened from it (settings), as play starts.
    void Close();
    /// Shows or hides the screen's root.
    void Visible(bool visible);

    /// "Bg": click, refresh and show the HUD, accept pin taps, close this screen.
    void ClickStart();
    /// Opens the settings screen.
    void ClickSetting();
    /// Opens the store page.
    void ClickAppStars();

    /// The screen's root.
    engine::Handle<engine::GameObject> thisObj;
    /// "Level N": the level the player is on.
    engine::Handle<engine::Text> levelShow;
    /// The player's coins.
    engine::Handle<engine::Text> coinTotal;

  private:
    void UpdateProgress();
};
