#pragma once

#include <filesystem>
#include <string>

namespace maker {

/// Writes a new self-signed certificate for 127.0.0.1 and localhost and its P-256 key (mode 0600).
/// Returns an empty text on success, otherwise what failed.
std::string MakeSelfSignedCertificate(const std::filesystem::path& certFile,
                                      const std::filesystem::path& keyFile);

}  // namespace maker
