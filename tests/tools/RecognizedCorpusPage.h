#pragma once
// The main job's tool run on a corpus page for the tests that read back the document it writes: the page is copied
// into a test folder, recognised with the options given, and the document written beside it is loaded.

#include "base/CDizReadStream.h"
#include "model/CScore.h"
#include "model/CStandaloneScoreDocument.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace corv::test {

// Recognises tests/data/corpus/<name>.tif copied into `folder` (a document of an earlier run there removed first)
// and loads <name>.diz into `score`; the tool's output goes to output.txt. Expects the tool to succeed; false when
// the document cannot be loaded.
inline bool RecognizeCorpusPage(const CTempFolder& folder, const std::string& name, const std::string& options,
                                CStandaloneScoreDocument& document, CScore& score) {
    const std::filesystem::path page = folder / (name + ".tif");
    std::filesystem::copy_file(std::string(CORV_TEST_DATA_DIR) + "/corpus/" + name + ".tif", page,
                               std::filesystem::copy_options::overwrite_existing);
    std::filesystem::remove(folder / (name + ".diz"));
    const std::string command = "'" + std::string(CORV_RECOGNIZE) + "' " + options + " '" + page.string() + "' >'" +
                                (folder / "output.txt").string() + "' 2>&1 </dev/null";
    const int status = std::system(command.c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command;
    CDizReadStream in((folder / (name + ".diz")).string());
    if (!in.LoadFile())
        return false;
    in.ReadHeader();
    in.SetPosition(0);
    return score.LoadFromStream(&document, in) == ScoreLoadStatus::Loaded;
}

}  // namespace corv::test
