/*
 * Fills the loading bar step by step while the game scene loads, and does the bookkeeping of each
 * launch. Start finds the images, prepares the notification pictures and records the launch; the
 * launcher separately calls StartProcess and raises the target that Update works towards. The
 * scene switch needs a full bar and a sufficiently advanced load together, whichever comes last.
 * SetCreateTime stores the days that LoginLogCheck compares with, so it runs first.
 */
#include "game/startup/pre_loading.h"

#include <charconv>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>
#include <vector>

#include "engine/content/resources.h"
#include "engine/core/engine.h"
#include "engine/core/files.h"
#include "engine/core/log.h"
#include "engine/platform/application.h"
#include "engine/prefs/player_prefs.h"
#include "game/backend/nimbo_event_call.h"
#include "game/gameplay/game_zone.h"
#include "game/profile/keys_helper.h"
#include "game/runtime/plexo_utils.h"
#include "game/runtime/string_utils.h"
#include "game/sdk/notification_manager.h"
#include "game/sdk/sdk_manager.h"
#include "game/startup/launcher.h"
#include "scene_paths.h"

namespace {

constexpr const char* kLogoFile = "pushlogo.png";
constexpr const char* kIconFile = "pushicon.png";

// Holds references only, so a row must not outlive the strings it names; LoginLogCheck builds its
// rows for a single call.
struct ReturnDay {
    const std::string& dayKey;
    const std::string& flagKey;
    const std::string& event;
};

// Gives null for an empty path, a missing object and an object without an Image. The users of the
// three handles check for that.
engine::Image* ImageAt(const std::string& path) {
    if (path.empty())
        return nullptr;
    engine::GameObject* object = startup::FindByScenePath(path);
    return object ? object->GetComponent<engine::Image>() : nullptr;
}

std::vector<char> FileBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The bytes of a sprite's PNG file, authored content first, then what the build generated.
std::vector<char> SpritePng(const std::string& sprite) {
    // The first folder that has the file wins. With the file in neither, the result is empty,
    // which WritePNG takes as nothing to write.
    for (const std::filesystem::path& root :
         {engine::content::DefaultContentRoot(), engine::content::DefaultGeneratedContentRoot()}) {
        std::ifstream in(root / (sprite + ".png"), std::ios::binary);
        if (in)
            return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    return {};
}

}  // namespace

// The image handles and bar values keep their defaults too; the copy's own Start finds its images
// again from the paths.
PreLoading::PreLoading(const PreLoading& other)
    : ComponentOf(other),
      logoPath(other.logoPath),
      iconPath(other.iconPath),
      processPath(other.processPath) {}

void PreLoading::ResolveImages() {
    PUSH_Logo = ImageAt(logoPath);
    PUSH_LivingImg = ImageAt(iconPath);
    process = ImageAt(processPath);
}

void PreLoading::Start() {
    // A first launch stores several keys here: they reach the disk in one commit, not one each.
    engine::PlayerPrefs::Transaction oneCommit;
    // Comes first, since the bar reset and InitPushImage both use the handles set here.
    ResolveImages();
    if (engine::Image* bar = process.get())
        bar->SetFillAmount(0.0f);
    InitPushImage();
    ScreenSettings::neverSleep = true;
    SetCreateTime();
    // On a first launch the days just stored lie one, two and six days ahead, so this sends
    // nothing yet.
    LoginLogCheck();
}

void PreLoading::Update() {
    if (!PROCESS_Enable)
        return;
    if (nowProcess < 1.0f) {
        // Tested before the step, so the bar stops at the first value above the target, up to one
        // step past it. With a target of 0 it moves once, to 0.02, and waits there.
        if (nowProcess > targetProcess)
            return;
        nowProcess += onceAdd;
        if (engine::Image* bar = process.get())
            bar->SetFillAmount(nowProcess);
    }
    // Tested on each frame once the bar is full, because the load may finish later than the bar.
    // Without a load the launch scene stays.
    if (nowProcess >= 1.0f && asyncResult && asyncResult->progress >= READY_Progress)
        GoGameScene();
}

void PreLoading::StartProcess() {
    asyncResult = engine::engine().LoadSceneAsync(SCENE_Game);
    if (asyncResult) {
        // Keeps the loaded scene from replacing this one before the bar is full; GoGameScene lifts
        // the hold.
        asyncResult->allowSceneActivation = false;
    } else {
        engine::log::Error(StringUtils::ConnectString({"no scene called ", SCENE_Game}));
    }
    // Set even when no load began: the bar still fills, and the null check in Update prevents the
    // switch.
    PROCESS_Enable = true;
}

void PreLoading::SetTargetProcess(float target) {
    targetProcess = target;
}

// Needs a load begun by StartProcess, which Update checks before it calls. Update goes on calling
// on later frames, and the flag turns those calls into no-ops.
void PreLoading::GoGameScene() {
    if (goGameScene_)
        return;
    goGameScene_ = true;
    asyncResult->allowSceneActivation = true;
}

std::string PreLoading::DayCodeFromToday(int daysAhead) {
    using namespace std::chrono;
    const std::tm now = engine::engine().clock().LocalNow();
    // The tm fields count years from 1900 and months from 0, hence the two corrections.
    const year_month_day today{year{now.tm_year + 1900}, month{static_cast<unsigned>(now.tm_mon + 1)},
                               day{static_cast<unsigned>(now.tm_mday)}};
    // The sum is made on a plain day count, so it carries over month and year ends: 2024-12-31
    // plus 1 gives 2025-1-1 and the code "202511". Month and day are not padded; LoginLogCheck
    // compares the text with PlexoUtils::GetNowDay, so the two formats must stay alike.
    const year_month_day then{sys_days{today} + days{daysAhead}};
    return StringUtils::ConnectString({std::to_string(static_cast<int>(then.year())),
                                       std::to_string(static_cast<unsigned>(then.month())),
                                       std::to_string(static_cast<unsigned>(then.day()))});
}

void PreLoading::SetCreateTime() {
    const std::int64_t now = PlexoUtils::NowTimeStamp_MillSeconds();
    NimboEventCall& events = NimboEventCall::Instance();
    // The presence of this key is what tells a later launch from the first one.
    if (engine::PlayerPrefs::HasKey(KeysHelper::PLAYER_CREATE_TIME)) {
        const std::string stored = engine::PlayerPrefs::GetString(KeysHelper::PLAYER_CREATE_TIME);
        std::int64_t created = 0;
        const auto [end, error] = std::from_chars(stored.data(), stored.data() + stored.size(), created);
        // from_chars stops quietly at the first character that is no digit. The end is compared as
        // well, so that "123abc" is refused and not read as 123.
        if (error == std::errc() && end == stored.data() + stored.size()) {
            events.SetUserCreateTime(created);
        } else {
            engine::log::Warn(StringUtils::ConnectString({"unreadable first-launch time: ", stored}));
        }
    } else {
        events.SetUserCreateTime(now);
        engine::PlayerPrefs::SetString(KeysHelper::PLAYER_CREATE_TIME, std::to_string(now));
        engine::PlayerPrefs::SetFloat(KeysHelper::PLAYER_AD_REVENUE, 0.0f);
        // The launch day counts as day one, so days two, three and seven lie 1, 2 and 6 days
        // ahead.
        engine::PlayerPrefs::SetString(KeysHelper::PLAYER_CREATE_DAY_TWO, DayCodeFromToday(1));
        engine::PlayerPrefs::SetString(KeysHelper::PLAYER_CREATE_DAY_THREE, DayCodeFromToday(2));
        engine::PlayerPrefs::SetString(KeysHelper::PLAYER_CREATE_DAY_SEVEN, DayCodeFromToday(6));
    }
    // Uses the time read at the top, so on a first launch the creation and login times are equal.
    events.SetUserLoginTime(now);
}

void PreLoading::LoginLogCheck() {
    const std::string today = PlexoUtils::GetNowDay();
    const ReturnDay days[] = {
        {KeysHelper::PLAYER_CREATE_DAY_TWO, KeysHelper::PLAYER_CREATE_DAY_TWO_LOG,
         NimboEventType::APP_OPEN_DAY_TWO},
        {KeysHelper::PLAYER_CREATE_DAY_THREE, KeysHelper::PLAYER_CREATE_DAY_THREE_LOG,
         NimboEventType::APP_OPEN_DAY_THREE},
        {KeysHelper::PLAYER_CREATE_DAY_SEVEN, KeysHelper::PLAYER_CREATE_DAY_SEVEN_LOG,
         NimboEventType::APP_OPEN_DAY_SEVEN},
    };
    for (const ReturnDay& d : days) {
        if (engine::PlayerPrefs::GetString(d.dayKey, "") != today)
            continue;
        // The three stored days differ, so once one matches today the other rows need no look,
        // whether or not its event was sent before.
        if (engine::PlayerPrefs::GetInt(d.flagKey, 0) != 0)
            return;
        OverSeasSDK::SDKManager::LogEvent(d.event);
        // LogEvent swallows what a sink throws, so the flag is set even then and the event is not
        // sent again on a later launch that day.
        engine::PlayerPrefs::SetInt(d.flagKey, 1);
        return;
    }
}

void PreLoading::InitPushImage() {
    const std::string folder = engine::platform::Application::persistentDataPath().string();
    // The path is set whatever WritePNG returns, since false also means that the right picture is
    // already there.
    GameZone::DEFULT_PUSH_LOGO_PATH = StringUtils::ConnectString({folder, "/", kLogoFile});
    WritePNG(GameZone::DEFULT_PUSH_LOGO_PATH, PUSH_Logo.get());
    GameZone::DEFULT_PUSH_ICON_PATH = StringUtils::ConnectString({folder, "/", kIconFile});
    WritePNG(GameZone::DEFULT_PUSH_ICON_PATH, PUSH_LivingImg.get());
    // Comes last, so that both paths are set and the pictures written before notifications start.
    OverSeasSDK::NotificationManager::GetInstance().Init();
}

bool PreLoading::WritePNG(const std::string& path, const engine::Image* texture2D) {
    if (!texture2D || texture2D->sprite().empty())
        return false;
    const std::vector<char> png = SpritePng(texture2D->sprite());
    if (png.empty())
        return false;
    // A file holding the picture stays; anything else there (cut short by a crash or a full disk,
    // damaged) is replaced whole.
    std::error_code ec;
    // With an error code passed in, exists does not throw; a failed query counts as absent and the
    // write is then tried.
    const bool present = std::filesystem::exists(path, ec);
    if (present && FileBytes(path) == png)
        return false;
    // A failure here is not reported by itself: the write below then fails too, and its warning
    // names the path.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    if (const std::error_code error =
            engine::WriteFileWhole(path, std::string_view(png.data(), png.size()))) {
        engine::log::Warn(StringUtils::ConnectString({"cannot write ", path, " (", error.message(), ")"}));
        return false;
    }
    // An existing file gets this far only when its bytes differed from the picture.
    if (present)
        engine::log::Warn(StringUtils::ConnectString({"replaced the damaged notification picture ", path}));
    return true;
}
