/*
 * Serves typed settings from a map in memory and writes each change through to a SQLite file.
 * Reads touch only the map; every setter or delete updates the map, then passes a change set to
 * Record, which either holds it for the open batch or merges it into the unwritten changes and
 * calls Flush. A change leaves the unwritten set only after a successful commit, so a file that
 * refuses writes delays saving without affecting reads. Opening has fallbacks: a damaged file is
 * moved aside and replaced, and one that cannot be opened for writing is read and retried later.
 */
#include "engine/prefs/prefs_store.h"

#include <system_error>
#include <utility>

#include "engine/core/files.h"
#include "engine/core/log.h"
#include "prefs_database.h"

namespace engine {
namespace {

// A journal left beside a bad file belongs to it; replayed into a fresh store it would bring the
// old pages back.
constexpr const char* kJournals[] = {"-wal", "-journal"};

std::optional<std::filesystem::path> SetAsideStore(const std::filesystem::path& file) {
    auto aside = SetAside(file, kJournals);
    if (aside) {
        // The shared-memory index is rebuilt from the journal whenever it is missing.
        std::error_code ec;
        // The result in ec is ignored: a failed removal does not undo the move, so the new path is
        // still returned.
        std::filesystem::remove(file.string() + "-shm", ec);
    }
    return aside;
}

}  // namespace

PrefsStore::PrefsStore(std::filesystem::path file, std::unique_ptr<PrefsDatabase> database, Values values)
    : file_(std::move(file)),
      database_(std::move(database)),
      values_(std::move(values)),
      unwritten_(std::make_unique<PrefsChanges>()) {}

// Held changes are merged after the unwritten ones because they are newer and must win for the
// same key.
PrefsStore::~PrefsStore() {
    if (file_.empty())
        return;
    // A batch still open when the store closes would otherwise lose what it held back.
    if (held_)
        unwritten_->Merge(std::move(*held_));
    if (unwritten_->empty() || Flush())
        return;
    // Flush stays silent when writes were already failing, so the loss is logged here in its own
    // right.
    log::Error("Preferences: at close, could not " + unwritten_->Describe() + " in " + file_.string() +
               "; those changes are lost");
}

// The empty path marks a store without a file: Record, BeginBatch and the destructor test for it
// and never reach Flush.
std::unique_ptr<PrefsStore> PrefsStore::InMemory() {
    return std::unique_ptr<PrefsStore>(new PrefsStore({}, nullptr, {}));
}

Result<std::unique_ptr<PrefsStore>> PrefsStore::Open(const std::filesystem::path& file) {
    const std::string where = file.string();
    std::error_code ec;
    if (file.has_parent_path())
        std::filesystem::create_directories(file.parent_path(), ec);
    // An existing folder leaves ec clear, so this is reached only when the folder could not be
    // made or checked.
    if (ec) {
        return Error{
            "", "",
            "could not create the folder of " + where + " (" + ec.message() + "); settings will not be kept"};
    }

    auto opened = PrefsDatabase::Open(file);
    if (opened.status == PrefsDatabase::Status::NotAStore) {
        // Copied out first, since resetting opened on the next line wipes its reason.
        const std::string reason = opened.reason;
        opened = {};  // closes the file before it is moved
        const auto aside = SetAsideStore(file);
        if (!aside) {
            return Error{"", "",
                         where + " is not a readable store (" + reason +
                             ") and could not be moved aside; settings will not be kept"};
        }
        log::Warn("Preferences: " + where + " was not a readable store (" + reason + "); moved it to " +
                  aside->string() + " and started with default settings");
        // The second attempt may fail too; its status then goes through the same checks below as a
        // first attempt would.
        opened = PrefsDatabase::Open(file);
    }
    if (opened.status == PrefsDatabase::Status::Ok) {
        return std::unique_ptr<PrefsStore>(
            new PrefsStore(file, std::move(opened.database), std::move(opened.values)));
    }
    // A store that can be read but not written (a read-only or full folder) still holds the
    // player's settings; its writes wait in memory until the file takes them.
    std::string unreadable;
    if (opened.status == PrefsDatabase::Status::Failed) {
        if (auto values = PrefsDatabase::ReadOnly(file, unreadable)) {
            log::Error("Preferences: could not open " + where + " for writing (" + opened.reason +
                       "); read it, and changes are kept in memory and saved as soon as it takes them");
            std::unique_ptr<PrefsStore> store(new PrefsStore(file, nullptr, std::move(*values)));
            // Starting as failing lets RetryWrites attempt an open even before anything changes,
            // and keeps the first refused write from logging the problem again.
            store->failing_ = true;
            return store;
        }
    }
    return Error{"", "",
                 "could not open " + where + " (" + opened.reason +
                     (unreadable.empty() ? "" : "; reading it: " + unreadable) +
                     "); settings will not be kept"};
}

// The pointer leads into values_, so it must not be kept past a delete of that key.
const PrefsValue* PrefsStore::Find(std::string_view key) const {
    const auto it = values_.find(key);
    return it != values_.end() ? &it->second : nullptr;
}

// A value stored under another type counts as missing, with no conversion: after SetFloat("x",
// 2.0f), GetInt("x", 7) returns 7.
int PrefsStore::GetInt(std::string_view key, int fallback) const {
    const PrefsValue* value = Find(key);
    const int* i = value != nullptr ? std::get_if<int>(value) : nullptr;
    return i != nullptr ? *i : fallback;
}

float PrefsStore::GetFloat(std::string_view key, float fallback) const {
    const PrefsValue* value = Find(key);
    const float* f = value != nullptr ? std::get_if<float>(value) : nullptr;
    return f != nullptr ? *f : fallback;
}

std::string PrefsStore::GetString(std::string_view key, std::string_view fallback) const {
    const PrefsValue* value = Find(key);
    const std::string* s = value != nullptr ? std::get_if<std::string>(value) : nullptr;
    return s != nullptr ? *s : std::string(fallback);
}

void PrefsStore::SetInt(std::string_view key, int value) {
    Set(key, value);
}

void PrefsStore::SetFloat(std::string_view key, float value) {
    Set(key, value);
}

void PrefsStore::SetString(std::string_view key, std::string_view value) {
    Set(key, std::string(value));
}

void PrefsStore::Set(std::string_view key, PrefsValue value) {
    // Memory first: a failed write still leaves the value in place.
    auto it = values_.find(key);
    if (it == values_.end()) {
        it = values_.emplace(std::string(key), std::move(value)).first;
    } else {
        it->second = std::move(value);
    }
    PrefsChanges change;
    // Copies from the map entry because value has already been moved from.
    change.values.emplace(std::string(key), it->second);
    Record(std::move(change));
}

bool PrefsStore::HasKey(std::string_view key) const {
    return Find(key) != nullptr;
}

void PrefsStore::DeleteKey(std::string_view key) {
    const auto it = values_.find(key);
    if (it != values_.end())
        values_.erase(it);
    // Also when absent from memory: an earlier failed delete may have left it in the file.
    PrefsChanges change;
    change.values.emplace(std::string(key), std::nullopt);
    Record(std::move(change));
}

void PrefsStore::DeleteAll() {
    values_.clear();
    PrefsChanges change;
    change.clearAll = true;
    Record(std::move(change));
}

void PrefsStore::BeginBatch() {
    // Only the outermost call creates the held set; nested batches add to the same one.
    if (batchDepth_++ == 0 && !file_.empty())
        held_ = std::make_unique<PrefsChanges>();
}

void PrefsStore::EndBatch() {
    // A surplus call at depth 0 does nothing, and closing an inner batch (2 to 1) writes nothing
    // yet.
    if (batchDepth_ == 0 || --batchDepth_ > 0)
        return;
    // Moving held_ out leaves it null, so later changes go straight to the file again.
    const std::unique_ptr<PrefsChanges> changes = std::move(held_);
    if (changes && !changes->empty()) {
        unwritten_->Merge(std::move(*changes));
        Flush();
    }
}

// True when no write is failing, even if an open batch still holds changes; those are not written
// here.
bool PrefsStore::RetryWrites() {
    return !failing_ || Flush();
}

// If saving "coin" = 5 fails and "coin" = 7 follows, the merge leaves only 7 to commit.
void PrefsStore::Record(PrefsChanges change) {
    if (file_.empty())
        return;
    if (held_) {
        held_->Merge(std::move(change));
        return;
    }
    // What the file did not take before goes in the same commit, so the file never holds a later
    // change without the earlier ones.
    unwritten_->Merge(std::move(change));
    Flush();
}

bool PrefsStore::Flush() {
    if (!database_) {
        auto opened = PrefsDatabase::Open(file_);
        if (opened.status != PrefsDatabase::Status::Ok)
            return Failed("open " + file_.string() + " for writing", opened.reason);
        // The values just read from the file are dropped: memory already holds the newer state,
        // and unwritten_ brings the file up to it.
        database_ = std::move(opened.database);
    }
    if (!unwritten_->empty()) {
        // A failed commit returns before unwritten_ is cleared, so the whole set is tried again
        // with the next change, retry or close.
        if (auto error = database_->Commit(*unwritten_))
            return Failed(unwritten_->Describe() + " in " + file_.string(), *error);
        *unwritten_ = {};
    }
    if (failing_) {
        failing_ = false;
        log::Info("Preferences: " + file_.string() +
                  " takes writes again; every change kept in memory is saved");
    }
    return true;
}

// Logs only on the change from working to failing, so repeated retries do not fill the log; Flush
// resets the flag on success. It returns false so that Flush can return its result directly.
bool PrefsStore::Failed(const std::string& what, const std::string& why) {
    if (!failing_) {
        log::Error("Preferences: could not " + what + " (" + why +
                   "); kept in memory, and saved as soon as the file takes it");
    }
    failing_ = true;
    return false;
}

}  // namespace engine
