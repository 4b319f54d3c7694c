/*
 * Tests the crypto module from three sides: published vectors, round trips of its own output, and
 * the openssl command line as a second implementation. Most AES cases share one fixed key and IV
 * and go through EncryptToBase64 and DecryptFromBase64, while the NIST case calls the raw CBC
 * function. Failures are told apart by the code in the returned error, so renaming a code breaks
 * these tests.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "engine/crypto/aes.h"
#include "engine/crypto/base64.h"
#include "engine/crypto/hmac.h"
#include "engine/crypto/random.h"
#include "support/temp_dir.h"

namespace crypto = engine::crypto;

namespace {

// Key and IV are 16 characters each, the key size of AES-128 and the size of its block.
constexpr const char* kKey = "Ab3dEf6hIj9lMn0p";
constexpr const char* kIv = "qrstuvwxyzabcdef";

// Takes two digits at a time, so "6bc1" gives the bytes 0x6b and 0xc1. A trailing odd digit is
// dropped, and std::stoi throws on a pair such as "zz".
std::string FromHex(std::string_view hex) {
    std::string out;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
        out += static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16));
    }
    return out;
}

TEST(Base64Test, MatchesTheRfcVectorsBothWays) {
    const std::pair<const char*, const char*> vectors[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
    };
    for (const auto& [plain, encoded] : vectors) {
        EXPECT_EQ(crypto::Base64Encode(plain), encoded);
        const auto decoded = crypto::Base64Decode(encoded);
        ASSERT_TRUE(decoded) << encoded;
        EXPECT_EQ(decoded.value(), plain);
    }
    // These three bytes split into the 6-bit values 62, 63, 62, 63, the two places where the
    // standard alphabet differs from the URL-safe one.
    EXPECT_EQ(crypto::Base64Encode(std::string("\xfb\xff\xbf", 3)), "+/+/");
    // 100 bytes become 136 characters, past the 64 or 76 at which PEM and MIME encoders break
    // lines.
    EXPECT_EQ(crypto::Base64Encode(std::string(100, 'x')).find('\n'), std::string::npos);
}

TEST(Base64Test, RejectsAnythingButPaddedStandardBase64) {
    using namespace std::string_literals;
    // The s suffix keeps the full length of a literal, so the NUL inside "Zm9v\0Zg==" reaches the
    // decoder instead of ending the string.
    for (const std::string& bad : {"Zg="s, "Zg"s, "Z==="s, "Zm9v\n"s, " Zm9v"s, "Zm=v"s, "Zm9v===="s, "Zm9-"s,
                                   "Zm9_"s, "===="s, "Zg==Zg=="s, "Zm9v\0Zg=="s, "é123"s}) {
        const auto r = crypto::Base64Decode(bad);
        EXPECT_FALSE(r) << bad;
        EXPECT_EQ(r.error().code, "BadBase64") << bad;
    }
}

TEST(AesTest, MatchesTheNistCbcVector) {
    // SP 800-38A, F.2.1 CBC-AES128.Encrypt, first block; PKCS#7 then adds one padding block.
    const auto r = crypto::EncryptAes128Cbc(FromHex("6bc1bee22e409f96e93d7e117393172a"),
                                            FromHex("2b7e151628aed2a6abf7158809cf4f3c"),
                                            FromHex("000102030405060708090a0b0c0d0e0f"));
    ASSERT_TRUE(r);
    ASSERT_EQ(r.value().size(), 32u);
    // In CBC the first block depends only on the key, the IV and the first plain block, so the
    // padding behind it cannot change it.
    EXPECT_EQ(crypto::ToHex(r.value().substr(0, 16)), "7649abac8119b246cee98e9b12e9197d");
}

TEST(AesTest, CiphertextLengthFollowsThePadding) {
    struct Case {
        std::string text;
        std::size_t base64Length;
        const char* ending;  // the padding of the Base64 text
    };
    // PKCS#7 always pads, so n bytes become (n / 16 + 1) * 16, and Base64 turns each 3 bytes into
    // 4 characters. 15 bytes give 16 and so 24 characters with two equals signs; 16 bytes give 32
    // and so 44 with one; 32 bytes give 48, which divides by 3 and needs none.
    for (const Case& c :
         {Case{"", 24, "=="}, Case{"{\"a\":\"12345678\"}", 44, "="}, Case{std::string(15, 'a'), 24, "=="},
          Case{std::string(17, 'a'), 44, "="}, Case{std::string(32, 'a'), 64, ""}}) {
        const auto r = crypto::EncryptToBase64(c.text, kKey, kIv);
        ASSERT_TRUE(r);
        EXPECT_EQ(r.value().size(), c.base64Length) << c.text.size() << " bytes";
        EXPECT_TRUE(r.value().ends_with(c.ending)) << r.value();
        // The check above also passes with more padding than expected; ruling out one more sign
        // makes the count exact.
        EXPECT_FALSE(r.value().ends_with(std::string(c.ending) + "=")) << r.value();
    }
    // The escapes make the length of this literal easy to misjudge, and its case above needs
    // exactly one block.
    EXPECT_EQ(std::string("{\"a\":\"12345678\"}").size(), 16u);
}

TEST(AesTest, RoundTripsAnyUtf8Text) {
    for (const char* text : {"", "a", "{\"deviceId\":\"x\"}", "Grüße aus Köln", "日本語のテキスト",
                             "emoji 🎉🎈", "Ελληνικά και кириллица", "line\nbreak\ttab \"quotes\" \\ back"}) {
        const auto sealed = crypto::EncryptToBase64(text, kKey, kIv);
        ASSERT_TRUE(sealed) << text;
        const auto opened = crypto::DecryptFromBase64(sealed.value(), kKey, kIv);
        ASSERT_TRUE(opened) << text;
        EXPECT_EQ(opened.value(), text);
    }
}

TEST(AesTest, BadInputGivesAnErrorResult) {
    const std::string good = crypto::EncryptToBase64("some text", kKey, kIv).value();
    // This key has the right length, so decryption gets past the key check and fails on the
    // padding.
    const std::string otherKey = "ZZZZZZZZZZZZZZZZ";
    // Chosen so the wrong key's last block does not happen to end in valid padding.
    const std::string wrongKeyText =
        crypto::EncryptToBase64("a fixed message of some length", kKey, kIv).value();
    struct Case {
        const char* name;
        std::string base64;
        std::string key;
        std::string iv;
        std::string expected;
    };
    // Empty input is an error because even an empty text encrypts to one whole block. The last
    // case shows that encryption takes any bytes and that the UTF-8 check is made when decrypting.
    const Case cases[] = {
        {"not Base64", "this is not base64!", kKey, kIv, "BadBase64"},
        {"empty", "", kKey, kIv, "BadLength"},
        {"part of a block", crypto::Base64Encode("fifteen bytes!!"), kKey, kIv, "BadLength"},
        {"a block and a bit", crypto::Base64Encode(std::string(17, 'x')), kKey, kIv, "BadLength"},
        {"wrong key", wrongKeyText, otherKey, kIv, "BadPadding"},
        {"short key", good, "short", kIv, "BadKey"},
        {"long iv", good, kKey, "abcdefghijklmnopq", "BadIv"},
        {"not UTF-8 inside", crypto::EncryptToBase64("\xff\xfe\xfd", kKey, kIv).value(), kKey, kIv,
         "NotUtf8"},
    };
    for (const Case& c : cases) {
        const auto r = crypto::DecryptFromBase64(c.base64, c.key, c.iv);
        EXPECT_FALSE(r) << c.name;
        EXPECT_EQ(r.error().code, c.expected) << c.name << ": " << r.error().what;
    }
    EXPECT_EQ(crypto::EncryptToBase64("x", "short", kIv).error().code, "BadKey");
}

TEST(Utf8Test, AcceptsWellFormedTextOnly) {
    // The rejected ones are, in order: a lead byte alone, a continuation byte alone, two overlong
    // forms of '/', the surrogate U+D800, U+110000 past the end of Unicode, a five-byte lead, and
    // a character cut short.
    const std::pair<std::string, bool> cases[] = {
        {"plain", true},
        {"\xc3\xa9", true},
        {"\xe2\x82\xac", true},
        {"\xf0\x9f\x8e\x89", true},
        {"\xc3", false},
        {"\x80", false},
        {"\xc0\xaf", false},
        {"\xe0\x80\xaf", false},
        {"\xed\xa0\x80", false},
        {"\xf4\x90\x80\x80", false},
        {"\xf8\x88\x80\x80\x80", false},
        {"a\xe2\x82", false},
    };
    for (const auto& [bytes, valid] : cases)
        EXPECT_EQ(crypto::IsValidUtf8(bytes), valid) << crypto::ToHex(bytes);
}

TEST(HmacTest, MatchesRfc4231) {
    const auto mac = crypto::HmacSha256("Jefe", "what do ya want for nothing?");
    ASSERT_TRUE(mac);
    EXPECT_EQ(crypto::ToHex(mac.value()), "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843");
}

TEST(RandomTest, GivesFreshBytesOfTheAskedLength) {
    const auto a = crypto::RandomBytes(16);
    const auto b = crypto::RandomBytes(16);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a.value().size(), 16u);
    EXPECT_NE(a.value(), b.value());
}

// The openssl command line is an implementation independent of this module's calls.
class OpensslCliTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The shell returns non-zero for a command it cannot find, and a skip in SetUp keeps the
        // test body from running.
        if (std::system("openssl version > /dev/null 2>&1") != 0)
            GTEST_SKIP() << "no openssl command";
    }

    // Runs `openssl enc` on `input`; `decrypt` reverses the direction.
    std::string Openssl(const std::string& input, bool decrypt) {
        const auto in = dir_.path() / "in";
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before openssl reads it.
        std::ofstream(in, std::ios::binary) << input;
        // -A keeps the Base64 on one line, as Base64Encode writes it. -K and -iv take hex and use
        // the key as it is, with no password derivation and no salt header in the output.
        const std::string command = "openssl enc -aes-128-cbc" + std::string(decrypt ? " -d" : "") +
                                    " -base64 -A -K " + crypto::ToHex(kKey) + " -iv " + crypto::ToHex(kIv) +
                                    " -in " + in.string();
        // The deleter waits for the command to end. It is not called for a null pipe, in which
        // case the loop is skipped and the result is empty.
        std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
        std::string out;
        std::array<char, 4096> buffer{};
        while (pipe) {
            const std::size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe.get());
            if (n == 0)
                break;
            out.append(buffer.data(), n);
        }
        return out;
    }

    test_support::TempDir dir_{"tumbrix-aes"};
};

TEST_F(OpensslCliTest, AgreesInBothDirections) {
    for (const char* text :
         {"", "{\"uid\":0}", "0123456789abcdef", "Grüße, 日本語 and 🎉 in one login body"}) {
        const std::string ours = crypto::EncryptToBase64(text, kKey, kIv).value();
        std::string theirs = Openssl(text, false);
        while (!theirs.empty() && theirs.back() == '\n')
            theirs.pop_back();
        EXPECT_EQ(ours, theirs) << text;
        EXPECT_EQ(Openssl(ours + "\n", true), text) << text;
    }
}

}  // namespace
