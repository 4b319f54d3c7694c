/*
 * Tests a player backend that keeps its accounts, statistics, currency and data in a local store.
 * Every request is asynchronous: Call sends it, runs frames until one of its two handlers answers,
 * and returns the outcome, which Ok or ErrorOf then unpacks. The service remembers who is signed
 * in, and later requests act for that player, so tests change players simply by logging in again.
 * Most data requests therefore need a login before them.
 */
#include "engine/services/local_backend_service.h"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "service_fixture.h"

using namespace engine::services;

class LocalBackendTest : public ServiceTest {
  protected:
    void SetUp() override {
        ServiceTest::SetUp();
        LocalBackendSettings s;
        s.titleId = "A1B2C";
        s.passwordIterations = 1000;  // the stored form keeps its count; tests need no slow hashes
        // The file is not created here; the title data test writes it when the service is already
        // running.
        s.titleDataFile = dataDir_ / "title_data.json";
        backend = std::make_unique<LocalBackendService>(dataDir_, s);
    }

    /// Makes one request and runs frames until it is answered.
    template <class T, class Request>
    engine::Result<T> Call(Request request) {
        // Stays empty until a handler runs, and takes either a value or an error, so one variable
        // covers both outcomes. The caller has to name T, because it cannot be deduced from the
        // request.
        std::optional<engine::Result<T>> answer;
        request([&](const T& v) { answer.emplace(v); }, [&](const engine::Error& e) { answer.emplace(e); });
        EXPECT_FALSE(answer) << "answered in the calling frame";
        // The limit of 120 frames turns a lost answer into a failed test instead of an endless
        // loop.
        for (int i = 0; i < 120 && !answer; ++i)
            Frames(1);
        EXPECT_TRUE(answer) << "never answered";
        // Without an answer the caller gets a made-up NoAnswer error, which avoids reading an
        // empty optional and also fails whatever the caller expects next.
        return answer ? *answer : engine::Error{"NoAnswer", "", ""};
    }
    template <class T>
    static std::string ErrorOf(const engine::Result<T>& outcome) {
        // Success yields no code, so comparing with an expected code also fails when the request
        // wrongly succeeds.
        return outcome ? "" : outcome.error().code;
    }
    template <class T>
    static T Ok(const engine::Result<T>& outcome) {
        // A failure is recorded but does not stop the test, which goes on with a default T. Code
        // that indexes into the result therefore needs its own size check or at().
        if (!outcome) {
            ADD_FAILURE() << outcome.error().code << ": " << outcome.error().what;
            return T{};
        }
        return outcome.value();
    }

    // Signs in as the player of this device, creating the account on first use, and leaves that
    // player signed in for the requests that follow.
    std::string DeviceLogin(const std::string& device) {
        auto r = Call<BackendLogin>(
            [&](auto ok, auto fail) { backend->LoginWithAndroidDeviceId(device, true, ok, fail); });
        return r ? r.value().playerId : "";
    }
    // Writes for the player signed in at the moment. The version is left out, which means the
    // current one.
    void SetStatistic(const std::string& name, int value) {
        Ok(Call<Done>([&](auto ok, auto fail) {
            backend->UpdatePlayerStatistics({{name, value, {}}}, ok, fail);
        }));
    }
    Leaderboard Board(const std::string& name, std::optional<std::uint32_t> version = {}) {
        return Ok(Call<Leaderboard>([&](auto ok, auto fail) {
            // Asks for up to ten entries from position 0; with no version given the board is the
            // current one.
            backend->GetLeaderboard({name, 0, 10, version}, ok, fail);
        }));
    }
    static std::vector<std::string> Ids(const Leaderboard& board) {
        std::vector<std::string> ids;
        for (const auto& e : board.entries)
            ids.push_back(e.playerId);
        return ids;
    }

    // Held by pointer so that a test can replace the service with a second one on the same folder.
    std::unique_ptr<LocalBackendService> backend;
};

