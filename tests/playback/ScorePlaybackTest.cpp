#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "playback/RepeatScore.h"
#include "support/TempFolder.h"

namespace corv {
namespace {

TEST(ScorePlaybackTest, Scratch) {
    test::CTempFolder folder;
    test::CRepeatScore score;
    const auto diz = folder.Path() / "repeat.diz";
    ASSERT_TRUE(score.Save(diz));
    const std::string command = std::string(CORV_PLAY_TO_WAVE) + " '" + diz.string() + "' '" +
                                (folder.Path() / "r.wav").string() + "' 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    char line[256];
    while (std::fgets(line, sizeof line, pipe))
        std::printf("%s", line);
    pclose(pipe);
}

}  // namespace
}  // namespace corv
