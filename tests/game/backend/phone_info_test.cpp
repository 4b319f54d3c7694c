/*
 * Checks the device facts that the event and login records are built from, and the AES helper that
 * seals the login. The Android id is tested with a fake bridge that answers with fixed references
 * and writes each call into a list owned by the test, so the order of calls and releases can be
 * compared. The other facts are read from the desktop and from the locale and deployment set by
 * the fixture.
 */
#include <map>
#include <vector>

#include "backend_fixture.h"
#include "game/backend/aes_helper.h"

using engine::platform::AndroidBridge;
using engine::platform::JavaFailure;
using engine::platform::JavaRef;
using engine::platform::JavaResult;
using engine::platform::JavaValue;

namespace {

// An Android side that answers the secure-setting lookup and records every call and release.
class FakeBridge : public AndroidBridge {
  public:
    std::string androidId = "9774d56d682e549c";
    std::string failAt;  // "activity", "resolver" or "getString"
    // Refers to the test's own list, which the test can still read after the bridge has been moved
    // into Install.
    std::vector<std::string>& log;

    explicit FakeBridge(std::vector<std::string>& calls) : log(calls) {}

    JavaResult NewObject(std::string_view className, std::span<const JavaValue>) override {
        // The lookup needs no new Java object, so a request for one is answered as a failure.
        return JavaFailure("unexpected new " + std::string(className));
    }
    JavaResult GetStatic(std::string_view className, std::string_view field) override {
        // The call is logged before the failure is decided, here and in the other calls, so a
        // failing step appears in the list too.
        log.push_back("get " + std::string(className) + "." + std::string(field));
        if (failAt == "activity")
            return JavaFailure("java.lang.ClassNotFoundException");
        // The activity is reference 1 and the resolver 2. Fixed numbers let the list show which of
        // them was used or released.
        return JavaValue{JavaRef{1}};
    }
    JavaResult CallMethod(JavaRef object, std::string_view method, std::span<const JavaValue>) override {
        log.push_back("call " + std::to_string(object.id) + "." + std::string(method));
        if (failAt == "resolver")
            return JavaFailure("java.lang.SecurityException");
        return JavaValue{JavaRef{2}};
    }
    JavaResult CallStatic(std::string_view className, std::string_view method,
                          std::span<const JavaValue> args) override {
        std::string line = "static " + std::string(className) + "." + std::string(method) + "(";
        // Each argument is followed by a comma, the last one too, which gives "(ref
        // 2,android_id,)". Values of other types leave no trace in the line.
        for (const JavaValue& a : args) {
            if (const auto* ref = std::get_if<JavaRef>(&a))
                line += "ref " + std::to_string(ref->id) + ",";
            if (const auto* text = std::get_if<std::string>(&a))
                line += *text + ",";
        }
        log.push_back(line + ")");
        if (failAt == "getString")
            return JavaFailure("java.lang.NoSuchMethodError");
        return JavaValue{androidId};
    }
    void Release(JavaRef object) override { log.push_back("release " + std::to_string(object.id)); }
};

class PhoneInfoTest : public BackendTest {};

TEST_F(PhoneInfoTest, AndroidIdOnDesktopIsNone) {
    // No bridge is installed here.
    EXPECT_EQ(PhoneInfo::GetAndroidId(), "none");
}

TEST_F(PhoneInfoTest, AndroidIdWalksTheBridgeAndReleasesInnermostFirst) {
    std::vector<std::string> calls;
    auto bridge = std::make_unique<FakeBridge>(calls);
    AndroidBridge::Install(std::move(bridge));
    EXPECT_EQ(PhoneInfo::GetAndroidId(), "9774d56d682e549c");
    const std::vector<std::string> expected = {
        "get " + std::string(AndroidBridge::kPlayerClass) + ".currentActivity",
        "call 1.getContentResolver",
        "static android.provider.Settings$Secure.getString(ref 2,android_id,)",
        "release 2",
        "release 1",
    };
    // The whole list is compared, so an extra call, a missing release or a release in the wrong
    // order fails.
    EXPECT_EQ(calls, expected);
}

TEST_F(PhoneInfoTest, AndroidIdFailuresAndEmptySettingGiveNone) {
    struct Case {
        const char* failAt;
        const char* androidId;
        std::vector<std::string> released;
    };
    // The releases must match the references obtained so far: none if the activity fails, 1 if the
    // resolver fails, then 2 and 1 if the last call fails. In the last case no call fails but the
    // setting is empty, which also has to give "none".
    const Case cases[] = {
        {"activity", "x", {}},
        {"resolver", "x", {"release 1"}},
        {"getString", "x", {"release 2", "release 1"}},
        {"", "", {"release 2", "release 1"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> calls;
        auto bridge = std::make_unique<FakeBridge>(calls);
        bridge->failAt = c.failAt;
        bridge->androidId = c.androidId;
        AndroidBridge::Install(std::move(bridge));
        EXPECT_EQ(PhoneInfo::GetAndroidId(), "none") << c.failAt;
        std::vector<std::string> released;
        for (const auto& call : calls) {
            // Keeps the releases alone, because the calls before them differ from case to case.
            if (call.starts_with("release"))
                released.push_back(call);
        }
        EXPECT_EQ(released, c.released) << c.failAt;
    }
}

TEST_F(PhoneInfoTest, FactsComeFromThePlatformAndSettings) {
    EXPECT_EQ(PhoneInfo::GetPlatform(), "android");
    EXPECT_EQ(PhoneInfo::GetLanguage(), "German");
    EXPECT_EQ(PhoneInfo::GetCountry(), "DE");
    EXPECT_EQ(PhoneInfo::GetAppPackageId(), "com.example.tumbrix");
    EXPECT_EQ(PhoneInfo::GetAppVersion(), engine::platform::Application::version());
    const std::string access = PhoneInfo::GetAccessType();
    // The answer depends on the machine running the test, so any of the three known words will do.
    EXPECT_TRUE(access == "wifi" || access == "4g" || access == "none") << access;
    EXPECT_FALSE(PhoneInfo::GetPhone().empty());
    EXPECT_FALSE(PhoneInfo::GetSystem().empty());
    const std::string id = PhoneInfo::GetDeviceId();
    EXPECT_EQ(id.size(), 32u);
    // A second call must give the same id, as both the events and the login use it to name the
    // device.
    EXPECT_EQ(PhoneInfo::GetDeviceId(), id);
    ::setenv("LANG", "xx_YY.UTF-8", 1);
    // The changed locale shows up at once, so nothing is remembered from the calls above. An
    // unknown language code has a fallback word, while the country is the part after the
    // underscore, known or not.
    EXPECT_EQ(PhoneInfo::GetLanguage(), "Unknown");
    EXPECT_EQ(PhoneInfo::GetCountry(), "YY");
}

TEST_F(PhoneInfoTest, AesHelperUsesTheConfiguredKeyAndIv) {
    // The deployment from SetUp has no key, so Encrypt gives nothing instead of the plain text.
    EXPECT_FALSE(AESHelper::IsConfigured());
    EXPECT_FALSE(AESHelper::Encrypt("{}"));
    engine::platform::DeployConfig config;
    config.aesKey = test_support::kTestAesKey;
    config.aesIv = test_support::kTestAesIv;
    engine::platform::Deployment::Set(config);
    ASSERT_TRUE(AESHelper::IsConfigured());
    // The ü takes two bytes in UTF-8, so the text is 18 bytes long and runs over one 16-byte AES
    // block.
    const auto sealed = AESHelper::Encrypt("{\"name\":\"Jürgen\"}");
    ASSERT_TRUE(sealed);
    EXPECT_EQ(AESHelper::Decrypt(*sealed), "{\"name\":\"Jürgen\"}");
    // Decrypting with another key may fail or, by chance, give some other text. The check
    // therefore demands no more than that the original does not come back.
    EXPECT_FALSE(AESHelper::Decrypt(*sealed, "AAAAAAAAAAAAAAAA").has_value() &&
                 AESHelper::Decrypt(*sealed, "AAAAAAAAAAAAAAAA") == "{\"name\":\"Jürgen\"}");
    // Text that is not valid Base64 gives an empty result.
    EXPECT_FALSE(AESHelper::Decrypt("%%%"));
    // Empty input still fills one 16-byte block with padding, and 16 bytes in Base64 take 6 groups
    // of 4, 24 characters.
    EXPECT_EQ(AESHelper::Encrypt("", test_support::kTestAesKey)->size(), 24u);
}

}  // namespace
