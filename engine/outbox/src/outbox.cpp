/*
 * Queues HTTP requests per server, sends one at a time to each, and keeps those not yet sent in a
 * file so that they outlive the program. Post writes a row, adds an entry and calls Pump. Pump
 * starts the front request of each idle host whose wait is over; Sending deletes its row just
 * before it leaves, and Finished either schedules another try or removes the entry and runs its
 * completion. An entry is known by its id in entries_, in its host's queue and in the file, so
 * these change together. Without a usable file the same path runs in memory.
 */
#include "engine/outbox/outbox.h"

#include <algorithm>
#include <cctype>
#include <system_error>
#include <utility>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/reset.h"
#include "outbox_file.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

// A function-local static is built on first use, so it is ready even for code that runs while
// other globals are being initialised.
std::unique_ptr<Outbox>& App() {
    static std::unique_ptr<Outbox> outbox;
    return outbox;
}

// "https://Example.com:8443/path" gives "example.com:8443": requests to one server share a queue.
std::string HostOf(std::string_view url) {
    const auto scheme = url.find("://");
    if (scheme != std::string_view::npos)
        url.remove_prefix(scheme + 3);
    url = url.substr(0, url.find_first_of("/?#"));
    std::string host(url);
    std::transform(host.begin(), host.end(), host.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return host;
}

// Counts text only, not the bookkeeping around it. The entry stores the result, so Remove
// subtracts exactly what Add added to bytes_.
std::size_t SizeOf(const net::Request& request) {
    std::size_t bytes = request.method.size() + request.url.size() + request.body.size();
    for (const auto& [name, value] : request.headers)
        bytes += name.size() + value.size();
    return bytes;
}

net::Response Dropped() {
    net::Response response;
    response.error = Error{"", "", "dropped from the outbox to make room for newer requests"};
    return response;
}

// A damaged outbox goes to "<file>.bad", replacing an older one; its journals are of no use.
std::optional<fs::path> SetAside(const fs::path& file) {
    const fs::path target = file.string() + ".bad";
    std::error_code ec;
    fs::rename(file, target, ec);
    if (ec)
        return std::nullopt;
    // Errors are ignored here because a journal is often absent. One left behind could be taken by
    // SQLite as belonging to the new file of the same name.
    for (const char* suffix : {"-wal", "-shm", "-journal"})
        fs::remove(file.string() + suffix, ec);
    return target;
}

}  // namespace

void Outbox::Open(const fs::path& dataDir, OutboxSettings settings) {
    App() = Create(dataDir / kFileName, settings);
}

Outbox& Outbox::Get() {
    // Use before Open gives a memory-only outbox; a later Open replaces it, along with whatever it
    // still holds.
    if (!App())
        App() = InMemory();
    return *App();
}

void Outbox::ResetForTests() {
    App().reset();
}
const ResetHook kResetOutbox{ResetStage::Services, &Outbox::ResetForTests};

std::unique_ptr<Outbox> Outbox::InMemory(OutboxSettings settings) {
    return std::unique_ptr<Outbox>(new Outbox(nullptr, settings));
}

std::unique_ptr<Outbox> Outbox::Create(const fs::path& file, OutboxSettings settings) {
    const std::string where = file.string();
    std::error_code ec;
    if (file.has_parent_path())
        fs::create_directories(file.parent_path(), ec);
    OutboxFile::Opened opened;
    // A folder that cannot be made leaves damaged false, so nothing is moved and the run goes on
    // in memory.
    if (ec) {
        opened.reason = "its folder cannot be made: " + ec.message();
    } else {
        opened = OutboxFile::Open(file);
    }
    if (!opened.file && opened.damaged) {
        // Copied first, because resetting opened clears its reason too.
        const std::string reason = opened.reason;
        opened = {};  // closes the file before it is moved
        if (const auto aside = SetAside(file)) {
            log::Warn("Outbox: " + where + " was not a readable outbox (" + reason + "); moved it to " +
                      aside->string() + " and started an empty one");
            opened = OutboxFile::Open(file);
        } else {
            opened.reason = reason + ", and it could not be moved aside";
        }
    }
    if (!opened.file) {
        log::Error("Outbox: could not open " + where + " (" + opened.reason +
                   "); requests are kept for this run only");
        return InMemory(settings);
    }
    if (opened.unreadableRows > 0) {
        log::Warn("Outbox: " + std::to_string(opened.unreadableRows) + " requests in " + where +
                  " could not be read back and are dropped");
    }
    std::unique_ptr<Outbox> outbox(new Outbox(std::move(opened.file), settings));
    for (auto& row : opened.rows) {
        // New ids must stay above the restored ones: rows 3 and 7 leave nextId_ at 8 or more.
        // Restored requests have no completion, since a callback cannot be stored.
        outbox->nextId_ = std::max(outbox->nextId_, row.id + 1);
        outbox->Add(row.id, std::move(row.request), {}, true);
    }
    // Bounds come before Pump: nothing is in flight yet, so any of the oldest rows can still be
    // dropped if the settings have shrunk.
    outbox->EnforceBounds();
    outbox->Pump();
    return outbox;
}