TEST_F(LocalBackendTest, DeviceLoginCreatesTheAccountOnceAndKeepsItsIdentifier) {
    auto first = Ok(Call<BackendLogin>(
        [&](auto ok, auto fail) { backend->LoginWithAndroidDeviceId("dev-1", true, ok, fail); }));
    EXPECT_TRUE(first.newlyCreated);
    EXPECT_EQ(first.playerId.size(), 16u);

    // A new service on the same folder knows the account only from the store. The settings are
    // read from the old object, which is safe to do here because it is destroyed only after the
    // new one has been built.
    backend = std::make_unique<LocalBackendService>(dataDir_, backend->settings());
    auto again = Ok(Call<BackendLogin>(
        [&](auto ok, auto fail) { backend->LoginWithAndroidDeviceId("dev-1", true, ok, fail); }));
    EXPECT_FALSE(again.newlyCreated);
    EXPECT_EQ(again.playerId, first.playerId);

    // The flag false forbids creating an account, so an unknown device is an error.
    EXPECT_EQ(ErrorOf(Call<BackendLogin>(
                  [&](auto ok, auto fail) { backend->LoginWithAndroidDeviceId("dev-2", false, ok, fail); })),
              "AccountNotFound");
}

TEST_F(LocalBackendTest, RegisterThenLogInWithTheRightAndAWrongPassword) {
    const auto reg = Ok(Call<BackendLogin>(
        [&](auto ok, auto fail) { backend->RegisterUser("ann@example.com", "s3cret-pw", "ann", ok, fail); }));
    EXPECT_TRUE(reg.newlyCreated);

    // The address is written with other capitals than at registration and must still find the
    // account.
    const auto login = Ok(Call<BackendLogin>([&](auto ok, auto fail) {
        backend->LoginWithEmailAddress("Ann@Example.com", "s3cret-pw", ok, fail);
    }));
    EXPECT_EQ(login.playerId, reg.playerId);

    EXPECT_EQ(ErrorOf(Call<BackendLogin>([&](auto ok, auto fail) {
                  backend->LoginWithEmailAddress("ann@example.com", "wrong-pw", ok, fail);
              })),
              "InvalidEmailOrPassword");
    // An unknown address gets the same code as a wrong password, so the answer does not tell
    // whether an account exists.
    EXPECT_EQ(ErrorOf(Call<BackendLogin>([&](auto ok, auto fail) {
                  backend->LoginWithEmailAddress("bob@example.com", "s3cret-pw", ok, fail);
              })),
              "InvalidEmailOrPassword");

    // The store holds a salted hash, never the password.
    std::ifstream db(dataDir_ / LocalBackendService::kFileName, std::ios::binary);
    std::stringstream bytes;
    bytes << db.rdbuf();
    EXPECT_EQ(bytes.str().find("s3cret-pw"), std::string::npos);
    // The stored form names its scheme and the 1000 iterations set in SetUp, so a hash can still
    // be checked after the setting changes.
    EXPECT_NE(bytes.str().find("pbkdf2-sha256$1000$"), std::string::npos);
}

TEST_F(LocalBackendTest, RegistrationRefusesBadOrTakenCredentials) {
    Ok(Call<BackendLogin>(
        [&](auto ok, auto fail) { backend->RegisterUser("ann@example.com", "s3cret-pw", "ann", ok, fail); }));
    struct Case {
        const char* email;
        const char* password;
        const char* username;
        const char* error;
    };
    // Each row breaks a single rule, so its error code is unambiguous. The last two take Ann's
    // address and name in capitals, which must count as taken.
    for (const Case& c : {Case{"not-an-address", "s3cret-pw", "bob", "InvalidEmailAddress"},
                          Case{"bob@example.com", "short", "bob", "InvalidPassword"},
                          Case{"bob@example.com", "s3cret-pw", "b", "InvalidUsername"},
                          Case{"ANN@example.com", "s3cret-pw", "bob", "EmailAddressNotAvailable"},
                          Case{"bob@example.com", "s3cret-pw", "ANN", "UsernameNotAvailable"}}) {
        EXPECT_EQ(ErrorOf(Call<BackendLogin>([&](auto ok, auto fail) {
                      backend->RegisterUser(c.email, c.password, c.username, ok, fail);
                  })),
                  c.error)
            << c.email << " " << c.username;
    }
}

