#pragma once

#include <gtest/gtest.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/reset.h"
#include "engine/prefs/prefs_store.h"
#include "support/temp_dir.h"

extern char** environ;

namespace prefs_test {

namespace fs = std::filesystem;

/// The store in `file`, or nullptr when none can be kept there.
inline std::unique_ptr<engine::PrefsStore> OpenStore(const fs::path& file) {
    auto opened = engine::PrefsStore::Open(file);
    return opened ? std::move(opened).value() : nullptr;
}

/// A fresh folder per test, removed afterwards, and a fresh engine (its clock names bad files).
class PrefsTest : public ::testing::Test {
  protected:
    void SetUp() override { engine::ResetProcessState(); }
    void TearDown() override { engine::ResetProcessState(); }

    fs::path File(const std::string& name = "prefs.sqlite3") const { return dir_ / name; }
    void ClearDir() const {
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }

    test_support::TempDir folder_{"tumbrix-prefs"};
    const fs::path dir_ = folder_.path();
};

/// Another connection holding the write lock makes every write fail at run time.
class WriteLock {
  public:
    explicit WriteLock(const fs::path& file) {
        sqlite3_open(file.c_str(), &db_);
        locked_ = sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    ~WriteLock() {
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(db_);
    }
    WriteLock(const WriteLock&) = delete;
    WriteLock& operator=(const WriteLock&) = delete;
    bool locked() const { return locked_; }

  private:
    sqlite3* db_ = nullptr;
    bool locked_ = false;
};

inline std::string ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteBytes(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

/// The helper program running with its stdout on a pipe.
struct Child {
    pid_t pid = -1;
    int out = -1;
};

/// What runs the helper as a user without rights over the test's files: root passes every
/// permission check, so as root the helper runs as nobody; anyone else runs it as themselves.
inline std::vector<std::string> WithoutRootRights() {
    if (geteuid() != 0)
        return {};
    return {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
}

inline Child Spawn(const std::vector<std::string>& args, const std::vector<std::string>& runner = {}) {
    std::vector<char*> argv;
    for (const auto& word : runner)
        argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(const_cast<char*>(PREFS_HELPER));
    for (const auto& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);

    int fds[2];
    if (pipe(fds) != 0)
        return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addclose(&actions, fds[1]);
    Child child;
    if (posix_spawn(&child.pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
        child.pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    child.out = fds[0];
    return child;
}

/// Runs the helper, through `runner` when given, to its end; its stdout, and its exit status in
/// `status`.
inline std::string RunHelper(const std::vector<std::string>& args, int& status,
                             const std::vector<std::string>& runner = {}) {
    const Child child = Spawn(args, runner);
    std::string out;
    char buffer[4096];
    for (ssize_t n; (n = read(child.out, buffer, sizeof buffer)) > 0;)
        out.append(buffer, static_cast<size_t>(n));
    close(child.out);
    status = -1;
    if (child.pid > 0)
        waitpid(child.pid, &status, 0);
    return out;
}

}  // namespace prefs_test
