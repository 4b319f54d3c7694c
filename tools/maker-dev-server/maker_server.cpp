#include "maker_server.h"

#include <httplib.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <limits>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>

#include "engine/crypto/aes.h"
#include "engine/crypto/base64.h"
#include "engine/crypto/hmac.h"
#include "engine/crypto/random.h"

namespace maker {
namespace {

using Json = nlohmann::ordered_json;

/// Deepest nesting of arrays and objects taken in a body; writing a deeper record would run out of stack.
constexpr int kMaxDepth = 64;
/// Longest field of a request echoed to the console, in characters after escaping.
constexpr std::size_t kMaxEcho = 48;
constexpr std::size_t kHugeAnswerBytes = std::size_t{4} << 30;
constexpr std::size_t kFillerBlock = 64 * 1024;
/// How far past the limit a refused body is still read and dropped.
constexpr std::uint64_t kDrainBytes = std::uint64_t{16} << 20;

std::int64_t NowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

std::string Text(const Json& record, const char* key) {
    const auto it = record.find(key);
    return it != record.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Bytes that are not UTF-8 are written as U+FFFD, so a bad body can still be recorded.
std::string Dump(const Json& value) {
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

struct Parsed {
    Json value;
    std::string problem;  ///< why the text is refused, such as "not JSON"; empty when taken
};

Parsed ParseJson(const std::string& text) {
    if (!engine::crypto::IsValidUtf8(text))
        return {Json(), "not UTF-8"};
    bool tooDeep = false;
    // A container opens at the depth of the containers around it.
    Json value = Json::parse(
        text,
        [&tooDeep](int depth, Json::parse_event_t event, Json&) {
            const bool opens =
                event == Json::parse_event_t::object_start || event == Json::parse_event_t::array_start;
            tooDeep = tooDeep || (opens && depth >= kMaxDepth);
            return !tooDeep;
        },
        false);
    if (tooDeep)
        return {Json(), "nested deeper than " + std::to_string(kMaxDepth) + " levels"};
    if (value.is_discarded())
        return {Json(), "not JSON"};
    return {std::move(value), {}};
}

// A request's field for the console: quoted, escaped to printable ASCII and cut short.
std::string Echo(const std::string& field) {
    std::string escaped = Json(field).dump(-1, ' ', true, Json::error_handler_t::replace);
    escaped = escaped.substr(1, escaped.size() - 2);
    if (escaped.size() <= kMaxEcho)
        return '"' + escaped + '"';
    return '"' + escaped.substr(0, kMaxEcho) + "...\" (" + std::to_string(field.size()) + " bytes)";
}

std::string ErrorReply(const std::string& error) {
    Json reply;
    reply["code"] = 1;
    reply["message"] = error;
    return Dump(reply);
}

// The announced Content-Length; the largest value when it is too large to read.
std::optional<std::uint64_t> AnnouncedLength(const httplib::Request& req) {
    if (!req.has_header("Content-Length"))
        return std::nullopt;
    const std::string text = req.get_header_value("Content-Length");
    std::uint64_t length = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), length);
    if (ec == std::errc::result_out_of_range)
        return std::numeric_limits<std::uint64_t>::max();
    return ec == std::errc() ? std::optional(length) : std::nullopt;
}

// The filler of huge answers from byte `offset` on, `length` bytes: numbered lines of 16 bytes
// ("000000000000000\n", "000000000000001\n", ...), so that a client can tell it got them whole and in order.
std::string Filler(std::size_t offset, std::size_t length) {
    std::string text;
    text.reserve(length + 32);
    char line[32];
    for (std::size_t n = offset / 16; text.size() < offset % 16 + length; ++n) {
        std::snprintf(line, sizeof line, "%015zu\n", n);
        text += line;
    }
    return text.substr(offset % 16, length);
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
    std::atomic<bool> stopping = false;
    std::map<std::string, int> uids;  // guarded by recordsMutex

    void Append(const std::string& path, const httplib::Request& req, int status, Json record,
                const std::string& error, const std::string* body) {
        Json line;
        line["received_ms"] = NowMs();
        line["path"] = path;
        line["content_type"] = req.get_header_value("Content-Type");
        line["status"] = status;
        line["record"] = std::move(record);
        if (!error.empty()) {
            line["error"] = error;
            if (body)
                line["body"] = *body;
        }
        std::lock_guard lock(recordsMutex);
        records << Dump(line) << '\n';
        records.flush();
    }

    // Reads the body. A body past the limit is refused with 413; it is still read, without being kept, up
    // to kDrainBytes past the limit, so that a client sending it sees the answer rather than a reset
    // connection. Returns false when the body is refused; the answer is set and the refusal recorded.
    bool TakeBody(const httplib::Request& req, httplib::Response& res, const httplib::ContentReader& reader,
                  std::string& body) {
        const std::uint64_t limit = options.maxBodyBytes;
        const std::optional<std::uint64_t> announced = AnnouncedLength(req);
        std::uint64_t received = 0;
        bool whole = true;
        if (!announced || *announced <= limit + kDrainBytes) {
            whole = reader([&](const char* data, std::size_t size) {
                received += size;
                if (received <= limit)
                    body.append(data, size);
                return received <= limit + kDrainBytes;
            });
        }
        const bool tooLarge = received > limit || (announced && *announced > limit);
        if (!tooLarge && whole)
            return true;
        body.clear();
        Refuse(req, res, tooLarge ? 413 : 400,
               tooLarge ? "the body is larger than " + std::to_string(limit) + " bytes"
                        : "the body was cut off");
        return false;
    }

    void Refuse(const httplib::Request& req, httplib::Response& res, int status, const std::string& error) {
        Append(req.path, req, status, Json(), error, nullptr);
        std::cout << (req.path == kLoginPath ? "login" : "event") << " refused: " << error << " -> " << status
                  << std::endl;
        res.status = status;
        res.set_content(ErrorReply(error), "application/json");
    }

    // A client that waits for "100 Continue" is refused before it sends a body past the limit.
    int ContinueOrRefuse(const httplib::Request& req, httplib::Response& res) {
        const std::optional<std::uint64_t> announced = AnnouncedLength(req);
        if ((req.path != kEventPath && req.path != kLoginPath) || !announced ||
            *announced <= options.maxBodyBytes)
            return 100;
        Refuse(req, res, 413, "the body is larger than " + std::to_string(options.maxBodyBytes) + " bytes");
        return 413;
    }

    // Waits out the configured delay; returns false when the server is stopping meanwhile.
    bool Delay() {
        if (options.delay.count() <= 0)
            return true;
        std::unique_lock lock(stopMutex);
        return !stopSignal.wait_for(lock, options.delay, [this] { return stopping.load(); });
    }

    void Answer(httplib::Response& res, int status, const std::string& body) {
        if (!Delay())
            return;
        if (options.hugeAnswer != HugeAnswer::None) {
            Flood(res);
            return;
        }
        if (options.forcedStatus) {
            res.status = options.forcedStatus;
            res.set_content("answer forced by --status", "text/plain");
            return;
        }
        res.status = status;
        res.set_content(body, "application/json");
    }

    // Filler until the client leaves or the server stops.
    void Flood(httplib::Response& res) {
        res.status = 200;
        if (options.hugeAnswer == HugeAnswer::Announced) {
            res.set_content_provider(kHugeAnswerBytes, "application/octet-stream",
                                     [this](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                                         const std::string block =
                                             Filler(offset, std::min(length, kFillerBlock));
                                         return !stopping && sink.write(block.data(), block.size());
                                     });
        } else {
            res.set_chunked_content_provider("application/octet-stream",
                                             [this](std::size_t offset, httplib::DataSink& sink) {
                                                 const std::string block = Filler(offset, kFillerBlock);
                                                 return !stopping && sink.write(block.data(), block.size());
                                             });
        }
    }

    int StatusFor(int status) const { return options.forcedStatus ? options.forcedStatus : status; }

    void OnEvent(const httplib::Request& req, httplib::Response& res, const httplib::ContentReader& reader) {
        std::string body;
        if (!TakeBody(req, res, reader, body))
            return;
        Parsed parsed = ParseJson(body);
        const std::string error = parsed.problem.empty() ? "" : "the body is " + parsed.problem;
        const int status = error.empty() ? 200 : 400;
        const std::string type = error.empty() ? Echo(Text(parsed.value, "event_type")) : "(" + error + ")";
        Append(kEventPath, req, StatusFor(status), std::move(parsed.value), error, &body);
        std::cout << "event " << type << ", " << body.size() << " bytes -> " << StatusFor(status)
                  << std::endl;
        Answer(res, status, error.empty() ? R"({"code":0,"message":"ok"})" : ErrorReply(error));
    }

    void OnLogin(const httplib::Request& req, httplib::Response& res, const httplib::ContentReader& reader) {
        std::string body;
        if (!TakeBody(req, res, reader, body))
            return;
        std::string error;
        Json record;
        if (options.aesKey.empty()) {
            error = "no AES key and IV configured";
        } else if (auto plain = engine::crypto::DecryptFromBase64(body, options.aesKey, options.aesIv);
                   !plain) {
            error = "the body does not decrypt";
        } else if (Parsed parsed = ParseJson(plain.value()); !parsed.problem.empty()) {
            error = "the decrypted body is " + parsed.problem;
        } else if (!parsed.value.is_object()) {
            error = "the decrypted body is not a JSON object";
        } else {
            record = std::move(parsed.value);
        }
        const int status = !error.empty() ? (options.aesKey.empty() ? 503 : 400) : 200;
        Append(kLoginPath, req, StatusFor(status), record, error, &body);
        // The login's fields stay in the records file; the summary shows only its shape.
        std::cout << "login " << (!error.empty() ? error : "decrypted") << ", " << body.size() << " bytes -> "
                  << StatusFor(status) << std::endl;
        if (!error.empty()) {
            Answer(res, status, ErrorReply(error));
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
    // One request per connection: after a refused body, what is left of it would be read as the next
    // request, and this server's line reader does not limit a line's length.
    s.server->set_keep_alive_max_count(1);
    // Each open connection holds a worker while it is kept alive; tests open many at once.
    s.server->new_task_queue = [] { return new httplib::ThreadPool(64); };
    if (!s.options.allowOrigin.empty())
        AllowCrossOrigin(*s.server, s.options.allowOrigin);
    s.server->set_expect_100_continue_handler(
        [&s](const httplib::Request& req, httplib::Response& res) { return s.ContinueOrRefuse(req, res); });
    // Bodies are read by the handlers, which stop at the size limit.
    s.server->Post(kEventPath, [&s](const httplib::Request& req, httplib::Response& res,
                                    const httplib::ContentReader& reader) { s.OnEvent(req, res, reader); });
    s.server->Post(kLoginPath, [&s](const httplib::Request& req, httplib::Response& res,
                                    const httplib::ContentReader& reader) { s.OnLogin(req, res, reader); });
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
