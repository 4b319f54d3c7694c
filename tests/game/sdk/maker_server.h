/*
 * Spawns the dev server executable, learns which port it took by polling a file in the data
 * folder, and later reads the records the server stored there. The constructor writes the key
 * settings before the spawn and then blocks until a port shows up or about five seconds pass.
 * Callers must therefore check running() before they use Config(), which would otherwise build an
 * address with port 0. The destructor stops the child and waits for it.
 */
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "engine/platform/deploy_config.h"

extern char** environ;

/// The maker's dev server as a child process on a free loopback port, with its own data folder.
class MakerServer {
  public:
    static constexpr const char* kKey = "TestKey123456789";
    static constexpr const char* kIv = "abcdefghijklmnop";

    explicit MakerServer(std::filesystem::path dir) : dir_(std::move(dir)) {
        std::filesystem::create_directories(dir_);
        std::ofstream(dir_ / "deploy.toml")
            << "[maker]\naes_key = \"" << kKey << "\"\naes_iv = \"" << kIv << "\"\n";
        const std::string exe = TUMBRIX_MAKER_SERVER;
        const std::string data = dir_.string();
        std::vector<std::string> args = {exe, "--port", "0", "--data-dir", data};
        // These pointers lead into the strings of args, so args must stay unchanged until the
        // spawn has happened.
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t files;
        posix_spawn_file_actions_init(&files);
        const std::string logFile = (dir_ / "server.log").string();
        // Order matters: descriptor 1 is opened on the log first, then 2 is made a copy of it. The
        // other way round, errors would still go to the test's own output.
        posix_spawn_file_actions_addopen(&files, 1, logFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_adddup2(&files, 1, 2);
        if (posix_spawn(&pid_, exe.c_str(), &files, nullptr, argv.data(), environ) != 0)
            pid_ = 0;
        posix_spawn_file_actions_destroy(&files);
        // 200 tries of 25 ms make 5 seconds. A port file that is absent or empty leaves port_ at
        // 0, so the loop tries again; a failed spawn skips it.
        for (int i = 0; i < 200 && pid_ && port_ == 0; ++i) {
            std::ifstream in(dir_ / "port");
            in >> port_;
            if (port_ == 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
    }
    ~MakerServer() {
        // A pid of 0 marks a failed spawn. Passing it to kill would signal the test's whole
        // process group.
        if (pid_ == 0)
            return;
        kill(pid_, SIGTERM);
        // Reaps the child, so no zombie stays behind and the server has exited when the destructor
        // returns.
        waitpid(pid_, nullptr, 0);
    }
    // A copy would signal and wait for the same pid a second time.
    MakerServer(const MakerServer&) = delete;
    MakerServer& operator=(const MakerServer&) = delete;

    bool running() const { return port_ != 0; }
    /// Deployment settings that point both of the maker's servers here.
    engine::platform::DeployConfig Config() const {
        engine::platform::DeployConfig c;
        c.eventHost = c.loginHost = "127.0.0.1:" + std::to_string(port_);
        c.aesKey = kKey;
        c.aesIv = kIv;
        c.caFile = dir_ / "cert.pem";
        return c;
    }
    /// Every record received so far at `path` ("/adjust/event_report" or "/v2/account/login").
    std::vector<nlohmann::json> Records(const std::string& path) const {
        std::vector<nlohmann::json> out;
        std::ifstream in(dir_ / "records.jsonl");
        for (std::string line; std::getline(in, line);) {
            // With exceptions turned off, a broken or half-written line parses to a discarded
            // value, which is no object and is skipped below.
            auto j = nlohmann::json::parse(line, nullptr, false);
            if (j.is_object() && j.value("path", "") == path)
                out.push_back(j["record"]);
        }
        return out;
    }

  private:
    std::filesystem::path dir_;
    pid_t pid_ = 0;
    int port_ = 0;
};
