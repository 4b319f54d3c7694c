#pragma once

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

/// One piece of a composed text; may be null (a null C string or nullptr).
class TextPiece {
  public:
    TextPiece(std::nullptr_t) {}
    TextPiece(const char* text) {
        if (text)
            text_ = text;
    }
    TextPiece(std::string_view text) : text_(text) {}
    TextPiece(const std::string& text) : text_(text) {}
    const std::optional<std::string_view>& text() const { return text_; }

  private:
    std::optional<std::string_view> text_;
};

/// Joins text pieces; every composed text and event name of the game is built with it.
class StringUtils {
  public:
    /// The pieces in order, skipping null and empty ones; the empty text when none is left.
    static std::string ConnectString(std::initializer_list<TextPiece> values);
    static std::string ConnectString(const std::vector<TextPiece>& values);

  private:
    static std::string stringBuilder;  // shared, so the join must not be re-entered
};
