#pragma once

// Starts tumbrix-maker-server on a free loopback port for one test and stops it afterwards.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/child_process.h"
#include "support/temp_dir.h"

namespace test_support {

/// A key and IV of the right forms, for tests only.
inline constexpr const char* kTestAesKey = "TestKey0123abcXY";
inline constexpr const char* kTestAesIv = "testivlowercasex";

/// The server process with its own data folder and the test key and IV.
class MakerServerProcess {
  public:
    /// `extraArgs` selects the answer (--status, --delay-ms, --undecryptable, --huge-answer) or the
    /// body limit (--max-body-bytes).
    explicit MakerServerProcess(std::vector<std::string> extraArgs = {}, bool withKey = true)
        : extraArgs_(std::move(extraArgs)) {
        std::ofstream(dir_.path() / "deploy.toml")
            << "[maker]\n"
            << (withKey ? std::string("aes_key = \"") + kTestAesKey + "\"\naes_iv = \"" + kTestAesIv + "\"\n"
                        : "");
        Spawn(0);
    }
    ~MakerServerProcess() { Stop(); }
    MakerServerProcess(const MakerServerProcess&) = delete;
    MakerServerProcess& operator=(const MakerServerProcess&) = delete;

    /// Stops the server; its port, certificate and records stay, so that Start brings it back as it was.
    void Stop() { process_.Stop(); }
    /// Starts the stopped server again on the port it had; true once it listens.
    bool Start() {
        if (process_.running() || port_ == 0)
            return false;
        Spawn(port_);
        return port_ != 0;
    }

    bool running() const { return process_.running() && port_ != 0; }
    pid_t pid() const { return process_.pid(); }
    int port() const { return port_; }
    std::string hostAndPort() const { return "127.0.0.1:" + std::to_string(port_); }
    std::string url(const std::string& path) const { return "https://" + hostAndPort() + path; }
    std::filesystem::path certFile() const { return dir_.path() / "cert.pem"; }
    std::filesystem::path dataDir() const { return dir_.path(); }
    std::string log() const { return ReadAll(dir_.path() / "server.log"); }

    /// Every record the server has stored so far, in arrival order.
    std::vector<nlohmann::ordered_json> Records() const {
        std::vector<nlohmann::ordered_json> out;
        std::istringstream lines(ReadAll(dir_.path() / "records.jsonl"));
        for (std::string line; std::getline(lines, line);) {
            auto parsed = nlohmann::ordered_json::parse(line, nullptr, false);
            if (!parsed.is_discarded())
                out.push_back(std::move(parsed));
        }
        return out;
    }

    /// The bodies received at `path` ("/adjust/event_report" or "/v2/account/login"), in arrival order.
    std::vector<nlohmann::ordered_json> Bodies(const std::string& path) const {
        std::vector<nlohmann::ordered_json> out;
        for (auto& record : Records()) {
            if (record.value("path", "") == path)
                out.push_back(std::move(record["record"]));
        }
        return out;
    }

    /// Calls `pump` (a frame, a poll) until `count` records are stored or `limit` passes.
    std::vector<nlohmann::ordered_json> WaitForRecords(
        std::size_t count, const std::function<void()>& pump,
        std::chrono::milliseconds limit = std::chrono::seconds(10)) const {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        auto records = Records();
        while (records.size() < count && std::chrono::steady_clock::now() < deadline) {
            pump();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            records = Records();
        }
        return records;
    }

  private:
    // Runs the server on `port` (0: a free one) and waits until it has written the port it listens on.
    void Spawn(int port) {
        std::error_code ec;
        std::filesystem::remove(dir_.path() / "port", ec);
        port_ = 0;
        std::vector<std::string> args = {TUMBRIX_MAKER_SERVER, "--port", std::to_string(port), "--data-dir",
                                         dir_.path().string()};
        args.insert(args.end(), extraArgs_.begin(), extraArgs_.end());
        process_.Start(std::move(args), dir_.path() / "server.log");
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
        while (process_.running() && port_ == 0 && std::chrono::steady_clock::now() < deadline) {
            std::ifstream(dir_.path() / "port") >> port_;
            if (port_ == 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    static std::string ReadAll(const std::filesystem::path& file) {
        std::ifstream in(file);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    std::vector<std::string> extraArgs_;
    TempDir dir_{"tumbrix-maker-server"};
    ChildProcess process_;
    int port_ = 0;
};

/// Calls `pump` until `done` holds or `limit` passes; true when it held.
inline bool PumpUntil(const std::function<bool()>& done, const std::function<void()>& pump,
                      std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done() && std::chrono::steady_clock::now() < deadline) {
        pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return done();
}

/// A loopback port with nothing listening: bound to find a free one, then closed again.
inline int ClosedPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    int port = 0;
    if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
        port = ntohs(address.sin_port);
    }
    if (fd >= 0)
        ::close(fd);
    return port;
}

}  // namespace test_support