TEST_F(LocalBackendTest, AddUsernamePasswordLetsTheDeviceAccountLogInByEmail) {
    const std::string id = DeviceLogin("dev-1");
    // The credentials are added to the account signed in, here the one of the device.
    Ok(Call<Done>([&](auto ok, auto fail) {
        backend->AddUsernamePassword("cat", "cat@example.com", "meow-meow", ok, fail);
    }));
    // Name and address are both new, so the refusal is about the account: it can be linked only
    // once.
    EXPECT_EQ(ErrorOf(Call<Done>([&](auto ok, auto fail) {
                  backend->AddUsernamePassword("cat2", "cat2@example.com", "meow-meow", ok, fail);
              })),
              "AccountAlreadyLinked");
    const auto login = Ok(Call<BackendLogin>([&](auto ok, auto fail) {
        backend->LoginWithEmailAddress("cat@example.com", "meow-meow", ok, fail);
    }));
    // The same player id shows that the email login reaches the device account and has not made a
    // second one.
    EXPECT_EQ(login.playerId, id);
}

TEST_F(LocalBackendTest, LeaderboardRanksThePlayersOfTheStoreTiesInTheOrderReached) {
    const std::string a = DeviceLogin("a");
    SetStatistic("score", 50);
    const std::string b = DeviceLogin("b");
    SetStatistic("score", 80);
    const std::string c = DeviceLogin("c");
    SetStatistic("score", 50);
    const std::string d = DeviceLogin("d");
    SetStatistic("score", 10);
    // A high value under another name, which must not lift d on the score board.
    SetStatistic("other", 999);

    const Leaderboard board = Board("score");
    // a and c both have 50, and a got there first.
    EXPECT_EQ(Ids(board), (std::vector<std::string>{b, a, c, d}));
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(board.entries[static_cast<std::size_t>(i)].position, i);
    EXPECT_EQ(board.entries[0].statValue, 80);

    // Rewriting the same value keeps the place; a new value is a new arrival.
    DeviceLogin("a");
    SetStatistic("score", 50);
    EXPECT_EQ(Ids(Board("score")), (std::vector<std::string>{b, a, c, d}));
    // Going to 49 and back gives a the same 50 as before but a later arrival, so c now stands
    // ahead.
    SetStatistic("score", 49);
    SetStatistic("score", 50);
    EXPECT_EQ(Ids(Board("score")), (std::vector<std::string>{b, c, a, d}));

    // Start 1 and count 2 cut c and a out of b, c, a, d. Positions stay those of the whole board,
    // so the first entry of the page has position 1 and not 0.
    const auto page = Ok(Call<Leaderboard>([&](auto ok, auto fail) {
        backend->GetLeaderboard({"score", 1, 2, {}}, ok, fail);
    }));
    EXPECT_EQ(Ids(page), (std::vector<std::string>{c, a}));
    EXPECT_EQ(page.entries[0].position, 1);

    // Three entries centred on d would reach past the end of the board, as d is last. The window
    // moves up instead and still returns three.
    const auto around = Ok(Call<Leaderboard>([&](auto ok, auto fail) {
        backend->GetLeaderboardAroundPlayer("score", d, 3, std::nullopt, ok, fail);
    }));
    EXPECT_EQ(Ids(around), (std::vector<std::string>{c, a, d}));
}

