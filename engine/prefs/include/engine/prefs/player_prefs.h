#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace engine {

/// The process-wide preferences store of the game. Until Open succeeds it is kept in memory only,
/// so code under test can use it without a file. Main thread only.
class PlayerPrefs {
  public:
    /// While one lives, writes to the store are held back; when the outermost one ends they are
    /// committed in one transaction, so a crash keeps all of them or none. Reads see them at once.
    class Transaction {
      public:
        Transaction();
        ~Transaction();
        Transaction(const Transaction&) = delete;
        Transaction& operator=(const Transaction&) = delete;
    };

    /// File of the store inside the data folder.
    static constexpr std::string_view kFileName = "prefs.sqlite3";

    /// Switches to the store in `dataDir`/prefs.sqlite3; values set before are dropped. When no store
    /// can be kept there, an error is logged and the store stays in memory.
    static void Open(const std::filesystem::path& dataDir);
    /// True while a store file is open.
    static bool IsOpen();

    /// True while changes are not reaching the disk: the store's file did not take a write or
    /// could only be read, or no store could be kept in the data folder. They stay in memory.
    static bool WritesFailing();
    /// Tries again to write what the store's file did not take (each write tries too); true when
    /// writes are no longer failing.
    static bool RetryWrites();
    /// Called with true when writes start failing and with false once they reach the disk again;
    /// replaces the listener set before. Empty: none.
    static void SetWritesFailingListener(std::function<void(bool failing)> listener);

    /// The int stored under `key`; `fallback` when the key is absent or holds another type.
    static int GetInt(std::string_view key, int fallback = 0);
    /// Stores `value` under `key`, replacing whatever the key held.
    static void SetInt(std::string_view key, int value);
    /// The float stored under `key`; `fallback` when absent or of another type.
    static float GetFloat(std::string_view key, float fallback = 0.0f);
    /// Stores `value` under `key`, replacing whatever the key held.
    static void SetFloat(std::string_view key, float value);
    /// The text stored under `key`; `fallback` when absent or of another type.
    static std::string GetString(std::string_view key, std::string_view fallback = "");
    /// Stores `value` under `key`, replacing whatever the key held.
    static void SetString(std::string_view key, std::string_view value);
    /// True when `key` holds a value of any type.
    static bool HasKey(std::string_view key);
    /// Removes `key` and its value.
    static void DeleteKey(std::string_view key);
    /// Removes every key.
    static void DeleteAll();

    /// Closes the store and starts again from an empty one in memory, without a listener; for test
    /// fixtures only.
    static void ResetForTests();
};

}  // namespace engine
