#include "engine/net/http.h"

#include <curl/curl.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <algorithm>
#include <filesystem>
#include <limits>
#include <string>

#include "connect_failure.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"

namespace engine::net {
namespace detail {

struct Transfer {
    Request request;
    Response response;
    Completion completion;
    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    char errorBuffer[CURL_ERROR_SIZE] = {};
    bool extraCaUnreadable = false;
    std::size_t received = 0;  ///< answer bytes taken so far: status lines, headers and body
    bool tooLarge = false;
    bool paused = false;   ///< waits for the next poll's share of bytes
    bool sending = false;  // curl reached the point of sending the request
    bool done = false;

    ~Transfer() { Release(); }
    void Release() {
        if (easy)
            curl_easy_cleanup(easy);
        if (headers)
            curl_slist_free_all(headers);
        easy = nullptr;
        headers = nullptr;
    }
};

}  // namespace detail

namespace {

using detail::Transfer;

// Body bytes all transfers together may take in one poll, so that a fast answer cannot hold a frame;
// a transfer past it is paused until the next poll. Main thread only.
constexpr std::size_t kPollBytes = 256 * 1024;
std::size_t pollBytesLeft = kPollBytes;

// True (and the transfer is to be aborted) when `bytes` more would take the answer past its limit.
bool PastLimit(Transfer& t, std::size_t bytes) {
    t.tooLarge = bytes > t.request.maxAnswerBytes - t.received;
    return t.tooLarge;
}

// Returning fewer bytes than given makes curl abort the transfer; a paused chunk comes again later.
std::size_t CollectBody(char* data, std::size_t size, std::size_t count, void* user) {
    auto& t = *static_cast<Transfer*>(user);
    const std::size_t bytes = size * count;
    if (PastLimit(t, bytes))
        return 0;
    // The first chunk of a poll is always taken, however large, so none can wait for ever.
    if (bytes > pollBytesLeft && pollBytesLeft < kPollBytes) {
        t.paused = true;
        return CURL_WRITEFUNC_PAUSE;
    }
    pollBytesLeft -= std::min(bytes, pollBytesLeft);
    t.received += bytes;
    t.response.body.append(data, bytes);
    return bytes;
}

std::size_t CollectHeader(char* data, std::size_t size, std::size_t count, void* user) {
    auto& t = *static_cast<Transfer*>(user);
    if (PastLimit(t, size * count))
        return 0;
    t.received += size * count;
    std::string_view line(data, size * count);
    if (line.starts_with("HTTP/")) {
        // Each answer (an interim 100 included) starts with its status line; keep the last one.
        while (!line.empty() && (line.back() == '\r' || line.back() == '\n'))
            line.remove_suffix(1);
        t.response.statusLine = std::string(line);
    }
    return size * count;
}

int BeforeSending(void* user, char*, char*, int, int) {
    auto* transfer = static_cast<Transfer*>(user);
    transfer->sending = true;
    if (transfer->request.onSending)
        transfer->request.onSending();
    return CURL_PREREQFUNC_OK;
}

CURLcode AddExtraCa(CURL*, void* sslContext, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    X509_STORE* store = SSL_CTX_get_cert_store(static_cast<SSL_CTX*>(sslContext));
    if (!store || X509_STORE_load_file(store, transfer->request.extraCaFile.c_str()) != 1) {
        transfer->extraCaUnreadable = true;
        return CURLE_SSL_CACERT_BADFILE;
    }
    return CURLE_OK;
}

// True when curl's built-in hashed CA folder exists. Parsing the whole CA bundle instead costs about
// 20 ms per new connection inside curl_multi_perform, that is inside a frame; the folder is read lazily.
bool HasDefaultCaFolder(CURL* easy) {
    static const bool has = [easy] {
        char* path = nullptr;
        std::error_code ec;
        return curl_easy_getinfo(easy, CURLINFO_CAPATH, &path) == CURLE_OK && path &&
               std::filesystem::is_directory(path, ec);
    }();
    return has;
}

// Every option set is checked: a refused option means the request cannot be made as asked.
bool Configure(Transfer& t) {
    CURL* e = t.easy;
    const Request& r = t.request;
    bool ok = true;
    auto set = [&ok](CURLcode code) { ok = ok && code == CURLE_OK; };
    set(curl_easy_setopt(e, CURLOPT_URL, r.url.c_str()));
    set(curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "https"));
    set(curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "https"));
    set(curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L));
    set(curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L));
    if (HasDefaultCaFolder(e))
        set(curl_easy_setopt(e, CURLOPT_CAINFO, nullptr));
    set(curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L));
    set(curl_easy_setopt(e, CURLOPT_PRIVATE, &t));
    set(curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t.errorBuffer));
    set(curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &CollectBody));
    set(curl_easy_setopt(e, CURLOPT_WRITEDATA, &t));
    set(curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &CollectHeader));
    set(curl_easy_setopt(e, CURLOPT_HEADERDATA, &t));
    // Refuses an announced length past the limit before any of the body is read.
    const auto announcedLimit = static_cast<curl_off_t>(
        std::min<std::size_t>(r.maxAnswerBytes, std::numeric_limits<curl_off_t>::max()));
    set(curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, announcedLimit));
    set(curl_easy_setopt(e, CURLOPT_PREREQFUNCTION, &BeforeSending));
    set(curl_easy_setopt(e, CURLOPT_PREREQDATA, &t));
    if (r.timeout.count() > 0)
        set(curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, static_cast<long>(r.timeout.count())));
    if (r.connectTimeout.count() > 0) {
        set(curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(r.connectTimeout.count())));
    }
    if (r.method == "HEAD") {
        set(curl_easy_setopt(e, CURLOPT_NOBODY, 1L));
    } else if (r.method != "GET" || !r.body.empty()) {
        if (r.method != "POST")
            set(curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, r.method.c_str()));
        set(curl_easy_setopt(e, CURLOPT_POSTFIELDS, r.body.data()));
        set(curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(r.body.size())));
    }
    // No "Expect: 100-continue" round trip before larger bodies.
    t.headers = curl_slist_append(t.headers, "Expect:");
    for (const auto& [name, value] : r.headers) {
        if (!t.headers)
            break;
        t.headers = curl_slist_append(t.headers, (name + ": " + value).c_str());
    }
    if (!t.headers)
        return false;
    set(curl_easy_setopt(e, CURLOPT_HTTPHEADER, t.headers));
    if (!r.extraCaFile.empty()) {
        // The shared CA cache would carry the extra certificate into other requests' trust.
        set(curl_easy_setopt(e, CURLOPT_CA_CACHE_TIMEOUT, 0L));
        set(curl_easy_setopt(e, CURLOPT_SSL_CTX_FUNCTION, &AddExtraCa));
        set(curl_easy_setopt(e, CURLOPT_SSL_CTX_DATA, &t));
    }
    return ok;
}