TEST_F(LocalBackendTest, StatisticsKeepTheirVersions) {
    DeviceLogin("a");
    SetStatistic("score", 5);
    // Versions count from 0, so the first increment opens version 1 and closes version 0.
    EXPECT_EQ(Ok(Call<std::uint32_t>(
                  [&](auto ok, auto fail) { backend->IncrementStatisticVersion("score", ok, fail); })),
              1u);
    // Names the closed version 0 explicitly, while SetStatistic below names none and so writes to
    // version 1.
    EXPECT_EQ(ErrorOf(Call<Done>([&](auto ok, auto fail) {
                  backend->UpdatePlayerStatistics({{"score", 7, 0u}}, ok, fail);
              })),
              "StatisticVersionClosedForWrites");
    SetStatistic("score", 7);
    // The closed version keeps its own board: 5 there, 7 in the current one.
    EXPECT_EQ(Board("score", 0u).entries.at(0).statValue, 5);
    EXPECT_EQ(Board("score").entries.at(0).statValue, 7);
    const auto mine = Ok(Call<std::vector<StatisticValue>>(
        [&](auto ok, auto fail) { backend->GetPlayerStatistics(ok, fail); }));
    // The player has values in two versions, but only the current one is listed.
    ASSERT_EQ(mine.size(), 1u);
    EXPECT_EQ(mine[0].value, 7);
    EXPECT_EQ(mine[0].version, 1u);
}

TEST_F(LocalBackendTest, CurrencyNeverGoesBelowZero) {
    DeviceLogin("a");
    // Both helpers return the raw outcome, so each check can choose between the balance and the
    // error code.
    auto add = [&](int amount) {
        return Call<CurrencyBalance>(
            [&](auto ok, auto fail) { backend->AddVirtualCurrency("GC", amount, ok, fail); });
    };
    auto take = [&](int amount) {
        return Call<CurrencyBalance>(
            [&](auto ok, auto fail) { backend->SubtractVirtualCurrency("GC", amount, ok, fail); });
    };
    // Adding 0 is allowed and doubles as a way to read the balance.
    EXPECT_EQ(Ok(add(0)).balance, 0);
    EXPECT_EQ(ErrorOf(take(1)), "InsufficientFunds");
    EXPECT_EQ(Ok(add(30)).balance, 30);
    EXPECT_EQ(ErrorOf(take(31)), "InsufficientFunds");
    EXPECT_EQ(Ok(take(30)).balance, 0);
    // Negative amounts are refused both ways, since taking -5 would otherwise be a way of adding
    // 5.
    EXPECT_EQ(ErrorOf(add(-5)), "InvalidParams");
    EXPECT_EQ(ErrorOf(take(-5)), "InvalidParams");
    // 2147483647 is the largest 32-bit int. One more is refused instead of wrapping to a negative
    // balance, and taking 0 afterwards shows that the refused call changed nothing.
    EXPECT_EQ(Ok(add(2147483647)).balance, 2147483647);
    EXPECT_EQ(ErrorOf(add(1)), "InvalidParams");
    EXPECT_EQ(Ok(take(0)).balance, 2147483647);
}

TEST_F(LocalBackendTest, TitleDataHonoursTheOverrideLabel) {
    DeviceLogin("a");
    // Written after the service was built, so the data must be read no earlier than the request.
    // The temporary stream closes at the end of this statement, which puts the text on disk before
    // that.
    std::ofstream(dataDir_ / "title_data.json")
        << R"({"data": {"motd": "hello", "limit": 3}, "overrides": {"title_data_override": {"motd": "hi"}}})";
    using Data = std::map<std::string, std::string>;
    const auto base = Ok(Call<Data>([&](auto ok, auto fail) { backend->GetTitleData("", ok, fail); }));
    EXPECT_EQ(base, (Data{{"limit", "3"}, {"motd", "hello"}}));
    // The override replaces only the keys it lists: motd changes to hi, while limit still comes
    // from the base data. Values come back as text, so the number 3 is "3".
    const auto over =
        Ok(Call<Data>([&](auto ok, auto fail) { backend->GetTitleData("title_data_override", ok, fail); }));
    EXPECT_EQ(over, (Data{{"limit", "3"}, {"motd", "hi"}}));
}

