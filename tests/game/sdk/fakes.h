#pragma once

#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "engine/services/ad_network.h"
#include "engine/services/attribution.h"
#include "engine/services/backend_service.h"
#include "engine/services/game_analytics.h"
#include "engine/services/messaging.h"
#include "engine/services/social.h"

// Scriptable fakes of the service interfaces: they record every call and answer only when the
// test says so, through the callbacks they were given.
namespace fakes {

using namespace engine::services;

/// The start calls of every fake, in the order they came, across fakes.
inline std::vector<std::string>& Journal() {
    // One list serves the whole test process, since an inline function shares its local static
    // across translation units. It outlives each fake, so entries stay until a caller clears them
    // through the returned reference. FakeAttribution does not write here; its start goes into its
    // own list of calls.
    static std::vector<std::string> journal;
    return journal;
}

// Showing or loading an ad only counts the request. It neither fires a callback nor changes a
// readiness flag, so the test plays the network's part by invoking members of callbacks itself.
// Counters add up over the life of the object; a test that needs a count from zero resets the
// field first.
class FakeAds final : public AdNetwork {
  public:
    void SetCallbacks(AdNetworkCallbacks c) override { callbacks = std::move(c); }
    void SetClientSideCallbacks(bool clientSide) override { clientSideCallbacks = clientSide; }
    std::string AdvertisingId() override { return advertisingId; }
    void ValidateIntegration() override { ++validations; }
    // Key and units hold the latest start only, whereas the journal gains an entry for each one,
    // so a repeated start shows up there and not in these fields.
    void Init(const std::string& key, const std::vector<AdUnit>& u) override {
        Journal().push_back("ads Init");
        appKey = key;
        units = u;
    }
    // This flag stays as the test set it even after a show, so a second show finds an ad ready
    // without further setup.
    bool IsRewardedVideoAvailable() override { return rewardedReady; }
    void ShowRewardedVideo() override { ++rewardedShows; }
    bool IsInterstitialReady() override { return interstitialReady; }
    void LoadInterstitial() override { ++interstitialLoads; }
    void ShowInterstitial() override { ++interstitialShows; }
    void LoadDemandOnlyRewardedVideo(const std::string& id) override { demandOnlyLoads.push_back(id); }
    // One flag answers for every id; the id passed in is ignored here, although the load and show
    // calls do record theirs.
    bool IsDemandOnlyRewardedVideoAvailable(const std::string&) override { return demandOnlyReady; }
    void ShowDemandOnlyRewardedVideo(const std::string& id) override { demandOnlyShows.push_back(id); }
    void OnApplicationPause(bool paused) override { pauses.push_back(paused); }
    // Loads and shows share one list with a prefix, which keeps their relative order visible:
    // loading and then showing type "pre" gives "load pre", "show pre".
    void LoadConsentView(const std::string& type) override { consentViews.push_back("load " + type); }
    void ShowConsentView(const std::string& type) override { consentViews.push_back("show " + type); }
    std::optional<AdOnScreen> onScreen() const override { return std::nullopt; }
    void CloseAd() override {}

    AdNetworkCallbacks callbacks;
    bool clientSideCallbacks = false;
    std::string advertisingId = "ad-id-1";
    int validations = 0;
    std::string appKey;
    std::vector<AdUnit> units;
    bool rewardedReady = false;
    bool interstitialReady = false;
    bool demandOnlyReady = false;
    int rewardedShows = 0;
    int interstitialLoads = 0;
    int interstitialShows = 0;
    // These lists keep the argument of each call in call order, so a repeated id appears twice.
    std::vector<std::string> demandOnlyLoads, demandOnlyShows, consentViews;
    std::vector<bool> pauses;
};

class FakeMessaging final : public MessagingAnalytics {
  public:
    // The handler is only stored. The caller stays in its waiting state until the test runs
    // Answer, which lets a test look at what happens before the dependency check ends.
    void CheckAndFixDependencies(std::function<void(DependencyStatus)> done) override {
        Journal().push_back("messaging CheckAndFixDependencies");
        check = std::move(done);
    }
    void SetAnalyticsCollectionEnabled(bool enabled) override { collecting = enabled; }
    void LogEvent(const std::string& name, const std::string& parameterName,
                  const std::string& value) override {
        // Flattens the three arguments into one comparable line: LogEvent("open", "from", "push")
        // is stored as "open|from=push".
        events.push_back(name + "|" + parameterName + "=" + value);
    }
    void SetTokenReceivedHandler(std::function<void(const std::string&)> h) override {
        onToken = std::move(h);
    }
    void SetMessageReceivedHandler(std::function<void(const PushMessage&)> h) override {
        onMessage = std::move(h);
    }
    // Topic changes and the permission request go into the same list, so their order relative to
    // each other can be compared in one assertion.
    void Subscribe(const std::string& topic) override { calls.push_back("subscribe " + topic); }
    void Unsubscribe(const std::string& topic) override { calls.push_back("unsubscribe " + topic); }
    void RequestNotificationPermission() override { calls.push_back("permission"); }

