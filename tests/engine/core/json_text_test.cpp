#include "engine/core/json_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <random>
#include <string>

namespace {

using engine::json::BadUtf8;

// What the JSON library's compact dump makes of `text`; none where it refuses it.
std::optional<std::string> LibraryDump(const std::string& text, BadUtf8 bad) {
    const auto handler = bad == BadUtf8::Replace ? nlohmann::json::error_handler_t::replace
                                                 : nlohmann::json::error_handler_t::strict;
    try {
        return nlohmann::json(text).dump(-1, ' ', false, handler);
    } catch (const nlohmann::json::type_error&) {
        return std::nullopt;
    }
}

std::optional<std::string> Written(const std::string& text, BadUtf8 bad) {
    std::string out = "[";
    if (!engine::json::AppendString(out, text, bad)) {
        EXPECT_EQ(out, "[") << "a refused text must leave the output as it was";
        return std::nullopt;
    }
    return out.substr(1);
}

void ExpectAsTheLibrary(const std::string& text) {
    for (BadUtf8 bad : {BadUtf8::Refuse, BadUtf8::Replace})
        EXPECT_EQ(Written(text, bad), LibraryDump(text, bad))
            << "text " << testing::PrintToString(text)
            << (bad == BadUtf8::Replace ? ", replacing" : ", refusing");
}

TEST(JsonText, TextsAreWrittenAsTheJsonLibraryWritesThem) {
    const std::string cases[] = {
        "",
        "complete_10",
        "quote \" backslash \\ slash /",
        std::string("nul \0 and \x01\x1f\x7f", 13),
        "\b\t\n\f\r",
        "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8E\x88",  // two, three and four bytes
        "\xEF\xBB\xBF"
        "after a byte-order mark",
        // Not UTF-8: a lone continuation, overlong forms, a surrogate, past U+10FFFF, a lead cut
        // short by another lead, a sequence cut short at the end, bytes that never occur.
        "a\x80z",
        "\xC0\xAF",
        "\xE0\x80\xAF",
        "\xED\xA0\x80",
        "\xF4\x90\x80\x80",
        "\xE2\x82\xC3\xA9",
        "end \xF0\x9F\x8E",
        "\xF5\xFF\xFE",
    };
    for (const std::string& text : cases)
        ExpectAsTheLibrary(text);
}

// Random bytes weighted towards the lead and continuation bytes find the corners of the decoder.
TEST(JsonText, RandomBytesAreWrittenAsTheJsonLibraryWritesThem) {
    std::mt19937 random(20261226);
    const unsigned char pool[] = {'a',  '"',  '\\', 0x01, 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC0,
                                  0xC2, 0xDF, 0xE0, 0xE1, 0xED, 0xEF, 0xF0, 0xF1, 0xF4, 0xF5, 0xFF};
    std::uniform_int_distribution<std::size_t> pick(0, sizeof(pool) - 1);
    std::uniform_int_distribution<int> length(0, 12);
    for (int i = 0; i < 5000; ++i) {
        std::string text;
        for (int n = length(random); n > 0; --n)
            text += static_cast<char>(pool[pick(random)]);
        ExpectAsTheLibrary(text);
        if (HasFailure())
            return;
    }
}

TEST(JsonText, IntegersAndKeysAreWrittenAsTheJsonLibraryWritesThem) {
    for (std::int64_t value :
         {std::int64_t{0}, std::int64_t{-1}, std::int64_t{1710061200000},
          std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max()}) {
        std::string out;
        engine::json::AppendInt(out, value);
        EXPECT_EQ(out, nlohmann::json(value).dump());
    }
    std::string out = "{";
    ASSERT_TRUE(engine::json::AppendKey(out, "event_type"));
    ASSERT_TRUE(engine::json::AppendString(out, "session"));
    out += '}';
    const nlohmann::ordered_json expected = {{"event_type", "session"}};
    EXPECT_EQ(out, expected.dump());
}

// A string with room for the record takes it without growing.
TEST(JsonText, AKeptStringWithRoomKeepsItsBuffer) {
    std::string out;
    out.reserve(256);
    const char* buffer = out.data();
    for (int i = 0; i < 3; ++i) {
        out.clear();
        engine::json::AppendKey(out, "name");
        engine::json::AppendString(out, "caf\xC3\xA9 \"complete_10\"\n", BadUtf8::Replace);
        engine::json::AppendInt(out, -1234567890123);
    }
    EXPECT_EQ(out.data(), buffer);
}

}  // namespace
