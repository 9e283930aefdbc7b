#include "app/shell/MidiToScoreConverter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/shell/CCorvanelle4Doc.h"
#include "app/shell/CMidiFileInterchange.h"
#include "app/shell/CommandIds.h"
#include "midi/CMidi.h"
#include "model/CMeasure.h"
#include "model/CPart.h"
#include "model/CScore.h"
#include "model/CStaff.h"
#include "model/CSystemManager.h"
#include "progress/IProgressView.h"
#include "support/WindowlessDocumentHost.h"
#include "symbols/CNoteChunk.h"
#include "symbols/CStemChunk.h"
#include "symbols/CVerticalEventChunk.h"

namespace corv {
namespace {

namespace fs = std::filesystem;

// The program around the documents: a new document asked to convert builds its score with the converter the
// MIDI document's command handed over.
class CConvertingHost : public test::CWindowlessDocumentHost {
public:
    using CWindowlessDocumentHost::CWindowlessDocumentHost;
    bool ConvertMidiToScore(CCorvanelle4Doc& document) override {
        return m_converter && m_converter->BuildScore(document, m_display);
    }
    MidiToScoreConverter* m_converter = nullptr;
    IProgressDisplay* m_display = nullptr;
};

// The progress window on the UI thread while the worker converts: it polls the task and, as a view of the MIDI
// document would on each repaint, reads the model only while the document is not busy.
class CPollingDisplay : public IProgressDisplay {
public:
    explicit CPollingDisplay(const CCorvanelle4Doc& midiDocument) : m_midiDocument(midiDocument) {}
    void RunModal(IProgressView& view) override {
        while (!view.IsFinished()) {
            ++polls;
            if (!m_midiDocument.IsBusy() && m_midiDocument.GetMidi())
                readsWhileRunning += m_midiDocument.GetMidi()->GetEndTime() > 0 ? 1 : 0;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    int polls = 0;
    int readsWhileRunning = 0;

private:
    const CCorvanelle4Doc& m_midiDocument;
};

// Every staff of the first part, bar by bar: per chord or rest in time order "voice:value" (2 whole, 3 half,
// 4 quarter, 5 eighth, 6 sixteenth, a dot per dot, "r" for a rest), then per head its key, "b" or "#" when
// written with a flat or a sharp, and "~" when tied on.
std::string DescribeScore(const CScore& score) {
    std::string text;
    const auto* part = dynamic_cast<const CPart*>(score.GetPart(0));
    if (!part)
        return text;
    const CSystemManager& manager = *part->GetSystemManager();
    for (int s = 0; s < manager.GetStaffCount(); ++s) {
        const CStaff& staff = *manager.GetStaff(s);
        text += "staff " + std::to_string(s) + '\n';
        for (int m = 0; m < staff.GetMeasureCount(); ++m) {
            text += " |";
            for (const CMeasureChunk* chunk : staff.GetMeasure(m)->GetChunks()) {
                const auto* event = dynamic_cast<const CVerticalEventChunk*>(chunk);
                if (!event)
                    continue;
                for (int v = 0; v < 4; ++v) {
                    const CDurationChunk* value = event->GetVoiceChunk(v);
                    if (!value)
                        continue;
                    const auto* chord = dynamic_cast<const CStemChunk*>(value);
                    text += ' ' + std::to_string(v) + ':' + (chord ? "" : "r") +
                            std::to_string(value->GetDurationCode()) + std::string(value->GetDots(), '.');
                    if (!chord)
                        continue;
                    for (const CNoteChunk* head : chord->GetNotes()) {
                        text += '(' + std::to_string(head->GetMidiKey(false));
                        if (head->GetAccidental() == 0x20)
                            text += 'b';
                        else if (head->GetAccidental() == 0x80)
                            text += '#';
                        text += head->GetTie(1) ? ")~" : ")";
                    }
                }
            }
            text += '\n';
        }
    }
    return text;
}

// The grid lists' items in ticks: plain values, triplets at two thirds, and never less than one tick however
// small the division.
TEST(MidiToScoreConverterTest, GridItemsGiveTheirTicks) {
    struct TCase {
        std::int32_t division;
        int item;
        std::int32_t ticks;
    };
    const std::vector<TCase> cases = {
        {120, 0, 3},  {120, 1, 480}, {120, 2, 240}, {120, 3, 120}, {120, 4, 60}, {120, 5, 40},
        {120, 6, 30}, {120, 7, 20},  {120, 8, 15},  {120, 9, 10},  {8, 9, 1},    {8, 0, 1},
    };
    for (const TCase& c : cases) {
        CMidi midi;
        ASSERT_TRUE(midi.SetDivision(c.division));
        EXPECT_EQ(MidiGridTicks(midi, c.item), c.ticks) << "division " << c.division << " item " << c.item;
    }
}

struct TKnownMusic {
    const char* name;
    const char* music;  // LilyPond input inside \score
    int maxVoiceIndex;
    const char* expected;
};

// The notes of a Standard MIDI File as midicsv reads them: one line per note-on or note-off (a note-on of
// velocity 0 counts as off) with its time in 1/480 of a quarter and its key, sorted; channels, velocities and
// the other events are left out. Empty when midicsv fails.
std::vector<std::string> MidicsvNotes(const fs::path& file) {
    std::vector<std::string> notes;
    const fs::path csv = file.string() + ".csv";
    const std::string command = "midicsv '" + file.string() + "' > '" + csv.string() + "' 2>/dev/null";
    if (std::system(command.c_str()) != 0)
        return notes;
    std::ifstream in(csv);
    std::string line;
    long division = 0;
    while (std::getline(in, line)) {
        std::vector<std::string> fields;
        std::stringstream split(line);
        for (std::string field; std::getline(split, field, ',');)
            fields.push_back(field.substr(field.find_first_not_of(' ')));
        if (fields.size() >= 6 && fields[2] == "Header")
            division = std::stol(fields[5]);
        if (fields.size() < 6 || (fields[2] != "Note_on_c" && fields[2] != "Note_off_c") || division <= 0)
            continue;
        const bool on = fields[2] == "Note_on_c" && std::stol(fields[5]) > 0;
        const long time = std::stol(fields[1]) * 480 / division;
        char text[64];
        std::snprintf(text, sizeof text, "%08ld %s %s", time, on ? "on " : "off", fields[4].c_str());
        notes.emplace_back(text);
    }
    std::sort(notes.begin(), notes.end());
    return notes;
}

// Standard MIDI Files that the engraving program writes from small inputs convert back to the same notes:
// pitch as written, onset, value and ties; the score written back as a Standard MIDI File holds the notes of
// the prepared original, as midicsv reads both. The MIDI document opens the file as File > Open does, the command's
// steps prepare it, and a new document built for the conversion request gets the score.
TEST(MidiToScoreConverterTest, KnownMusicComesBackAsTheSameNotes) {
    if (std::system("lilypond --version > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "lilypond is not installed";
    const bool haveMidicsv = std::system("command -v midicsv > /dev/null 2>&1") == 0;
    const fs::path folder = fs::temp_directory_path() / ("midi-to-score-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    const std::vector<TKnownMusic> cases = {
        {"4/4 with a dotted quarter and a tie over the bar line",
         R"(\relative c' { \time 4/4 c4 d8 e f4. g8 | a2 ~ a8 r8 b4 | c1 })", 0,
         "staff 0\n | 0:4(60) 0:5(62) 0:5(64) 0:4.(65) 0:5(67)\n | 0:3(69)~ 0:5(69) 0:r5 0:4(71)\n | 0:2(72)\n"},
        {"3/4 in F major with B flat", R"(\relative c'' { \time 3/4 \key f \major a4 bes c | bes2. ~ | bes4 a g })", 0,
         "staff 0\n | 0:4(69) 0:4(70) 0:4(72)\n | 0:3.(70)~\n | 0:4(70) 0:4(69) 0:4(67)\n"},
        {"6/8 in D major", R"(\relative c'' { \time 6/8 \key d \major fis8 e d cis4. | d4. r4. })", 0,
         "staff 0\n | 0:5(78) 0:5(76) 0:5(74) 0:4.(73)\n | 0:4.(74) 0:r4.\n"},
        {"a bass line", R"(\relative c { \clef bass \time 4/4 c4 g c, e | f2 g | c,1 })", 0,
         "staff 0\n | 0:4(48) 0:4(43) 0:4(36) 0:4(40)\n | 0:3(41) 0:3(43)\n | 0:2(36)\n"},
        {"two voices", R"(\relative c'' { \time 4/4 << { e4 f g a } \\ { c,2 d } >> | c'1 })", 1,
         "staff 0\n | 0:4(76) 1:3(72) 0:4(77) 0:4(79) 1:3(74) 0:4(81)\n | 0:2(84)\n"},
    };
    for (const TKnownMusic& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path ly = folder / "in.ly";
        {
            std::ofstream out(ly);
            out << "\\version \"2.24.0\"\n\\score { " << c.music << " \\midi { \\tempo 4 = 100 } }\n";
        }
        fs::remove(folder / "in.midi");
        const std::string command =
            "cd '" + folder.string() + "' && lilypond -s -o in '" + ly.string() + "' > /dev/null 2>&1";
        ASSERT_EQ(std::system(command.c_str()), 0);
        ASSERT_TRUE(fs::exists(folder / "in.midi"));

        CConvertingHost host((folder / "settings.ini").string());
        test::CNoOtherFormats others;
        CMidiFileInterchange interchange(others);
        CCorvanelle4Doc midiDocument(host, interchange);
        ASSERT_TRUE(midiDocument.OnOpenDocument((folder / "in.midi").string()));
        ASSERT_NE(midiDocument.GetMidi(), nullptr);

        TMidiToScoreOptions options;
        options.maxVoiceIndex = c.maxVoiceIndex;
        ASSERT_TRUE(PrepareMidiForScore(*midiDocument.GetMidi(), options));
        MidiToScoreConverter converter(*midiDocument.GetMidi(), options.measuresPerSystemIndex, options.maxVoiceIndex);
        host.m_converter = &converter;
        host.RequestFlags() |= RequestFlags::kMidiToScore;
        CCorvanelle4Doc scoreDocument(host, interchange);
        ASSERT_TRUE(scoreDocument.OnNewDocument());
        ASSERT_NE(scoreDocument.GetScore(), nullptr);
        EXPECT_EQ(DescribeScore(*scoreDocument.GetScore()), c.expected);

        if (!haveMidicsv)
            continue;
        ASSERT_TRUE(interchange.WriteMidi(midiDocument, (folder / "prepared.mid").string(), 1, true));
        ASSERT_TRUE(interchange.WriteMidi(scoreDocument, (folder / "back.mid").string(), 1, true));
        const std::vector<std::string> prepared = MidicsvNotes(folder / "prepared.mid");
        EXPECT_FALSE(prepared.empty());
        EXPECT_EQ(MidicsvNotes(folder / "back.mid"), prepared);
    }
    if (!haveMidicsv)
        std::cout << "midicsv is not installed: the written-back files were not compared\n";
    fs::remove_all(folder);
}

// Every file of Debian's free game music set opens, converts through the command's steps with the default
// options and gives a score with notes in it. The set is dealt out over a few shards (every file to exactly one)
// so that the test runner can convert them side by side.
constexpr int kGameMusicShards = 4;

class MidiToScoreGameMusicTest : public testing::TestWithParam<int> {};

TEST_P(MidiToScoreGameMusicTest, EveryFileOfAGameMusicSetConverts) {
    const fs::path set = "/usr/share/games/openttd/baseset/openmsx";
    if (!fs::is_directory(set))
        GTEST_SKIP() << "openttd-openmsx is not installed";
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(set)) {
        if (entry.path().extension() == ".mid")
            files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    ASSERT_FALSE(files.empty());
    const fs::path folder = fs::temp_directory_path() / ("midi-set-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    int converted = 0;
    for (std::size_t index = static_cast<std::size_t>(GetParam()); index < files.size(); index += kGameMusicShards) {
        const fs::path& file = files[index];
        SCOPED_TRACE(file.filename().string());
        CConvertingHost host((folder / "settings.ini").string());
        test::CNoOtherFormats others;
        CMidiFileInterchange interchange(others);
        CCorvanelle4Doc midiDocument(host, interchange);
        ASSERT_TRUE(midiDocument.OnOpenDocument(file.string()));
        ASSERT_NE(midiDocument.GetMidi(), nullptr);
        const TMidiToScoreOptions options;
        ASSERT_TRUE(PrepareMidiForScore(*midiDocument.GetMidi(), options));
        MidiToScoreConverter converter(*midiDocument.GetMidi(), options.measuresPerSystemIndex, options.maxVoiceIndex);
        host.m_converter = &converter;
        host.RequestFlags() |= RequestFlags::kMidiToScore;
        CCorvanelle4Doc scoreDocument(host, interchange);
        ASSERT_TRUE(scoreDocument.OnNewDocument());
        ASSERT_NE(scoreDocument.GetScore(), nullptr);
        const std::string described = DescribeScore(*scoreDocument.GetScore());
        EXPECT_NE(described.find('('), std::string::npos) << "no note in the score";
        ++converted;
    }
    std::cout << converted << " files of the set's " << files.size() << " converted in this shard\n";
    fs::remove_all(folder);
}

INSTANTIATE_TEST_SUITE_P(Shards, MidiToScoreGameMusicTest, testing::Range(0, kGameMusicShards));

// The score is built on the progress task's worker while the UI thread polls the progress window; the MIDI
// document is marked busy for the run, so its views leave the model alone (the thread checker's run of this
// test finds no race between the two threads).
TEST(MidiToScoreConverterTest, TheWorkerConvertsWhileTheMidiDocumentIsBusy) {
    const fs::path file = "/usr/share/games/openttd/baseset/openmsx/coconut_run2.mid";
    if (!fs::exists(file))
        GTEST_SKIP() << "openttd-openmsx is not installed";
    const fs::path folder = fs::temp_directory_path() / ("midi-worker-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    {
        CConvertingHost host((folder / "settings.ini").string());
        test::CNoOtherFormats others;
        CMidiFileInterchange interchange(others);
        CCorvanelle4Doc midiDocument(host, interchange);
        ASSERT_TRUE(midiDocument.OnOpenDocument(file.string()));
        const TMidiToScoreOptions options;
        ASSERT_TRUE(PrepareMidiForScore(*midiDocument.GetMidi(), options));
        MidiToScoreConverter converter(*midiDocument.GetMidi(), options.measuresPerSystemIndex, options.maxVoiceIndex);
        CPollingDisplay display(midiDocument);
        host.m_converter = &converter;
        host.m_display = &display;
        host.RequestFlags() |= RequestFlags::kMidiToScore;
        CCorvanelle4Doc scoreDocument(host, interchange);
        midiDocument.SetBusy(true);
        ASSERT_TRUE(scoreDocument.OnNewDocument());
        midiDocument.SetBusy(false);
        ASSERT_NE(scoreDocument.GetScore(), nullptr);
        EXPECT_NE(DescribeScore(*scoreDocument.GetScore()).find('('), std::string::npos);
        EXPECT_GT(display.polls, 0);
        EXPECT_EQ(display.readsWhileRunning, 0);
    }
    fs::remove_all(folder);
}

}  // namespace
}  // namespace corv
