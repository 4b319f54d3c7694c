#pragma once

#include <string>
#include <vector>

namespace test_support {

/// A small level that loads, plays and lints clean: a 4 x 2 group over a pin, a wide cup below.
inline const std::string kGoodLevel = R"({"level": 1,
 "groups": [{"complete": true, "scale": 1.0, "x": -0.21, "y": 2.0, "rows": 4, "cols": 2}],
 "walls": [{"points": [[-0.6, 2.4], [-0.6, 1.0]], "thickness": 0.1}],
 "pins": [{"name": "0", "from": [-0.6, 1.5], "to": [0.6, 1.5], "slide": "right"}],
 "cup": {"x": 0.0, "y": -2.0, "width": 2.0, "depth": 1.0, "neck": 2.0},
 "solution": [{"tap": "0", "at": 0.5}]})";

/// A level file that must be refused as it is read, and what the refusal must say.
struct BadLevelFile {
    std::string name;
    std::string fileName;  ///< written beside a good level_01.json, or in its place
    std::string text;
    std::string field;     ///< the JSON path named after the file's, if any
    std::string expected;  ///< follows "expected " in the message
};

inline std::string Spoiled(const std::string& from, const std::string& to) {
    std::string text = kGoodLevel;
    text.replace(text.find(from), from.size(), to);
    return text;
}

/// Faults that each once crashed, hung or overflowed the game, or went through lint as clean.
inline std::vector<BadLevelFile> BadLevelFiles() {
    const std::string deep = std::string(20000, '[') + std::string(20000, ']') + ", ";
    return {
        {"NegativeRows", "level_01.json", Spoiled("\"rows\": 4", "\"rows\": -3"), "$.groups[0].rows",
         "a whole number from 1 to 50"},
        {"ZeroRows", "level_01.json", Spoiled("\"rows\": 4", "\"rows\": 0"), "$.groups[0].rows",
         "a whole number from 1 to 50"},
        {"RowsBeyondInt", "level_01.json", Spoiled("\"rows\": 4", "\"rows\": 4294967297"), "$.groups[0].rows",
         "a whole number from 1 to 50"},
        {"ColsTimesRowsBeyondInt", "level_01.json",
         Spoiled("\"rows\": 4, \"cols\": 2", "\"rows\": 65536, \"cols\": 65536"), "$.groups[0].rows",
         "a whole number from 1 to 50"},
        {"TooManyBalls", "level_01.json", Spoiled("\"rows\": 4, \"cols\": 2", "\"rows\": 50, \"cols\": 50"),
         "$.groups", "at most 1000 balls in all (rows times cols, summed: 2500)"},
        {"PassCountOfAMillion", "level_01.json",
         Spoiled("\"level\": 1,", "\"level\": 1, \"passLevelCount\": 1000000,"), "$.passLevelCount",
         "-1 (every ball) or a count from 1 to 8, the level's balls"},
        {"PassCountOfZero", "level_01.json", Spoiled("\"level\": 1,", "\"level\": 1, \"passLevelCount\": 0,"),
         "$.passLevelCount", "-1 (every ball) or a count from 1 to 8, the level's balls"},
        {"CoordinateOf1e300", "level_01.json", Spoiled("\"x\": -0.21", "\"x\": -1e300"), "$.groups[0].x",
         "a number from -10 to 10"},
        {"PinPointOf1e300", "level_01.json", Spoiled("\"from\": [-0.6, 1.5]", "\"from\": [-0.6, 1e300]"),
         "$.pins[0].from", "a point with x and y from -10 to 10"},
        {"ScaleOf1e30", "level_01.json", Spoiled("\"scale\": 1.0", "\"scale\": 1e30"), "$.groups[0].scale",
         "a number from 0.1 to 5"},
        {"ThickWall", "level_01.json", Spoiled("\"thickness\": 0.1", "\"thickness\": 1e30"),
         "$.walls[0].thickness", "a number from 0.1 to 1"},
        {"SolutionThatNeverEnds", "level_01.json", Spoiled("\"at\": 0.5", "\"at\": 1e300"),
         "$.solution[0].at", "a number from 0 to 300"},
        {"NumberBeyondADouble", "level_01.json", Spoiled("\"y\": -2.0", "\"y\": -2e400"), "$.cup.y",
         "a number within the range of a double, not -2e400 (line 5, column 25)"},
        {"SyntaxError", "level_01.json", Spoiled("\"slide\": \"right\"}", "\"slide\": \"right\""),
         "$.pins[0].slide", "valid JSON (line 4, column 80: syntax error"},
        {"DeepNesting", "level_01.json", Spoiled("\"walls\": [", "\"walls\": [" + deep), "$.walls[0][0][0]",
         "arrays and objects nested at most 64 deep"},
        {"LevelNumberBeyondInt", "level_99999999999.json", kGoodLevel, "",
         "a level number from 1 to 9999 in the file name"},
    };
}

}  // namespace test_support
