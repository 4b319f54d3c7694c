/*
 * Plays a click sound and a quick shrink-and-return scale when the button is pressed.
 * OnPointerDown runs the base handling first, then DoBtnScale, whose completion starts ScaleReset.
 */
#include "game/screens/my_button.h"

#include "engine/core/game_object.h"
#include "engine/tween/tween.h"
#include "game/runtime/sound_manager.h"

namespace {

constexpr float kPressedScale = 0.85f;
constexpr float kScaleSeconds = 0.1f;

}  // namespace

void MyButton::OnPointerDown(engine::PointerEventData& eventData) {
    Button::OnPointerDown(eventData);
    SoundManager::GetInstance().PlayBtnClick();
    DoBtnScale();
}

void MyButton::DoBtnScale() {
    if (!selfTrans)
        InitSelf();
    // The tween may outlast the button, so the callback holds a handle and checks it first.
    engine::Handle<MyButton> self(this);
    engine::tween::Scale(*selfTrans, kPressedScale, kScaleSeconds).OnComplete([self] {
        if (MyButton* button = self.get())
            button->ScaleReset();
    });
}

void MyButton::ScaleReset() {
    if (!selfTrans)
        InitSelf();
    engine::tween::Scale(*selfTrans, 1.0f, kScaleSeconds);
}

void MyButton::InitSelf() {
    selfTrans = &transform();
}
