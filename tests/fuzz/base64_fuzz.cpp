// Base64 decoding of the maker's answers.
#include "engine/crypto/base64.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace engine::crypto;
    const std::string_view text = fuzz::Text(data, size);
    const auto decoded = Base64Decode(text);
    if (decoded) {
        // Four characters carry three bytes, less one for each padding sign, two at most: 8
        // characters give 6, 5 or 4 bytes.
        FUZZ_CHECK(decoded.value().size() <= text.size() / 4 * 3);
        FUZZ_CHECK(decoded.value().size() + 2 >= text.size() / 4 * 3);
        const auto again = Base64Decode(Base64Encode(decoded.value()));
        FUZZ_CHECK(again && again.value() == decoded.value());
    } else {
        FUZZ_CHECK(decoded.error().code == "BadBase64");
    }
    // Here the input is plain bytes, not Base64: whatever is encoded must decode to the same
    // bytes.
    const auto back = Base64Decode(Base64Encode(text));
    FUZZ_CHECK(back && back.value() == text);
    return 0;
}
