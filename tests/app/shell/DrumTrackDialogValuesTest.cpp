// The automatic drum track dialogs' rules without windows: the style list from the style folders, its order and
// column sort, the part labels, the range controls of a drum track list and the Begin and End edits, the
// Generate dialog's bar range, and a drum style generated from a LilyPond drum staff read back from its file.

#include "app/shell/DrumTrackDialogValues.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "doctables/CDrumData.h"
#include "doctables/CDrumTrackList.h"
#include "midi/CMidi.h"
#include "midi/CMidiFileReader.h"
#include "midi/CMidiPart.h"
#include "midi/MidiTestModel.h"
#include "platform/CDataFolders.h"
#include "support/TempFolder.h"

namespace corv {
namespace {

namespace fs = std::filesystem;

void WriteStyle(const fs::path& folder, const std::string& name, int beats, int measures, int kind) {
    CDrumData style;
    style.SetName(name);
    style.SetKind(kind);
    style.SetBeatsPerMeasure(beats);
    CDrumEvent hit;
    hit.key = 36;
    hit.velocity = 100;
    hit.length = 250;
    style.AddEvent(hit);
    style.EnsureMeasures(measures);
    fs::create_directories(folder / CDrumData::kStyleFolder);
    const std::vector<std::uint8_t> bytes = style.ToBytes();
    std::ofstream out(folder / CDrumData::kStyleFolder / (name + CDrumData::kExtension), std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

TEST(DrumTrackDialogValuesTest, TheStyleListShowsEachNameOnceMostBeatsFirst) {
    test::CTempFolder user;
    test::CTempFolder program;
    WriteStyle(program.Path(), "Rock", 4, 2, 0);
    WriteStyle(program.Path(), "Waltz", 3, 1, 7);
    WriteStyle(program.Path(), "Bossa", 4, 4, 9);
    // The user's own "Rock" (3 beats) comes first from the folders, but the sort puts the shipped 4-beat one first.
    WriteStyle(user.Path(), "Rock", 3, 1, 0);
    WriteStyle(user.Path(), "Ballad", 4, 1, 2);
    // Not a style file, and a damaged one that still shows by its name.
    std::ofstream(user / CDrumData::kStyleFolder / "notes.txt") << "x";
    std::ofstream(user / CDrumData::kStyleFolder / "Broken.cvd") << "CV";
    const CDataFolders folders(user.Path(), program.Path());
    const std::vector<TDrumStyleRow> listed = ListDrumStyleFiles(folders);
    EXPECT_EQ(listed.size(), 6u);
    const std::vector<TDrumStyleRow> rows = SortedDrumStyleRows(listed);
    std::vector<std::string> names;
    for (const TDrumStyleRow& row : rows)
        names.push_back(row.name);
    EXPECT_EQ(names, (std::vector<std::string>{"Rock", "Bossa", "Ballad", "Waltz", "Broken"}));
    EXPECT_EQ(rows.front(), (TDrumStyleRow{"Rock", 4, 2, 0}));
    EXPECT_EQ(DrumStyleColumnTexts(rows[1]), (std::vector<std::string>{"Bossa", GetDrumStyleKindName(9), "4", "4"}));

    // Column sorts: texts upper-cased, numbers as numbers.
    const TDrumStyleRow a{"bossa", 12, 2, 0};
    const TDrumStyleRow b{"Rock", 4, 10, 0};
    EXPECT_LT(CompareDrumStyleColumns(a, b, 0), 0);
    EXPECT_GT(CompareDrumStyleColumns(a, b, 2), 0);
    EXPECT_LT(CompareDrumStyleColumns(a, b, 3), 0);
    EXPECT_EQ(CompareDrumStyleColumns(a, b, 1), 0);
}

TEST(DrumTrackDialogValuesTest, PartsAreNumberedAndNamedWhenTheyHaveANname) {
    EXPECT_EQ(DrumTrackPartLabels({"", "Drums", ""}), (std::vector<std::string>{"1", "2: Drums", "3"}));
    EXPECT_TRUE(DrumTrackPartLabels({}).empty());
}

// A list with entries (name, first, last) in measures from 0, normalised as the dialog shows it.
CDrumTrackList ListOf(const std::vector<std::tuple<std::string, int, int>>& entries) {
    CDrumTrackList list;
    list.Clear();
    for (const auto& [name, first, last] : entries)
        list.InsertRange(name, first, last);
    list.Normalise(true);
    return list;
}

TEST(DrumTrackDialogValuesTest, TheRangeControlsFollowTheSelectedEntry) {
    const int end = CDrumData::kToTheEnd;
    const struct {
        const char* name;
        std::vector<std::tuple<std::string, int, int>> entries;
        const char* selected;  // empty: no selection
        bool beginEnabled;
        int beginLowest;
        int begin;
        bool endEnabled;
        bool swapPrevious;
        bool swapNext;
    } cases[] = {
        // The first named entry can begin at measure 1 (silence fills measures 1 to 4 before it).
        {"first of two", {{"Rock", 4, 9}, {"Pop", 10, end}}, "Rock", true, 1, 5, true, true, true},
        // A later one no earlier than the measure after the previous named entry's start.
        {"second of two", {{"Rock", 4, 9}, {"Pop", 10, end}}, "Pop", true, 6, 11, false, true, false},
        {"third of three", {{"Rock", 0, 3}, {"Pop", 4, 7}, {"Latin", 8, end}}, "Latin", true, 6, 9, false, true, false},
        {"first of three", {{"Rock", 0, 3}, {"Pop", 4, 7}, {"Latin", 8, end}}, "Rock", true, 1, 1, true, false, true},
        {"nothing selected", {{"Rock", 0, end}}, "", false, 1, 1, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CDrumTrackList list = ListOf(c.entries);
        list.Select(-1);
        for (int i = 0; i < list.GetCount(); ++i)
            if (*c.selected != '\0' && list.GetAt(i).GetName() == c.selected)
                list.Select(i);
        const TDrumRangeControls controls = DrumRangeControlsOf(list);
        EXPECT_EQ(controls.beginEnabled, c.beginEnabled);
        EXPECT_EQ(controls.endEnabled, c.endEnabled);
        EXPECT_EQ(controls.swapPreviousEnabled, c.swapPrevious);
        EXPECT_EQ(controls.swapNextEnabled, c.swapNext);
        if (c.beginEnabled) {
            EXPECT_EQ(controls.beginLowest, c.beginLowest);
            EXPECT_EQ(controls.begin, c.begin);
        }
    }

    // A list of silence alone: one row from measure 1 to the end, without name, and no range to edit.
    CDrumTrackList silent;
    silent.Clear();
    silent.Normalise(true);
    silent.FillGaps();
    ASSERT_EQ(silent.GetCount(), 1);
    EXPECT_EQ(silent.GetAt(0).GetRangeText(), "  1 - ...\t");
    silent.Select(0);
    const TDrumRangeControls controls = DrumRangeControlsOf(silent);
    EXPECT_FALSE(controls.beginEnabled);
    EXPECT_FALSE(controls.endEnabled);
}

// The list as "name first-last" in measures from 0, "-" for silence.
std::string Describe(const CDrumTrackList& list) {
    std::string text;
    for (const CDrumData& entry : list.Entries()) {
        text += (entry.GetName().empty() ? std::string("-") : entry.GetName()) + " " +
                std::to_string(entry.GetFirstMeasure()) + "-" +
                (entry.GetLastMeasure() == CDrumData::kToTheEnd ? std::string("end")
                                                                : std::to_string(entry.GetLastMeasure())) +
                "; ";
    }
    return text;
}

TEST(DrumTrackDialogValuesTest, BeginAndEndEditsMoveTheEntryAndItsNeighbour) {
    const int end = CDrumData::kToTheEnd;
    const struct {
        const char* name;
        int selection;
        bool begin;  // else End
        int value;   // 1-based
        std::string expected;
        int selected;
    } cases[] = {
        // End grows into the next entry: it starts after the new end.
        {"Rock ends at 7", 0, false, 7, "Rock 0-6; Pop 7-end; ", 0},
        {"Rock ends at 2", 0, false, 2, "Rock 0-1; - 2-3; Pop 4-end; ", 0},
        // Begin moves the entry's start; the selection follows the entry.
        {"Pop begins at 10", 1, true, 10, "Rock 0-3; - 4-8; Pop 9-end; ", 2},
        {"Pop begins at 3", 1, true, 3, "Rock 0-1; Pop 2-end; ", 1},
        // Begin past the entry's end takes the end along, and a next entry starting there moves on by one.
        {"Rock begins at 5", 0, true, 5, "- 0-3; Rock 4-4; Pop 5-end; ", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CDrumTrackList list = ListOf({{"Rock", 0, 3}, {"Pop", 4, end}});
        ASSERT_EQ(Describe(list), "Rock 0-3; Pop 4-end; ");
        list.Select(c.selection);
        if (c.begin)
            ChangeDrumEntryBegin(list, c.value);
        else
            ChangeDrumEntryEnd(list, c.value);
        EXPECT_EQ(Describe(list), c.expected);
        EXPECT_EQ(list.GetSelection(), c.selected);
    }
}

TEST(DrumTrackDialogValuesTest, TheGenerateRangeStaysInsideTheSourceBars) {
    const struct {
        int bars;
        TDrumGenerateRange asked;
        TDrumGenerateRange kept;
    } cases[] = {
        {8, {1, 2}, {1, 2}},  {8, {7, 5}, {7, 2}},  // a length past the last bar is cut
        {8, {12, 1}, {8, 1}},                       // a beginning past the end starts at the last bar
        {8, {3, 0}, {3, 1}},                        // a length of 0 becomes 1
        {1, {1, 4}, {1, 1}},
    };
    for (const auto& c : cases) {
        const TDrumGenerateRange kept = ClampDrumGenerateRange(c.bars, c.asked);
        EXPECT_EQ(kept.beginning, c.kept.beginning) << c.bars << " " << c.asked.beginning << " " << c.asked.length;
        EXPECT_EQ(kept.length, c.kept.length) << c.bars << " " << c.asked.beginning << " " << c.asked.length;
    }
    test::CMidiTestModel model(6, 2);
    EXPECT_EQ(DrumSourceBarCount(model.Midi(), nullptr), 6);
    EXPECT_EQ(DrumSourceBarCount(model.Midi(), &model.Track(2)), 6);
    // Bars without percussion: no events, and the caller writes nothing.
    CDrumData style;
    style.SetName("Empty");
    EXPECT_FALSE(GenerateDrumStyle(model.Midi(), nullptr, {1, 3}, style));
    EXPECT_TRUE(style.GetEvents().empty());
}

struct TSourceHit {
    int tick;
    int key;
    int velocity;
    bool operator==(const TSourceHit&) const = default;
};

// The note-ons of channel 10 before `endTick`, as midicsv reads the file, in ticks of `division` per quarter.
std::vector<TSourceHit> MidicsvDrumHits(const fs::path& midi, int division, int endTick) {
    std::vector<TSourceHit> hits;
    const std::string command = "midicsv '" + midi.string() + "'";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return hits;
    char line[512];
    int fileDivision = division;
    while (fgets(line, sizeof line, pipe) != nullptr) {
        int format = 0;
        int tracks = 0;
        if (std::sscanf(line, "0, 0, Header, %d, %d, %d", &format, &tracks, &fileDivision) == 3)
            continue;
        int track = 0;
        int tick = 0;
        int channel = 0;
        int key = 0;
        int velocity = 0;
        if (std::sscanf(line, "%d, %d, Note_on_c, %d, %d, %d", &track, &tick, &channel, &key, &velocity) == 5 &&
            channel == 9 && velocity > 0) {
            tick = static_cast<int>(static_cast<long long>(tick) * division / std::max(fileDivision, 1));
            if (tick < endTick)
                hits.push_back({tick, key, velocity});
        }
    }
    pclose(pipe);
    return hits;
}

// A drum staff engraved by LilyPond as a Standard MIDI File (channel 10), generated into a style over its first
// two bars, saved, and read back from the style file: the hits, drums and velocities of the source's two bars.
TEST(DrumTrackDialogValuesTest, ALilyPondDrumStaffBecomesAStyleThatReadsBackWithItsHits) {
    if (std::system("lilypond --version > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "lilypond is not installed";
    if (std::system("command -v midicsv > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "midicsv is not installed";
    test::CTempFolder folder;
    {
        std::ofstream ly(folder / "drums.ly");
        ly << "\\version \"2.24.0\"\n"
              "\\score { \\new DrumStaff \\drummode { \\time 4/4 bd4\\f sn4\\p bd8 bd8 sn4 | "
              "hh8 hh8 sn4\\ff bd4 sn4 | bd1 } \\midi { \\tempo 4 = 100 } }\n";
    }
    const std::string command = "cd '" + folder.Path().string() + "' && lilypond -s -o drums drums.ly > /dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
    ASSERT_TRUE(fs::exists(folder / "drums.midi"));

    // The model in a document, as File > Open reads it: its instruments come from the document's list.
    test::CMidiTestDocument document;
    CMidi midi;
    midi.SetDocument(&document);
    CMidiFileReader reader((folder / "drums.midi").string());
    ASSERT_TRUE(reader.Read(midi));
    ASSERT_GE(DrumSourceBarCount(midi, nullptr), 3);
    const int division = midi.GetDivision();
    const int bar = 4 * division;

    const CDataFolders folders(folder / "user", folder / "program");
    CDrumData style;
    style.SetName("Engraved");
    style.SetKind(3);
    ASSERT_TRUE(GenerateDrumStyle(midi, nullptr, ClampDrumGenerateRange(3, {1, 2}), style))
        << midi.GetPartCount() << " parts, " << midi.GetPart(0)->GetSystemCount() << " bars in the first";
    ASSERT_TRUE(style.Save(folders));
    ASSERT_TRUE(fs::exists(folder / "user" / CDrumData::kStyleFolder / "Engraved.cvd"));

    CDrumData read;
    read.SetName("Engraved");
    ASSERT_TRUE(read.Load(folders));
    EXPECT_EQ(read.GetKind(), 3);
    EXPECT_EQ(read.GetBeatsPerMeasure(), 4);
    EXPECT_EQ(read.GetMeasuresPerPattern(), 2);
    std::vector<TSourceHit> hits;
    for (const CDrumEvent& event : read.GetEvents())
        hits.push_back({event.patternMeasure * bar + event.GetStartTick(bar, 4), event.key, event.velocity});
    const std::vector<TSourceHit> source = MidicsvDrumHits(folder / "drums.midi", division, 2 * bar);
    ASSERT_EQ(source.size(), 10u);
    EXPECT_EQ(hits, source);
}

}  // namespace
}  // namespace corv
