// tumbrix-maker-server: the maker's event and login servers on loopback, for development and tests.
#include <pthread.h>
#include <signal.h>

#include <charconv>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <string_view>
#include <thread>

#include "certificate.h"
#include "engine/platform/deploy_config.h"
#include "maker_server.h"

namespace {

constexpr const char* kUsage =
    "usage: tumbrix-maker-server [options]\n"
    "  --port N            port on 127.0.0.1 (default 8443; 0 picks a free one)\n"
    "  --data-dir DIR      records.jsonl, the certificate and the port file (default ./maker-data)\n"
    "  --config FILE       deployment settings with the AES key and IV (default DIR/deploy.toml)\n"
    "  --cert FILE --key FILE  use this certificate instead of the one made in DIR\n"
    "  --status CODE       answer every request with this HTTP status\n"
    "  --delay-ms MS       wait this long before answering\n"
    "  --undecryptable     answer logins with a body that does not decrypt\n"
    "  --max-body-bytes N  refuse larger request bodies with 413 (default 1 MiB)\n"
    "  --huge-answer KIND  answer every request with 4 GiB of filler: KIND announced gives its length,\n"
    "                      streamed sends it in chunks without one, until the client leaves\n"
    "  --allow-origin URL  let a web page served from this origin post here (cross-origin answers)\n";

// 1 GiB, or 1073741824 bytes: the highest value --max-body-bytes accepts.
constexpr std::size_t kMaxBodyBytesLimit = std::size_t{1} << 30;

// Takes the text only if all of it is a number that fits T: "80" passes, while "80x", an empty
// text and "+80" fail. On an overflow or a text without a leading number, out keeps its old value.
template <class T>
bool ParseInt(std::string_view text, T& out) {
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && end == text.data() + text.size();
}

// Returns the exit status, so main can report and leave in one statement. Status 2 means that
// setup failed, as against 1 when the server's run fails.
int Fail(const std::string& message) {
    std::cerr << "tumbrix-maker-server: " << message << '\n';
    return 2;
}

// Written once bound, renamed into place so a reader never sees half a number.
bool WritePortFile(const std::filesystem::path& dir, int port) {
    // The temporary file is in the same directory, so the rename stays within one file system and
    // replaces an older port file in one step.
    const auto temp = dir / "port.tmp";
    {
        // The inner scope closes the stream, and so flushes it, before the rename.
        std::ofstream out(temp, std::ios::trunc);
        out << port << '\n';
        if (!out)
            return false;
    }
    std::error_code ec;
    std::filesystem::rename(temp, dir / "port", ec);
    return !ec;
}

}  // namespace

