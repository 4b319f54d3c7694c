#pragma once

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/result.h"
#include "game/gameplay/level_config.h"
#include "game/gameplay/pin_shape.h"

/// A level file read whole: its table entry, its solution and the JSON it was read from.
struct LevelFile {
    /// The level number.
    int level = 0;
    /// The file it was read from.
    std::filesystem::path file;
    /// Its level table entry.
    LevelConfig config;
    /// Its stored solution.
    std::vector<SolutionStep> solution;
    /// The file's text.
    std::string text;
    /// The parsed document, kept for building the template.
    nlohmann::json doc;
};

/// Reads and builds the level files of content/levels/.
class LevelBuilder {
  public:
    /// The folder the level table is read from (content/levels unless set).
    static std::filesystem::path LevelsFolder();
    /// Reads level files from another folder from now on (test fixtures); the table is read anew.
    static void SetLevelsFolder(std::filesystem::path folder);
    /// Reads one file; an error names the file, the JSON path of the faulty field and what was expected.
    static engine::Result<LevelFile> Read(const std::filesystem::path& file);
    /// Reads the text of a level file as Read does; `file` names it in the error.
    static engine::Result<LevelFile> ReadText(const std::filesystem::path& file, std::string text);
    /// Every level_NN.json of the folder, by level number; entries must run 1..N without gaps.
    static engine::Result<std::vector<LevelFile>> ReadFolder(const std::filesystem::path& folder);
    /// The pins of a level as the template draws them, in file order.
    static std::vector<PinShape> Pins(const LevelFile& level);
    /// The template tree of a level (inactive, in the template scene).
    static engine::GameObject* Build(const LevelFile& level);
    /// The placeholder template of index 0.
    static engine::GameObject* BuildPlaceholder();
};
