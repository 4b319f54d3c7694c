#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "engine/services/local_stand_ins.h"

namespace engine::services {

/// Stand-in settings read from TOML, with one line per problem found (the file's value is then ignored).
struct LocalStandInSettingsLoad {
    LocalStandInSettings settings;    ///< the settings, defaults where the file has none or a bad value
    std::vector<std::string> errors;  ///< one line per problem
    /// No problem was found.
    bool ok() const { return errors.empty(); }
};

/// Reads the tables [ads], [messaging], [social], [attribution], [backend] and [notifications];
/// a key that is absent keeps its default. A relative title_data_file is taken from the file's folder.
LocalStandInSettingsLoad LoadLocalStandInSettings(const std::filesystem::path& file);

/// The same from TOML text; `source` names it in messages.
LocalStandInSettingsLoad ParseLocalStandInSettings(std::string_view text, std::string_view source,
                                                   const std::filesystem::path& baseDir);

}  // namespace engine::services