TEST_F(LocalBackendTest, OtherPlayersSeeOnlyPublicUserDataAndNoEmail) {
    const std::string a = DeviceLogin("a");
    Ok(Call<Done>([&](auto ok, auto fail) {
        backend->UpdateUserData({{"secret", "1"}}, UserDataPermission::Private, ok, fail);
    }));
    Ok(Call<Done>([&](auto ok, auto fail) {
        backend->UpdateUserData({{"badge", "gold"}}, UserDataPermission::Public, ok, fail);
    }));
    Ok(Call<Done>([&](auto ok, auto fail) {
        backend->AddUsernamePassword("anna", "a@example.com", "pw-pw-pw", ok, fail);
    }));
    Ok(Call<Done>([&](auto ok, auto fail) { backend->UpdateDisplayName("Anna", ok, fail); }));
    using Data = std::map<std::string, UserDataRecord>;
    // a is still signed in and sees its own private and public records as well as its email.
    EXPECT_EQ(Ok(Call<Data>([&](auto ok, auto fail) { backend->GetUserData(a, ok, fail); })).size(), 2u);
    EXPECT_EQ(Ok(Call<AccountInfo>([&](auto ok, auto fail) { backend->GetAccountInfo(a, ok, fail); })).email,
              "a@example.com");

    // From here b asks about a, so the same two requests now show what another player may see: the
    // public badge and the names.
    DeviceLogin("b");
    const auto seen = Ok(Call<Data>([&](auto ok, auto fail) { backend->GetUserData(a, ok, fail); }));
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen.at("badge").permission, UserDataPermission::Public);
    const auto info =
        Ok(Call<AccountInfo>([&](auto ok, auto fail) { backend->GetAccountInfo(a, ok, fail); }));
    EXPECT_EQ(info.displayName, "Anna");
    EXPECT_EQ(info.username, "anna");
    EXPECT_TRUE(info.email.empty());
    // An id of the usual length that belongs to no account.
    EXPECT_EQ(
        ErrorOf(Call<Data>([&](auto ok, auto fail) { backend->GetUserData("0000000000000000", ok, fail); })),
        "AccountNotFound");
}

TEST_F(LocalBackendTest, DataRequestsNeedASignedInPlayer) {
    // Nobody has logged in yet in this test. The same kind of request goes through after the login
    // below, so the login alone makes the difference.
    EXPECT_EQ(ErrorOf(Call<Done>([&](auto ok, auto fail) {
                  backend->WritePlayerEvent({"e", {}}, ok, fail);
              })),
              "NotAuthenticated");
    EXPECT_EQ(ErrorOf(Call<CurrencyBalance>(
                  [&](auto ok, auto fail) { backend->AddVirtualCurrency("GC", 1, ok, fail); })),
              "NotAuthenticated");
    DeviceLogin("a");
    Ok(Call<Done>([&](auto ok, auto fail) {
        backend->WritePlayerEvent({"level_up", {{"level", "5"}}}, ok, fail);
    }));
}

TEST_F(LocalBackendTest, FailureSettingAndMissingTitleFailEveryCall) {
    // settings() gives access to the live settings, so the change acts on the running service
    // without rebuilding it.
    backend->settings().failEveryCall = true;
    EXPECT_EQ(ErrorOf(Call<BackendLogin>(
                  [&](auto ok, auto fail) { backend->LoginWithAndroidDeviceId("a", true, ok, fail); })),
              "ServiceUnavailable");
    // Switched off again first, so that the title check alone decides the next answer.
    backend->settings().failEveryCall = false;
    backend->SetTitleId("");
    EXPECT_EQ(ErrorOf(Call<BackendLogin>(
                  [&](auto ok, auto fail) { backend->LoginWithAndroidDeviceId("a", true, ok, fail); })),
              "InvalidTitleId");
}
