/*
 * Reports success at once; neither the path nor the error text is touched.
 */
#include "app/page_content.h"

bool MakePageContent(const std::filesystem::path&, std::string&) {
    return true;
}