Outbox::Outbox(std::unique_ptr<OutboxFile> file, OutboxSettings settings)
    : file_(std::move(file)), settings_(settings), self_(std::make_shared<Outbox*>(this)) {
    EnsureHooks();
}

Outbox::~Outbox() = default;

void Outbox::EnsureHooks() {
    // Both hooks hold the token, so it expires once the engine has let go of them, and the next
    // Post or RetryNow adds them again. The hooks reach the outbox through a weak pointer and do
    // nothing after it is destroyed.
    if (!hookToken_.expired())
        return;
    auto token = std::make_shared<int>(0);
    hookToken_ = token;
    std::weak_ptr<Outbox*> self = self_;
    engine().AddHook(FramePhase::Input, [token, self] {
        if (const auto outbox = self.lock())
            (*outbox)->Pump();
    });
    // Coming back is the likeliest moment for the network to be back too.
    engine().AddPauseHook([token, self](bool paused) {
        if (const auto outbox = self.lock(); outbox && !paused)
            (*outbox)->RetryNow();
    });
}

void Outbox::Post(net::Request request, net::Completion completion) {
    EnsureHooks();
    SyncFile();
    const std::int64_t id = nextId_++;
    bool inFile = false;
    // While older entries are unsaved, a new one is not written ahead of them; SyncFile adds it in
    // its turn. The row is written before Pump can send, so a kill in between does not lose the
    // request.
    if (file_ && unsaved_ == 0) {
        const auto error = file_->Insert(id, request);
        inFile = !error;
        if (error)
            FileFailed(*error);
    }
    Add(id, std::move(request), std::move(completion), inFile);
    EnforceBounds();
    Pump();
}

void Outbox::RetryNow() {
    EnsureHooks();
    // Clears the waits but not sendingId, so a host with a transfer under way does not get a
    // second one.
    for (auto& [key, host] : hosts_) {
        host.failures = 0;
        host.nextTry = {};
    }
    Pump();
}

void Outbox::Add(std::int64_t id, net::Request request, net::Completion completion, bool inFile) {
    Entry entry;
    entry.host = HostOf(request.url);
    entry.bytes = SizeOf(request);
    entry.request = std::move(request);
    entry.completion = std::move(completion);
    entry.inFile = inFile;
    // unsaved_ counts the entries that are neither in the file nor sent, and stays 0 without a
    // file. Sending, Remove and SyncFile each lower it when an entry leaves that state.
    if (!inFile && file_)
        ++unsaved_;
    bytes_ += entry.bytes;
    hosts_[entry.host].queue.push_back(id);
    entries_.emplace(id, std::move(entry));
}

void Outbox::Pump() {
    const auto now = std::chrono::steady_clock::now();
    for (auto& [key, host] : hosts_) {
        if (host.sendingId == 0 && !host.queue.empty() && now >= host.nextTry)
            Send(key, host);
    }
}

void Outbox::Send(const std::string& key, Host& host) {
    const std::int64_t id = host.queue.front();
    // A copy, because the entry must stay whole for another try if the connection fails. The id
    // also stays at the front of the queue until Remove.
    net::Request request = entries_.at(id).request;
    request.onSending = [this, id, theirs = std::move(request.onSending)] {
        Sending(id);
        if (theirs)
            theirs();
    };
    host.sendingId = id;
    // The transfer dies with the outbox, so neither call can outlive it.
    host.pending = net::Send(std::move(request),
                             [this, key, id](const net::Response& response) { Finished(key, id, response); });
}

void Outbox::Sending(std::int64_t id) {
    const auto it = entries_.find(id);
    if (it == entries_.end())
        return;
    Entry& entry = it->second;
    // Tested before sent is set, so that a repeated call for the same entry does not lower
    // unsaved_ twice.
    if (!entry.sent && !entry.inFile && file_)
        --unsaved_;
    entry.sent = true;
    // Gone from the file before any of it leaves: a kill from here on cannot make it go twice.
    if (entry.inFile) {
        entry.inFile = false;
        DeleteRow(id);
    }
}

