/*
 * Checks what the platform functions report about a machine by feeding them made-up system files
 * instead of the host's own. A test fills a temporary tree, passes its root to the function and
 * compares the returned text. The data folder is different: it is process-wide state, set through
 * Application and put back by ResetProcessState, so tests that change it must also reset it. The
 * last test needs no files and checks how bridge calls fail on a desktop.
 */
#include "engine/platform/device.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "engine/core/reset.h"
#include "engine/platform/android_bridge.h"
#include "engine/platform/application.h"
#include "support/temp_dir.h"

namespace platform = engine::platform;
using test_support::TempDir;

namespace {

// A fake system tree: files under a temporary root stand in for /proc, /sys and /etc.
class FakeRoot {
  public:
    void Write(const std::string& relative, const std::string& text) {
        // Opening an output stream does not create folders, so the parents are made first. Binary
        // mode keeps bytes such as an embedded NUL as given, and the temporary stream closes at
        // the end of the statement, so the file is complete on return.
        const auto file = dir_.path() / relative;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << text;
    }
    // Writes both tables even when a case has no routes. The IPv4 table starts with a heading line
    // and the IPv6 table has none, which a parser has to treat differently.
    void Routes(const std::string& v4Lines, const std::string& v6Lines = "") {
        Write("proc/net/route",
              "Iface\tDestination\tGateway\tFlags\tRefCnt\tUse\tMetric\tMask\tMTU\tWindow\tIRTT\n" + v4Lines);
        Write("proc/net/ipv6_route", v6Lines);
    }
    const std::filesystem::path& path() const { return dir_.path(); }

