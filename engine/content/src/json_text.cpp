/*
 * Reads content files and parses their JSON with errors that say where the fault is. ParseJsonText
 * goes over the text twice: FaultFinder first walks it through the SAX interface, tracking the
 * open containers, and only text it accepts is parsed into a tree. When the walk stops early, the
 * finder's state decides which of three messages is given: too deep, number overflow or invalid
 * JSON.
 */
#include "engine/content/json_text.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <vector>

namespace engine::content {
namespace {

using Json = nlohmann::json;

// Builds nothing: walks the text once to find its first fault and the JSON path to it, which the
// tree parser tells for no fault, and stops before any nesting gets deep.
class FaultFinder : public nlohmann::json_sax<Json> {
  public:
    bool null() override { return Value(); }
    bool boolean(bool) override { return Value(); }
    bool number_integer(number_integer_t) override { return Value(); }
    bool number_unsigned(number_unsigned_t) override { return Value(); }
    bool number_float(number_float_t, const string_t&) override { return Value(); }
    bool string(string_t&) override { return Value(); }
    bool binary(binary_t&) override { return Value(); }
    bool start_object(std::size_t) override { return Open(false); }
    bool key(string_t& key) override {
        // Keys arrive only inside an open object, so a frame exists; the key stays until the next
        // one replaces it.
        frames_.back().key = key;
        return true;
    }
    bool end_object() override { return Close(); }
    bool start_array(std::size_t) override { return Open(true); }
    bool end_array() override { return Close(); }
    bool parse_error(std::size_t position, const std::string& token,
                     const nlohmann::detail::exception& e) override {
        position_ = position;
        token_ = token;
        // 406 is the library's exception id for a number too large for a double.
        overflow_ = e.id == 406;
        description_ = e.what();
        return false;
    }

    bool tooDeep() const { return tooDeep_; }
    std::size_t position() const { return position_; }
    const std::string& token() const { return token_; }
    bool overflow() const { return overflow_; }
    // The library's text without its "[json.exception...] parse error at line L, column C: " head.
    std::string description() const {
        const std::string_view what = description_;
        const auto column = what.find("column ");
        // Searching from "column " on finds the colon that ends the head; text without one is
        // returned whole.
        const auto colon = what.find(": ", column == std::string_view::npos ? 0 : column);
        return std::string(colon == std::string_view::npos ? what : what.substr(colon + 2));
    }
    // The path of the value being read.
    std::string Path() const {
        // For {"a": [1, x]} the frames are an object with key a and an array with next at 1, which
        // gives $.a[1].
        std::string path = "$";
        for (const Frame& f : frames_)
            path += f.array ? "[" + std::to_string(f.next) + "]" : (f.key.empty() ? "" : "." + f.key);
        return path;
    }

  private:
    struct Frame {
        bool array = false;
        std::size_t next = 0;
        std::string key;
    };

    // Runs after each complete value. In an array it moves next on to the index of the following
    // element; in an object the key alone names the place.
    bool Value() {
        if (!frames_.empty() && frames_.back().array)
            ++frames_.back().next;
        return true;
    }
    bool Open(bool array) {
        // With 64 frames open, the 65th container is refused before it gets a frame, so Path names
        // the place where it would start.
        if (static_cast<int>(frames_.size()) >= kMaxJsonDepth) {
            tooDeep_ = true;
            return false;
        }
        frames_.push_back({array, 0, {}});
        return true;
    }
    bool Close() {
        // The closed container is itself a value of its parent, so the parent's index moves only
        // after the pop.
        frames_.pop_back();
        return Value();
    }

    std::vector<Frame> frames_;
    bool tooDeep_ = false;
    std::size_t position_ = 0;
    std::string token_;
    bool overflow_ = false;
    std::string description_;
};

// "line L, column C" of the byte at `offset`.
std::string Location(std::string_view text, std::size_t offset) {
    offset = std::min(offset, text.size());
    const std::string_view before = text.substr(0, offset);
    const auto line = 1 + std::count(before.begin(), before.end(), '\n');
    const auto lineStart = before.rfind('\n');
    const std::size_t column = offset - (lineStart == std::string_view::npos ? 0 : lineStart + 1) + 1;
    return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

}  // namespace

Error ContentFault(std::string_view file, std::string_view jsonPath, std::string_view expected) {
    return {"", std::string(file) + ": " + std::string(jsonPath), "expected " + std::string(expected)};
}

Result<std::string> ReadContentFile(const std::filesystem::path& file) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(file, ec);
    std::ifstream in(file, std::ios::binary);
    // ec has to be tested before size: for a missing file file_size returns the largest value,
    // which would be reported as too long.
    if (ec || !in)
        return Error{"", file.string(), "cannot be read"};
    if (size > kMaxJsonBytes)
        return Error{"", file.string(), "is longer than " + std::to_string(kMaxJsonBytes >> 20) + " MB"};
    std::stringstream text;
    text << in.rdbuf();
    return std::move(text).str();
}

Result<nlohmann::json> ParseJsonText(std::string_view text, std::string_view file) {
    if (text.size() > kMaxJsonBytes)
        return ContentFault(file, "$", "a file of at most " + std::to_string(kMaxJsonBytes >> 20) + " MB");
    FaultFinder finder;
    // Json::parse throws on bad text, so it runs only after the walk has accepted the same text.
    if (Json::sax_parse(text, &finder))
        return Json::parse(text);
    const std::size_t end = finder.position();
    std::string expected;
    if (finder.tooDeep()) {
        expected = "arrays and objects nested at most " + std::to_string(kMaxJsonDepth) + " deep";
    } else if (finder.overflow()) {
        const std::string& number = finder.token();
        const std::string shown = number.size() > 24 ? number.substr(0, 24) + "..." : number;
        // The position is just past the number, so its length is taken off to point at its start:
        // in {"a": 1e999} that is 11 - 5 = 6, column 7.
        expected = "a number within the range of a double, not " + shown + " (" +
                   Location(text, end - std::min(end, number.size())) + ")";
    } else {
        // The position counts the bytes read, the offending one included, so one less is that
        // byte's offset.
        expected =
            "valid JSON (" + Location(text, end == 0 ? 0 : end - 1) + ": " + finder.description() + ")";
    }
    return ContentFault(file, finder.Path(), expected);
}

}  // namespace engine::content
