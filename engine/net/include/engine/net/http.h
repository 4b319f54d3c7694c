#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/result.h"

namespace engine::net {

/// What a request may receive unless it says otherwise: 8 MiB.
inline constexpr std::size_t kDefaultMaxAnswerBytes = std::size_t{8} << 20;

/// One HTTPS request. Certificate and host-name checks are always on.
struct Request {
    std::string method = "GET";
    std::string url;  ///< an https:// address; other schemes are refused
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;
    /// Limit on the whole transfer; zero means none.
    std::chrono::milliseconds timeout{0};
    /// Limit on the connection phase (TLS handshake included); zero keeps curl's default.
    std::chrono::milliseconds connectTimeout{0};
    /// A PEM certificate trusted in addition to the system's, for servers with their own.
    std::filesystem::path extraCaFile;
    /// Most bytes the answer may bring, its status lines and headers included. An answer that
    /// announces or sends more is aborted and the request fails. The answer is held in memory in
    /// one piece, so a limit of many megabytes makes the polls that grow it copy that much.
    std::size_t maxAnswerBytes = kDefaultMaxAnswerBytes;
    /// Called during Poll once a connection is up, just before the request goes out on it (again
    /// when curl sends it anew on a fresh connection): from then on the server may have seen it.
    /// It must not start or drop requests.
    std::function<void()> onSending;
};

/// What came back once a request ended.
struct Response {
    /// The HTTP status; 0 when no answer arrived.
    long status = 0;
    /// The status line of the final answer, such as "HTTP/1.1 404 Not Found".
    std::string statusLine;
    /// The answer's body; after a failure, what had arrived (never more than maxAnswerBytes).
    std::string body;
    /// The transport's failure, its text as the transport describes it (no address, which may carry
    /// credentials); none when an answer arrived.
    std::optional<Error> error;
    /// The request failed before any of it went out, for a reason that may pass (no network, name
    /// resolution, a refused or timed-out connection, the secure handshake): sending it again cannot
    /// make the server see it twice.
    bool connectFailed = false;

    bool transportOk() const { return !error; }
};

/// Called on the main thread, from Poll, when the request ends.
using Completion = std::function<void(const Response&)>;

namespace detail {
struct Transfer;
}

/// Owns a request in flight; dropping it (or Cancel) aborts the transfer and skips its completion.
class PendingRequest {
  public:
    PendingRequest() = default;
    PendingRequest(PendingRequest&& other) noexcept = default;
    PendingRequest& operator=(PendingRequest&& other) noexcept;
    PendingRequest(const PendingRequest&) = delete;
    PendingRequest& operator=(const PendingRequest&) = delete;
    ~PendingRequest();

    /// True once the request has ended, by an answer or a failure.
    bool done() const;
    /// The outcome; meaningful once done().
    const Response& response() const;
    /// Aborts the transfer if it is still running.
    void Cancel();

  private:
    friend PendingRequest Send(Request request, Completion completion);
    explicit PendingRequest(std::shared_ptr<detail::Transfer> transfer) : transfer_(std::move(transfer)) {}
    std::shared_ptr<detail::Transfer> transfer_;
};

/// Starts a request without blocking; it advances in Poll, which the engine's frame runs once per
/// frame (registered on first use). A request that cannot even be set up ends at the next Poll.
PendingRequest Send(Request request, Completion completion = {});

/// Advances every transfer without waiting and runs the completions of those that ended. One call
/// takes at most 256 KiB of answer bodies over all transfers; the rest waits for the next calls.
void Poll();

/// Requests started and not yet ended or cancelled.
std::size_t InFlight();

}  // namespace engine::net
