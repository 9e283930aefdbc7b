// The CD writer library loaded as the program loads it: its entry points, its window run offscreen in this
// process's Qt application, and a disc image burnt from WAVE, MIDI and score files, read back by independent
// tools (bchunk, cd-info, cdrdao).

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QWidget>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>

#include "cdwriter/CdAudio.h"
#include "cdwriter/CdWriterTestTools.h"
#include "cdwriter/ModalDriver.h"
#include "platform/CdWriterAbi.h"
#include "support/TempFolder.h"

namespace corv::cdwriter {
namespace {

namespace fs = std::filesystem;
using test::RunTool;

// Returns an empty string when the file cannot be opened, so a missing settings file shows up as a
// failed comparison and not as a crash.
std::string ReadAll(const fs::path& file) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The samples of a WAVE file's data chunk.
std::vector<std::int16_t> WaveSamples(const fs::path& file) {
    // Walks the RIFF chunks by hand instead of using the writer's own WAVE reader, so the
    // comparison does not depend on the code under test.
    std::ifstream in(file, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The first chunk header follows the 12 bytes of "RIFF", the size and "WAVE".
    std::size_t at = 12;
    while (at + 8 <= bytes.size()) {
        std::uint32_t size = 0;
        // RIFF sizes are little-endian, so byte i is shifted up by 8 * i bits.
        for (int i = 0; i < 4; ++i)
            size |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 4 + i])) << (8 * i);
        if (bytes.compare(at, 4, "data") == 0) {
            // The size in the header is capped at the bytes really present, so a chunk that claims
            // too much cannot make the loop read past the end.
            std::vector<std::int16_t> samples(std::min<std::size_t>(size, bytes.size() - at - 8) / 2);
            for (std::size_t s = 0; s < samples.size(); ++s)
                samples[s] = static_cast<std::int16_t>(static_cast<unsigned char>(bytes[at + 8 + 2 * s]) |
                                                       (static_cast<unsigned char>(bytes[at + 9 + 2 * s]) << 8));
            return samples;
        }
        // RIFF pads odd chunks to an even length: a chunk of 5 bytes moves on by 8 + 5 + 1 = 14.
        at += 8 + size + (size & 1);
    }
    return {};
}

// Loads the library with its settings folder redirected into a temporary folder. A constructor
// cannot use ASSERT, so a failed load leaves the pointers null and the tests check them before the
// first call.
class CVCDRunTest : public ::testing::Test {
protected:
    CVCDRunTest() {
        // Set before the library is loaded, so that neither its loading nor its calls can see the
        // user's real settings.
        setenv("XDG_CONFIG_HOME", (folder / "config").c_str(), 1);
        // RTLD_NOW makes an unresolved symbol fail here and not in the middle of a run; RTLD_LOCAL
        // keeps the library's symbols from being used to resolve those of libraries loaded later.
        library = ::dlopen((fs::path(CORV_CDWRITER_FOLDER) / kCdWriterFileName).c_str(), RTLD_NOW | RTLD_LOCAL);
        if (library != nullptr) {
            run = reinterpret_cast<TCdWriterRun>(::dlsym(library, kCdWriterRunExport));
            defaults = reinterpret_cast<void (*)()>(::dlsym(library, "CVCD_DefaultSettings"));
        }
    }
    // The temporary folder is a member, so it outlives this body and is removed after the library
    // is closed.
    ~CVCDRunTest() override {
        if (library != nullptr)
            ::dlclose(library);
        unsetenv("XDG_CONFIG_HOME");
    }

    // The test's host: a score becomes the small MIDI file; "refused.diz" is answered with 0.
    static int ExportMidi(void* context, const char* score, const char* midi) {
        // The context is the fixture itself, which the test hands to the run as its last argument.
        auto* self = static_cast<CVCDRunTest*>(context);
        // Noted before the refusal, so the list holds refused scores as well as converted ones.
        self->hostAsked.emplace_back(score);
        if (fs::path(score).filename() == "refused.diz")
            return 0;
        test::WriteSmallMidi(midi);
        return 1;
    }

    corv::test::CTempFolder folder;
    void* library = nullptr;
    TCdWriterRun run = nullptr;
    void (*defaults)() = nullptr;
    std::vector<std::string> hostAsked;
};