void Outbox::Finished(const std::string& key, std::int64_t id, const net::Response& response) {
    Host& host = hosts_[key];
    host.pending = {};
    host.sendingId = 0;
    // Only a failed connection is tried again. The request keeps its place, so those behind it
    // wait too and order is kept. Any other outcome, errors included, is final and goes to the
    // completion.
    if (response.connectFailed) {
        ++host.failures;
        host.nextTry = std::chrono::steady_clock::now() + Backoff(host.failures);
        if (!host.unreachable) {
            host.unreachable = true;
            log::Info("Outbox: cannot reach " + key + " (" + response.error->what +
                      "); its requests wait and are tried again");
        }
        return;
    }
    host.failures = 0;
    host.nextTry = {};
    if (host.unreachable) {
        host.unreachable = false;
        log::Info("Outbox: reached " + key + " again");
    }
    // Removed before the next Send, which would otherwise find the same id at the front.
    net::Completion completion = Remove(id);
    if (!host.queue.empty())
        Send(key, host);
    // Last: it may post again.
    if (completion)
        completion(response);
}

// The id must be in entries_. The completion is handed back rather than called, so the caller can
// finish its own work first.
net::Completion Outbox::Remove(std::int64_t id) {
    const auto it = entries_.find(id);
    Entry entry = std::move(it->second);
    entries_.erase(it);
    bytes_ -= entry.bytes;
    if (!entry.inFile && !entry.sent && file_)
        --unsaved_;
    // Searches the whole queue, since EnforceBounds may remove an id waiting behind one in flight.
    std::erase(hosts_[entry.host].queue, id);
    if (entry.inFile)
        DeleteRow(id);
    return std::move(entry.completion);
}

// Drops from the oldest on but skips requests in flight: with maxRequests 3, ids 1 to 4 and 1 in
// flight, 2 goes. A single request larger than maxBytes is itself dropped before it is sent.
void Outbox::EnforceBounds() {
    std::vector<net::Completion> dropped;
    for (auto it = entries_.begin();
         it != entries_.end() && (entries_.size() > settings_.maxRequests || bytes_ > settings_.maxBytes);) {
        const std::int64_t id = it->first;
        const bool inFlight = hosts_[it->second.host].sendingId == id;
        // Stepped on first, because Remove erases the entry the iterator stood on.
        ++it;
        if (inFlight)
            continue;
        if (!warnedFull_) {
            warnedFull_ = true;
            log::Warn("Outbox: more than " + std::to_string(settings_.maxRequests) + " requests or " +
                      std::to_string(settings_.maxBytes) +
                      " bytes are waiting; the oldest are dropped to make room");
        }
        dropped.push_back(Remove(id));
    }
    // Called after the loop, since a completion may post and so change entries_.
    for (const auto& completion : dropped) {
        if (completion)
            completion(Dropped());
    }
}

// Catches up with what an earlier failure left undone, oldest first, and stops at the next failure.
void Outbox::SyncFile() {
    if (!file_)
        return;
    // Rows of requests already sent or dropped go first: left in the file, they would be sent
    // after a restart.
    while (!staleRows_.empty()) {
        if (const auto error = file_->Delete(staleRows_.front()))
            return;
        staleRows_.erase(staleRows_.begin());
    }
    for (auto& [id, entry] : entries_) {
        if (unsaved_ == 0)
            break;
        if (entry.inFile || entry.sent)
            continue;
        if (const auto error = file_->Insert(id, entry.request))
            return;
        entry.inFile = true;
        --unsaved_;
    }
}

void Outbox::DeleteRow(std::int64_t id) {
    if (const auto error = file_->Delete(id)) {
        // Remembered so that SyncFile tries again at the next Post.
        staleRows_.push_back(id);
        FileFailed(*error);
    }
}

void Outbox::FileFailed(const std::string& error) {
    if (warnedFile_)
        return;
    warnedFile_ = true;
    log::Error("Outbox: could not write " + file_->path().string() + " (" + error +
               "); requests are kept in memory until it can be written");
}

std::chrono::milliseconds Outbox::Backoff(int failures) const {
    std::chrono::milliseconds wait = settings_.firstRetry;
    // Doubles once per failure after the first, then caps. With firstRetry 1 s and longestRetry 60
    // s, failure 1 waits 1 s, failure 3 waits 4 s, and failure 7 reaches 64 s and is cut to 60 s.
    for (int i = 1; i < failures && wait < settings_.longestRetry; ++i)
        wait *= 2;
    return std::min(wait, settings_.longestRetry);
}

}  // namespace engine
