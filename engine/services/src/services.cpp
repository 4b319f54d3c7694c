/*
 * Keeps one current implementation of each external service and hands it out by reference. Every
 * slot starts with a null object that accepts calls without acting on them, so callers need no
 * null checks. A setter replaces one slot, and giving it a null pointer puts the null object back.
 * All slots live in a single registry that is built on first use and replaced as a whole by the
 * test reset.
 */
#include "engine/services/services.h"

#include <utility>

#include "engine/core/reset.h"

namespace engine::services {

namespace {

// Null services: they take every call and never answer, like an SDK that is not integrated.
class NullAds final : public AdNetwork {
  public:
    // The callbacks are dropped when the call returns, so no ad event is ever reported and nothing
    // they captured is kept alive.
    void SetCallbacks(AdNetworkCallbacks) override {}
    void SetClientSideCallbacks(bool) override {}
    std::string AdvertisingId() override { return ""; }
    void ValidateIntegration() override {}
    void Init(const std::string&, const std::vector<AdUnit>&) override {}
    // The availability queries answer false, so a caller that asks before showing an ad does not
    // start one whose end would never be reported.
    bool IsRewardedVideoAvailable() override { return false; }
    void ShowRewardedVideo() override {}
    bool IsInterstitialReady() override { return false; }
    void LoadInterstitial() override {}
    void ShowInterstitial() override {}
    void LoadDemandOnlyRewardedVideo(const std::string&) override {}
    bool IsDemandOnlyRewardedVideoAvailable(const std::string&) override { return false; }
    void ShowDemandOnlyRewardedVideo(const std::string&) override {}
    void OnApplicationPause(bool) override {}
    void LoadConsentView(const std::string&) override {}
    void ShowConsentView(const std::string&) override {}
    // Agrees with the show calls, which put nothing on screen.
    std::optional<AdOnScreen> onScreen() const override { return std::nullopt; }
    void CloseAd() override {}
};

class NullMessaging final : public MessagingAnalytics {
  public:
    // The function is discarded without being called, so startup steps placed inside it do not run
    // while this service is installed.
    void CheckAndFixDependencies(std::function<void(DependencyStatus)>) override {}
    void SetAnalyticsCollectionEnabled(bool) override {}
    void LogEvent(const std::string&, const std::string&, const std::string&) override {}
    // Handlers are not stored. One set here does not carry over to a service installed later and
    // has to be set again there.
    void SetTokenReceivedHandler(std::function<void(const std::string&)>) override {}
    void SetMessageReceivedHandler(std::function<void(const PushMessage&)>) override {}
    void Subscribe(const std::string&) override {}
    void Unsubscribe(const std::string&) override {}
    void RequestNotificationPermission() override {}
};

class NullSocial final : public SocialSdk {
  public:
    // Neither function is called and IsInitialized stays false, so code must not block until the
    // SDK is ready.
    void Init(std::function<void()>, std::function<void(bool)>) override {}
    bool IsInitialized() override { return false; }
    void ActivateApp() override {}
    void LogAppEvent(const std::string&, std::optional<float>,
                     const std::map<std::string, AppEventValue>&) override {}
    // No result arrives, not even a failed or cancelled one; a login screen that waits for it
    // keeps waiting.
    void LogInWithReadPermissions(const std::vector<std::string>&,
                                  std::function<void(const SocialLoginResult&)>) override {}
    bool IsLoggedIn() override { return false; }
    std::optional<std::string> AccessToken() override { return std::nullopt; }
    void LogOut() override {}
};

// Progression events are neither queued nor counted, so those sent before a real service is
// installed are lost.
class NullAnalytics final : public GameAnalytics {
  public:
    void Initialize() override {}
    void AddProgressionEvent(ProgressionStatus, const std::string&, std::optional<int>) override {}
};

// None of the settings are remembered. The real service has to be installed before it is
// configured, because values given to this one are not passed on.
class NullAttribution final : public Attribution {
  public:
    void SetLogLevel(AttributionLogLevel) override {}
    void SetAppGuid(const std::string&) override {}
    void SetInstantAppGuid(const std::string&) override {}
    void SetAppGroupIdentifier(const std::string&) override {}
    void SetRetrieveAttribution(bool) override {}
    void SetIntelligentConsentManagement(bool) override {}
    void SetPartnerName(const std::string&) override {}
    void SetPartnerApp(const std::string&) override {}
    void SetSleep(bool) override {}
    void SetTrackingTransparency(bool, double, bool) override {}
    void SetAppLimitAdTracking(bool) override {}
    void Start() override {}
    void SetAttributionHandler(std::function<void(const std::string&)>) override {}
    void SetConsentStatusChangeHandler(std::function<void()>) override {}
};

// The title id is the only state a null service here keeps. It reads back as last set, or empty
// before that, and is lost when another backend takes the slot, since Install copies nothing over.
class NullBackend final : public BackendService {
  public:
    std::string TitleId() override { return title_; }
    void SetTitleId(const std::string& titleId) override { title_ = titleId; }
    // As in the requests below, neither OnSuccess nor OnFailure is called. A request therefore
    // stays unanswered rather than failing, and a caller that needs an outcome cannot rely on
    // OnFailure to end its wait.
    void LoginWithAndroidDeviceId(const std::string&, bool, OnSuccess<BackendLogin>, OnFailure) override {}
    void LoginWithEmailAddress(const std::string&, const std::string&, OnSuccess<BackendLogin>,
                               OnFailure) override {}
    void RegisterUser(const std::string&, const std::string&, const std::string&, OnSuccess<BackendLogin>,
                      OnFailure) override {}
    void AddUsernamePassword(const std::string&, const std::string&, const std::string&, OnSuccess<Done>,
                             OnFailure) override {}
    void WritePlayerEvent(const PlayerEvent&, OnSuccess<Done>, OnFailure) override {}
    void GetLeaderboard(const LeaderboardQuery&, OnSuccess<Leaderboard>, OnFailure) override {}
    void GetLeaderboardAroundPlayer(const std::string&, const std::string&, int, std::optional<std::uint32_t>,
                                    OnSuccess<Leaderboard>, OnFailure) override {}
    void UpdatePlayerStatistics(const std::vector<StatisticUpdate>&, OnSuccess<Done>, OnFailure) override {}
    void GetPlayerStatistics(OnSuccess<std::vector<StatisticValue>>, OnFailure) override {}
    void GetTitleData(const std::string&, OnSuccess<std::map<std::string, std::string>>, OnFailure) override {
    }
    void UpdateUserData(const std::map<std::string, std::string>&, UserDataPermission, OnSuccess<Done>,
                        OnFailure) override {}
    void GetUserData(const std::string&, OnSuccess<std::map<std::string, UserDataRecord>>,
                     OnFailure) override {}
    void GetAccountInfo(const std::string&, OnSuccess<AccountInfo>, OnFailure) override {}
    void UpdateDisplayName(const std::string&, OnSuccess<Done>, OnFailure) override {}
    void UpdateAvatarUrl(const std::string&, OnSuccess<Done>, OnFailure) override {}
    void AddOrUpdateContactEmail(const std::string&, OnSuccess<Done>, OnFailure) override {}
    void SetProfileLanguage(const std::string&, OnSuccess<Done>, OnFailure) override {}
    void AddVirtualCurrency(const std::string&, std::int32_t, OnSuccess<CurrencyBalance>,
                            OnFailure) override {}
    void SubtractVirtualCurrency(const std::string&, std::int32_t, OnSuccess<CurrencyBalance>,
                                 OnFailure) override {}