class Multi {
  public:
    // Never destroyed: requests dropped during static destruction must still find it.
    static Multi& Get() {
        static Multi* instance = new Multi();
        return *instance;
    }

    std::shared_ptr<Transfer> Start(Request request, Completion completion) {
        auto t = std::make_shared<Transfer>();
        t->request = std::move(request);
        t->completion = std::move(completion);
        EnsureHook();
        t->easy = curl_easy_init();
        if (!multi_ || !t->easy || !Configure(*t)) {
            Fail(t, "the request could not be set up");
        } else if (curl_multi_add_handle(multi_, t->easy) != CURLM_OK) {
            Fail(t, "the request could not be started");
        } else {
            running_.push_back(t);
        }
        return t;
    }

    void Cancel(const std::shared_ptr<Transfer>& t) {
        t->completion = nullptr;
        std::erase(failed_, t);
        if (t->done)
            return;
        t->done = true;
        if (t->easy && multi_)
            curl_multi_remove_handle(multi_, t->easy);
        t->Release();
        std::erase(running_, t);
    }

    void Poll() {
        if (polling_ || !multi_)
            return;
        polling_ = true;
        std::vector<std::shared_ptr<Transfer>> ended = std::move(failed_);
        failed_.clear();
        Resume(ended);
        int stillRunning = 0;
        if (!running_.empty() && curl_multi_perform(multi_, &stillRunning) != CURLM_OK) {
            log::Error("the network layer failed to advance its transfers");
        }
        int queued = 0;
        while (CURLMsg* msg = curl_multi_info_read(multi_, &queued)) {
            if (msg->msg != CURLMSG_DONE)
                continue;
            auto it = std::find_if(running_.begin(), running_.end(),
                                   [easy = msg->easy_handle](const auto& t) { return t->easy == easy; });
            if (it == running_.end())
                continue;
            std::shared_ptr<Transfer> t = *it;
            running_.erase(it);
            Finish(*t, msg->data.result);
            ended.push_back(std::move(t));
        }
        // Completions run after every curl call of this pass, so they may start or drop requests.
        for (const auto& t : ended) {
            Completion completion = std::move(t->completion);
            t->completion = nullptr;
            if (completion)
                completion(t->response);
        }
        polling_ = false;
    }