    /// Answers the dependency check.
    void Answer(DependencyStatus status) { check(status); }

    std::function<void(DependencyStatus)> check;
    std::function<void(const std::string&)> onToken;
    std::function<void(const PushMessage&)> onMessage;
    // Starts as false, so finding it true proves that collection was switched on by a call.
    bool collecting = false;
    std::vector<std::string> events, calls;
};

class FakeSocial final : public SocialSdk {
  public:
    // The second handler is dropped; only the completion is kept for FinishInit. IsInitialized
    // still gives its earlier value after this call returns.
    void Init(std::function<void()> done, std::function<void(bool)>) override {
        Journal().push_back("social Init");
        onInit = std::move(done);
    }
    bool IsInitialized() override { return initialized; }
    void ActivateApp() override { ++activations; }
    void LogAppEvent(const std::string& name, std::optional<float> valueToSum,
                     const std::map<std::string, AppEventValue>& parameters) override {
        // The hook runs before the throw and before the event is recorded, so it also hears an
        // event that is about to fail, and it can inspect the state at that moment.
        if (onAppEvent)
            onAppEvent(name);
        // A matching event throws before it reaches events, so a failed event leaves no line
        // there. This lets a test check how the caller copes with a failing sink.
        if (throwOn == name)
            throw std::runtime_error("social sink failed");
        std::string line = name;
        // std::to_string prints a float with six decimals, so a value of 0.5 becomes "
        // sum=0.500000". An absent value adds nothing, while a present zero is written out.
        if (valueToSum)
            line += " sum=" + std::to_string(*valueToSum);
        // The map is walked in key order, so the line does not depend on the order in which the
        // caller inserted the parameters.
        for (const auto& [k, v] : parameters) {
            line += " " + k + "=" +
                    std::visit(
                        [](const auto& x) {
                            // The branch must be chosen at compile time because std::to_string has
                            // no overload for std::string. Both branches return std::string, as
                            // std::visit needs one result type for all alternatives.
                            if constexpr (std::is_same_v<std::decay_t<decltype(x)>, std::string>) {
                                return x;
                            } else {
                                return std::to_string(x);
                            }
                        },
                        v);
        }
        events.push_back(line);
    }
    // Stores the request without touching token. Running onLogin does not log the fake in either;
    // a test that wants IsLoggedIn to be true sets token as well.
    void LogInWithReadPermissions(const std::vector<std::string>& p,
                                  std::function<void(const SocialLoginResult&)> done) override {
        permissions = p;
        onLogin = std::move(done);
    }
    bool IsLoggedIn() override { return token.has_value(); }
    std::optional<std::string> AccessToken() override { return token; }
    void LogOut() override { token.reset(); }

    /// Ends the start, initialised or not.
    void FinishInit(bool ok) {
        // The outcome is set before the handler runs, so a handler that asks IsInitialized sees
        // the new value. The handler runs for a failed start too, and Init must have been called
        // first, since an empty std::function throws.
        initialized = ok;
        onInit();
    }

