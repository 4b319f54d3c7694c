/*
 * Checks which requests PlayFabSDK sends and what it does with the answers. The fake backend
 * stores each request in calls, and nothing is answered until a test invokes succeed() or fail()
 * on one, so the state between request and answer can be examined. Names() renders the requests as
 * text, which lets a test compare order and arguments in one go. Most data operations sit behind a
 * login guard, so one list of operations is run both before and after a login.
 */
#include "game/sdk/playfab_sdk.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/backend/phone_info.h"
#include "sdk_fixture.h"

using engine::services::UserDataPermission;
using OverSeasSDK::PlayFabSDK;

class PlayFabTest : public SdkTest {
  protected:
    static PlayFabSDK& sdk() { return PlayFabSDK::GetInstance(); }
    // Clearing the calls afterwards means that index 0 in a test is the first request made after
    // the login.
    void LogIn() {
        sdk().LoginWithMobile({}, {});
        backend->calls.back().succeed();
        backend->calls.clear();
    }
    /// Every data operation with the arguments of a request that would be sent when logged in.
    void CallEveryDataOperation(std::vector<std::string>& completions) {
        // Builds callbacks that write down their outcome, for example "statistics true result" or
        // "title data false none". The vector is captured by reference and must outlive any answer
        // still to come.
        auto note = [&completions](const char* what) {
            return [&completions, what](bool ok, const void* result) {
                completions.push_back(std::string(what) + (ok ? " true" : " false") +
                                      (result ? " result" : " none"));
            };
        };
        sdk().LogEvent("level_up", "level", 5);
        sdk().LogEvent("level_up", "name", "five");
        sdk().GetLeaderboards("score", -1, 0, 10);
        sdk().GetLeaderboardsAroundPlayer("score", "P2", 5, 3);
        sdk().UpdateToServerPlayerStatistics(std::map<std::string, std::int32_t>{{"score", 9}});
        sdk().GetPlayerStatisticsFromServer(note("statistics"));
        sdk().GetTitleData(note("title data"));
        sdk().UpdataUserData(std::map<std::string, std::string>{{"k", "v"}}, UserDataPermission::Public);
        sdk().GetUserData(note("user data"));
        sdk().GetUserAccountInfo();
        sdk().GetOtherUserAccountInfo("P2");
        sdk().UpdateUserDisplayName("Ann");
        sdk().UpdateUserAvatarUrl("https://example.com/a.png");
        sdk().AddOrUpdateUserContactEmail("ann@example.com");
        sdk().UpdateUserLanguage("German");
        // 0 is the smallest amount accepted for adding and 1 the smallest for reducing, so both
        // calls sit on the edge that GuardsOfArgumentsSendNothing tests from the other side.
        sdk().AddUserVirtualCurrency("GC", 0);
        sdk().ReduceUserVirtualCurrency("GC", 1);
    }
};

TEST_F(PlayFabTest, InitKeepsATitleTheSdkAlreadyHas) {
    engine::platform::DeployConfig config;
    config.titleId = "A1B2C";
    engine::platform::Deployment::Set(config);
    // A title set beforehand wins over the configured one. Once it is cleared, the second Init
    // falls back to A1B2C.
    backend->titleId = "FFFFF";
    sdk().Init();
    EXPECT_EQ(backend->titleId, "FFFFF");
    backend->titleId.clear();
    sdk().Init();
    EXPECT_EQ(backend->titleId, "A1B2C");
}

TEST_F(PlayFabTest, DeviceLoginSetsTheIdBeforeTheCallbackAndTellsTheMakerLoginAfter) {
    std::string idAtCallback, loginNameAtCallback;
    // The callback copies the state it sees. That shows the order of steps: the id is already set,
    // while the maker login still has no name and gets it after the callback returns.
    sdk().LoginWithMobile(
        [&] {
            idAtCallback = sdk().PlayFabId();
            loginNameAtCallback = NimboGameLogin::GetInstance().loginBody.name.value_or("");
        },
        {});
    ASSERT_EQ(backend->Names(),
              (std::vector<std::string>{"LoginWithAndroidDeviceId " + PhoneInfo::GetDeviceId() + " create"}));
    backend->calls[0].succeed();
    EXPECT_TRUE(sdk().isLogined);
    EXPECT_EQ(idAtCallback, "PLAYER0001");
    EXPECT_EQ(loginNameAtCallback, "");
    EXPECT_EQ(NimboGameLogin::GetInstance().loginBody.name, "PLAYER0001");

    // When already logged in, the call sends nothing and does not store the callback either, so it
    // cannot fire on some later login.
    sdk().LoginWithMobile([] {}, [] {});
    EXPECT_EQ(backend->calls.size(), 1u) << "no second login";
    EXPECT_FALSE(sdk().OnMobileLoginSuccessCall);
}

