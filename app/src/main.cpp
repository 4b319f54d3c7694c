/*
 * Parses the command line, answers help and version requests itself and otherwise returns what
 * RunGame returns as the exit code. A parse error is tested first, so it wins over --help and
 * exits with 64.
 */
#include <iostream>

#include "app/game_runner.h"
#include "app/options.h"

int main(int argc, char** argv) {
    const OptionsResult parsed = ParseOptions(std::vector<std::string>(argv + 1, argv + argc));
    if (!parsed.error.empty()) {
        std::cerr << "tumbrix: " << parsed.error << "\n";
        return 64;
    }
    if (parsed.options.help) {
        std::cout << UsageText();
        return 0;
    }
    if (parsed.options.version) {
        std::cout << "tumbrix " << TUMBRIX_VERSION << "\n";
        return 0;
    }
    return RunGame(parsed.options);
}
