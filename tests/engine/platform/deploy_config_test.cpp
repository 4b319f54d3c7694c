/*
 * Checks how deployment settings are read from TOML text, validated and put in force for the
 * process. Parsing and loading return a config together with a list of messages, and the tests
 * look for a part of a message instead of its full wording. A rejected value must be named by its
 * key but never shown, since it may be a key for encryption. `Deployment` holds the current
 * settings as shared process state, so the tests that change it finish with a reset.
 */
#include "engine/platform/deploy_config.h"

#include <gtest/gtest.h>

#include <fstream>

#include "engine/core/reset.h"
#include "engine/platform/application.h"
#include "support/temp_dir.h"

namespace platform = engine::platform;
using test_support::TempDir;

namespace {

// True if at least one message contains `part`; an empty list gives false.
bool Mentions(const std::vector<std::string>& errors, const std::string& part) {
    for (const auto& e : errors) {
        if (e.find(part) != std::string::npos)
            return true;
    }
    return false;
}

TEST(DeployConfigTest, ExampleFileLoadsWithEverySetting) {
    const auto load =
        platform::LoadDeployConfig(std::string(TUMBRIX_SOURCE_DIR) + "/config/deploy.example.toml");
    // The message after `<<` is evaluated just when the check fails, so `front()` is not called on
    // an empty list when loading succeeds.
    ASSERT_TRUE(load.ok()) << load.errors.front();
    EXPECT_EQ(load.config.packageId, "com.example.tumbrix");
    EXPECT_EQ(load.config.eventHost, "127.0.0.1:8443");
    EXPECT_EQ(load.config.loginHost, "127.0.0.1:8443");
    // The sizes are checked instead of the contents.
    EXPECT_EQ(load.config.aesKey.size(), 16u);
    EXPECT_EQ(load.config.aesIv.size(), 16u);
    EXPECT_TRUE(load.config.caFile.empty());
    EXPECT_EQ(load.config.titleId, "A1B2C");
    EXPECT_EQ(load.config.adsAppKey, "1a2b3c4d5");
    EXPECT_EQ(load.config.attributionAppGuid, "kotumbrix-example");
    // A config read from a file is not marked as development, even the example one.
    EXPECT_FALSE(load.config.development);
}

TEST(DeployConfigTest, EmptyFileIsValidAndConfiguresNothing) {
    const auto load = platform::ParseDeployConfig("", "deploy.toml", "/");
    // Settings are optional: what the text leaves out stays empty and is no error.
    EXPECT_TRUE(load.ok());
    EXPECT_TRUE(load.config.aesKey.empty());
    EXPECT_TRUE(load.config.eventHost.empty());
}

TEST(DeployConfigTest, WrongFormsAreNamedWithoutShowingTheValue) {
    struct Case {
        const char* toml;
        // Has to be a text that no proper message would contain by chance. "short" in the first
        // case, for example, rules out a message that says "too short".
        const char* secret;  // text that must not appear in the message
        const char* mentioned;
    };
    // The right length is not enough: a key with a punctuation mark and an IV with a capital
    // letter or digits are refused at 16 characters too. Other rows cover a key without its IV, a
    // misspelt setting, a number in place of text, an unknown table and broken TOML, which is
    // reported by file name and line.
    const Case cases[] = {
        {"[maker]\naes_key = \"short\"\naes_iv = \"abcdefghijklmnop\"", "short", "maker.aes_key must be 16"},
        {"[maker]\naes_key = \"ABCDEFGHIJKLMNO!\"\naes_iv = \"abcdefghijklmnop\"", "ABCDEFGHIJKLMNO!",
         "maker.aes_key"},
        {"[maker]\naes_key = \"ABCDEFGHIJKLMNOP\"\naes_iv = \"abcdefghijklmnoP\"", "abcdefghijklmnoP",
         "maker.aes_iv must be 16"},
        {"[maker]\naes_key = \"ABCDEFGHIJKLMNOP\"\naes_iv = \"abcdefgh12345678\"", "abcdefgh12345678",
         "maker.aes_iv"},
        {"[maker]\naes_key = \"ABCDEFGHIJKLMNOP\"", "ABCDEFGHIJKLMNOP", "given together"},
        {"[maker]\nevent_host = \"https://x.example/path\"", "x.example",
         "maker.event_host must be host[:port]"},
        {"[maker]\nlogin_host = \"127.0.0.1:99999\"", "99999", "maker.login_host"},
        {"[backend]\ntitle_id = \"a1b2c\"", "a1b2c", "backend.title_id must be 5"},
        {"[ads]\napp_key = \"1A2B3C4D5\"", "1A2B3C4D5", "ads.app_key must be 9"},
        {"[app]\npackage_id = \"com example\"", "com example", "app.package_id"},
        {"[attribution]\napp_guid = \"kotumbrix_5d1e\"", "kotumbrix_5d1e", "attribution.app_guid must be"},
        {"[attribution]\napp_guid = \"tumbrix-5d1e\"", "tumbrix-5d1e", "attribution.app_guid must be"},
        {"[attribution]\napp_guid = \"KOTUMBRIX\"", "KOTUMBRIX", "attribution.app_guid must be"},
        {"[maker]\naes_kye = \"ABCDEFGHIJKLMNOP\"", "ABCDEFGHIJKLMNOP",
         "maker.aes_kye is not a known setting"},
        {"[maker]\naes_key = 1234567890123456", "1234567890123456", "maker.aes_key must be a quoted text"},
        {"[servers]\nx = \"1\"", "\"1\"", "servers is not a settings table"},
        {"[maker\naes_key = \"ABCDEFGHIJKLMNOP\"", "ABCDEFGHIJKLMNOP", "deploy.toml:1:"},
    };
    // Each case must fail, name its setting, and keep the value out of all its messages.
    for (const Case& c : cases) {
        const auto load = platform::ParseDeployConfig(c.toml, "deploy.toml", "/");
        ASSERT_FALSE(load.ok()) << c.toml;
        EXPECT_TRUE(Mentions(load.errors, c.mentioned)) << c.toml << "\n-> " << load.errors.front();
        EXPECT_FALSE(Mentions(load.errors, c.secret)) << c.toml << "\n-> " << load.errors.front();
    }
}

TEST(DeployConfigTest, HostsTakeNamesAddressesAndPorts) {
    // Names, IPv4 addresses and bracketed IPv6 addresses pass, with or without a port. The other
    // fields stay empty, and the check does not complain about them.
    for (const char* host : {"events.example.com", "127.0.0.1:8443", "[::1]:443", "localhost", "a-b.c:1"}) {
        platform::DeployConfig c;
        c.eventHost = host;
        EXPECT_TRUE(platform::CheckDeployConfig(c, "x").empty()) << host;
    }
    // Refused are an empty or zero port, a missing host, a path, a user name, a space, and
    // brackets left open or empty.
    for (const char* host : {"host:", ":80", "host:0", "host/path", "user@host", "a b", "[::1", "[]:80"}) {
        platform::DeployConfig c;
        c.eventHost = host;
        EXPECT_FALSE(platform::CheckDeployConfig(c, "x").empty()) << host;
    }
}

TEST(DeployConfigTest, CaFileIsTakenFromTheFilesFolderAndMustExist) {
    TempDir dir;
    // The content is no real certificate, and loading still succeeds: it is the existence of the
    // file that counts here.
    std::ofstream(dir.path() / "dev.pem") << "pem";
    std::ofstream(dir.path() / "deploy.toml") << "[maker]\nca_file = \"dev.pem\"\n";
    const auto load = platform::LoadDeployConfig(dir.path() / "deploy.toml");
    ASSERT_TRUE(load.ok()) << load.errors.front();
    // The relative name is resolved against the folder of the settings file, not the working
    // directory.
    EXPECT_EQ(load.config.caFile, dir.path() / "dev.pem");

    // Opening the stream again empties the file, so it now holds just the missing name.
    std::ofstream(dir.path() / "deploy.toml") << "[maker]\nca_file = \"missing.pem\"\n";
    EXPECT_TRUE(Mentions(platform::LoadDeployConfig(dir.path() / "deploy.toml").errors, "maker.ca_file"));
    EXPECT_TRUE(Mentions(platform::LoadDeployConfig(dir.path() / "nope.toml").errors, "cannot be read"));
}

TEST(DeployConfigTest, DeploymentHoldsTheSettingsInForce) {
    platform::DeployConfig c;
    c.packageId = "com.example.game";
    platform::Deployment::Set(c);
    EXPECT_EQ(platform::Deployment::Current().packageId, "com.example.game");
    // The reset returns the process to empty settings, so a test cannot inherit those of the one
    // before.
    engine::ResetProcessState();
    EXPECT_TRUE(platform::Deployment::Current().packageId.empty());
}

TEST(DeployConfigTest, DevelopmentSettingsServeTheStandInsAndNoMakerServer) {
    const platform::DeployConfig c = platform::DevelopmentDeployConfig();
    EXPECT_TRUE(c.development);
    EXPECT_TRUE(platform::CheckDeployConfig(c, "development").empty());
    EXPECT_EQ(c.packageId, "com.example.tumbrix");
    // Identifiers for services are filled in, while the maker's hosts and keys stay empty, so a
    // development run has no maker server to talk to.
    for (const std::string* identifier : {&c.titleId, &c.adsAppKey, &c.attributionAppGuid})
        EXPECT_FALSE(identifier->empty());
    for (const std::string* maker : {&c.eventHost, &c.loginHost, &c.aesKey, &c.aesIv})
        EXPECT_TRUE(maker->empty());
    EXPECT_TRUE(c.caFile.empty());
}

// Follows one process through several starts, where each step relies on the settings and files
// left by the one before.
TEST(DeployConfigTest, StartTakesTheGivenFileOrTheDataFoldersAndKeepsOnlyGoodSettings) {
    TempDir data;
    // Set first, because a start without a path looks for deploy.toml in this folder.
    platform::Application::SetPersistentDataPath(data.path());
    const auto none = platform::Deployment::LoadAtStart();
    EXPECT_TRUE(none.ok());
    EXPECT_TRUE(none.config.development) << "no file: the development settings";
    EXPECT_TRUE(platform::Deployment::Current().development);
    EXPECT_EQ(platform::Deployment::Current().adsAppKey, platform::DevelopmentDeployConfig().adsAppKey);
    EXPECT_TRUE(platform::Deployment::Current().eventHost.empty());

    std::ofstream(data.path() / "deploy.toml") << "[maker]\nevent_host = \"events.example.com\"\n";
    ASSERT_TRUE(platform::Deployment::LoadAtStart().ok());
    EXPECT_EQ(platform::Deployment::Current().eventHost, "events.example.com");
    EXPECT_FALSE(platform::Deployment::Current().development);
    // The file replaces the development settings instead of being merged into them, so a setting
    // it omits is empty.
    EXPECT_TRUE(platform::Deployment::Current().adsAppKey.empty()) << "a file is taken as it is";

    std::ofstream(data.path() / "other.toml") << "[maker]\nevent_host = \"other.example.com\"\n";
    // The data folder still holds its own deploy.toml, but a path that is given wins over it.
    ASSERT_TRUE(platform::Deployment::LoadAtStart(data.path() / "other.toml").ok());
    EXPECT_EQ(platform::Deployment::Current().eventHost, "other.example.com");

    std::ofstream(data.path() / "bad.toml") << "[maker]\nevent_host = \"bad host\"\n";
    EXPECT_FALSE(platform::Deployment::LoadAtStart(data.path() / "bad.toml").ok());
    // A failed load leaves the last good settings in force.
    EXPECT_EQ(platform::Deployment::Current().eventHost, "other.example.com");
    // A missing file is an error when it was asked for by path, unlike the missing default file at
    // the top.
    EXPECT_FALSE(platform::Deployment::LoadAtStart(data.path() / "missing.toml").ok());

    engine::ResetProcessState();
}

}  // namespace
