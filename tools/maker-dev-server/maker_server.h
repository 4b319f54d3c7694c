#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>

namespace maker {

/// Paths the game posts to.
inline constexpr const char* kEventPath = "/adjust/event_report";
inline constexpr const char* kLoginPath = "/v2/account/login";

/// Largest request body taken by default; the game's records and logins are a few kilobytes.
inline constexpr std::size_t kDefaultMaxBodyBytes = std::size_t{1} << 20;

/// Answers too large for any client to hold, for testing a client's limits: numbered lines of
/// 16 bytes ("000000000000000\n", "000000000000001\n", ...).
enum class HugeAnswer {
    None,
    Announced,  ///< a Content-Length of 4 GiB, then filler
    Streamed,   ///< filler in chunks with no length announced, until the client leaves
};

/// How the server is set up and how it answers.
struct ServerOptions {
    int port = 8443;                     ///< 0 picks a free port
    std::filesystem::path dataDir;       ///< records.jsonl and the port file go here
    std::filesystem::path certFile;      ///< PEM certificate
    std::filesystem::path keyFile;       ///< PEM private key
    std::string aesKey;                  ///< shared with the game; empty: logins cannot be read
    std::string aesIv;                   ///< shared with the game
    int forcedStatus = 0;                ///< answer every request with this HTTP status when not 0
    std::chrono::milliseconds delay{0};  ///< wait this long before answering
    bool undecryptable = false;          ///< answer logins with a body that does not decrypt
    std::size_t maxBodyBytes = kDefaultMaxBodyBytes;  ///< larger bodies get 413 and are not read
    HugeAnswer hugeAnswer = HugeAnswer::None;         ///< answer every request with filler
    std::string allowOrigin;  ///< a web page's origin whose cross-origin posts are let in
};

/// The maker's event and login endpoints on 127.0.0.1, over TLS.
class MakerServer {
  public:
    explicit MakerServer(ServerOptions options);
    ~MakerServer();

    /// Loads the certificate and binds; the port bound, or an error text.
    bool Bind(std::string& error);
    int port() const;
    /// Serves until Stop; returns false when the server could not run.
    bool Run();
    /// Ends Run and wakes delayed answers; safe from another thread.
    void Stop();

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace maker