TEST_F(CVCDRunTest, DefaultSettingsAndEmptyPathLists) {
    ASSERT_NE(run, nullptr) << ::dlerror();
    ASSERT_NE(defaults, nullptr);
    // Writes the settings file, although neither the file nor its folder exists yet.
    defaults();
    const std::string ini = ReadAll(folder / "config" / "Corvanelle" / "CVCD.ini");
    EXPECT_EQ(ini, "[Settings]\nDrive=0\nDirectory=" + std::string(CORV_CDWRITER_FOLDER) +
                       "\nShowDriveNotSupportedError=1\nShowNoDX8Error=1\nShowM2WDisabled=1\nShowQuestionENFtoWAV=1\n");
    // A null list and a list of only its end open an empty window; the run stores the settings again.
    std::ofstream(folder / "config" / "Corvanelle" / "CVCD.ini", std::ios::app)
        << "DiscImage=" << (folder / "out.cue").string() << "\n";
    // The list has no count; a null pointer ends it, so this one holds no paths.
    const char* const onlyEnd[] = {nullptr};
    // The cast gives both elements one type; a bare nullptr beside an array would leave the loop's
    // list without a deducible type.
    for (const char* const* paths : {static_cast<const char* const*>(nullptr), onlyEnd}) {
        std::vector<std::vector<std::string>> seen;
        test::CModalDriver driver([&seen](QWidget& writer) {
            seen.push_back(test::TrackRows(writer));
            // The window is watched for ten ticks before it is closed, so a row that arrives late
            // would still be seen.
            if (seen.size() < 10)
                return true;
            test::Click(writer, "close");
            return false;
        });
        // Blocks until the window closes; the driver's timer fires inside the window's own event
        // loop.
        run(nullptr, paths, nullptr, nullptr);
        ASSERT_FALSE(seen.empty());
        EXPECT_TRUE(seen.back().empty());
    }
    EXPECT_NE(ReadAll(folder / "config" / "Corvanelle" / "CVCD.ini").find("DiscImage="), std::string::npos);
}

