#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/core/scene.h"
#include "engine/ui/image.h"

/// The loading screen: a bar that fills while the game scene loads behind it, and the
/// first-launch, return-day and notification-picture work of each launch.
class PreLoading : public engine::ComponentOf<PreLoading> {
  public:
    /// Bar step per frame.
    static constexpr float onceAdd = 0.02f;
    /// Scene load progress at which the loaded scene may be switched on.
    static constexpr float READY_Progress = 0.9f;
    /// Name of the scene switched to.
    static inline const std::string SCENE_Game = "Game";

    PreLoading() = default;
    /// A copy takes the picture paths, not the load in progress.
    PreLoading(const PreLoading& other);

    /// Its picture is the notification logo.
    engine::Handle<engine::Image> PUSH_Logo;
    /// Its picture is the notification icon.
    engine::Handle<engine::Image> PUSH_LivingImg;
    /// The loading bar; its fill amount is the bar's value.
    engine::Handle<engine::Image> process;
    /// The bar advances only while set.
    bool PROCESS_Enable = false;
    /// The bar's value.
    float nowProcess = 0.0f;
    /// The value the bar may advance to.
    float targetProcess = 0.0f;
    /// The background load of the game scene.
    std::shared_ptr<engine::AsyncOperation> asyncResult;

    /// Object paths from the scene root of the three images, set from the content file.
    std::string logoPath;
    std::string iconPath;
    std::string processPath;

    void Start() override;
    /// The bar step.
    void Update() override;

    /// Starts loading the game scene with its activation held back and lets the bar advance.
    void StartProcess();
    /// Sets how far the bar may advance.
    void SetTargetProcess(float target);
    /// Lets the loaded game scene switch on (once).
    void GoGameScene();
    /// Records the first launch (once per install) and this launch's time.
    void SetCreateTime();
    /// Sends the return-day event matching today, at most once each.
    void LoginLogCheck();
    /// Writes the two notification pictures into the data folder and starts notifications.
    void InitPushImage();
    /// Writes the picture of `texture2D` as a PNG file at `path`, whole or not at all, unless the
    /// file there holds it already; a file holding anything else is replaced. False when nothing
    /// was written.
    bool WritePNG(const std::string& path, const engine::Image* texture2D);

    /// The day code ("2024311") of the local date `daysAhead` days after today.
    static std::string DayCodeFromToday(int daysAhead);

  private:
    void ResolveImages();
    bool goGameScene_ = false;
};
