/*
 * Tests NotificationLibraryBridge, which answers Java-style calls (create an object, call its
 * setters, pass it to a static sender) without a Java side. A model is built through the bridge,
 * handed to a sender, and the outcome is read from sent() and from the event log. Calls to unknown
 * classes or methods, or on released objects, must fail with the matching Java exception name.
 */
#include "engine/services/notification_library.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "service_fixture.h"
#include "support/error_text.h"

using namespace engine::services;
using engine::platform::JavaRef;
using engine::platform::JavaValue;

class NotificationLibraryTest : public ServiceTest {
  protected:
    // Creates a model object and applies the setters in the order given, each taking one string.
    // The reference stays live until the caller releases it. The checks are EXPECT and not ASSERT,
    // because ASSERT returns without a value and cannot be used in a function that returns one.
    JavaRef Model(const char* className, std::vector<std::pair<std::string, std::string>> setters) {
        auto made = bridge_->NewObject(className, {});
        EXPECT_TRUE(made.ok()) << test_support::ErrorText(made);
        const JavaRef ref = std::get<JavaRef>(made.value());
        for (const auto& [method, text] : setters) {
            const JavaValue arg[] = {text};
            EXPECT_TRUE(bridge_->CallMethod(ref, method, arg).ok()) << method;
        }
        return ref;
    }
    void SetUp() override {
        // The base SetUp has to run first: it creates dataDir_, which the bridge takes in its
        // constructor.
        ServiceTest::SetUp();
        bridge_ = std::make_unique<NotificationLibraryBridge>(dataDir_, false);
    }
    std::unique_ptr<NotificationLibraryBridge> bridge_;
};

TEST_F(NotificationLibraryTest, LivingNotificationIsRecordedWithItsPictures) {
    const JavaRef model =
        Model(NotificationLibraryBridge::kLivingModel, {{"setTitle", "Tumbrix"},
                                                        {"setBody", "Free balls"},
                                                        {"setImgPath", "/d/pushicon.png"},
                                                        {"setLogoPath", "/d/pushlogo.png"}});
    const JavaValue arg[] = {model};
    EXPECT_TRUE(bridge_->CallStatic(NotificationLibraryBridge::kLivingSender, "sendNotification", arg).ok());
    ASSERT_EQ(bridge_->sent().size(), 1u);
    EXPECT_EQ(bridge_->sent()[0].title, "Tumbrix");
    EXPECT_EQ(bridge_->sent()[0].imgPath, "/d/pushicon.png");
    const auto lines = LogLines("notifications", "notification");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0]["sender"], "NotificationUtils.sendNotification");
    EXPECT_EQ(lines[0]["logo"], "/d/pushlogo.png");
    bridge_->Release(model);
    // The model is the one object this test created, so a single Release has to bring the count
    // back to zero.
    EXPECT_EQ(bridge_->liveObjects(), 0u);
}

TEST_F(NotificationLibraryTest, NormalSendersTakeAPushModel) {
    for (const char* sender : {"sendNotificationCompat", "sendNotificationCustom"}) {
        const JavaRef model =
            Model(NotificationLibraryBridge::kPushModel, {{"setTitle", "T"}, {"setBody", "B"}});
        const JavaValue arg[] = {model};
        EXPECT_TRUE(bridge_->CallStatic(NotificationLibraryBridge::kPushSender, sender, arg).ok());
        // The wrap in std::string is needed because two character pointers cannot be joined with
        // +.
        EXPECT_EQ(bridge_->sent().back().sender, std::string("NotificationHelper.") + sender);
        EXPECT_EQ(bridge_->sent().back().body, "B");
    }
}

TEST_F(NotificationLibraryTest, AnythingOutsideTheLibraryFailsAsItWouldThere) {
    struct Case {
        std::string what;
        engine::platform::JavaResult result;
        std::string errorStart;
    };
    const JavaRef push = Model(NotificationLibraryBridge::kPushModel, {});
    const JavaValue pushArg[] = {push};
    const JavaValue text[] = {std::string("x")};
    // Every call is made while this list is being built, and braced elements are evaluated from
    // first to last. The released-object case must therefore stay behind the others that use push:
    // its comma expression releases the model and then calls a setter on it.
    const std::vector<Case> cases = {
        {"unknown class", bridge_->NewObject("android.provider.Settings$Secure", {}),
         "java.lang.ClassNotFoundException"},
        {"unknown static", bridge_->CallStatic("org.tumbrix.engine.TumbrixPlayer", "x", {}),
         "java.lang.ClassNotFoundException"},
        {"static field", bridge_->GetStatic("org.tumbrix.engine.TumbrixPlayer", "currentActivity"),
         "java.lang.ClassNotFoundException"},
        {"image on a push model", bridge_->CallMethod(push, "setImgPath", text),
         "java.lang.NoSuchMethodError"},
        {"push model to the living sender",
         bridge_->CallStatic(NotificationLibraryBridge::kLivingSender, "sendNotification", pushArg),
         "java.lang.NoSuchMethodError"},
        {"released object", (bridge_->Release(push), bridge_->CallMethod(push, "setTitle", text)),
         "java.lang.NullPointerException"},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(c.result.ok()) << c.what;
        // rfind with position 0 can match at the very start alone, so this tests a prefix and
        // leaves the rest of the message free.
        EXPECT_EQ(c.result.error().what.rfind(c.errorStart, 0), 0u)
            << c.what << ": " << test_support::ErrorText(c.result);
    }
    // The refused send above must not leave an entry behind, even though its model was valid for
    // another sender.
    EXPECT_TRUE(bridge_->sent().empty());
}
