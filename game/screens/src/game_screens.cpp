/*
 * Connects the SessionScreens interface to the separate screen singletons, so the session
 * controller can drive them without knowing their classes. GameScreens hands out the one shared
 * adapter, and Init has to run before the other calls so that the screens have their roots.
 */
#include "game/screens/game_screens.h"

#include "game/screens/ui_app_stars.h"
#include "game/screens/ui_game_result.h"
#include "game/screens/ui_gaming.h"
#include "game/screens/ui_home.h"
#include "game/screens/ui_net_error.h"
#include "game/screens/ui_save_error.h"
#include "game/screens/ui_setting.h"

namespace {

// Holds nothing of its own: every call goes to the screens' singletons.
class Screens final : public SessionScreens {
  public:
    // Each screen receives its own root here and wires itself.
    void Init(const SessionScreenRoots& roots) override {
        UIHome::Instance().Init(roots.home);
        UISetting::Instance().Init(roots.setting);
        UIGaming::Instance().Init(roots.gaming);
        UIGameResult::Instance().Init(roots.gameResult);
        UIAppStars::Instance().Init(roots.appStars);
        UINetError::Instance().Init(roots.netError);
        UISaveError::Instance().Init(roots.saveError);
    }
    void ShowHome() override { UIHome::Instance().Show(); }
    void UpdateLevel() override { UIGaming::Instance().UpdateLevel(); }
    void CanResetLevel(bool can) override { UIGaming::Instance().CanReset(can); }
    void ShowResult(bool isWin) override { UIGameResult::Instance().Show(isWin); }
};

}  // namespace

SessionScreens& GameScreens() {
    // Created on the first call and kept until the program ends, so the returned reference may be
    // stored.
    static Screens screens;
    return screens;
}
