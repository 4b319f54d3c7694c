/*
 * Forwards the static preferences calls to one PrefsStore held in a process-wide State, which
 * starts in memory and is replaced by Open. Calls that can change whether writes fail end in
 * Report, which compares that condition with what the listener last heard and calls it only on a
 * change. Reads skip this step because they come from memory.
 */
#include "engine/prefs/player_prefs.h"

#include <memory>
#include <utility>

#include "engine/core/log.h"
#include "engine/core/reset.h"
#include "engine/prefs/prefs_store.h"

namespace engine {
namespace {

struct State {
    std::unique_ptr<PrefsStore> store = PrefsStore::InMemory();
    bool open = false;
    bool noStore = false;   // Open found no place for a store: nothing reaches the disk
    bool reported = false;  // what the listener was last told
    std::function<void(bool)> listener;
};

// Built on first use, so it is ready even for calls made during static initialisation.
State& Current() {
    static State state;
    return state;
}

PrefsStore& Store() {
    return *Current().store;
}

// Tells the listener when writes start or stop failing.
void Report() {
    State& state = Current();
    const bool failing = PlayerPrefs::WritesFailing();
    if (failing == state.reported)
        return;
    // Recorded before the call, so a listener that itself writes a preference does not trigger the
    // same report again.
    state.reported = failing;
    if (state.listener)
        state.listener(failing);
}

}  // namespace

PlayerPrefs::Transaction::Transaction() {
    Store().BeginBatch();
}

// Acts on the store current at this moment. If Open replaced it during the transaction, the new
// store has no batch and EndBatch does nothing.
PlayerPrefs::Transaction::~Transaction() {
    Store().EndBatch();
    Report();
}

void PlayerPrefs::Open(const std::filesystem::path& dataDir) {
    Result<std::unique_ptr<PrefsStore>> store = PrefsStore::Open(dataDir / kFileName);
    if (!store)
        log::Error("Preferences: " + store.error().Text());
    State& state = Current();
    state.open = store.ok();
    state.noStore = !store.ok();
    // Replacing the pointer destroys the previous store, which tries its unwritten changes once
    // more.
    state.store = store ? std::move(store).value() : PrefsStore::InMemory();
    Report();
}

bool PlayerPrefs::IsOpen() {
    return Current().open;
}

bool PlayerPrefs::WritesFailing() {
    // The in-memory store used after a failed Open does not report this itself, hence the separate
    // flag.
    return Current().noStore || Store().WritesFailing();
}

bool PlayerPrefs::RetryWrites() {
    Store().RetryWrites();
    Report();
    return !WritesFailing();
}

// The new listener is not told the present state, only the next change.
void PlayerPrefs::SetWritesFailingListener(std::function<void(bool failing)> listener) {
    Current().listener = std::move(listener);
}

int PlayerPrefs::GetInt(std::string_view key, int fallback) {
    return Store().GetInt(key, fallback);
}

void PlayerPrefs::SetInt(std::string_view key, int value) {
    Store().SetInt(key, value);
    Report();
}

float PlayerPrefs::GetFloat(std::string_view key, float fallback) {
    return Store().GetFloat(key, fallback);
}

void PlayerPrefs::SetFloat(std::string_view key, float value) {
    Store().SetFloat(key, value);
    Report();
}

std::string PlayerPrefs::GetString(std::string_view key, std::string_view fallback) {
    return Store().GetString(key, fallback);
}

void PlayerPrefs::SetString(std::string_view key, std::string_view value) {
    Store().SetString(key, value);
    Report();
}

bool PlayerPrefs::HasKey(std::string_view key) {
    return Store().HasKey(key);
}

void PlayerPrefs::DeleteKey(std::string_view key) {
    Store().DeleteKey(key);
    Report();
}

void PlayerPrefs::DeleteAll() {
    Store().DeleteAll();
    Report();
}

void PlayerPrefs::ResetForTests() {
    // Clears the listener without calling it.
    Current() = State{};
}
const ResetHook kResetPlayerPrefs{ResetStage::Services, &PlayerPrefs::ResetForTests};

}  // namespace engine
