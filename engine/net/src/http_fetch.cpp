#include <emscripten/emscripten.h>
#include <emscripten/fetch.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/net/http.h"

// The browser's own HTTP stack: TLS and its certificate checks are the browser's, so an extra
// trusted certificate file has no meaning here. Requests go out in Poll, just after their onSending,
// and answers arrive between frames and are handed over in Poll, like the desktop's; the time-outs
// and the answer limit are kept here, as curl keeps them. The browser holds a whole answer before
// it is handed over, so there is no share of bytes per poll to keep.
namespace engine::net {
namespace {

// Emscripten's fetch numbers its browser requests from 1.
EM_JS(void, AbortBrowserRequest, (unsigned id), {
    const xhr = Fetch.xhrs[id - 1];
    if (xhr)
        xhr.abort();
});

EM_JS(int, BrowserOnline, (), { return navigator.onLine ? 1 : 0; });

}  // namespace

namespace detail {

struct Transfer {
    using Clock = std::chrono::steady_clock;

    Request request;
    Response response;
    Completion completion;
    emscripten_fetch_t* fetch = nullptr;
    Clock::time_point started = Clock::now();
    bool launched = false;  // handed to the browser
    bool tooLarge = false;
    bool answered = false;  // the browser reported the end; delivered at the next Poll
    bool done = false;

    ~Transfer() { Release(); }
    void Release() {
        if (fetch) {
            fetch->userData = nullptr;
            // Closing alone leaves the browser's request running and writing into the freed fetch.
            AbortBrowserRequest(fetch->id);
            emscripten_fetch_close(fetch);
        }
        fetch = nullptr;
    }
};

}  // namespace detail

namespace {

using detail::Transfer;

constexpr unsigned short kHeadersReceived = 2;

Error TooLargeError(const Request& r) {
    return Error{"", "",
                 "the answer is larger than the limit of " + std::to_string(r.maxAnswerBytes) + " bytes"};
}

// Headers and body as far as they have come (the browser does not show the status line); the
// announced length counts before any of the body has.
bool PastLimit(emscripten_fetch_t* fetch, const Request& r) {
    const std::size_t headers = emscripten_fetch_get_response_headers_length(fetch);
    const auto body = std::max(fetch->totalBytes, fetch->dataOffset + fetch->numBytes);
    return headers > r.maxAnswerBytes || body > r.maxAnswerBytes - headers;
}

void MarkTooLarge(Transfer& t) {
    t.tooLarge = true;
    t.response = Response{};
    t.response.error = TooLargeError(t.request);
    t.answered = true;
}

void OnProgress(emscripten_fetch_t* fetch) {
    auto* t = static_cast<Transfer*>(fetch->userData);
    // Aborted at the next Poll: closing the fetch inside its own callback would free it under it.
    if (t && !t->answered && PastLimit(fetch, t->request))
        MarkTooLarge(*t);
}

void TakeAnswer(emscripten_fetch_t* fetch, bool transportOk) {
    auto* t = static_cast<Transfer*>(fetch->userData);
    if (!t || t->answered)
        return;
    if (PastLimit(fetch, t->request)) {
        MarkTooLarge(*t);
        return;
    }
    // The browser reports an HTTP error status through the same path as a failed transfer.
    if (transportOk || fetch->status != 0) {
        t->response.status = fetch->status;
        t->response.body.assign(fetch->data, static_cast<std::size_t>(fetch->numBytes));
    } else {
        t->response.error = Error{"", "",
                                  "the browser could not reach " + t->request.url +
                                      " (network failure, or a cross-origin answer it refused)"};
    }
    t->answered = true;
}

void OnSuccess(emscripten_fetch_t* fetch) {
    TakeAnswer(fetch, true);
}

void OnError(emscripten_fetch_t* fetch) {
    TakeAnswer(fetch, false);
}

class Fetches {
  public:
    // Never destroyed: requests dropped during static destruction must still find it.
    static Fetches& Get() {
        static Fetches* instance = new Fetches();
        return *instance;
    }

    std::shared_ptr<Transfer> Start(Request request, Completion completion) {
        auto t = std::make_shared<Transfer>();
        t->request = std::move(request);
        t->completion = std::move(completion);
        EnsureHook();
        const Request& r = t->request;
        if (!r.url.starts_with("https://")) {
            Fail(t, "only https:// addresses are allowed: " + r.url);
            return t;
        }
        if (r.method.size() >= sizeof(emscripten_fetch_attr_t::requestMethod)) {
            Fail(t, "the request could not be set up");
            return t;
        }
        running_.push_back(t);
        return t;
    }

