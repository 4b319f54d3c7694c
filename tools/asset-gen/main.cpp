// tumbrix-assetgen OUTDIR [--contact-sheet FILE]: writes every generated picture and sound under OUTDIR.
#include <cstdio>
#include <fstream>
#include <string>
#include <string_view>

#include "tools/assetgen/catalog.h"
#include "tools/assetgen/encode.h"

// Checks the argument shape first, then generates all files, and draws the contact sheet only once
// that has succeeded. Exit status is 2 for wrong usage, 1 for a failed generation or sheet, and 0
// otherwise.
int main(int argc, char** argv) {
    if (argc != 2 && !(argc == 4 && std::string_view(argv[2]) == "--contact-sheet")) {
        std::fprintf(stderr, "usage: %s OUTDIR [--contact-sheet FILE]\n", argv[0]);
        return 2;
    }
    const tools::assetgen::GenerateResult result = tools::assetgen::GenerateAll(argv[1]);
    if (!result.ok) {
        std::fprintf(stderr, "tumbrix-assetgen: %s\n", result.error.c_str());
        return 1;
    }
    if (argc == 4) {
        const auto png = tools::assetgen::EncodePng(tools::assetgen::ContactSheet());
        std::ofstream out(argv[3], std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
        // One check covers both steps: a stream that failed to open ignores the write and stays
        // failed.
        if (!out) {
            std::fprintf(stderr, "tumbrix-assetgen: cannot write %s\n", argv[3]);
            return 1;
        }
    }
    std::printf("tumbrix-assetgen: %d files in %s\n", result.written, argv[1]);
    return 0;
}
