#pragma once

namespace engine {
class GameObject;
}

/// The roots of the game scene's screens as the session controller resolved them; null where absent.
struct SessionScreenRoots {
    engine::GameObject* home = nullptr;
    engine::GameObject* setting = nullptr;
    engine::GameObject* gaming = nullptr;
    engine::GameObject* gameResult = nullptr;
    engine::GameObject* appStars = nullptr;
    engine::GameObject* netError = nullptr;
    engine::GameObject* saveError = nullptr;
};

/// What the session controller asks of the screens. The screens implement it and startup hands it
/// to the controller's factory, so gameplay never includes a screen.
class SessionScreens {
  public:
    virtual ~SessionScreens() = default;

    /// Initialises every screen on its root, in order.
    virtual void Init(const SessionScreenRoots& roots) = 0;
    /// Opens the home screen.
    virtual void ShowHome() = 0;
    /// A level is being set: the in-game bar shows the stored level.
    virtual void UpdateLevel() = 0;
    /// Whether the in-game bar's restart button works.
    virtual void CanResetLevel(bool can) = 0;
    /// Opens the result screen of the level that ended.
    virtual void ShowResult(bool isWin) = 0;

    /// Screens that do nothing, for a controller that nobody wired.
    static SessionScreens& None();
};