    std::function<void()> onInit;
    std::function<void(const SocialLoginResult&)> onLogin;
    std::function<void(const std::string&)> onAppEvent;
    bool initialized = false;
    int activations = 0;
    std::string throwOn;
    std::optional<std::string> token;
    std::vector<std::string> permissions, events;
};

class FakeAnalytics final : public GameAnalytics {
  public:
    void Initialize() override {
        Journal().push_back("analytics Initialize");
        ++starts;
    }
    void AddProgressionEvent(ProgressionStatus status, const std::string& progression,
                             std::optional<int> score) override {
        // Indexed by the numeric value of the status, so the words must stay in the enum's order
        // and cover each of its values; an index past the third would read outside the array.
        // Status 1 with progression "level3" and score 40 gives "complete level3 40".
        static constexpr const char* kNames[] = {"start", "complete", "fail"};
        std::string line = std::string(kNames[static_cast<int>(status)]) + " " + progression;
        // Tests for presence and not for zero, so a score of 0 is still written.
        if (score)
            line += " " + std::to_string(*score);
        events.push_back(line);
    }
    int starts = 0;
    std::vector<std::string> events;
};

// Everything is logged to one list because the order of configuration calls before the start is
// what a test can compare. Where a parameter is unnamed, only the fact of the call is kept and its
// value cannot be checked.
class FakeAttribution final : public Attribution {
  public:
    void SetLogLevel(AttributionLogLevel) override { calls.push_back("logLevel"); }
    void SetAppGuid(const std::string& g) override { calls.push_back("appGuid " + g); }
    void SetInstantAppGuid(const std::string&) override { calls.push_back("instantAppGuid"); }
    void SetAppGroupIdentifier(const std::string&) override { calls.push_back("appGroup"); }
    void SetRetrieveAttribution(bool r) override {
        calls.push_back(std::string("retrieve ") + (r ? "on" : "off"));
    }
    void SetIntelligentConsentManagement(bool) override { calls.push_back("consentManagement"); }
    void SetPartnerName(const std::string&) override { calls.push_back("partnerName"); }
    void SetPartnerApp(const std::string&) override { calls.push_back("partnerApp"); }
    void SetSleep(bool) override { calls.push_back("sleep"); }
    void SetTrackingTransparency(bool, double, bool) override { calls.push_back("att"); }
    void SetAppLimitAdTracking(bool l) override {
        calls.push_back(std::string("limitAdTracking ") + (l ? "on" : "off"));
    }
    void Start() override { calls.push_back("start"); }
    // The log entry marks when the handler was set relative to the other calls; the handler itself
    // is kept so that the test can deliver an attribution by calling onAttribution.
    void SetAttributionHandler(std::function<void(const std::string&)> h) override {
        calls.push_back("attributionHandler");
        onAttribution = std::move(h);
    }
    void SetConsentStatusChangeHandler(std::function<void()> h) override {
        calls.push_back("consentHandler");
        onConsent = std::move(h);
    }
    std::vector<std::string> calls;
    std::function<void(const std::string&)> onAttribution;
    std::function<void()> onConsent;
};

/// Records each request by name with its handlers; the test answers them.
class FakeBackend final : public BackendService {
  public:
    // One pending request. The name holds the method and its recorded arguments, and the two
    // closures carry the typed handlers behind a uniform signature, so requests with different
    // result types fit in one vector.
    struct Call {
        std::string name;
        std::function<void()> succeed;
        std::function<void()> fail;
    };

