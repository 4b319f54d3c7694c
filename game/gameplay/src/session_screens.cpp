/*
 * Provides a SessionScreens whose calls do nothing, as one shared instance that callers can use
 * without checking for null.
 */
#include "game/gameplay/session_screens.h"

namespace {

class NoScreens final : public SessionScreens {
  public:
    void Init(const SessionScreenRoots&) override {}
    void ShowHome() override {}
    void UpdateLevel() override {}
    void CanResetLevel(bool) override {}
    void ShowResult(bool) override {}
};

}  // namespace

SessionScreens& SessionScreens::None() {
    static NoScreens none;
    return none;
}