  private:
    std::string title_;
};

class NullHaptics final : public Haptics {
  public:
    void Init() override {}
    void LightImpact() override {}
    void MediumImpact() override {}
};

// The member initialisers make a fresh Registry complete on its own. No slot may ever be null,
// because the getters dereference without checking; changes to slots should go through Install,
// which keeps that rule.
struct Registry {
    std::shared_ptr<AdNetwork> ads = std::make_shared<NullAds>();
    std::shared_ptr<MessagingAnalytics> messaging = std::make_shared<NullMessaging>();
    std::shared_ptr<SocialSdk> social = std::make_shared<NullSocial>();
    std::shared_ptr<GameAnalytics> analytics = std::make_shared<NullAnalytics>();
    std::shared_ptr<Attribution> attribution = std::make_shared<NullAttribution>();
    std::shared_ptr<BackendService> backend = std::make_shared<NullBackend>();
    std::shared_ptr<Haptics> haptics = std::make_shared<NullHaptics>();
};

// A function-local static is built on the first call, so code running during static initialisation
// in another file finds it ready whatever the order. That first construction is thread-safe, but
// later reads and replacements of slots take no lock.
Registry& registry() {
    static Registry r;
    return r;
}

// `T` is the interface and `Null` its do-nothing implementation. The pointer is tested before it
// is moved from, and the assignment drops the slot's share of the previous service, destroying it
// if that was the last one.
template <class T, class Null>
void Install(std::shared_ptr<T>& slot, std::shared_ptr<T> service) {
    slot = service ? std::move(service) : std::make_shared<Null>();
}

}  // namespace

// This and the getters below return a plain reference that does not keep the service alive. Fetch
// it again after a setter or a reset instead of storing it.
AdNetwork& Services::Ads() {
    return *registry().ads;
}
MessagingAnalytics& Services::Messaging() {
    return *registry().messaging;
}
SocialSdk& Services::Social() {
    return *registry().social;
}
GameAnalytics& Services::Analytics() {
    return *registry().analytics;
}
Attribution& Services::Attributions() {
    return *registry().attribution;
}
BackendService& Services::Backend() {
    return *registry().backend;
}
Haptics& Services::Haptic() {
    return *registry().haptics;
}

// The template arguments are spelled out here and below because `Null` appears in no parameter and
// cannot be deduced.
void Services::SetAds(std::shared_ptr<AdNetwork> s) {
    Install<AdNetwork, NullAds>(registry().ads, std::move(s));
}
void Services::SetMessaging(std::shared_ptr<MessagingAnalytics> s) {
    Install<MessagingAnalytics, NullMessaging>(registry().messaging, std::move(s));
}
void Services::SetSocial(std::shared_ptr<SocialSdk> s) {
    Install<SocialSdk, NullSocial>(registry().social, std::move(s));
}
void Services::SetAnalytics(std::shared_ptr<GameAnalytics> s) {
    Install<GameAnalytics, NullAnalytics>(registry().analytics, std::move(s));
}
void Services::SetAttribution(std::shared_ptr<Attribution> s) {
    Install<Attribution, NullAttribution>(registry().attribution, std::move(s));
}
void Services::SetBackend(std::shared_ptr<BackendService> s) {
    Install<BackendService, NullBackend>(registry().backend, std::move(s));
}
void Services::SetHaptics(std::shared_ptr<Haptics> s) {
    Install<Haptics, NullHaptics>(registry().haptics, std::move(s));
}

// Assigning a new Registry releases all services together and brings a new null backend, so a
// title id stored in the old one is gone too.
void Services::ResetForTests() {
    registry() = Registry{};
}
// Constructed during static initialisation, without a call from elsewhere in this code. It
// receives only the function's address, so the registry need not exist yet.
const ResetHook kResetServices{ResetStage::Services, &Services::ResetForTests};

}  // namespace engine::services
