/*
 * Compares a test's text with a stored file, or writes the file when the environment asks for it;
 * both use the same expected text, so a golden just written passes the next comparison.
 */
#include "support/Golden.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace corv::test {

void ExpectMatchesGolden(const std::filesystem::path& relativePath, const std::string& description,
                         const std::string& actual) {
    const std::filesystem::path path = std::filesystem::path(CORV_TEST_DATA_DIR) / relativePath;
    const std::string expected = "# " + description + "\n" + actual;
    const char* update = std::getenv("CORV_UPDATE_GOLDEN");
    // Only the exact value "1" rewrites: "0" or "yes" still compares.
    if (update != nullptr && std::string(update) == "1") {
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << expected;
        return;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        ADD_FAILURE() << "golden " << path << " is missing; run with CORV_UPDATE_GOLDEN=1 to write it";
        return;
    }
    std::ostringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), expected) << "golden " << path;
}

}  // namespace corv::test