int main(int argc, char** argv) {
    maker::ServerOptions options;
    options.dataDir = "maker-data";
    std::filesystem::path configFile;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        const bool hasValue = i + 1 < argc;
        // Moves i on to the value, so the loop does not read it as an option. With "--port 9000",
        // i goes from 1 to 2 here and the loop goes on at 3. Call it once per option, and only
        // when hasValue is true.
        auto value = [&]() -> std::string_view { return argv[++i]; };
        if (arg == "--help" || arg == "-h") {
            std::cout << kUsage;
            return 0;
        } else if (arg == "--undecryptable") {
            options.undecryptable = true;
        } else if (!hasValue) {
            // Options without a value must be tested above this branch, or they would be refused
            // as the last argument. An unknown option in last place also ends here, hence the
            // double wording.
            return Fail("missing value or unknown option " + std::string(arg) + "\n" + kUsage);
        } else if (arg == "--port") {
            // The parse comes first, so the range is checked only on a number that was read. 0 is
            // allowed and lets Bind pick a free port.
            if (!ParseInt(value(), options.port) || options.port < 0 || options.port > 65535) {
                return Fail("--port takes 0 to 65535");
            }
        } else if (arg == "--allow-origin") {
            options.allowOrigin = value();
        } else if (arg == "--data-dir") {
            options.dataDir = value();
        } else if (arg == "--config") {
            configFile = value();
        } else if (arg == "--cert") {
            options.certFile = value();
        } else if (arg == "--key") {
            options.keyFile = value();
        } else if (arg == "--status") {
            if (!ParseInt(value(), options.forcedStatus) || options.forcedStatus < 100 ||
                options.forcedStatus > 599) {
                return Fail("--status takes an HTTP status, 100 to 599");
            }
        } else if (arg == "--delay-ms") {
            int ms = 0;
            if (!ParseInt(value(), ms) || ms < 0)
                return Fail("--delay-ms takes a number of milliseconds");
            options.delay = std::chrono::milliseconds(ms);
        } else if (arg == "--max-body-bytes") {
            // 0 is refused here, as a limit of 0 would refuse every body that is not empty.
            if (!ParseInt(value(), options.maxBodyBytes) || options.maxBodyBytes == 0 ||
                options.maxBodyBytes > kMaxBodyBytesLimit) {
                return Fail("--max-body-bytes takes 1 to " + std::to_string(kMaxBodyBytesLimit));
            }
        } else if (arg == "--huge-answer") {
            const std::string_view kind = value();
            if (kind == "announced") {
                options.hugeAnswer = maker::HugeAnswer::Announced;
            } else if (kind == "streamed") {
                options.hugeAnswer = maker::HugeAnswer::Streamed;
            } else {
                return Fail("--huge-answer takes announced or streamed");
            }
        } else {
            return Fail("unknown option " + std::string(arg) + "\n" + kUsage);
        }
    }

    std::error_code ec;
    // A directory that already exists is not an error. It has to be there before the certificate,
    // records and port files are written.
    std::filesystem::create_directories(options.dataDir, ec);
    if (ec)
        return Fail("cannot create " + options.dataDir.string());
    // An explicit --config wins over the data directory's deploy.toml, and having neither is
    // allowed.
    if (configFile.empty() && std::filesystem::exists(options.dataDir / "deploy.toml")) {
        configFile = options.dataDir / "deploy.toml";
    }
    if (!configFile.empty()) {
        const auto load = engine::platform::LoadDeployConfig(configFile);
        if (!load.ok()) {
            for (const auto& e : load.errors)
                std::cerr << e << '\n';
            return 2;
        }
        options.aesKey = load.config.aesKey;
        options.aesIv = load.config.aesIv;
    }
    // Not fatal: events need no key, and logins are answered with 503 unless --status forces
    // another code.
    if (options.aesKey.empty())
        std::cerr << "no AES key and IV configured: logins will be refused\n";

    // True when just one of the two is given, which could pair a certificate with a key that is
    // not its own.
    if (options.certFile.empty() != options.keyFile.empty())
        return Fail("--cert and --key go together");
    if (options.certFile.empty()) {
        options.certFile = options.dataDir / "cert.pem";
        options.keyFile = options.dataDir / "key.pem";
        // An existing pair is reused, so clients that already trust the certificate still do after
        // a restart. If either file is missing, both are made again, since a new key would not
        // match the old certificate.
        if (!std::filesystem::exists(options.certFile) || !std::filesystem::exists(options.keyFile)) {
            if (auto error = maker::MakeSelfSignedCertificate(options.certFile, options.keyFile);
                !error.empty()) {
                return Fail(error);
            }
            std::cout << "made a self-signed certificate: " << options.certFile.string() << std::endl;
        }
    }

    // A client that leaves in the middle of an answer fails that write instead of ending the server.
    signal(SIGPIPE, SIG_IGN);
    // SIGINT and SIGTERM are taken by one thread that stops the server, so handlers finish cleanly.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    // Must come before any thread starts, because threads inherit the mask. A thread with these
    // signals unblocked could receive one and end the process, and sigwait needs them blocked.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    maker::MakerServer server(options);
    std::string error;
    // The port file and the message follow Bind because with --port 0 the number is known only
    // now. A waiting script can therefore take the port file as a sign that the port is bound.
    if (!server.Bind(error))
        return Fail(error);
    if (!WritePortFile(options.dataDir, server.port()))
        return Fail("cannot write the port file");
    std::cout << "listening on https://127.0.0.1:" << server.port() << std::endl;

    // Detached because sigwait may never return: if Run fails by itself, a join would hang. On a
    // signal, Stop wakes delayed answers, ends huge ones and makes Run return.
    std::thread([&server, stopSignals] {
        int received = 0;
        sigwait(&stopSignals, &received);
        server.Stop();
    }).detach();
    // Blocks until Stop is called or listening fails.
    const bool ran = server.Run();
    std::cout << "stopped" << std::endl;
    return ran ? 0 : 1;
}
