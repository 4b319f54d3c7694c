#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

/// The common parameters of the login request; its JSON keeps this member order.
struct MSGCommonParam {
    std::int32_t uid = 0;
    std::string appId;
    std::string appVersion;
    std::string platform;
    std::string country;
    std::string language;
    std::string requestId;
    std::string deviceId;
    std::string accessType;
    std::string phone;
    std::string system;
    std::optional<std::string> accessToken;
    /// The install attribution text.
    std::string appsflyer;
    std::string pushToken;
};

/// The login request sent, encrypted, to the maker's login server.
struct MSGLoginBody {
    MSGCommonParam commonParam;
    std::string deviceId;
    std::optional<std::string> googleToken;
    std::optional<std::string> facebookToken;
    /// The backend-service player identifier; null until known.
    std::optional<std::string> name;

    /// Compact JSON, members in declaration order with commonParam nested, null for absent texts.
    std::string ToJson() const;
};

/// Registers the device with the maker's login server once the push token, the install attribution
/// and the backend player identifier are all known, and again whenever one of them is delivered.
class NimboGameLogin {
  public:
    /// The instance; the first call builds the request.
    static NimboGameLogin& GetInstance();
    /// Drops the instance; for test fixtures only.
    static void ResetForTests();

    /// Builds the request from the device and app facts.
    void Init();
    void SetPushToken(const std::string& token);
    void SetAppConversion(const std::string& attribution);
    void SetPlayFabId(const std::string& id);
    /// Posts the request when all three values are non-empty.
    void Check();
    /// An encrypted post to the login server whose answer is dropped.
    void StartPost(const std::string& postData);

    MSGLoginBody loginBody;

  private:
    NimboGameLogin();
    static std::unique_ptr<NimboGameLogin> _inst;
};
