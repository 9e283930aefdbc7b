#pragma once
// The scan tests' SANE offers its "test" backend alone (two devices), through a configuration folder of the test
// program's own.

#include "platform/FileIo.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <cstdint>
#include <span>
#include <string>

namespace corv::test {

// Writes the configuration folder, made once for the test program, and points SANE_CONFIG_DIR at it; a test
// suite calls it from SetUpTestSuite.
inline void UseSaneTestBackend() {
    static CTempFolder folder;
    const std::string config = "test\n";
    ASSERT_TRUE(WriteFileAtomically(folder / "dll.conf",
                                    std::span(reinterpret_cast<const std::uint8_t*>(config.data()), config.size())));
    ::setenv("SANE_CONFIG_DIR", folder.Path().c_str(), 1);
}

}  // namespace corv::test