  private:
    TempDir dir_;
};

// An all-zero destination and mask make this a default route. Addresses are hex in little-endian
// order: 0100A8C0 reads backwards as C0 A8 00 01, or 192.168.0.1. The low bit of the flags means
// the route is up, so 0003 is up and 0002 is not.
std::string DefaultV4(const std::string& iface, const char* flags = "0003") {
    return iface + "\t00000000\t0100A8C0\t" + flags + "\t0\t0\t100\t00000000\t0\t0\t0\n";
}
std::string LocalV4(const std::string& iface) {
    return iface + "\t0000A8C0\t00000000\t0001\t0\t0\t100\t00FFFFFF\t0\t0\t0\n";
}
// A zero destination with prefix length 00 matches any IPv6 address. The interface name comes last
// here, whereas it comes first in the IPv4 table.
std::string DefaultV6(const std::string& iface, const char* flags = "00450003") {
    return std::string(32, '0') + " 00 " + std::string(32, '0') +
           " 00 fe800000000000000000000000000001 00000400 "
           "00000001 00000000 " +
           flags + " " + iface + "\n";
}

TEST(AccessTypeTest, FollowsTheDefaultRoutesInterface) {
    struct Case {
        const char* name;
        std::string v4;
        std::string v6;
        std::map<std::string, std::string> files;
        const char* expected;
    };
    // Cable counts as "wifi" too. In the LAN case both routes have metric 100 and the modem is
    // listed first, so neither metric nor order can explain the expected "wifi". The reject route
    // on eth0 has its up bit set (00200201), so checking that bit alone would wrongly accept it.
    const Case cases[] = {
        {"no routes at all", "", "", {}, "none"},
        {"only a local network route", LocalV4("eth0"), "", {}, "none"},
        {"default route via cable", DefaultV4("eth0"), "", {}, "wifi"},
        {"default route via Wi-Fi", DefaultV4("wlan0"), "", {}, "wifi"},
        {"default route via a modem", DefaultV4("wwan0"), "", {}, "4g"},
        {"default route via a phone's data link", DefaultV4("rmnet_data0"), "", {}, "4g"},
        {"modem known by its device type",
         DefaultV4("usb0"),
         "",
         {{"sys/class/net/usb0/uevent", "DEVTYPE=wwan\n"}},
         "4g"},
        {"LAN preferred over mobile data", DefaultV4("wwan0") + DefaultV4("eth0"), "", {}, "wifi"},
        {"route that is not up", DefaultV4("eth0", "0002"), "", {}, "none"},
        {"IPv6 default only", "", DefaultV6("wlp2s0"), {}, "wifi"},
        {"IPv6 unreachable default on lo", "", DefaultV6("lo", "00200200"), {}, "none"},
        {"IPv6 reject route elsewhere", "", DefaultV6("eth0", "00200201"), {}, "none"},
    };
    for (const Case& c : cases) {
        // A new tree per case keeps one case's uevent file from influencing the next.
        FakeRoot root;
        root.Routes(c.v4, c.v6);
        for (const auto& [file, text] : c.files)
            root.Write(file, text);
        EXPECT_EQ(platform::AccessType(root.path()), c.expected) << c.name;
    }
}

TEST(DeviceFactsTest, ModelComesFromFirmwareTables) {
    struct Case {
        std::map<std::string, std::string> files;
        const char* expected;
    };
    // Vendor and product are joined by a space with line ends removed, but a product that already
    // begins with the vendor is used alone. The device tree text is 22 characters plus a NUL; the
    // explicit length 23 keeps that NUL, which the result must not contain.
    const Case cases[] = {
        {{{"sys/class/dmi/id/sys_vendor", "LENOVO\n"}, {"sys/class/dmi/id/product_name", "ThinkPad X1\n"}},
         "LENOVO ThinkPad X1"},
        {{{"sys/class/dmi/id/sys_vendor", "Dell Inc.\n"},
          {"sys/class/dmi/id/product_name", "Dell Inc. XPS 13\n"}},
         "Dell Inc. XPS 13"},
        {{{"sys/firmware/devicetree/base/model", std::string("Raspberry Pi 4 Model B\0", 23)}},
         "Raspberry Pi 4 Model B"},
    };
    for (const Case& c : cases) {
        FakeRoot root;
        for (const auto& [file, text] : c.files)
            root.Write(file, text);
        EXPECT_EQ(platform::DeviceModel(root.path()), c.expected);
    }
    // With no firmware files at all, some non-empty fallback is still required.
    FakeRoot bare;
    EXPECT_FALSE(platform::DeviceModel(bare.path()).empty());
}

TEST(DeviceFactsTest, SystemTextNamesTheDistributionAndKernel) {
    FakeRoot root;
    // PRETTY_NAME has to win over NAME and lose its quotes. The comparison stops after "Linux "
    // because the fake tree does not determine what follows.
    root.Write("etc/os-release",
               "NAME=\"Debian GNU/Linux\"\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n");
    const std::string text = platform::SystemDescription(root.path());
    EXPECT_TRUE(text.starts_with("Debian GNU/Linux 12 (bookworm) / Linux ")) << text;
    FakeRoot bare;
    EXPECT_TRUE(platform::SystemDescription(bare.path()).starts_with("Linux"))
        << platform::SystemDescription(bare.path());
}

class DeviceIdTest : public ::testing::Test {
  protected:
    // Each test gets an empty data folder, so no identifier is stored beforehand. TearDown drops
    // the path before data_ is destroyed.
    void SetUp() override { platform::Application::SetPersistentDataPath(data_.path()); }
    void TearDown() override { engine::ResetProcessState(); }
    TempDir data_;
};

TEST_F(DeviceIdTest, IsKeptAcrossLaunchesAndIsNotTheMachineId) {
    const std::string machine = "0123456789abcdef0123456789abcdef";
    FakeRoot root;
    root.Write("etc/machine-id", machine + "\n");
    const std::string id = platform::DeviceId(root.path());
    EXPECT_EQ(id.size(), 32u);
    EXPECT_NE(id, machine);
    // Rules out an identifier that merely embeds the start of the machine id, here "01234567".
    EXPECT_EQ(id.find(machine.substr(0, 8)), std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(data_.path() / "device_id"));

    // A new launch with another data folder on the same machine derives the same identifier.
    TempDir other;
    platform::Application::SetPersistentDataPath(other.path());
    EXPECT_EQ(platform::DeviceId(root.path()), id);
    FakeRoot otherMachine;
    otherMachine.Write("etc/machine-id", "fedcba9876543210fedcba9876543210\n");
    TempDir third;
    // A third empty folder is used because an identifier already stored in the second could be
    // returned for the other machine.
    platform::Application::SetPersistentDataPath(third.path());
    EXPECT_NE(platform::DeviceId(otherMachine.path()), id);
}

TEST_F(DeviceIdTest, WithoutAMachineIdOneIsMadeAndKept) {
    FakeRoot root;
    const std::string first = platform::DeviceId(root.path());
    EXPECT_EQ(first.size(), 32u);
    EXPECT_EQ(platform::DeviceId(root.path()), first);
    // Reads the file directly to show that the repeated answer was also stored on disk, as its
    // first line.
    std::ifstream kept(data_.path() / "device_id");
    std::string line;
    std::getline(kept, line);
    EXPECT_EQ(line, first);
}

TEST(ApplicationTest, VersionIsTheProjectVersionAndTheDataFolderIsSettable) {
    EXPECT_EQ(platform::Application::version(), TUMBRIX_PROJECT_VERSION);
    platform::Application::SetPersistentDataPath("/tmp/some-data");
    EXPECT_EQ(platform::Application::persistentDataPath(), "/tmp/some-data");
    // This test has no fixture, so this call both restores the default folder being checked and
    // clears the path for later tests.
    engine::ResetProcessState();
    EXPECT_TRUE(platform::Application::persistentDataPath().string().ends_with("tumbrix") ||
                platform::Application::persistentDataPath().string().ends_with("tumbrix-data"));
}

TEST(AndroidBridgeTest, DesktopStandInFailsLikeAMissingClass) {
    platform::AndroidBridge& bridge = platform::AndroidBridge::Current();
    const auto created = bridge.NewObject("android.app.Notification", {});
    EXPECT_FALSE(created.ok());
    EXPECT_NE(created.error().what.find("ClassNotFoundException"), std::string::npos);
    EXPECT_FALSE(bridge.GetStatic(platform::AndroidBridge::kPlayerClass, "currentActivity").ok());
    EXPECT_FALSE(bridge.CallStatic("android.provider.Settings$Secure", "getString", {}).ok());
    // The handle 7 refers to no object. Failures arrive as results to be tested with ok(), and
    // wrapping a failed result gives an object that tests false.
    EXPECT_FALSE(bridge.CallMethod(platform::JavaRef{7}, "getContentResolver", {}).ok());
    EXPECT_FALSE(platform::JavaObject::From(bridge, created));
}

}  // namespace
