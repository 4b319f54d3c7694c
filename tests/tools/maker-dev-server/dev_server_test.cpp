// The maker dev server against bodies it must not take as they come: too large, not UTF-8, nested
// too deep, with fields too long for a console line.
#include <gtest/gtest.h>
#include <httplib.h>

#include <csignal>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "engine/crypto/aes.h"
#include "support/maker_server.h"

using test_support::MakerServerProcess;
using Json = nlohmann::ordered_json;

namespace {

// Runs each test against its own server process over HTTPS and checks three things: the HTTP
// answer, the records the server kept, and sometimes its log or memory use. Requests go through
// Client, with PostChunked, EventOfSize and Nested making bodies that land exactly on or past a
// limit. Records are compared by position, so the order in which a test posts is part of what it
// checks.
constexpr const char* kEventPath = "/adjust/event_report";
constexpr const char* kLoginPath = "/v2/account/login";

std::unique_ptr<httplib::SSLClient> Client(const MakerServerProcess& server) {
    // A server that stops reading a body fails the client's write instead of ending the test.
    std::signal(SIGPIPE, SIG_IGN);
    // Verification is on with the server's own certificate file as the authority, so the handshake
    // succeeds only against that certificate. The 20-second timeouts turn a stalled exchange into
    // a failed result rather than a hung test.
    auto client = std::make_unique<httplib::SSLClient>("127.0.0.1", server.port());
    client->set_ca_cert_path(server.certFile().c_str());
    client->enable_server_certificate_verification(true);
    client->set_read_timeout(20, 0);
    client->set_write_timeout(20, 0);
    return client;
}

// Posts `bytes` of filler in chunks of at most 64 KiB, without announcing a length.
httplib::Result PostChunked(httplib::SSLClient& client, const char* path, std::size_t bytes) {
    // The provider captures this by reference, which holds because Post returns only after it has
    // finished calling the provider.
    const std::string chunk(std::size_t{64} << 10, 'x');
    return client.Post(
        path,
        [&chunk, bytes](std::size_t offset, httplib::DataSink& sink) {
            // The provider is called again with the offset reached so far until it calls done. For
            // 3,000,000 bytes that is 45 full chunks and a last one of 50,880; 1001 bytes go out
            // in a single write.
            if (offset >= bytes) {
                sink.done();
                return true;
            }
            return sink.write(chunk.data(), std::min(chunk.size(), bytes - offset));
        },
        "application/json");
}

// An event record of exactly `bytes` bytes.
std::string EventOfSize(std::size_t bytes) {
    // The frame with an empty pad is 32 bytes, so a 1000-byte event gets 968 filler letters. The
    // subtraction is unsigned: `bytes` must be at least 32.
    const std::string frame = R"({"event_type":"padded","pad":""})";
    return R"({"event_type":"padded","pad":")" + std::string(bytes - frame.size(), 'p') + R"("})";
}

// Arrays nested `levels` deep and otherwise empty: 2 gives [[]]. From 1 level up this is valid
// JSON, so depth is the one thing a server can object to.
std::string Nested(int levels) {
    return std::string(static_cast<std::size_t>(levels), '[') +
           std::string(static_cast<std::size_t>(levels), ']');
}

// Peak resident memory of a process, from /proc; 0 when it cannot be read.
std::size_t PeakMemoryBytes(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        // The kernel gives this value in kB, hence the factor 1024. stoull skips the blanks after
        // the label and stops at the unit.
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stoull(line.substr(6)) * 1024;
    }
    return 0;
}

TEST(DevServerTest, BodiesPastTheLimitGet413AndAreNeitherKeptNorStored) {
    MakerServerProcess server({"--max-body-bytes", "1000"});
    ASSERT_TRUE(server.running()) << server.log();
    auto client = Client(server);

    const auto atLimit = client->Post(kEventPath, EventOfSize(1000), "application/json");
    ASSERT_TRUE(atLimit) << httplib::to_string(atLimit.error());
    EXPECT_EQ(atLimit->status, 200);

    struct Case {
        const char* name;
        httplib::Result result;
    };
    // Elements of a braced list are evaluated in order, so these posts happen one after another on
    // the same client and their records come out in the order of the table.
    Case cases[] = {
        {"announced, one byte over", client->Post(kEventPath, EventOfSize(1001), "application/json")},
        {"announced, megabytes over", client->Post(kEventPath, EventOfSize(5'000'000), "application/json")},
        {"a login, announced over", client->Post(kLoginPath, std::string(2000, 'A'), "application/json")},
        {"chunked, one byte over", PostChunked(*client, kEventPath, 1001)},
        {"chunked, megabytes over", PostChunked(*client, kEventPath, 3'000'000)},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(c.result) << c.name << ": " << httplib::to_string(c.result.error());
        EXPECT_EQ(c.result->status, 413) << c.name;
        EXPECT_EQ(Json::parse(c.result->body, nullptr, false)["message"],
                  "the body is larger than 1000 bytes")
            << c.name << ": " << c.result->body;
    }
    // The same client posts again, showing that refused bodies leave the server able to take a
    // normal one.
    const auto after = client->Post(kEventPath, R"({"event_type":"after"})", "application/json");
    ASSERT_TRUE(after);
    EXPECT_EQ(after->status, 200);

    const auto records = server.Records();
    // Two accepted events frame the five refusals, seven records in all; the loop below covers
    // indexes 1 to 5 and leaves out both ends.
    ASSERT_EQ(records.size(), 2 + std::size(cases));
    EXPECT_EQ(records.front()["record"]["event_type"], "padded");
    for (std::size_t i = 1; i + 1 < records.size(); ++i) {
        EXPECT_EQ(records[i]["status"], 413);
        EXPECT_EQ(records[i]["error"], "the body is larger than 1000 bytes");
        EXPECT_TRUE(records[i]["record"].is_null());
        EXPECT_FALSE(records[i].contains("body"));
    }
    EXPECT_EQ(records.back()["record"]["event_type"], "after");
}

