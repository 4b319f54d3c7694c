#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "engine/core/result.h"

namespace engine::platform {

/// A reference to an object on the Android side; the zero id refers to nothing.
struct JavaRef {
    std::uint64_t id = 0;
    explicit operator bool() const { return id != 0; }
    friend bool operator==(JavaRef, JavaRef) = default;
};

/// A value passed to or returned from the Android side; monostate is Java null.
using JavaValue =
    std::variant<std::monostate, bool, std::int32_t, std::int64_t, double, std::string, JavaRef>;

/// The outcome of one bridge call: a value, or the Java failure (missing class or member, refused call).
using JavaResult = Result<JavaValue>;

/// A failed bridge call; `why` is the Java exception's text ("java.lang.ClassNotFoundException: ...").
inline Error JavaFailure(std::string why) {
    return {"", "", std::move(why)};
}

/// The bridge to the Android runtime. On desktop there is none: every lookup fails as a missing class would.
class AndroidBridge {
  public:
    /// The class whose static field "currentActivity" holds the app's activity.
    static constexpr std::string_view kPlayerClass = "org.tumbrix.engine.TumbrixPlayer";

    virtual ~AndroidBridge() = default;
    /// A new object of the class, built with the constructor that takes `args`.
    virtual JavaResult NewObject(std::string_view className, std::span<const JavaValue> args) = 0;
    /// Calls an instance method of `object`.
    virtual JavaResult CallMethod(JavaRef object, std::string_view method,
                                  std::span<const JavaValue> args) = 0;
    /// Calls a static method of the class.
    virtual JavaResult CallStatic(std::string_view className, std::string_view method,
                                  std::span<const JavaValue> args) = 0;
    /// Reads a static field of the class.
    virtual JavaResult GetStatic(std::string_view className, std::string_view field) = 0;
    /// Lets go of a reference handed out by the calls above.
    virtual void Release(JavaRef object) = 0;

    /// The bridge in use: the desktop stand-in unless another was installed.
    static AndroidBridge& Current();
    /// Replaces the bridge (a real one, or a fake in tests); nullptr restores the desktop stand-in.
    static void Install(std::unique_ptr<AndroidBridge> bridge);
};

/// Owns one reference from the bridge and releases it when dropped.
class JavaObject {
  public:
    JavaObject() = default;
    JavaObject(AndroidBridge& bridge, JavaRef ref) : bridge_(&bridge), ref_(ref) {}
    /// Takes the reference out of a result; none when the result failed or holds no object.
    static JavaObject From(AndroidBridge& bridge, const JavaResult& result);
    JavaObject(JavaObject&& other) noexcept : bridge_(other.bridge_), ref_(std::exchange(other.ref_, {})) {}
    JavaObject& operator=(JavaObject&& other) noexcept;
    JavaObject(const JavaObject&) = delete;
    JavaObject& operator=(const JavaObject&) = delete;
    ~JavaObject() { Reset(); }

    JavaRef ref() const { return ref_; }
    explicit operator bool() const { return static_cast<bool>(ref_); }
    void Reset();

  private:
    AndroidBridge* bridge_ = nullptr;
    JavaRef ref_;
};

}  // namespace engine::platform
