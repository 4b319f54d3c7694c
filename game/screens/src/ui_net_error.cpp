/*
 * Runs a notice that Show puts up and its "ok" button takes down. The instance is made on first
 * use and dropped by the reset hook.
 */
#include "game/screens/ui_net_error.h"

#include <memory>

#include "engine/core/reset.h"
#include "game/runtime/plexo_utils.h"
#include "screen_wiring.h"

namespace {

std::unique_ptr<UINetError>& NetErrorSlot() {
    static std::unique_ptr<UINetError> inst;
    return inst;
}

}  // namespace

UINetError& UINetError::Instance() {
    if (!NetErrorSlot())
        NetErrorSlot() = std::make_unique<UINetError>();
    return *NetErrorSlot();
}

void UINetError::ResetForTests() {
    NetErrorSlot().reset();
}
const engine::ResetHook kResetUINetError{engine::ResetStage::Game, &UINetError::ResetForTests};

void UINetError::Init(engine::GameObject* root) {
    thisObj = root;
    // The instance is fetched at click time, so no pointer to a dropped object is kept.
    screens::OnClick("ok", root, [] { Instance().ClickOK(); });
}

void UINetError::Show() {
    Visible(true);
}

void UINetError::Visible(bool visible) {
    PlexoUtils::SetActive(thisObj, visible);
}

void UINetError::ClickOK() {
    Visible(false);
}
