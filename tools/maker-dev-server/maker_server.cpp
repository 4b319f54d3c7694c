#include "maker_server.h"

#include <httplib.h>
#include <sys/stat.h>

#include <condition_variable>
#include <fstream>
#include <iostream>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>

#include "engine/crypto/aes.h"
#include "engine/crypto/base64.h"
#include "engine/crypto/hmac.h"
#include "engine/crypto/random.h"

namespace maker {
namespace {

using Json = nlohmann::ordered_json;

std::int64_t NowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

std::string Text(const Json& record, const char* key) {
    const auto it = record.find(key);
    return it != record.end() && it->is_string() ? it->get<std::string>() : std::string();
}

}  // namespace

struct MakerServer::Impl {
    ServerOptions options;
    std::unique_ptr<httplib::SSLServer> server;
    int port = -1;
    std::mutex recordsMutex;
    std::ofstream records;
    std::mutex stopMutex;
    std::condition_variable stopSignal;
    bool stopping = false;
    std::map<std::string, int> uids;  // guarded by recordsMutex

    void Append(const std::string& path, const httplib::Request& req, int status, Json record,
                const char* error) {
        Json line;
        line["received_ms"] = NowMs();
        line["path"] = path;
        line["content_type"] = req.get_header_value("Content-Type");
        line["status"] = status;
        line["record"] = std::move(record);
        if (error) {
            line["error"] = error;
            line["body"] = req.body;
        }
        std::lock_guard lock(recordsMutex);
        records << line.dump() << '\n';
        records.flush();
    }

    // Waits out the configured delay; returns false when the server is stopping meanwhile.
    bool Delay() {
        if (options.delay.count() <= 0)
            return true;
        std::unique_lock lock(stopMutex);
        return !stopSignal.wait_for(lock, options.delay, [this] { return stopping; });
    }

    void Answer(httplib::Response& res, int status, const std::string& body) {
        if (!Delay())
            return;
        if (options.forcedStatus) {
            res.status = options.forcedStatus;
            res.set_content("answer forced by --status", "text/plain");
            return;
        }
        res.status = status;
        res.set_content(body, "application/json");
    }

    int StatusFor(int status) const { return options.forcedStatus ? options.forcedStatus : status; }

    void OnEvent(const httplib::Request& req, httplib::Response& res) {
        Json record = Json::parse(req.body, nullptr, false);
        const bool ok = !record.is_discarded();
        const int status = ok ? 200 : 400;
        Append(kEventPath, req, StatusFor(status), ok ? record : Json(),
               ok ? nullptr : "the body is not JSON");
        std::cout << "event " << (ok ? '"' + Text(record, "event_type") + '"' : "(not JSON)") << ", "
                  << req.body.size() << " bytes -> " << StatusFor(status) << std::endl;
        Answer(res, status, R"({"code":0,"message":"ok"})");
    }

    void OnLogin(const httplib::Request& req, httplib::Response& res) {
        const char* error = nullptr;
        Json record;
        if (options.aesKey.empty()) {
            error = "no AES key and IV configured";
        } else if (auto plain = engine::crypto::DecryptFromBase64(req.body, options.aesKey, options.aesIv);
                   !plain) {
            error = "the body does not decrypt";
        } else if (record = Json::parse(plain.value(), nullptr, false); !record.is_object()) {
            record = Json();
            error = "the decrypted body is not a JSON object";
        }
        const int status = error ? (options.aesKey.empty() ? 503 : 400) : 200;
        Append(kLoginPath, req, StatusFor(status), record, error);
        // The login's fields stay in the records file; the summary shows only its shape.
        std::cout << "login " << (error ? error : "decrypted") << ", " << req.body.size() << " bytes -> "
                  << StatusFor(status) << std::endl;
        if (error) {
            Answer(res, status, R"({"code":1,"message":"bad request"})");
            return;
        }
        Answer(res, status, Reply(record));
    }

