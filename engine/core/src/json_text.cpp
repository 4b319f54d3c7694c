#include "engine/core/json_text.h"

#include <array>
#include <charconv>

namespace engine::json {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// The bytes a sequence starting with `lead` needs after it, and the range its second byte must lie
// in (overlong forms, surrogates and code points past U+10FFFF are not UTF-8); 0 when `lead` cannot
// start one.
struct Lead {
    int following = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
};

Lead LeadOf(unsigned char lead) {
    if (lead >= 0xC2 && lead <= 0xDF)
        return {1};
    if (lead == 0xE0)
        return {2, 0xA0, 0xBF};
    if (lead == 0xED)
        return {2, 0x80, 0x9F};
    if (lead >= 0xE1 && lead <= 0xEF)
        return {2};
    if (lead == 0xF0)
        return {3, 0x90, 0xBF};
    if (lead == 0xF4)
        return {3, 0x80, 0x8F};
    if (lead >= 0xF1 && lead <= 0xF3)
        return {3};
    return {};
}

void AppendEscaped(std::string& out, unsigned char c) {
    switch (c) {
        case '\b':
            out += "\\b";
            return;
        case '\t':
            out += "\\t";
            return;
        case '\n':
            out += "\\n";
            return;
        case '\f':
            out += "\\f";
            return;
        case '\r':
            out += "\\r";
            return;
        case '"':
            out += "\\\"";
            return;
        case '\\':
            out += "\\\\";
            return;
        default:
            break;
    }
    if (c <= 0x1F) {
        constexpr std::string_view kHex = "0123456789abcdef";
        const std::array<char, 6> escaped{'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 0xF]};
        out.append(escaped.data(), escaped.size());
        return;
    }
    out += static_cast<char>(c);
}

}  // namespace

bool AppendString(std::string& out, std::string_view text, BadUtf8 bad) {
    const std::size_t start = out.size();
    out += '"';
    std::size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            AppendEscaped(out, c);
            ++i;
            continue;
        }
        // A broken sequence is dropped up to the byte that broke it, which is read again as the
        // start of the next one unless it was the lead itself.
        const Lead lead = LeadOf(c);
        std::size_t length = 1;
        bool whole = lead.following > 0;
        for (int k = 0; whole && k < lead.following; ++k, ++length) {
            if (i + length >= text.size()) {
                whole = false;
                break;
            }
            const auto next = static_cast<unsigned char>(text[i + length]);
            const unsigned char low = k == 0 ? lead.low : 0x80;
            const unsigned char high = k == 0 ? lead.high : 0xBF;
            if (next < low || next > high) {
                whole = false;
                break;
            }
        }
        if (whole) {
            out.append(text.substr(i, length));
            i += length;
            continue;
        }
        if (bad == BadUtf8::Refuse) {
            out.resize(start);
            return false;
        }
        out += kReplacement;
        i += length;
    }
    out += '"';
    return true;
}

bool AppendKey(std::string& out, std::string_view key, BadUtf8 bad) {
    if (!AppendString(out, key, bad))
        return false;
    out += ':';
    return true;
}

void AppendInt(std::string& out, std::int64_t value) {
    std::array<char, 24> digits;
    const auto end = std::to_chars(digits.data(), digits.data() + digits.size(), value).ptr;
    out.append(digits.data(), static_cast<std::size_t>(end - digits.data()));
}

}  // namespace engine::json
