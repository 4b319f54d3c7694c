/*
 * Joins text pieces in one shared static buffer, cleared at the start of each call, so calls must
 * not overlap across threads.
 */
#include "game/runtime/string_utils.h"

std::string StringUtils::stringBuilder;

std::string StringUtils::ConnectString(std::initializer_list<TextPiece> values) {
    stringBuilder.clear();
    for (const TextPiece& piece : values) {
        // A piece may carry a null text, which is skipped.
        if (piece.text() && !piece.text()->empty())
            stringBuilder += *piece.text();
    }
    return stringBuilder;
}

std::string StringUtils::ConnectString(const std::vector<TextPiece>& values) {
    stringBuilder.clear();
    for (const TextPiece& piece : values) {
        if (piece.text() && !piece.text()->empty())
            stringBuilder += *piece.text();
    }
    return stringBuilder;
}