    void Cancel(const std::shared_ptr<Transfer>& t) {
        t->completion = nullptr;
        std::erase(running_, t);
        if (t->done)
            return;
        t->done = true;
        t->Release();
    }

    void Poll() {
        if (polling_)
            return;
        polling_ = true;
        for (const auto& t : running_) {
            if (!t->launched && !t->done)
                Launch(*t);
        }
        const auto now = Transfer::Clock::now();
        std::vector<std::shared_ptr<Transfer>> ended;
        for (const auto& t : running_) {
            if (!t->answered)
                CheckTimeouts(*t, now);
            if (t->answered || t->done)
                ended.push_back(t);
        }
        for (const auto& t : ended) {
            std::erase(running_, t);
            t->Release();
            t->done = true;
        }
        // Completions run after the bookkeeping, so they may start or drop requests.
        for (const auto& t : ended) {
            Completion completion = std::move(t->completion);
            t->completion = nullptr;
            if (completion)
                completion(t->response);
        }
        polling_ = false;
    }

    std::size_t InFlight() const { return running_.size(); }

  private:
    // Hands the request to the browser, which sends it at once.
    static void Launch(Transfer& t) {
        t.launched = true;
        const Request& r = t.request;
        if (!BrowserOnline()) {
            t.response.error = Error{"", "", "the browser is offline"};
            t.response.connectFailed = true;
            t.answered = true;
            return;
        }
        if (r.onSending)
            r.onSending();
        emscripten_fetch_attr_t attr;
        emscripten_fetch_attr_init(&attr);
        std::strcpy(attr.requestMethod, r.method.c_str());
        attr.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY | EMSCRIPTEN_FETCH_REPLACE;
        std::vector<const char*> headers;
        for (const auto& [name, value] : r.headers) {
            headers.push_back(name.c_str());
            headers.push_back(value.c_str());
        }
        headers.push_back(nullptr);
        attr.requestHeaders = headers.data();
        if (!r.body.empty()) {
            attr.requestData = r.body.data();
            attr.requestDataSize = r.body.size();
        }
        attr.userData = &t;
        attr.onsuccess = &OnSuccess;
        attr.onerror = &OnError;
        attr.onprogress = &OnProgress;
        t.fetch = emscripten_fetch(&attr, r.url.c_str());
        if (!t.fetch) {
            t.response.error = Error{"", "", "the request could not be started"};
            t.answered = true;
        }
    }

    void EnsureHook() {
        if (!hookToken_.expired())
            return;
        // The token dies with the hook, so a fresh engine (after a test reset) gets its own hook.
        auto token = std::make_shared<int>(0);
        hookToken_ = token;
        engine::engine().AddHook(FramePhase::Input, [token] { Fetches::Get().Poll(); });
    }

    static void CheckTimeouts(Transfer& t, Transfer::Clock::time_point now) {
        const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(now - t.started);
        const Request& r = t.request;
        const bool connected = t.fetch && t.fetch->readyState >= kHeadersReceived;
        if (r.timeout.count() > 0 && elapsed >= r.timeout) {
            TimeOut(t, "the request timed out after " + std::to_string(elapsed.count()) + " ms");
        } else if (!connected && r.connectTimeout.count() > 0 && elapsed >= r.connectTimeout) {
            TimeOut(t, "the connection timed out after " + std::to_string(elapsed.count()) + " ms");
        }
    }

    static void TimeOut(Transfer& t, std::string error) {
        t.Release();
        t.response = Response{};
        t.response.error = Error{"", "", std::move(error)};
        t.answered = true;
    }

    // Reported at the next Poll, as a request that cannot be set up is on the desktop.
    void Fail(const std::shared_ptr<Transfer>& t, std::string error) {
        t->response.error = Error{"", "", std::move(error)};
        t->answered = true;
        t->done = true;
        running_.push_back(t);
    }

    std::vector<std::shared_ptr<Transfer>> running_;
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
        Fetches::Get().Cancel(transfer_);
}

PendingRequest Send(Request request, Completion completion) {
    return PendingRequest(Fetches::Get().Start(std::move(request), std::move(completion)));
}

void Poll() {
    Fetches::Get().Poll();
}

std::size_t InFlight() {
    return Fetches::Get().InFlight();
}

}  // namespace engine::net
