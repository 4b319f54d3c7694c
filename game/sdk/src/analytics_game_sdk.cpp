/*
 * Forwards start-up and progression events straight to the engine's analytics service, with no
 * queue or readiness check here; the instance behind it is built on first use.
 */
#include "game/sdk/analytics_game_sdk.h"

#include "engine/core/reset.h"
#include "engine/services/services.h"

namespace OverSeasSDK {

using engine::services::ProgressionStatus;
using engine::services::Services;

std::unique_ptr<AnalyticsGameSDK> AnalyticsGameSDK::_inst;

AnalyticsGameSDK& AnalyticsGameSDK::GetInstance() {
    if (!_inst)
        _inst.reset(new AnalyticsGameSDK());
    return *_inst;
}

void AnalyticsGameSDK::ResetForTests() {
    _inst.reset();
}
const engine::ResetHook kResetAnalyticsGameSDK{engine::ResetStage::Game, &AnalyticsGameSDK::ResetForTests};

void AnalyticsGameSDK::Init() {
    Services::Analytics().Initialize();
}

void AnalyticsGameSDK::NewProgressionEvent_Start(const std::string& describe) {
    Services::Analytics().AddProgressionEvent(ProgressionStatus::Start, describe, std::nullopt);
}

// The sign of the score picks the outcome: -1 is reported as Fail with no score attached, while 0
// already counts as Complete and is sent with score 0.
void AnalyticsGameSDK::NewProgressionEvent_Complete(const std::string& describe, int score) {
    if (score < 0) {
        Services::Analytics().AddProgressionEvent(ProgressionStatus::Fail, describe, std::nullopt);
    } else {
        Services::Analytics().AddProgressionEvent(ProgressionStatus::Complete, describe, score);
    }
}

}  // namespace OverSeasSDK
