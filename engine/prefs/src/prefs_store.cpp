#include "engine/prefs/prefs_store.h"

#include <system_error>
#include <utility>

#include "engine/core/log.h"
#include "prefs_database.h"
#include "set_aside.h"

namespace engine {

PrefsStore::PrefsStore(std::unique_ptr<PrefsDatabase> database, Values values)
    : database_(std::move(database)), values_(std::move(values)) {}

PrefsStore::~PrefsStore() {
    // A batch still open when the store closes would otherwise lose what it held back.
    if (held_ && !held_->empty())
        database_->Commit(*held_);
}

std::unique_ptr<PrefsStore> PrefsStore::InMemory() {
    return std::unique_ptr<PrefsStore>(new PrefsStore(nullptr, {}));
}

std::unique_ptr<PrefsStore> PrefsStore::Open(const std::filesystem::path& file) {
    const std::string where = file.string();
    std::error_code ec;
    if (file.has_parent_path())
        std::filesystem::create_directories(file.parent_path(), ec);
    if (ec) {
        log::Error("Preferences: could not create the folder of " + where + " (" + ec.message() +
                   "); settings will not be kept");
        return nullptr;
    }

    auto opened = PrefsDatabase::Open(file);
    if (opened.status == PrefsDatabase::Status::NotAStore) {
        const std::string reason = opened.reason;
        opened = {};  // closes the file before it is moved
        const auto aside = SetAside(file);
        if (!aside) {
            log::Error("Preferences: " + where + " is not a readable store (" + reason +
                       ") and could not be moved aside; settings will not be kept");
            return nullptr;
        }
        log::Warn("Preferences: " + where + " was not a readable store (" + reason + "); moved it to " +
                  aside->string() + " and started with default settings");
        opened = PrefsDatabase::Open(file);
    }
    if (opened.status != PrefsDatabase::Status::Ok) {
        log::Error("Preferences: could not open " + where + " (" + opened.reason +
                   "); settings will not be kept");
        return nullptr;
    }
    return std::unique_ptr<PrefsStore>(new PrefsStore(std::move(opened.database), std::move(opened.values)));
}

const PrefsValue* PrefsStore::Find(std::string_view key) const {
    const auto it = values_.find(key);
    return it != values_.end() ? &it->second : nullptr;
}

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
    // Memory first: a failed write still leaves the value in place for this run.
    auto it = values_.find(key);
    if (it == values_.end()) {
        it = values_.emplace(std::string(key), std::move(value)).first;
    } else {
        it->second = std::move(value);
    }
    if (held_) {
        held_->values.insert_or_assign(std::string(key), it->second);
    } else if (database_) {
        database_->Write(key, it->second);
    }
}

bool PrefsStore::HasKey(std::string_view key) const {
    return Find(key) != nullptr;
}

void PrefsStore::DeleteKey(std::string_view key) {
    const auto it = values_.find(key);
    if (it != values_.end())
        values_.erase(it);
    // Also when absent from memory: an earlier failed delete may have left it in the file.
    if (held_) {
        held_->values.insert_or_assign(std::string(key), std::nullopt);
    } else if (database_) {
        database_->Delete(key);
    }
}

void PrefsStore::DeleteAll() {
    values_.clear();
    if (held_) {
        held_->values.clear();
        held_->clearAll = true;
    } else if (database_) {
        database_->DeleteAll();
    }
}

void PrefsStore::BeginBatch() {
    if (batchDepth_++ == 0 && database_)
        held_ = std::make_unique<PrefsChanges>();
}

void PrefsStore::EndBatch() {
    if (batchDepth_ == 0 || --batchDepth_ > 0)
        return;
    const std::unique_ptr<PrefsChanges> changes = std::move(held_);
    if (changes && !changes->empty())
        database_->Commit(*changes);
}

}  // namespace engine
