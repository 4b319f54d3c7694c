#include "engine/prefs/player_prefs.h"

#include <memory>

#include "engine/prefs/prefs_store.h"

namespace engine {
namespace {

struct State {
    std::unique_ptr<PrefsStore> store = PrefsStore::InMemory();
    bool open = false;
};

State& Current() {
    static State state;
    return state;
}

PrefsStore& Store() {
    return *Current().store;
}

}  // namespace

PlayerPrefs::Transaction::Transaction() {
    Store().BeginBatch();
}

PlayerPrefs::Transaction::~Transaction() {
    Store().EndBatch();
}

void PlayerPrefs::Open(const std::filesystem::path& dataDir) {
    auto store = PrefsStore::Open(dataDir / kFileName);
    State& state = Current();
    state.open = store != nullptr;
    state.store = store ? std::move(store) : PrefsStore::InMemory();
}

bool PlayerPrefs::IsOpen() {
    return Current().open;
}

int PlayerPrefs::GetInt(std::string_view key, int fallback) {
    return Store().GetInt(key, fallback);
}

void PlayerPrefs::SetInt(std::string_view key, int value) {
    Store().SetInt(key, value);
}

float PlayerPrefs::GetFloat(std::string_view key, float fallback) {
    return Store().GetFloat(key, fallback);
}

void PlayerPrefs::SetFloat(std::string_view key, float value) {
    Store().SetFloat(key, value);
}

std::string PlayerPrefs::GetString(std::string_view key, std::string_view fallback) {
    return Store().GetString(key, fallback);
}

void PlayerPrefs::SetString(std::string_view key, std::string_view value) {
    Store().SetString(key, value);
}

bool PlayerPrefs::HasKey(std::string_view key) {
    return Store().HasKey(key);
}

void PlayerPrefs::DeleteKey(std::string_view key) {
    Store().DeleteKey(key);
}

void PlayerPrefs::DeleteAll() {
    Store().DeleteAll();
}

void PlayerPrefs::ResetForTests() {
    State& state = Current();
    state.store = PrefsStore::InMemory();
    state.open = false;
}

}  // namespace engine
