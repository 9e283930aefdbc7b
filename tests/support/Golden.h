#pragma once
// Golden text files: a test's output compared with a file under tests/data/. The first line of every golden says
// what it checks. Setting CORV_UPDATE_GOLDEN=1 rewrites the file instead of comparing (read the diff before
// committing it).

#include <filesystem>
#include <string>

namespace corv::test {

// Compares "# <description>\n" + `actual` with the golden file `relativePath` under tests/data/.
void ExpectMatchesGolden(const std::filesystem::path& relativePath, const std::string& description,
                         const std::string& actual);

}  // namespace corv::test