// Burns one list with a plain WAVE, one that needs resampling, a duplicate, a MIDI file and two
// scores, then compares the image with the prepared audio through three outside programs.
TEST_F(CVCDRunTest, WavesMidiAndAScoreBecomeADiscImageThatOtherToolsReadBack) {
    ASSERT_NE(run, nullptr) << ::dlerror();
    const fs::path music = folder / "music";
    fs::create_directories(music);
    test::MakeTone(music / "first.wav", 5.0, 44100, 2);
    test::MakeTone(music / "second.wav", 6.3, 22050, 1);
    test::WriteSmallMidi(music / "tune.mid");
    std::ofstream(music / "score.diz") << "a score the host reads";
    std::ofstream(music / "refused.diz") << "a score the host refuses";
    const fs::path cue = folder / "image" / "disc.cue";
    fs::create_directories(cue.parent_path());
    fs::create_directories(folder / "config" / "Corvanelle");
    // Written before the run, which takes the image's path from here; that path makes the burn go
    // to a file.
    std::ofstream(folder / "config" / "Corvanelle" / "CVCD.ini") << "[Settings]\nDiscImage=" << cue.string() << "\n";

    const std::string paths[] = {(music / "first.wav").string(),   (music / "second.wav").string(),
                                 (music / "first.wav").string(),   (music / "tune.mid").string(),
                                 (music / "refused.diz").string(), (music / "score.diz").string()};
    std::vector<const char*> list;
    // By reference, because the list keeps pointers into these strings; copies would be gone after
    // each pass.
    for (const std::string& path : paths)
        list.push_back(path.c_str());
    list.push_back(nullptr);

    // The script's state lives outside the callback, since the driver calls it anew at each tick:
    // wait for the rows, wait for the burn, done.
    enum { kWaitRows, kWaitBurn, kDone } step = kWaitRows;
    std::vector<std::string> rows;
    int ticks = 0;
    test::CModalDriver driver([&](QWidget& writer) {
        // Gives up after 3000 ticks, about a minute at 20 ms each, so a stuck burn ends in failed
        // checks and not in a test that hangs.
        if (++ticks > 3000) {
            test::Click(writer, "close");
            return false;
        }
        if (step == kWaitRows) {
            rows = test::TrackRows(writer);
            // Four rows are the full list here: six paths less the duplicate and the refused
            // score.
            if (rows.size() < 4)
                return true;
            if (const char* shot = std::getenv("CORV_CDWRITER_SCREENSHOT"))
                writer.grab().save(QString::fromUtf8(shot));
            // When the button is missing or disabled the step becomes kDone, and the next tick
            // falls through both conditions and closes the window.
            step = test::Click(writer, "burnFinalize") ? kWaitBurn : kDone;
            return true;
        }
        // The driver answers the burn's message boxes itself and records their texts, so the
        // script has only to look for the final one.
        if (step == kWaitBurn && !driver.Showed("Burn Complete!"))
            return true;
        test::Click(writer, "close");
        step = kDone;
        return false;
    });
    run(nullptr, list.data(), &CVCDRunTest::ExportMidi, this);

    // One row per file: the second copy of first.wav and the refused score are not added.
    // The renderer's tracks last as long as their notes and the sound that dies away after them.
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0], "1|first.wav|0:05");
    EXPECT_EQ(rows[1], "2|second.wav|0:06");
    EXPECT_TRUE(rows[2].starts_with("3|tune.wav|0:0")) << rows[2];
    EXPECT_TRUE(rows[3].starts_with("4|score.wav|0:0")) << rows[3];
    EXPECT_EQ(hostAsked, (std::vector<std::string>{(music / "refused.diz").string(), (music / "score.diz").string()}));
    EXPECT_TRUE(driver.Showed("File:\n  " + (music / "first.wav").string() + "\nis already on the list"));
    EXPECT_TRUE(driver.Showed("Conversion of DIZ file:\n  " + (music / "refused.diz").string() + "\nto MIDI failed."));
    EXPECT_TRUE(driver.Showed("Are you sure you want to start burning now?"));
    EXPECT_TRUE(driver.Showed("Burn Complete!"));
    ASSERT_EQ(step, kDone);

    // The prepared tracks, as the image should hold them.
    std::vector<std::vector<std::int16_t>> prepared;
    // The last two files were left beside their sources by the run, which rendered them from the
    // MIDI file and the score.
    for (const char* name : {"first.wav", "second.wav", "tune.wav", "score.wav"}) {
        const auto samples = PrepareCdAudio((music / name).string());
        ASSERT_TRUE(samples.has_value()) << name;
        prepared.push_back(*samples);
    }
    // Start sectors of the tracks, with the total length as a fifth entry. Samples are 2 bytes, so
    // a track takes size * 2 / kSectorBytes sectors.
    std::vector<std::int64_t> starts{0};
    for (const auto& track : prepared)
        starts.push_back(starts.back() + static_cast<std::int64_t>(track.size()) * 2 / kSectorBytes);
    // Fails also when a track does not fill whole sectors, because the division above would have
    // dropped the rest.
    EXPECT_EQ(fs::file_size(folder / "image" / "disc.bin"), static_cast<std::uintmax_t>(starts.back() * kSectorBytes));

    // bchunk splits the image into WAVE files holding exactly the prepared samples.
    const fs::path split = folder / "split";
    fs::create_directories(split);
    const auto bchunk =
        RunTool({"bchunk", "-w", (folder / "image" / "disc.bin").string(), cue.string(), (split / "track").string()});
    ASSERT_EQ(bchunk.exitCode, 0) << bchunk.output;
    for (std::size_t i = 0; i < prepared.size(); ++i) {
        SCOPED_TRACE(i);
        // bchunk numbers its files from 01, so index 0 is track01.wav.
        const fs::path track = split / ("track0" + std::to_string(i + 1) + ".wav");
        ASSERT_TRUE(fs::exists(track)) << bchunk.output;
        EXPECT_TRUE(WaveSamples(track) == prepared[i]);
    }

    // cd-info lists four audio tracks at the expected sectors.
    const auto info = RunTool({"cd-info", "--no-header", "--no-device-info", "--cue-file", cue.string()});
    ASSERT_EQ(info.exitCode, 0) << info.output;
    // The first group is the track number and the second its start sector. The word "audio" leaves
    // out the lead-out line, which is why the last entry of starts is left out below.
    const std::regex trackLine(R"(^\s*(\d+): \d\d:\d\d:\d\d\s+(\d+) audio)");
    std::vector<std::int64_t> listed;
    std::istringstream lines(info.output);
    for (std::string line; std::getline(lines, line);)
        if (std::smatch match; std::regex_search(line, match, trackLine))
            listed.push_back(std::stoll(match[2]));
    EXPECT_EQ(listed, std::vector<std::int64_t>(starts.begin(), starts.end() - 1)) << info.output;

    // cdrdao reads the same total length.
    const auto toc = RunTool({"cdrdao", "toc-info", cue.filename().string()}, cue.parent_path());
    ASSERT_EQ(toc.exitCode, 0) << toc.output;
    const std::int64_t total = starts.back();
    char length[32];
    // Minutes, seconds and frames at 75 sectors a second, so 4500 a minute: 1000 sectors give
    // 00:13:25.
    std::snprintf(length, sizeof(length), "%02lld:%02lld:%02lld", static_cast<long long>(total / 4500),
                  static_cast<long long>(total / 75 % 60), static_cast<long long>(total % 75));
    EXPECT_NE(toc.output.find(length), std::string::npos) << toc.output << "\nexpected " << length;
}

}  // namespace
}  // namespace corv::cdwriter
