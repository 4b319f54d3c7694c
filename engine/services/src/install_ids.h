#pragma once

#include <filesystem>
#include <string>

namespace engine::services {

/// A random identifier in the form of a UUID, kept for this install under `key` in
/// `dataDir`/install_ids.json and made on first use; stable until the data folder is wiped. The file
/// is written whole or not at all; a damaged one is set aside under a dated name, with a warning, and
/// its readable identifiers are kept.
std::string InstallId(const std::filesystem::path& dataDir, const std::string& key);

/// `bytes` random bytes from the system's generator, as lower-case hexadecimal.
std::string RandomHex(int bytes);

}  // namespace engine::services
