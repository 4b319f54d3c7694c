#include "game/backend/http_client.h"

#include <chrono>
#include <memory>
#include <optional>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/reset.h"
#include "engine/net/http.h"
#include "engine/outbox/outbox.h"
#include "engine/platform/deploy_config.h"
#include "game/backend/aes_helper.h"
#include "game/runtime/debuger.h"
#include "game/runtime/string_utils.h"

engine::Handle<HTTPClient> HTTPClient::_inst;
engine::Handle<engine::GameObject> HTTPClient::thisGo;

namespace {

// The maker's servers answer with a short status text or one small encrypted record.
constexpr std::size_t kMaxAnswerBytes = 64 * 1024;

struct Warnings {
    bool noKey = false;
    bool noEventHost = false;
    bool noLoginHost = false;
};

Warnings& warned() {
    static Warnings w;
    return w;
}

// A development run has no maker servers by design; the start has said so once already. The
// message is made only when it is said.
template <class MakeMessage>
void WarnOnce(bool& flag, MakeMessage makeMessage) {
    if (flag || engine::platform::Deployment::Current().development)
        return;
    flag = true;
    engine::log::Warn(makeMessage());
}

std::string Address(const std::string& host, std::string_view path, bool& warnedFlag,
                    std::string_view setting) {
    if (host.empty()) {
        WarnOnce(warnedFlag, [setting] {
            return StringUtils::ConnectString({setting, " is not configured: those posts fail"});
        });
        return {};
    }
    return StringUtils::ConnectString({"https://", host, path});
}

// The transport's text, or the status line for an HTTP error status such as "HTTP/1.1 404 Not Found".
std::string ErrorText(const engine::net::Response& response) {
    if (!response.transportOk())
        return response.error->what;
    if (!response.statusLine.empty())
        return response.statusLine;
    return StringUtils::ConnectString({"HTTP error ", std::to_string(response.status)});
}

}  // namespace

std::string HTTPClient::LOGIN_POST_URL() {
    return Address(engine::platform::Deployment::Current().loginHost, "/v2/account/login",
                   warned().noLoginHost, "maker.login_host");
}

std::string HTTPClient::EVENT_URL() {
    return Address(engine::platform::Deployment::Current().eventHost, "/adjust/event_report",
                   warned().noEventHost, "maker.event_host");
}

HTTPClient& HTTPClient::GetInstance() {
    HTTPClient* live = _inst.get();
    engine::GameObject* go = thisGo.get();
    if (!live || !go || live->IsMarkedForDestroy() || go->IsMarkedForDestroy()) {
        go = engine::engine().CreateGameObject("Http");
        live = go->AddComponent<HTTPClient>();
        engine::engine().DontDestroyOnLoad(go);
        _inst = live;
        thisGo = go;
    }
    return *live;
}

void HTTPClient::Dispose() {
    if (!_inst)
        return;
    _inst = {};
    if (engine::GameObject* go = thisGo.get())
        engine::engine().Destroy(go);
    thisGo = {};
}

void HTTPClient::ResetForTests() {
    _inst = {};
    thisGo = {};
    warned() = {};
}
const engine::ResetHook kResetHTTPClient{engine::ResetStage::Game, &HTTPClient::ResetForTests};

void HTTPClient::LoginPost(std::string data, Callback callback, bool needEncry) {
    StartCoroutine(PostRequest(LOGIN_POST_URL(), std::move(data), needEncry, std::move(callback)));
}

namespace {
std::function<void(const std::string&)>& EventPostObserver() {
    static std::function<void(const std::string&)> observer;
    return observer;
}
const engine::ResetHook kResetEventPostObserver{engine::ResetStage::Game, [] { EventPostObserver() = {}; }};
}  // namespace

void HTTPClient::SetEventPostObserver(std::function<void(const std::string& jsonString)> observer) {
    EventPostObserver() = std::move(observer);
}

void HTTPClient::EventPost(const std::string& jsonString) {
    if (EventPostObserver())
        EventPostObserver()(jsonString);
    std::string url = EVENT_URL();
    // Without a server an event post has no one to tell and nothing to send.
    if (url.empty())
        return;
    StartCoroutine(PostRequest(std::move(url), jsonString, false, {}));
}

void HTTPClient::Post(std::string url, std::string jsonString, bool needEncry, Callback callback) {
    StartCoroutine(PostRequest(std::move(url), std::move(jsonString), needEncry, std::move(callback)));
}

engine::Routine HTTPClient::PostRequest(std::string url, std::string jsonString, bool needEncry,
                                        Callback callback) {
    if (url.empty()) {
        co_await engine::WaitForEndOfFrame{};
        // An event post has no one to tell; its message is not even made.
        if (callback)
            callback(false, "not sent: the server's host is not configured");
        co_return;
    }
    engine::net::Request request;
    request.method = "POST";
    request.url = std::move(url);
    if (needEncry) {
        std::optional<std::string> sealed =
            AESHelper::IsConfigured() ? AESHelper::Encrypt(jsonString) : std::nullopt;
        if (!sealed) {
            WarnOnce(warned().noKey, [] {
                return "maker.aes_key and maker.aes_iv are not configured: the encrypted login is not sent";
            });
            co_await engine::WaitForEndOfFrame{};
            callback(false, "not sent: no AES key and IV are configured");
            co_return;
        }
        request.body = std::move(*sealed);
    } else {
        request.body = std::move(jsonString);
    }
    request.headers = {{std::string(ConnectTypeKey), std::string(ConnectTypeValue)}};
    request.timeout = std::chrono::seconds(NET_OUT_TIME);
    request.connectTimeout = std::chrono::seconds(NET_OUT_TIME);
    request.extraCaFile = engine::platform::Deployment::Current().caFile;
    request.maxAnswerBytes = kMaxAnswerBytes;
    // The outbox owns the request from here, so it is still delivered if this routine dies with its
    // component; only the callback goes with the routine.
    auto outcome = std::make_shared<std::optional<engine::net::Response>>();
    engine::Outbox::Get().Post(std::move(request),
                               [outcome](const engine::net::Response& response) { *outcome = response; });
    // At least one frame later, also when the outbox ends the post at once (it had no room).
    do {
        co_await engine::WaitForEndOfFrame{};
    } while (!*outcome);

    const engine::net::Response& response = **outcome;
    if (!response.transportOk() || response.status >= 400) {
        callback(false, ErrorText(response));
        co_return;
    }
    std::string text = response.body;
    if (needEncry) {
        std::optional<std::string> opened = AESHelper::Decrypt(text);
        if (!opened) {
            Debuger::Error("HTTPClient: the answer to an encrypted post does not decrypt; dropped");
            co_return;
        }
        text = std::move(*opened);
    }
    callback(true, text);
}