TEST(DevServerTest, AStreamFarPastTheLimitIsCutOffWithoutFillingMemory) {
    MakerServerProcess server;
    ASSERT_TRUE(server.running()) << server.log();
    constexpr std::size_t kStreamed = std::size_t{256} << 20;
    // The server stops reading a little past the limit: the rest of the stream cannot be sent.
    const auto result = PostChunked(*Client(server), kEventPath, kStreamed);
    // Either outcome is accepted: the client may read the 413, or its write may fail first because
    // the server stopped reading. The record checked below must say 413 in both.
    if (result) {
        EXPECT_EQ(result->status, 413);
    }
    // A quarter of the stream is 64 MiB, so a server that buffered the whole body would exceed
    // this bound.
    EXPECT_LT(PeakMemoryBytes(server.pid()), kStreamed / 4);
    const auto records = server.Records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0]["status"], 413);
    EXPECT_LT(std::filesystem::file_size(server.dataDir() / "records.jsonl"), 1024u);
}

TEST(DevServerTest, BadBodiesAreAnsweredWithTheirReasonAndRecorded) {
    MakerServerProcess server;
    ASSERT_TRUE(server.running()) << server.log();
    // Encrypts with the test key and IV, so that a login body gets past decryption and reaches the
    // checks on the decrypted text.
    auto sealed = [](const std::string& plain) {
        return engine::crypto::EncryptToBase64(plain, test_support::kTestAesKey, test_support::kTestAesIv)
            .value();
    };
    struct Case {
        const char* path;
        std::string body;
        int status;
        const char* reason;
    };
    // The UTF-8 cases cover a byte that never occurs in UTF-8, an overlong form and an encoded
    // surrogate. Depths 64 and 65 sit on either side of the nesting limit, and 500,000 would
    // exhaust the stack of a parser that recursed without one. A null reason marks the body that
    // is accepted.
    const Case cases[] = {
        {kEventPath, "{\"event_type\":\"\xff\xfe\"}", 400, "the body is not UTF-8"},
        {kEventPath, "{\"event_type\":\"\xc0\xaf\"}", 400, "the body is not UTF-8"},
        {kEventPath, "\xed\xa0\x80", 400, "the body is not UTF-8"},
        {kEventPath, "{\"event_type\": session}", 400, "the body is not JSON"},
        {kEventPath, Nested(65), 400, "the body is nested deeper than 64 levels"},
        {kEventPath, Nested(500'000), 400, "the body is nested deeper than 64 levels"},
        {kEventPath, Nested(64), 200, nullptr},
        {kLoginPath, "\xff\xfe\x80", 400, "the body does not decrypt"},
        {kLoginPath, sealed(Nested(65)), 400, "the decrypted body is nested deeper than 64 levels"},
        {kLoginPath, sealed("[1]"), 400, "the decrypted body is not a JSON object"},
    };
    auto client = Client(server);
    for (const Case& c : cases) {
        const auto result = client->Post(c.path, c.body, "application/json");
        ASSERT_TRUE(result) << c.reason << ": " << httplib::to_string(result.error());
        EXPECT_EQ(result->status, c.status) << (c.reason ? c.reason : "taken");
        if (c.reason) {
            EXPECT_EQ(Json::parse(result->body, nullptr, false)["message"], c.reason) << result->body;
        }
    }
    // Every answer was recorded, on a line of its own that reads back as JSON.
    const auto records = server.Records();
    ASSERT_EQ(records.size(), std::size(cases));
    for (std::size_t i = 0; i < records.size(); ++i) {
        EXPECT_EQ(records[i]["status"], cases[i].status) << i;
        // A refused body is kept as a string, since it may not be JSON that could be stored as a
        // value.
        if (cases[i].reason) {
            EXPECT_EQ(records[i]["error"], cases[i].reason) << i;
            EXPECT_TRUE(records[i]["body"].is_string()) << i;
        }
    }
}

TEST(DevServerTest, ConsoleLinesEchoAShortPrintableEventType) {
    MakerServerProcess server;
    ASSERT_TRUE(server.running()) << server.log();
    // Starts with the terminal sequence that clears the screen, 4 bytes, which makes the type
    // 10,004 bytes long.
    const std::string type = "\x1b[2J" + std::string(10'000, 'A');
    const auto result =
        Client(server)->Post(kEventPath, Json{{"event_type", type}}.dump(), "application/json");
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, 200);
    const std::string log = server.log();
    const auto start = log.find("event ");
    ASSERT_NE(start, std::string::npos) << log;
    const std::string line = log.substr(start, log.find('\n', start) - start);
    EXPECT_LT(line.size(), 120u) << line;
    EXPECT_EQ(line.find('\x1b'), std::string::npos) << line;
    // The escape byte must appear as its six-character JSON escape, and the cut line must still
    // state the full length.
    EXPECT_NE(line.find("\\u001b[2JAAAA"), std::string::npos) << line;
    EXPECT_NE(line.find("(10004 bytes)"), std::string::npos) << line;
    // The record keeps the whole type.
    const auto records = server.Records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0]["record"]["event_type"], type);
}

}  // namespace
