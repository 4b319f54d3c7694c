/*
 * Answers Java-style calls for a fixed set of notification classes in native code. A caller
 * creates a model, fills it through setters and passes it to a static send call; the model table,
 * keyed by object id, carries the texts from one step to the next until Release drops the entry. A
 * send is logged, shown on the desktop if that is switched on, and then added to a list of sent
 * notifications. Calls that fit nothing come back as failures with Java exception text, not as C++
 * exceptions.
 */
#include "engine/services/notification_library.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>
#include <thread>

#include "engine/core/log.h"
#include "event_log.h"

extern char** environ;

namespace engine::services {

using platform::JavaFailure;
using platform::JavaRef;
using platform::JavaResult;
using platform::JavaValue;

namespace {

JavaResult MissingClass(std::string_view className) {
    return JavaFailure("java.lang.ClassNotFoundException: " + std::string(className));
}

JavaResult MissingMethod(std::string_view className, std::string_view method) {
    return JavaFailure("java.lang.NoSuchMethodError: " + std::string(className) + "." + std::string(method));
}

// Separates two kinds of failure: a listed class with an unsupported member is reported as a
// missing method or field, any other name as a missing class.
bool IsLibraryClass(std::string_view name) {
    return name == NotificationLibraryBridge::kLivingModel ||
           name == NotificationLibraryBridge::kLivingSender ||
           name == NotificationLibraryBridge::kPushModel || name == NotificationLibraryBridge::kPushSender ||
           name == NotificationLibraryBridge::kKeepLive;
}

// The first executable called `name` on PATH.
std::string FindOnPath(const char* name) {
    const char* path = std::getenv("PATH");
    if (!path)
        return "";
    std::stringstream dirs(path);
    for (std::string dir; std::getline(dirs, dir, ':');) {
        // An empty entry, as in "/usr/bin::/bin", would otherwise give a candidate in the root
        // directory.
        if (dir.empty())
            continue;
        const std::string candidate = dir + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return "";
}

}  // namespace

NotificationLibraryBridge::NotificationLibraryBridge(const std::filesystem::path& dataDir, bool showOnDesktop)
    : log_(std::make_unique<EventLog>(dataDir)), showOnDesktop_(showOnDesktop) {}

NotificationLibraryBridge::~NotificationLibraryBridge() = default;

JavaResult NotificationLibraryBridge::NewObject(std::string_view className, std::span<const JavaValue> args) {
    const bool living = className == kLivingModel;
    // Only the two model classes can be constructed. The other library classes exist but report
    // "<init>", Java's internal name for a constructor, as missing.
    if (!living && className != kPushModel) {
        return IsLibraryClass(className) ? MissingMethod(className, "<init>") : MissingClass(className);
    }
    if (!args.empty())
        return MissingMethod(className, "<init>");
    // The counter moves on with each object, so a reference kept after Release finds no model
    // instead of a newer one.
    const std::uint64_t id = nextId_++;
    models_[id].living = living;
    return JavaValue{JavaRef{id}};
}

JavaResult NotificationLibraryBridge::CallMethod(JavaRef object, std::string_view method,
                                                 std::span<const JavaValue> args) {
    auto it = models_.find(object.id);
    // A released or unknown id is answered like a call on a null reference.
    if (it == models_.end())
        return JavaFailure("java.lang.NullPointerException");
    Model& model = it->second;
    const char* className = model.living ? kLivingModel : kPushModel;
    // The image and logo setters exist only on the living model; on a push model they are missing
    // methods.
    const bool known = method == "setTitle" || method == "setBody" ||
                       (model.living && (method == "setImgPath" || method == "setLogoPath"));
    // Java finds a method by its name and argument types, so a wrong count or a non-string
    // argument also ends as a missing method.
    const auto* text = args.size() == 1 ? std::get_if<std::string>(&args[0]) : nullptr;
    if (!known || !text)
        return MissingMethod(className, method);
    // The setter's own name is the key, which is why Send looks up "setTitle". A repeated call
    // replaces the earlier text.
    model.fields.insert_or_assign(std::string(method), *text);
    return JavaValue{};
}

JavaResult NotificationLibraryBridge::CallStatic(std::string_view className, std::string_view method,
                                                 std::span<const JavaValue> args) {
    // The label goes to the log, and its part after the dot names the method in a failure. The
    // flag says which kind of model this sender accepts.
    if (className == kLivingSender && method == "sendNotification")
        return Send("NotificationUtils.sendNotification", true, args);
    if (className == kPushSender &&
        (method == "sendNotificationCompat" || method == "sendNotificationCustom")) {
        return Send("NotificationHelper." + std::string(method), false, args);
    }
    if (className == kKeepLive && method == "initKeepLive") {
        log_->Append("notifications", "keep_live");
        return JavaValue{};
    }
    return IsLibraryClass(className) ? MissingMethod(className, method) : MissingClass(className);
}

JavaResult NotificationLibraryBridge::GetStatic(std::string_view className, std::string_view field) {
    if (!IsLibraryClass(className))
        return MissingClass(className);
    return JavaFailure("java.lang.NoSuchFieldError: " + std::string(field));
}

void NotificationLibraryBridge::Release(JavaRef object) {
    models_.erase(object.id);
}

JavaResult NotificationLibraryBridge::Send(std::string_view sender, bool living,
                                           std::span<const JavaValue> args) {
    // Anything but a single object reference leaves the iterator at the end, so the check below
    // covers bad arguments, released models and models of the other kind alike.
    const auto* ref = args.size() == 1 ? std::get_if<JavaRef>(&args[0]) : nullptr;
    auto it = ref ? models_.find(ref->id) : models_.end();
    if (it == models_.end() || it->second.living != living) {
        // "NotificationUtils.sendNotification" is cut after the dot, at position 18, leaving
        // "sendNotification".
        return MissingMethod(living ? kLivingSender : kPushSender, sender.substr(sender.find('.') + 1));
    }
    // A setter that was never called reads as an empty string, so a model without a title can
    // still be sent.
    auto field = [&](std::string_view name) {
        auto f = it->second.fields.find(name);
        return f == it->second.fields.end() ? std::string() : f->second;
    };
    SentNotification n{std::string(sender), field("setTitle"), field("setBody"), field("setImgPath"),
                       field("setLogoPath")};
    log_->Append("notifications", "notification",
                 {{"sender", n.sender},
                  {"title", n.title},
                  {"body", n.body},
                  {"img", n.imgPath},
                  {"logo", n.logoPath}});
    // This has to come before the push_back, which moves the texts out of `n`.
    if (showOnDesktop_)
        ShowOnDesktop(n);
    sent_.push_back(std::move(n));
    return JavaValue{};
}

void NotificationLibraryBridge::ShowOnDesktop(const SentNotification& n) const {
    // The search runs once per process, on the first call; a later change of PATH is not noticed.
    static const std::string notifier = FindOnPath("notify-send");
    if (notifier.empty() || (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")))
        return;
    // Arguments go straight to the program, never through a shell.
    std::vector<std::string> argv = {notifier, "--app-name=Tumbrix"};
    if (!n.logoPath.empty())
        argv.push_back("--icon=" + n.logoPath);
    // Ends the options, so a title that starts with "-" is still taken as text.
    argv.push_back("--");
    argv.push_back(n.title);
    argv.push_back(n.body);
    // These pointers lead into the strings of `argv`, which must stay unchanged until posix_spawn
    // returns. The null at the end marks the end of the list.
    std::vector<char*> raw;
    for (auto& a : argv)
        raw.push_back(a.data());
    raw.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, notifier.c_str(), nullptr, nullptr, raw.data(), environ) != 0) {
        log::Warn("notifications: the desktop notifier could not be started");
        return;
    }
    // An ended child stays a zombie until it is waited for. The detached thread does that without
    // holding up the caller, and copies `pid` because this function returns first.
    std::thread([pid] { waitpid(pid, nullptr, 0); }).detach();
}

NotificationLibraryBridge& InstallNotificationLibrary(const std::filesystem::path& dataDir,
                                                      bool showOnDesktop) {
    auto bridge = std::make_unique<NotificationLibraryBridge>(dataDir, showOnDesktop);
    // Taken before the move, which leaves `bridge` empty. Ownership goes to the platform layer, so
    // the returned reference is valid only while the installed bridge lives.
    NotificationLibraryBridge& ref = *bridge;
    platform::AndroidBridge::Install(std::move(bridge));
    return ref;
}

}  // namespace engine::services
