/*
 * Creates a uniquely named folder and deletes it with its contents on destruction.
 */
#include "support/TempFolder.h"

#include <stdlib.h>

#include <string>
#include <system_error>

namespace corv::test {

CTempFolder::CTempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "corv-test-XXXXXX").string();
    // mkdtemp replaces the X's inside the buffer, so pattern then holds the real path.
    if (::mkdtemp(pattern.data()) == nullptr)
        throw std::system_error(errno, std::generic_category(), "mkdtemp");
    m_path = pattern;
}

CTempFolder::~CTempFolder() {
    // With an error code, a failed removal does not throw out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
}

}  // namespace corv::test