    std::size_t InFlight() const { return running_.size() + failed_.size(); }

  private:
    Multi() {
        if (curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK)
            multi_ = curl_multi_init();
        if (!multi_)
            log::Error("the network layer could not start; every request will fail");
    }

    // Gives this poll its share of bytes and resumes the transfers paused for want of it. Resuming
    // hands over the chunk each one held back; one that fails on it has ended.
    void Resume(std::vector<std::shared_ptr<Transfer>>& ended) {
        pollBytesLeft = kPollBytes;
        std::vector<std::pair<std::shared_ptr<Transfer>, CURLcode>> failed;
        for (const auto& t : running_) {
            if (!t->paused)
                continue;
            t->paused = false;
            if (const CURLcode result = curl_easy_pause(t->easy, CURLPAUSE_CONT); result != CURLE_OK)
                failed.emplace_back(t, result);
        }
        for (auto& [t, result] : failed) {
            std::erase(running_, t);
            Finish(*t, result);
            ended.push_back(std::move(t));
        }
    }

    void EnsureHook() {
        if (!hookToken_.expired())
            return;
        // The token dies with the hook, so a fresh engine (after a test reset) gets its own hook.
        auto token = std::make_shared<int>(0);
        hookToken_ = token;
        engine::engine().AddHook(FramePhase::Input, [token] { Multi::Get().Poll(); });
    }

    void Fail(const std::shared_ptr<Transfer>& t, std::string error) {
        t->Release();
        t->response.error = Error{"", "", std::move(error)};
        t->done = true;
        failed_.push_back(t);
    }

    void Finish(Transfer& t, CURLcode result) {
        long status = 0;
        if (curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &status) == CURLE_OK)
            t.response.status = status;
        if (result != CURLE_OK) {
            std::string what = t.errorBuffer[0] ? std::string(t.errorBuffer) : curl_easy_strerror(result);
            if (t.extraCaUnreadable)
                what = "cannot load the trusted certificate file " + t.request.extraCaFile.string();
            if (t.tooLarge || result == CURLE_FILESIZE_EXCEEDED) {
                what = "the answer is larger than the limit of " + std::to_string(t.request.maxAnswerBytes) +
                       " bytes";
            }
            t.response.error = Error{"", "", std::move(what)};
            t.response.status = 0;
            t.response.connectFailed = !t.sending && IsConnectFailure(result);
        }
        curl_multi_remove_handle(multi_, t.easy);
        t.Release();
        t.done = true;
    }

    CURLM* multi_ = nullptr;
    std::vector<std::shared_ptr<Transfer>> running_;
    std::vector<std::shared_ptr<Transfer>> failed_;  // ended before reaching curl; reported at the next Poll
    std::weak_ptr<int> hookToken_;
    bool polling_ = false;
};

}  // namespace

PendingRequest& PendingRequest::operator=(PendingRequest&& other) noexcept {
    if (this != &other) {
        Cancel();
        transfer_ = std::move(other.transfer_);
    }
    return *this;
}

PendingRequest::~PendingRequest() {
    Cancel();
}

bool PendingRequest::done() const {
    return !transfer_ || transfer_->done;
}

const Response& PendingRequest::response() const {
    static const Response kNone{0, {}, {}, Error{"", "", "no request"}, false};
    return transfer_ ? transfer_->response : kNone;
}

void PendingRequest::Cancel() {
    if (transfer_)
        Multi::Get().Cancel(transfer_);
}

PendingRequest Send(Request request, Completion completion) {
    return PendingRequest(Multi::Get().Start(std::move(request), std::move(completion)));
}

void Poll() {
    Multi::Get().Poll();
}

std::size_t InFlight() {
    return Multi::Get().InFlight();
}

}  // namespace engine::net
