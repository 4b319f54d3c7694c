#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

/// Event-type names of the maker's event channel.
class NimboEventType {
  public:
    static inline const std::string APP_Open = "session";
    static inline const std::string AD_Event = "ad_revenue";
    static inline const std::string VideoClosed_Complete = "VideoClosed_Complete";
    static inline const std::string VideoClosed_NotComplete = "VideoClosed_Not_Complete";
    static inline const std::string APP_OPEN_DAY_TWO = "app_open_2";
    static inline const std::string APP_OPEN_DAY_THREE = "app_open_3";
    static inline const std::string APP_OPEN_DAY_SEVEN = "app_open_7";
    /// Prefix; the level number follows.
    static inline const std::string LEVEL_COMPLETE_EVERY_TEN_TIMES = "complete_";
    /// Prefix; a number of cents follows.
    static inline const std::string AD_REVENUE = "ad_revenue_";
};

/// The event record sent to the maker's event server; its JSON keeps this member order.
struct NimboEvent {
    std::string uid;
    std::string uname;
    std::string email;
    std::string fb_id;
    std::string device_id = "defult_device_id";
    std::string android_id;
    std::string device_type;
    std::string platform;
    std::string os_version;
    std::string app_version;
    std::string app_name;
    std::string game_id;
    std::string store_id;
    std::string country;
    std::string language;
    /// First launch, milliseconds since 1970-01-01 UTC.
    std::int64_t user_create_ts = 0;
    /// This launch, milliseconds since 1970-01-01 UTC.
    std::int64_t last_login_ts = 0;
    std::string ip;
    std::string network;
    std::string event_type;
    /// Moment of the last post, milliseconds since 1970-01-01 UTC.
    std::int64_t timestamp = 0;
    std::string conversion;
    /// The ad impression record's JSON text for "ad_revenue"; null otherwise.
    std::optional<std::string> ads_data;
    std::optional<std::string> purchase_data;

    /// Compact JSON, members in declaration order, null for absent texts, integer time fields.
    std::string ToJson() const;
    /// The same text written into `out` in place of what it held, in its capacity where it fits.
    void WriteJson(std::string& out) const;
};

/// Reports every game event to the maker's event server, one plain POST per event.
class NimboEventCall {
  public:
    /// The instance; the first use builds the record and makes sure the POST client exists.
    static NimboEventCall& Instance();
    /// Drops the instance; for test fixtures only.
    static void ResetForTests();

    /// Fills a fresh record with the device, app and player facts.
    void Init();
    /// UpdateEvent(eventType, none, none, true).
    void LogEvent(const std::string& eventType);
    /// UpdateEvent("ad_revenue", adData, none, true).
    void LogAdsEvent(const std::string& adData);
    /// Writes the event's fields into the record and, when `log`, stamps the time and posts it.
    void UpdateEvent(const std::string& eventType, std::optional<std::string> adsData,
                     std::optional<std::string> purchaseData, bool log);
    /// The advertising identifier, once the ad module has started. No post.
    void SetDeviceId(const std::string& deviceId);
    /// First-launch time, milliseconds since 1970-01-01 UTC. No post.
    void SetUserCreateTime(std::int64_t timeStamp);
    /// This launch's time, milliseconds since 1970-01-01 UTC. No post.
    void SetUserLoginTime(std::int64_t timeStamp);
    /// The install attribution text. No post.
    void SetAppAttributeData(const std::string& attributeData);

    NimboEvent nimboEvent;

  private:
    NimboEventCall();
    static std::unique_ptr<NimboEventCall> _inst;
    // The text of the record being posted, kept with its capacity from one event to the next.
    std::string postText_;
};
