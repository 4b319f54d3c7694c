/*
 * Keeps the process-wide bridge and the handle that owns references from it. Until another bridge
 * is installed, a desktop implementation answers lookups with the failure texts Java would give.
 * JavaObject::From turns a successful result into a handle, which later hands its reference back
 * to the bridge it was built with.
 */
#include "engine/platform/android_bridge.h"

#include "engine/core/reset.h"

namespace engine::platform {
namespace {

// Desktop has no Android runtime: every class lookup fails the way a missing class does there.
class DesktopBridge final : public AndroidBridge {
  public:
    JavaResult NewObject(std::string_view className, std::span<const JavaValue>) override {
        return Missing(className);
    }
    JavaResult CallMethod(JavaRef, std::string_view method, std::span<const JavaValue>) override {
        return JavaFailure("java.lang.NoSuchMethodError: " + std::string(method));
    }
    JavaResult CallStatic(std::string_view className, std::string_view, std::span<const JavaValue>) override {
        return Missing(className);
    }
    JavaResult GetStatic(std::string_view className, std::string_view) override { return Missing(className); }
    void Release(JavaRef) override {}

  private:
    static JavaResult Missing(std::string_view className) {
        return JavaFailure("java.lang.ClassNotFoundException: " + std::string(className));
    }
};

std::unique_ptr<AndroidBridge>& Installed() {
    static std::unique_ptr<AndroidBridge> bridge = std::make_unique<DesktopBridge>();
    return bridge;
}

}  // namespace

AndroidBridge& AndroidBridge::Current() {
    return *Installed();
}

// Assigning destroys the previous bridge. JavaObject keeps only a raw pointer, so handles on the
// old bridge must be gone first.
void AndroidBridge::Install(std::unique_ptr<AndroidBridge> bridge) {
    Installed() = bridge ? std::move(bridge) : std::make_unique<DesktopBridge>();
}
const ResetHook kResetAndroidBridge{ResetStage::Services, [] { AndroidBridge::Install(nullptr); }};

JavaObject JavaObject::From(AndroidBridge& bridge, const JavaResult& result) {
    if (!result.ok())
        return {};
    const auto* ref = std::get_if<JavaRef>(&result.value());
    if (!ref || !*ref)
        return {};
    return JavaObject(bridge, *ref);
}

JavaObject& JavaObject::operator=(JavaObject&& other) noexcept {
    if (this != &other) {
        // Runs before bridge_ is overwritten, because the old reference must go back through the
        // old bridge.
        Reset();
        bridge_ = other.bridge_;
        ref_ = std::exchange(other.ref_, {});
    }
    return *this;
}

void JavaObject::Reset() {
    // The id is zeroed before Release runs, so a second Reset, or the destructor of a moved-from
    // handle, releases nothing.
    if (bridge_ && ref_)
        bridge_->Release(std::exchange(ref_, {}));
}

}  // namespace engine::platform
