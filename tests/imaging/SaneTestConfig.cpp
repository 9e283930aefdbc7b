/*
 * Writes a SANE configuration into a temporary folder and directs the process to it through the
 * environment.
 */
#include "imaging/SaneTestConfig.h"

#include "platform/FileIo.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace corv::test {

void UseSaneTestBackend() {
    // The initialiser runs on the first call only; later calls set the variable to the same path
    // again.
    static const std::unique_ptr<CTempFolder> folder = [] {
        auto made = std::make_unique<CTempFolder>();
        const std::string config = "pnm\ntest\n";
        EXPECT_TRUE(WriteFileAtomically(
            *made / "dll.conf", std::span(reinterpret_cast<const std::uint8_t*>(config.data()), config.size())));
        return made;
    }();
    ::setenv("SANE_CONFIG_DIR", folder->Path().c_str(), 1);
}

}  // namespace corv::test