TEST_F(PlayFabTest, AFailedLoginKeepsTheEarlierSuccessCallbackForTheNextTry) {
    int successes = 0, failures = 0;
    sdk().LoginWithMobile([&] { ++successes; }, [&] { ++failures; });
    backend->calls[0].fail();
    EXPECT_EQ(failures, 1);
    EXPECT_FALSE(sdk().isLogined);
    // The empty callbacks of the retry do not overwrite the stored success callback, so the one
    // from the first try runs.
    sdk().LoginWithMobile({}, {});
    backend->calls[1].succeed();
    EXPECT_EQ(successes, 1);
}

TEST_F(PlayFabTest, EmailLoginAndRegistration) {
    sdk().SetPlayFabUserInfo("ann@example.com", "s3cret-pw", "ann");
    int ok = 0;
    sdk().LoginWithEmail([&] { ++ok; }, {});
    backend->calls[0].succeed();
    EXPECT_EQ(ok, 1);
    EXPECT_TRUE(sdk().isLogined);
    // An email login sets isLogined but leaves the player id empty, and the push token cannot be
    // posted even though one is set just below.
    EXPECT_TRUE(sdk().PlayFabId().empty());
    sdk().fbToken("tok");
    EXPECT_FALSE(sdk().PushTokenCanPost());

    // Starts again with a new SDK state, which is why the user info is set a second time. The
    // backend keeps its earlier calls, so the checks from here on look at the last one.
    PlayFabSDK::ResetForTests();
    sdk().SetPlayFabUserInfo("ann@example.com", "s3cret-pw", "ann");
    sdk().RegisterPlayFabUser();
    EXPECT_EQ(backend->Names().back(), "RegisterUser ann@example.com ann");
    backend->calls.back().succeed();
    EXPECT_TRUE(sdk().isLogined);
    // The first callback is for success and the second for failure, so -1 shows that the failing
    // answer reached the right one.
    sdk().AddUserNamePasswordLogin({}, [&] { ok = -1; });
    EXPECT_EQ(backend->Names().back(), "AddUsernamePassword ann ann@example.com");
    backend->calls.back().fail();
    EXPECT_EQ(ok, -1);
}

// fbToken() reads the token. A token registered after the login does not replace "early", which
// stays available for posting.
TEST_F(PlayFabTest, PushTokenIsRememberedOnlyBeforeALogin) {
    sdk().RegisterPushToken("early");
    EXPECT_EQ(sdk().fbToken(), "early");
    LogIn();
    sdk().RegisterPushToken("late");
    EXPECT_EQ(sdk().fbToken(), "early");
    EXPECT_TRUE(sdk().PushTokenCanPost());
}

TEST_F(PlayFabTest, LoginGuardRefusesEveryDataOperationBeforeALogin) {
    std::vector<std::string> completions;
    CallEveryDataOperation(completions);
    // The text after the check is evaluated only when the check fails, so front() is never called
    // on an empty list.
    EXPECT_TRUE(backend->calls.empty()) << backend->Names().front();
    // The three operations that take a callback answer at once with false and no result, so a
    // caller is not left waiting for a request that was never sent.
    EXPECT_EQ(completions, (std::vector<std::string>{"statistics false none", "title data false none",
                                                     "user data false none"}));
    // The guard refuses before the statistics records are filled.
    EXPECT_TRUE(sdk().statisticUpdate.empty());

    // The overload that takes a ready-made PlayerEvent goes out without a login, unlike the two
    // named LogEvent calls in the shared list.
    sdk().LogEvent(engine::services::PlayerEvent{"raw", {}});
    EXPECT_EQ(backend->Names(), (std::vector<std::string>{"WritePlayerEvent raw"}))
        << "the one unguarded write";
}

