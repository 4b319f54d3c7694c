/*
 * Generates the sounds under the given root and hands the generator's success flag and error text
 * back to the caller.
 */
#include "app/page_content.h"
#include "tools/assetgen/catalog.h"

bool MakePageContent(const std::filesystem::path& generatedRoot, std::string& error) {
    const tools::assetgen::GenerateResult result = tools::assetgen::GenerateSounds(generatedRoot);
    error = result.error;
    return result.ok;
}