    std::string Reply(const Json& login) {
        if (options.undecryptable)
            return engine::crypto::Base64Encode("undecryptable");
        const std::string deviceId = Text(login, "deviceId");
        int uid = 0;
        {
            std::lock_guard lock(recordsMutex);
            auto [it, added] = uids.try_emplace(deviceId, static_cast<int>(uids.size()) + 1);
            uid = it->second;
        }
        const auto token = engine::crypto::RandomBytes(16);
        Json user;
        user["uid"] = uid;
        const auto common = login.find("commonParam");
        user["appId"] = common != login.end() && common->is_object() ? Text(*common, "appId") : "";
        user["name"] = Text(login, "name");
        for (const char* key :
             {"avatar", "phoneNumber", "email", "facebookId", "nimboCode", "invitedNimboCode"}) {
            user[key] = "";
        }
        user["accessToken"] = token ? engine::crypto::ToHex(token.value()) : "";
        Json reply;
        reply["code"] = 0;
        reply["data"] = std::move(user);
        reply["message"] = "ok";
        auto sealed = engine::crypto::EncryptToBase64(reply.dump(), options.aesKey, options.aesIv);
        return sealed ? std::move(sealed).value() : std::string();
    }
};

namespace {

// What a browser needs before a page from `origin` may post here: the preflight's answer, and the
// origin named on every answer to that page.
void AllowCrossOrigin(httplib::SSLServer& server, const std::string& origin) {
    server.Options(".*", [origin](const httplib::Request& req, httplib::Response& res) {
        if (req.get_header_value("Origin") != origin) {
            res.status = 403;
            return;
        }
        res.status = 204;
        res.set_header("Access-Control-Allow-Methods", "POST");
        res.set_header("Access-Control-Allow-Headers",
                       req.get_header_value("Access-Control-Request-Headers"));
        res.set_header("Access-Control-Max-Age", "600");
    });
    server.set_post_routing_handler([origin](const httplib::Request& req, httplib::Response& res) {
        if (req.get_header_value("Origin") == origin) {
            res.set_header("Access-Control-Allow-Origin", origin);
            res.set_header("Vary", "Origin");
        }
    });
}

}  // namespace

MakerServer::MakerServer(ServerOptions options) : impl_(std::make_unique<Impl>()) {
    impl_->options = std::move(options);
}

MakerServer::~MakerServer() = default;

bool MakerServer::Bind(std::string& error) {
    Impl& s = *impl_;
    const auto recordsFile = s.options.dataDir / "records.jsonl";
    s.records.open(recordsFile, std::ios::app);
    if (!s.records) {
        error = "cannot open " + recordsFile.string();
        return false;
    }
    // Decrypted logins are kept here: readable by the owner only.
    ::chmod(recordsFile.c_str(), 0600);
    s.server = std::make_unique<httplib::SSLServer>(s.options.certFile.c_str(), s.options.keyFile.c_str());
    if (!s.server->is_valid()) {
        error = "cannot load the certificate " + s.options.certFile.string() + " and its key";
        return false;
    }
    s.server->set_keep_alive_timeout(1);
    // Each open connection holds a worker while it is kept alive; tests open many at once.
    s.server->new_task_queue = [] { return new httplib::ThreadPool(64); };
    if (!s.options.allowOrigin.empty())
        AllowCrossOrigin(*s.server, s.options.allowOrigin);
    s.server->Post(kEventPath,
                   [&s](const httplib::Request& req, httplib::Response& res) { s.OnEvent(req, res); });
    s.server->Post(kLoginPath,
                   [&s](const httplib::Request& req, httplib::Response& res) { s.OnLogin(req, res); });
    if (s.options.port == 0) {
        s.port = s.server->bind_to_any_port("127.0.0.1");
    } else if (s.server->bind_to_port("127.0.0.1", s.options.port)) {
        s.port = s.options.port;
    }
    if (s.port <= 0) {
        error = "cannot listen on 127.0.0.1:" + std::to_string(s.options.port);
        return false;
    }
    return true;
}

int MakerServer::port() const {
    return impl_->port;
}

bool MakerServer::Run() {
    return impl_->server && impl_->server->listen_after_bind();
}

void MakerServer::Stop() {
    {
        std::lock_guard lock(impl_->stopMutex);
        impl_->stopping = true;
    }
    impl_->stopSignal.notify_all();
    if (impl_->server)
        impl_->server->stop();
}

}  // namespace maker
