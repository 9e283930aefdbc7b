// The main job's command-line tool: its exit code and message say whether the program's loader takes the document.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/TempFolder.h"

namespace corv {
namespace {

struct TRun {
    int status = -1;
    std::string output;  // standard output and standard error
};

// Runs the tool on `path`, with a time limit so that a tool waiting on a FIFO fails the test instead of hanging it.
TRun Dump(const test::CTempFolder& folder, const std::filesystem::path& path) {
    const auto output = folder / "output.txt";
    const std::string command =
        "timeout 20 '" + std::string(CORV_DIZ_DUMP) + "' '" + path.string() + "' >'" + output.string() + "' 2>&1";
    TRun run;
    const int status = std::system(command.c_str());
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream in(output);
    std::stringstream text;
    text << in.rdbuf();
    run.output = text.str();
    return run;
}

std::vector<char> EmptyScore() {
    std::ifstream in(std::string(CORV_TEST_DATA_DIR) + "/model/empty_score.diz", std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void Write(const std::filesystem::path& path, const std::vector<char>& bytes) {
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

TEST(DizDumpTest, ADocumentTheLoaderRefusesExitsNonZeroWithTheLoadersMessage) {
    test::CTempFolder folder;
    const std::vector<char> valid = EmptyScore();
    ASSERT_GT(valid.size(), 16u);
    Write(folder / "valid.diz", valid);
    const TRun loaded = Dump(folder, folder / "valid.diz");
    EXPECT_EQ(loaded.status, 0) << loaded.output;

    const auto withVersion = [&](unsigned version) {
        std::vector<char> bytes = valid;
        bytes[4] = static_cast<char>(version >> 8);
        bytes[5] = static_cast<char>(version & 0xFF);
        return bytes;
    };
    std::vector<char> unknownRecords(valid.begin(), valid.begin() + 6);
    for (int i = 0; i < 1000000; ++i)
        unknownRecords.insert(unknownRecords.end(), {'Z', 'Z', 'Z', 'Z', 0, 10, 0, 0, 0, 1});
    const struct {
        const char* name;
        std::vector<char> bytes;
        const char* message;
    } cases[] = {
        // Versions below 512 go to the reader of the old page layout, which finds no page data in this body.
        {"version 0", withVersion(0), "damaged"},
        {"version 511", withVersion(511), "damaged"},
        {"version 586", withVersion(586), "Incorrect file version"},
        {"version 65535", withVersion(65535), "Incorrect file version"},
        {"header only", std::vector<char>(valid.begin(), valid.begin() + 6), "damaged"},
        {"a million records of an unknown kind", unknownRecords, "damaged"},
        {"not a document", {'P', 'K', 3, 4, 0, 0, 0, 0}, "not a file of the expected kind"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Write(folder / "refused.diz", c.bytes);
        const TRun run = Dump(folder, folder / "refused.diz");
        EXPECT_EQ(run.status, 1) << run.output;
        EXPECT_NE(run.output.find(c.message), std::string::npos)
            << run.output.substr(run.output.size() > 200 ? run.output.size() - 200 : 0);
    }
}

TEST(DizDumpTest, AFifoIsRefusedWithoutWaitingForAWriter) {
    test::CTempFolder folder;
    ASSERT_EQ(::mkfifo((folder / "score.diz").c_str(), 0600), 0);
    const TRun run = Dump(folder, folder / "score.diz");
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find("not a regular file"), std::string::npos) << run.output;
}

}  // namespace
}  // namespace corv
