#pragma once

// The app's name at the maker's servers; the SDK configuration carries the same text.
inline constexpr const char* kMakerAppName = "tumbrix";