    std::string TitleId() override { return titleId; }
    void SetTitleId(const std::string& t) override {
        Journal().push_back("backend SetTitleId " + t);
        titleId = t;
    }
    void LoginWithAndroidDeviceId(const std::string& deviceId, bool create, OnSuccess<BackendLogin> ok,
                                  OnFailure fail) override {
        Journal().push_back("backend LoginWithAndroidDeviceId");
        // The result is built now, so a later change to playerId affects only later logins. The
        // create flag changes the recorded name and not the result.
        Record("LoginWithAndroidDeviceId " + deviceId + (create ? " create" : ""), ok, fail,
               BackendLogin{playerId, true});
    }
    void LoginWithEmailAddress(const std::string& email, const std::string&, OnSuccess<BackendLogin> ok,
                               OnFailure fail) override {
        // The unnamed string argument is left out of the recorded name, so assertions compare the
        // email alone.
        Record("LoginWithEmailAddress " + email, ok, fail, BackendLogin{"EMAILPLAYER", false});
    }
    void RegisterUser(const std::string& email, const std::string&, const std::string& username,
                      OnSuccess<BackendLogin> ok, OnFailure fail) override {
        Record("RegisterUser " + email + " " + username, ok, fail, BackendLogin{"NEWPLAYER", true});
    }
    void AddUsernamePassword(const std::string& username, const std::string& email, const std::string&,
                             OnSuccess<Done> ok, OnFailure fail) override {
        Record("AddUsernamePassword " + username + " " + email, ok, fail, Done{});
    }
    void WritePlayerEvent(const PlayerEvent& e, OnSuccess<Done> ok, OnFailure fail) override {
        std::string line = "WritePlayerEvent " + e.eventName;
        for (const auto& [k, v] : e.body)
            line += " " + k + "=" + v;
        Record(line, ok, fail, Done{});
    }
    void GetLeaderboard(const LeaderboardQuery& q, OnSuccess<Leaderboard> ok, OnFailure fail) override {
        // An absent version is written as "none", which keeps it distinct from version 0.
        // Statistic "score" from position 0 with 10 results and no version reads "GetLeaderboard
        // score 0 10 none".
        Record("GetLeaderboard " + q.statisticName + " " + std::to_string(q.startPosition) + " " +
                   std::to_string(q.maxResultsCount) + " " +
                   (q.version ? std::to_string(*q.version) : "none"),
               ok, fail, Leaderboard{});
    }
    void GetLeaderboardAroundPlayer(const std::string& stat, const std::string& player, int max,
                                    std::optional<std::uint32_t> version, OnSuccess<Leaderboard> ok,
                                    OnFailure fail) override {
        Record("GetLeaderboardAroundPlayer " + stat + " " + player + " " + std::to_string(max) + " " +
                   (version ? std::to_string(*version) : "none"),
               ok, fail, Leaderboard{});
    }
    void UpdatePlayerStatistics(const std::vector<StatisticUpdate>& stats, OnSuccess<Done> ok,
                                OnFailure fail) override {
        std::string line = "UpdatePlayerStatistics";
        for (const auto& s : stats)
            line += " " + s.statisticName + "=" + std::to_string(s.value);
        Record(line, ok, fail, Done{});
    }
    void GetPlayerStatistics(OnSuccess<std::vector<StatisticValue>> ok, OnFailure fail) override {
        Record("GetPlayerStatistics", ok, fail, std::vector<StatisticValue>{{"score", 3, 0}});
    }
    void GetTitleData(const std::string& label, OnSuccess<std::map<std::string, std::string>> ok,
                      OnFailure fail) override {
        Record("GetTitleData " + label, ok, fail, std::map<std::string, std::string>{{"k", "v"}});
    }
    void UpdateUserData(const std::map<std::string, std::string>& data, UserDataPermission permission,
                        OnSuccess<Done> ok, OnFailure fail) override {
        // The explicit std::string is needed because two character pointers cannot be joined with
        // +. Any permission other than Public is written as "private".
        std::string line = std::string("UpdateUserData ") +
                           (permission == UserDataPermission::Public ? "public" : "private");
        for (const auto& [k, v] : data)
            line += " " + k + "=" + v;
        Record(line, ok, fail, Done{});
    }
    void GetUserData(const std::string& player, OnSuccess<std::map<std::string, UserDataRecord>> ok,
                     OnFailure fail) override {
        Record("GetUserData " + player, ok, fail, std::map<std::string, UserDataRecord>{});
    }
    void GetAccountInfo(const std::string& player, OnSuccess<AccountInfo> ok, OnFailure fail) override {
        Record("GetAccountInfo " + player, ok, fail, AccountInfo{});
    }
    void UpdateDisplayName(const std::string& n, OnSuccess<Done> ok, OnFailure fail) override {
        Record("UpdateDisplayName " + n, ok, fail, Done{});
    }
    void UpdateAvatarUrl(const std::string& u, OnSuccess<Done> ok, OnFailure fail) override {
        Record("UpdateAvatarUrl " + u, ok, fail, Done{});
    }
    void AddOrUpdateContactEmail(const std::string& e, OnSuccess<Done> ok, OnFailure fail) override {
        Record("AddOrUpdateContactEmail " + e, ok, fail, Done{});
    }
    void SetProfileLanguage(const std::string& l, OnSuccess<Done> ok, OnFailure fail) override {
        Record("SetProfileLanguage " + l, ok, fail, Done{});
    }
    void AddVirtualCurrency(const std::string& c, std::int32_t a, OnSuccess<CurrencyBalance> ok,
                            OnFailure fail) override {
        // No balance is carried between calls; the reply is built from this amount alone. Adding 5
        // gives the values 5 and 5, and subtracting 5 below gives 0 and -5.
        Record("AddVirtualCurrency " + c + " " + std::to_string(a), ok, fail, CurrencyBalance{c, a, a});
    }
    void SubtractVirtualCurrency(const std::string& c, std::int32_t a, OnSuccess<CurrencyBalance> ok,
                                 OnFailure fail) override {
        Record("SubtractVirtualCurrency " + c + " " + std::to_string(a), ok, fail, CurrencyBalance{c, 0, -a});
    }

    // Returns a copy of the names in request order, so a test can compare the whole sequence with
    // one expected vector.
    std::vector<std::string> Names() const {
        std::vector<std::string> out;
        for (const auto& c : calls)
            out.push_back(c.name);
        return out;
    }

    std::string titleId;
    std::string playerId = "PLAYER0001";
    std::vector<Call> calls;

  private:
    // Keeps a request and its prepared reply. Both closures hold their own copies of the handler,
    // and success also copies the result, so a reply can be given after the caller's arguments are
    // gone, in any order, or more than once. T ties the result to the type the success handler
    // expects.
    template <class T>
    void Record(std::string name, OnSuccess<T> ok, OnFailure fail, T result) {
        calls.push_back({std::move(name),
                         [ok, result] {
                             // A caller may pass no handler; the check turns the reply into a
                             // no-op, where calling an empty std::function would throw.
                             if (ok)
                                 ok(result);
                         },
                         [fail] {
                             if (fail)
                                 fail(engine::Error{"ServiceUnavailable", "", "fake failure"});
                         }});
    }
};

}  // namespace fakes
