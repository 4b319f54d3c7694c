/*
 * Shows a strip while preference writes are failing and keeps retrying them. PlayerPrefs reports
 * to WritesFailing, which switches the strip and starts RetryLater; that schedules itself again
 * after each failed attempt.
 */
#include "game/screens/ui_save_error.h"

#include <memory>

#include "engine/core/reset.h"
#include "engine/prefs/player_prefs.h"
#include "game/runtime/coroutine_utils.h"
#include "game/runtime/plexo_utils.h"

namespace {

std::unique_ptr<UISaveError>& SaveErrorSlot() {
    static std::unique_ptr<UISaveError> inst;
    return inst;
}

}  // namespace

UISaveError& UISaveError::Instance() {
    if (!SaveErrorSlot())
        SaveErrorSlot() = std::make_unique<UISaveError>();
    return *SaveErrorSlot();
}

void UISaveError::ResetForTests() {
    SaveErrorSlot().reset();
}
const engine::ResetHook kResetUISaveError{engine::ResetStage::Game, &UISaveError::ResetForTests};

void UISaveError::Init(engine::GameObject* root) {
    thisObj = root;
    engine::PlayerPrefs::SetWritesFailingListener([](bool failing) { Instance().WritesFailing(failing); });
    // Picks up a failure that began before the listener was set.
    WritesFailing(engine::PlayerPrefs::WritesFailing());
}

void UISaveError::Visible(bool visible) {
    PlexoUtils::SetActive(thisObj, visible);
}

void UISaveError::WritesFailing(bool failing) {
    Visible(failing);
    if (failing)
        RetryLater();
}

void UISaveError::RetryLater() {
    CoroutineUtils* scheduler = CoroutineUtils::Instance();
    // One retry is pending at most, however often a failure is reported.
    if (retrying_ || !scheduler)
        return;
    retrying_ = true;
    scheduler->Delay(TIME_Retry, [] {
        UISaveError& self = Instance();
        // Cleared before the attempt, since RetryLater returns at once while it is set and a
        // failed retry would end the cycle.
        self.retrying_ = false;
        // Success reaches the listener, which hides the strip.
        if (!engine::PlayerPrefs::RetryWrites())
            self.RetryLater();
    });
}
