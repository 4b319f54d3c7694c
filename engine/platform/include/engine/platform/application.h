#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace engine::platform {

/// Facts about this installation of the app.
class Application {
  public:
    /// The folder the app keeps its files in: the one set by --data-dir, otherwise
    /// $XDG_DATA_HOME/tumbrix or ~/.local/share/tumbrix.
    static const std::filesystem::path& persistentDataPath();
    /// Selects the data folder (the program's --data-dir); the folder is created when first written.
    static void SetPersistentDataPath(std::filesystem::path path);
    /// The version text of the build, from the project version.
    static std::string_view version();
    /// The package identifier from the deployment settings; empty when none is configured.
    static const std::string& identifier();
    /// Forgets the chosen data folder; for test fixtures only.
    static void ResetForTests();
};

}  // namespace engine::platform
