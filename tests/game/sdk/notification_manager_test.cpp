/*
 * Checks NotificationManager against a library bridge that records what was sent. Normal
 * notifications go out at once but are dropped until IsInitNotification is set, while the living
 * notification is sent after a delay counted in frames. The tests therefore alternate between
 * calling the manager, running frames and reading library->sent(). The last test removes the
 * bridge to see how both kinds behave without it.
 */
#include "game/sdk/notification_manager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/services/notification_library.h"
#include "sdk_fixture.h"

using engine::services::NotificationLibraryBridge;
using OverSeasSDK::NotificationManager;

class NotificationManagerTest : public SdkTest {
  protected:
    // The base SetUp has to run first: it resets the engine, in which the Coroutine object is then
    // created, and fills dataDir for the library.
    void SetUp() override {
        SdkTest::SetUp();
        library = &engine::services::InstallNotificationLibrary(dataDir, false);
        engine::engine().CreateGameObject("Coroutine")->AddComponent<CoroutineUtils>();
    }
    static NotificationManager& manager() { return NotificationManager::GetInstance(); }
    // Not owned here; it points at the bridge that InstallNotificationLibrary returned.
    NotificationLibraryBridge* library = nullptr;
};

TEST_F(NotificationManagerTest, NormalNotificationsAreDroppedUntilEnabled) {
    // Dropping is not an error: the call reports ok, and the stored title and body keep their
    // earlier texts instead of taking "T" and "B".
    EXPECT_TRUE(manager().SetNormalNotificationHasBG("T", "B", 0).ok());
    EXPECT_TRUE(library->sent().empty());
    EXPECT_EQ(manager().normalPushTitle, "Zorbel Day");
    EXPECT_EQ(manager().normalPushBody, "It's your zorbel time, Come to play!!!");
}

TEST_F(NotificationManagerTest, EnabledNormalNotificationsGoThroughTheirSender) {
    manager().IsInitNotification = true;
    EXPECT_TRUE(manager().SetNormalNotificationHasBG("Sale", "Today only", 120).ok());
    EXPECT_TRUE(manager().SetNormalNotification("Hi", "There", 0).ok());
    // A fatal check, because the lines below index both entries.
    ASSERT_EQ(library->sent().size(), 2u);
    EXPECT_EQ(library->sent()[0].sender, "NotificationHelper.sendNotificationCustom");
    EXPECT_EQ(library->sent()[0].title, "Sale");
    EXPECT_EQ(library->sent()[0].body, "Today only");
    EXPECT_EQ(library->sent()[1].sender, "NotificationHelper.sendNotificationCompat");
    // The stored title follows the latest call, so "Sale" has been replaced.
    EXPECT_EQ(manager().normalPushTitle, "Hi");
    EXPECT_EQ(library->liveObjects(), 0u) << "every model is released";
}

TEST_F(NotificationManagerTest, LivingNotificationGoesOutTenFramesLater) {
    manager().SetGameLivingNotification();
    EXPECT_TRUE(library->sent().empty());
    // Nine frames must still send nothing, and the tenth sends, which pins the delay from both
    // sides.
    Frames(9);
    EXPECT_TRUE(library->sent().empty());
    Frames(1);
    ASSERT_EQ(library->sent().size(), 1u);
    const auto& n = library->sent()[0];
    EXPECT_EQ(n.sender, "NotificationUtils.sendNotification");
    EXPECT_EQ(n.title, "Tumbrix");
    const auto& bodies = manager().LIVIONG_BODYS;
    // Any text from the list will do, so the test does not depend on which one is picked.
    EXPECT_NE(std::find(bodies.begin(), bodies.end(), n.body), bodies.end());
    EXPECT_EQ(n.imgPath, dataDir.string() + "/pushicon.png");
    EXPECT_EQ(n.logoPath, dataDir.string() + "/pushlogo.png");
}

TEST_F(NotificationManagerTest, WithoutTheLibraryTheLivingNotificationFailsSilentlyAndNormalOnesReport) {
    engine::platform::AndroidBridge::Install(nullptr);
    manager().SetGameLivingNotification();
    // Twelve frames go past the ten-frame delay, so the living notification has come due without a
    // library and must not throw.
    Frames(12);
    manager().IsInitNotification = true;
    const auto result = manager().SetNormalNotification("T", "B", 0);
    EXPECT_FALSE(result.ok());
    EXPECT_NE(result.error().what.find("ClassNotFoundException"), std::string::npos);
}
