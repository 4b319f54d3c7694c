#pragma once

#include <filesystem>
#include <string>

/// Makes the generated content that a web page does not download (its sounds) under
/// `generatedRoot`; false with `error` set when that fails. The desktop build generated all of it
/// already, so there this does nothing.
bool MakePageContent(const std::filesystem::path& generatedRoot, std::string& error);