TEST_F(PlayFabTest, LoggedInDataOperationsSendTheirRequests) {
    LogIn();
    std::vector<std::string> completions;
    CallEveryDataOperation(completions);
    // Some arguments change on the way. The -1 given to GetLeaderboards comes out as "none", and
    // the user data and account requests without an id use the logged-in player, PLAYER0001.
    EXPECT_EQ(backend->Names(), (std::vector<std::string>{
                                    "WritePlayerEvent level_up level=5",
                                    "WritePlayerEvent level_up name=five",
                                    "GetLeaderboard score 0 10 none",
                                    "GetLeaderboardAroundPlayer score P2 5 3",
                                    "UpdatePlayerStatistics score=9",
                                    "GetPlayerStatistics",
                                    "GetTitleData title_data_override",
                                    "UpdateUserData public k=v",
                                    "GetUserData PLAYER0001",
                                    "GetAccountInfo PLAYER0001",
                                    "GetAccountInfo P2",
                                    "UpdateDisplayName Ann",
                                    "UpdateAvatarUrl https://example.com/a.png",
                                    "AddOrUpdateContactEmail ann@example.com",
                                    "SetProfileLanguage German",
                                    "AddVirtualCurrency GC 0",
                                    "SubtractVirtualCurrency GC 1",
                                }));
    EXPECT_TRUE(completions.empty()) << "answers come later";
    // Indexes follow the list above: 5 is GetPlayerStatistics and 6 is GetTitleData. GetUserData
    // at 8 stays unanswered, so just two completions are expected.
    backend->calls[5].succeed();
    backend->calls[6].fail();
    EXPECT_EQ(completions, (std::vector<std::string>{"statistics true result", "title data false none"}));
}

TEST_F(PlayFabTest, GuardsOfArgumentsSendNothing) {
    LogIn();
    // User data is refused both when the map is empty and when it is absent. Statistics are
    // refused only when absent, as the end of this test shows.
    sdk().UpdataUserData(std::map<std::string, std::string>{}, UserDataPermission::Private);
    sdk().UpdataUserData(std::nullopt, UserDataPermission::Private);
    sdk().UpdateToServerPlayerStatistics(std::nullopt);
    sdk().AddUserVirtualCurrency("GC", -1);
    sdk().ReduceUserVirtualCurrency("GC", 0);
    sdk().ReduceUserVirtualCurrency("GC", -3);
    EXPECT_TRUE(backend->calls.empty());
    sdk().UpdateToServerPlayerStatistics(std::map<std::string, std::int32_t>{});
    EXPECT_EQ(backend->Names(), (std::vector<std::string>{"UpdatePlayerStatistics"}))
        << "an empty list is sent";
}

TEST_F(PlayFabTest, StatisticsRecordsAreRecycled) {
    LogIn();
    sdk().UpdateToServerPlayerStatistics(std::map<std::string, std::int32_t>{{"a", 1}, {"b", 2}, {"c", 3}});
    // Keeps the addresses of the three records so that reuse can be told from a new allocation.
    std::set<const void*> records;
    for (const auto& r : sdk().statisticUpdate)
        records.insert(r.get());
    sdk().UpdateToServerPlayerStatistics(std::map<std::string, std::int32_t>{{"d", 4}, {"e", 5}});
    // Three records were in use and two are needed now, so two are taken again and one stays in
    // the pool. Together they account for the three addresses, which means none was freed and made
    // anew.
    EXPECT_EQ(sdk().statisticUpdate.size(), 2u);
    EXPECT_EQ(sdk().statisticsPool.size(), 1u);
    for (const auto& r : sdk().statisticUpdate)
        EXPECT_TRUE(records.count(r.get())) << "a new record was made";
    EXPECT_TRUE(records.count(sdk().statisticsPool.front().get()));
    // A recycled record must not carry a version into its next use.
    EXPECT_FALSE(sdk().statisticUpdate[0]->version);
    // The statistics come from a std::map, so they are sent in key order.
    EXPECT_EQ(backend->Names(), (std::vector<std::string>{"UpdatePlayerStatistics a=1 b=2 c=3",
                                                          "UpdatePlayerStatistics d=4 e=5"}));
}
