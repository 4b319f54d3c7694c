/*
 * Declares the functions that draw the tool's pictures, each returning an Image by value; where a
 * family has several variants, an enum selects one.
 */
#pragma once

#include "tools/assetgen/canvas.h"

namespace tools::assetgen {

enum class HappyFace { Smiling, Grinning, StarEyes, Laughing };
enum class SadFace { Sad, Crying, Dizzy };

Image DrawHappyEmoji(HappyFace face);
Image DrawSadEmoji(SadFace face);

// DrawIcon has a case for each value; a new one without a case would get a canvas with nothing
// drawn on it.
enum class Icon {
    Settings,
    Star,
    Restart,
    Back,
    Home,
    Store,
    SoundOn,
    SoundOff,
    VibrationOn,
    VibrationOff,
    MusicOn,
    MusicOff,
    SwitchOn,
    SwitchOff,
    Close,
    Video,
    Coin,
};
Image DrawIcon(Icon icon);

enum class UiPart { Panel, Button, RoundButton, LoadingFrame, LoadingFill };
Image DrawUiPart(UiPart part);

Image DrawLogo();
Image DrawPushLogo();
Image DrawPushIcon();
Image DrawTutorialHand();

enum class Effect { Soft, Smoke, Spark };
Image DrawEffect(Effect effect);
Image DrawSpikeStrip();

}  // namespace tools::assetgen
