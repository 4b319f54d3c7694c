#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/net/http.h"

namespace engine {

class OutboxFile;

/// Limits and pace of an outbox.
struct OutboxSettings {
    /// Most requests kept at once; beyond it the oldest waiting ones are dropped.
    std::size_t maxRequests = 1000;
    /// Most bytes kept at once (addresses, headers and bodies); beyond it the oldest waiting ones
    /// are dropped.
    std::size_t maxBytes = std::size_t{4} << 20;
    /// Real time a host is left alone after a failed connection; doubled after each further one in a row.
    std::chrono::milliseconds firstRetry{1000};
    /// The longest such wait.
    std::chrono::milliseconds longestRetry{60000};
};

/// Requests that must reach their server once. Each is written to the file before it is sent; the
/// requests to one host go one at a time, oldest first. One whose connection could not be made
/// stays and is tried again after a growing wait, and at once when the app comes back; one that got
/// an answer, or failed once it was being sent, leaves, so no server sees a request twice. Main
/// thread only; it advances in the engine's frame.
class Outbox {
  public:
    /// File of the app's outbox inside the data folder.
    static constexpr std::string_view kFileName = "outbox.sqlite3";

    /// Switches the app's outbox to the file in `dataDir` and starts sending what it holds; call it
    /// before the first post.
    static void Open(const std::filesystem::path& dataDir, OutboxSettings settings = {});
    /// The app's outbox; until Open, one that keeps its requests in memory only.
    static Outbox& Get();
    /// Ends the app's outbox without sending or calling anything more and starts one in memory; for
    /// test fixtures only.
    static void ResetForTests();

    /// The outbox kept in `file`, sending what it holds. A file that is not a readable outbox is moved
    /// aside and a new one started; when no file can be kept there, one error line says so and the
    /// requests are kept in memory only.
    static std::unique_ptr<Outbox> Create(const std::filesystem::path& file, OutboxSettings settings = {});
    /// An outbox that keeps its requests in memory only.
    static std::unique_ptr<Outbox> InMemory(OutboxSettings settings = {});

    /// Aborts the request in flight; what is still kept stays in the file, and no completion runs.
    ~Outbox();
    Outbox(const Outbox&) = delete;
    Outbox& operator=(const Outbox&) = delete;

    /// Keeps `request` and sends it in its turn. `completion` runs once, on the main thread, when the
    /// request leaves: with its answer, with its failure once it was being sent or could not be made
    /// at all, or with an error when it was dropped to make room. It does not run for a request
    /// still kept when the outbox ends.
    void Post(net::Request request, net::Completion completion = {});
    /// Tries every waiting host at once, its wait starting again from the first.
    void RetryNow();
    /// Requests kept, in flight or waiting.
    std::size_t size() const { return entries_.size(); }
    /// True while the requests are kept in a file.
    bool durable() const { return file_ != nullptr; }

  private:
    struct Entry {
        std::string host;
        net::Request request;
        net::Completion completion;
        std::size_t bytes = 0;
        bool inFile = false;  // a row of the file holds it
        bool sent = false;    // it went out at least in part: never kept in the file again
    };
    struct Host {
        std::deque<std::int64_t> queue;  // ids, oldest first
        std::int64_t sendingId = 0;      // 0 while none is in flight
        net::PendingRequest pending;
        int failures = 0;  // failed connections in a row
        std::chrono::steady_clock::time_point nextTry{};
        bool unreachable = false;  // said so in the log
    };

    Outbox(std::unique_ptr<OutboxFile> file, OutboxSettings settings);
    void EnsureHooks();
    void Add(std::int64_t id, net::Request request, net::Completion completion, bool inFile);
    void Pump();
    void Send(const std::string& key, Host& host);
    void Sending(std::int64_t id);
    void Finished(const std::string& key, std::int64_t id, const net::Response& response);
    net::Completion Remove(std::int64_t id);
    void EnforceBounds();
    void SyncFile();
    void DeleteRow(std::int64_t id);
    void FileFailed(const std::string& error);
    std::chrono::milliseconds Backoff(int failures) const;

    std::unique_ptr<OutboxFile> file_;  // null when kept in memory only
    OutboxSettings settings_;
    std::map<std::int64_t, Entry> entries_;  // by id, which is the order posted
    std::map<std::string, Host> hosts_;
    std::vector<std::int64_t> staleRows_;  // rows of sent requests that could not be deleted yet
    std::int64_t nextId_ = 1;
    std::size_t bytes_ = 0;
    std::size_t unsaved_ = 0;  // kept, not sent, and not in the file
    bool warnedFull_ = false;
    bool warnedFile_ = false;
    std::shared_ptr<Outbox*> self_;  // the frame and pause hooks reach the outbox only while it lives
    std::weak_ptr<int> hookToken_;   // dies with the hooks, so a fresh engine gets its own
};

}  // namespace engine
