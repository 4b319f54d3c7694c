#include <emscripten/fetch.h>

#include <algorithm>
#include <cstring>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/net/http.h"

// The browser's own HTTP stack: TLS and its certificate checks are the browser's, so an extra
// trusted certificate file has no meaning here. Answers arrive between frames and are handed over
// in Poll, like the desktop's; the time-outs are kept here, checked in Poll, as curl keeps them.
namespace engine::net {
namespace detail {

struct Transfer {
    using Clock = std::chrono::steady_clock;

    Request request;
    Response response;
    Completion completion;
    emscripten_fetch_t* fetch = nullptr;
    Clock::time_point started = Clock::now();
    bool answered = false;  // the browser reported the end; delivered at the next Poll
    bool done = false;

    ~Transfer() { Release(); }
    void Release() {
        if (fetch) {
            fetch->userData = nullptr;
            emscripten_fetch_close(fetch);
        }
        fetch = nullptr;
    }
};

}  // namespace detail

namespace {

using detail::Transfer;

constexpr unsigned short kHeadersReceived = 2;

void TakeAnswer(emscripten_fetch_t* fetch, bool transportOk) {
    auto* t = static_cast<Transfer*>(fetch->userData);
    if (!t)
        return;
    // The browser reports an HTTP error status through the same path as a failed transfer.
    if (transportOk || fetch->status != 0) {
        t->response.status = fetch->status;
        t->response.body.assign(fetch->data, static_cast<std::size_t>(fetch->numBytes));
    } else {
        t->response.error = "the browser could not reach " + t->request.url +
                            " (network failure, or a cross-origin answer it refused)";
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
        attr.userData = t.get();
        attr.onsuccess = &OnSuccess;
        attr.onerror = &OnError;
        t->fetch = emscripten_fetch(&attr, r.url.c_str());
        if (!t->fetch) {
            Fail(t, "the request could not be started");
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
        t.response.error = std::move(error);
        t.answered = true;
    }

    // Reported at the next Poll, as a request that cannot be set up is on the desktop.
    void Fail(const std::shared_ptr<Transfer>& t, std::string error) {
        t->response.error = std::move(error);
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
    static const Response kNone{0, {}, {}, "no request"};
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
