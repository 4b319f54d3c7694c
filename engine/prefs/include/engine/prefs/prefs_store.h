#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <variant>

#include "engine/core/result.h"

namespace engine {

/// One stored value: an int, a single-precision float or a text.
using PrefsValue = std::variant<int, float, std::string>;

class PrefsDatabase;
struct PrefsChanges;

/// A persistent map from text keys to one int, float or text value each, kept in an SQLite file.
/// Reads come from memory; every write is committed to the file before it returns, except inside a
/// batch, whose writes are committed together when it ends. Writes the file cannot take (a full
/// disk, a read-only folder, a lock held elsewhere) stay in memory and go with the next commit or
/// RetryWrites; one error line says so when that starts. Main thread only.
class PrefsStore {
  public:
    /// The store kept in `file`, creating its folders as needed. A file that is not a readable store
    /// is moved aside under a dated name and the store starts empty. A file that can be read but not
    /// written gives a store whose writes are failing from the start. An error saying why when no
    /// store can be kept at that path.
    static Result<std::unique_ptr<PrefsStore>> Open(const std::filesystem::path& file);
    /// A store that lives in memory only and is lost at exit.
    static std::unique_ptr<PrefsStore> InMemory();

    /// Closes the file; every write already reached it, those of an open batch and those the file
    /// could not take are tried once more now, and named in an error line when they are lost.
    ~PrefsStore();
    PrefsStore(const PrefsStore&) = delete;
    PrefsStore& operator=(const PrefsStore&) = delete;

    /// The int stored under `key`; `fallback` when the key is absent or holds another type.
    int GetInt(std::string_view key, int fallback = 0) const;
    /// The float stored under `key`, bit for bit; `fallback` when absent or of another type.
    float GetFloat(std::string_view key, float fallback = 0.0f) const;
    /// The text stored under `key`; `fallback` when absent or of another type.
    std::string GetString(std::string_view key, std::string_view fallback = "") const;

    /// Stores `value` under `key`, replacing whatever the key held.
    void SetInt(std::string_view key, int value);
    /// Stores `value` under `key`, replacing whatever the key held.
    void SetFloat(std::string_view key, float value);
    /// Stores `value` under `key`, replacing whatever the key held.
    void SetString(std::string_view key, std::string_view value);

    /// True when `key` holds a value of any type.
    bool HasKey(std::string_view key) const;
    /// Removes `key` and its value; nothing happens for an absent key.
    void DeleteKey(std::string_view key);
    /// Removes every key.
    void DeleteAll();

    /// Holds back the file writes from here on; reads still see every change at once.
    void BeginBatch();
    /// Ends the batch begun last; when it was the outermost one, commits every write held back in
    /// one transaction, so the file keeps all of them or none. Nothing happens outside a batch.
    void EndBatch();

    /// True while the file does not take writes: since a commit failed, or since it could only be
    /// opened for reading, until a later commit succeeds.
    bool WritesFailing() const { return failing_; }
    /// Tries again to write what the file did not take, reopening it for writing first when it
    /// could only be read. True when nothing is left unwritten and the file takes writes.
    bool RetryWrites();

  private:
    using Values = std::map<std::string, PrefsValue, std::less<>>;

    PrefsStore(std::filesystem::path file, std::unique_ptr<PrefsDatabase> database, Values values);
    void Set(std::string_view key, PrefsValue value);
    const PrefsValue* Find(std::string_view key) const;
    // Into the open batch, or onto what is unwritten and then committed with it.
    void Record(PrefsChanges change);
    // Commits what is unwritten; false, with one error line when writes were not failing yet, when
    // the file did not take it.
    bool Flush();
    bool Failed(const std::string& what, const std::string& why);

    std::filesystem::path file_;               // empty for a store in memory only
    std::unique_ptr<PrefsDatabase> database_;  // null in memory, or while the file could only be read
    Values values_;
    int batchDepth_ = 0;
    std::unique_ptr<PrefsChanges> held_;       // writes of the open batch, not yet in the file
    std::unique_ptr<PrefsChanges> unwritten_;  // writes the file did not take yet
    bool failing_ = false;
};

}  // namespace engine
