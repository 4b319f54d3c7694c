/*
 * Plays a push messaging service on the local machine: messages come from a JSON file that is
 * polled, or from InjectMessage, and reach the handler through one queue. CheckAndFixDependencies
 * has to report Available first, because it sets the flag that gates the token, delivery and
 * events, and it starts the polling. Callbacks are put off through calls_ by frames or seconds, so
 * they do not run inside the call that registered them.
 */
#include "engine/services/local_messaging.h"

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <system_error>
#include <utility>

#include "engine/core/json_text.h"
#include "engine/core/log.h"
#include "event_log.h"
#include "install_ids.h"

namespace engine::services {

std::string_view DependencyStatusName(DependencyStatus status) {
    switch (status) {
        case DependencyStatus::Available:
            return "Available";
        case DependencyStatus::UnavailableDisabled:
            return "UnavailableDisabled";
        case DependencyStatus::UnavailableInvalid:
            return "UnavailableInvalid";
        case DependencyStatus::UnavailableMissing:
            return "UnavailableMissing";
        case DependencyStatus::UnavailablePermission:
            return "UnavailablePermission";
        case DependencyStatus::UnavailableUpdaterequired:
            return "UnavailableUpdaterequired";
        case DependencyStatus::UnavailableUpdating:
            return "UnavailableUpdating";
        case DependencyStatus::UnavailableOther:
            return "UnavailableOther";
    }
    // Reached only by a value that matches no case, such as one cast from a stray integer.
    return "UnavailableOther";
}

namespace {

// The inbox holds one message: {"title": text, "body": text, "from": text, "data": {text: text}}.
// A title or body makes the notification part.
std::optional<PushMessage> ParseInbox(const std::string& text) {
    // With exceptions turned off, bad syntax yields a discarded value, which is not an object
    // either; broken text and a valid [1] both end in nullopt.
    auto json = nlohmann::json::parse(text, nullptr, false);
    if (!json.is_object())
        return std::nullopt;
    PushMessage message;
    // A key of the wrong type counts as absent: "title": 5 leaves the title unset and does not
    // reject the message.
    auto str = [&](const char* key) -> std::optional<std::string> {
        auto it = json.find(key);
        if (it == json.end() || !it->is_string())
            return std::nullopt;
        return it->get<std::string>();
    };
    message.from = str("from").value_or("local");
    // The id is drawn here and not read from the inbox, so dropping the same file twice makes two
    // separate messages.
    message.messageId = "local-" + RandomHex(8);
    if (auto it = json.find("data"); it != json.end() && it->is_object()) {
        for (const auto& [key, value] : it->items()) {
            if (value.is_string())
                message.data[key] = value.get<std::string>();
        }
    }
    auto title = str("title");
    auto body = str("body");
    // A title alone, such as "Hi", gives a notification with an empty body; with neither key the
    // notification stays unset and the message carries data only.
    if (title || body)
        message.notification = PushNotification{title.value_or(""), body.value_or("")};
    return message;
}

}  // namespace

LocalMessaging::LocalMessaging(const std::filesystem::path& dataDir, LocalMessagingSettings settings)
    : inboxFile_(dataDir / kInboxFileName),
      settings_(settings),
      log_(std::make_unique<EventLog>(dataDir)),
      token_(InstallId(dataDir, "push_token")) {}

LocalMessaging::~LocalMessaging() = default;

void LocalMessaging::CheckAndFixDependencies(std::function<void(DependencyStatus)> done) {
    calls_.AfterFrames(settings_.checkFrames, [this, done = std::move(done)] {
        // Set before done runs, so the callback can already log events. The first poll comes one
        // full interval later.
        available_ = settings_.dependencyStatus == DependencyStatus::Available;
        if (available_)
            calls_.AfterSeconds(settings_.inboxPollSeconds, [this] { PollInbox(); });
        if (done)
            done(settings_.dependencyStatus);
    });
}

void LocalMessaging::SetAnalyticsCollectionEnabled(bool enabled) {
    collecting_ = enabled;
}

void LocalMessaging::LogEvent(const std::string& name, const std::string& parameterName,
                              const std::string& parameterValue) {
    if (!available_ || !collecting_)
        return;
    // The record is built in place and counts only once AppendRecord is called. utf8 turns false
    // at the first text the helpers refuse, && skips the rest, and the unfinished record is left
    // behind for the Append below.
    std::string& record = log_->BeginRecord("messaging", "event");
    record += ",\"name\":";
    bool utf8 = json::AppendString(record, name);
    record += ",\"params\":{";
    utf8 = utf8 && json::AppendKey(record, parameterName) && json::AppendString(record, parameterValue);
    if (utf8) {
        record += '}';
        log_->AppendRecord();
        return;
    }
    // The JSON library refuses a text that is not UTF-8, as it always has.
    log_->Append("messaging", "event", {{"name", name}, {"params", {{parameterName, parameterValue}}}});
}

void LocalMessaging::SetTokenReceivedHandler(std::function<void(const std::string&)> handler) {
    onToken_ = std::move(handler);
    // The token is offered once per registration, one frame later, and only if available_ is set
    // by then; register the handler after the check has reported Available.
    calls_.AfterFrames(1, [this] {
        if (available_ && onToken_)
            onToken_(token_);
    });
}

void LocalMessaging::SetMessageReceivedHandler(std::function<void(const PushMessage&)> handler) {
    onMessage_ = std::move(handler);
    calls_.AfterFrames(1, [this] { Deliver(); });
}

void LocalMessaging::Subscribe(const std::string& topic) {
    // insert reports whether the topic is new, so a repeated subscription leaves no second record.
    if (topics_.insert(topic).second)
        log_->Append("messaging", "subscribe", {{"topic", topic}});
}

void LocalMessaging::Unsubscribe(const std::string& topic) {
    if (topics_.erase(topic) > 0)
        log_->Append("messaging", "unsubscribe", {{"topic", topic}});
}

void LocalMessaging::RequestNotificationPermission() {
    log_->Append("messaging", "permission_request");
}

void LocalMessaging::InjectMessage(PushMessage message) {
    // Without a handler, or before the check has passed, the message stays queued until a later
    // Deliver finds both.
    inbox_.push_back(std::move(message));
    calls_.AfterFrames(1, [this] { Deliver(); });
}

void LocalMessaging::Deliver() {
    if (!available_ || !onMessage_)
        return;
    // The queue is emptied before any handler runs, because a handler may call InjectMessage and
    // change inbox_ during the loop. Such a message waits for the Deliver that its own call has
    // scheduled.
    auto messages = std::move(inbox_);
    inbox_.clear();
    for (const PushMessage& m : messages) {
        log_->Append("messaging", "message",
                     {{"message_id", m.messageId}, {"has_notification", m.notification.has_value()}});
        onMessage_(m);
    }
}

void LocalMessaging::PollInbox() {
    // Scheduled before anything else, so the early return for a missing file does not end the
    // polling.
    calls_.AfterSeconds(settings_.inboxPollSeconds, [this] { PollInbox(); });
    const std::filesystem::path& file = inboxFile_;
    std::error_code ec;
    if (!std::filesystem::exists(file, ec))
        return;
    std::stringstream text;
    // The stream lives only within this if, so the file is closed before remove; some platforms
    // refuse to delete an open file.
    if (std::ifstream in(file); in)
        text << in.rdbuf();
    // Removed whether or not it parses, so the next poll does not meet the same message or repeat
    // the warning.
    std::filesystem::remove(file, ec);
    if (auto message = ParseInbox(text.str())) {
        InjectMessage(std::move(*message));
    } else {
        log::Warn(std::string("messaging: ") + kInboxFileName + " is not a JSON object, dropped");
    }
}

}  // namespace engine::services
