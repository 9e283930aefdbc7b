// The MIDI editor's clipboard: a copy holds the marked tracks with their systems and tied notes at their written
// places; cut, delete and the three paste modes change a pure MIDI part in one undo step that gives the model
// back as it was, and the pasted notes are what a Standard MIDI File of the model plays (read by midicsv where
// it is installed); a part twinned with a score has its score rebuilt, and undo gives the score's bytes back.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "base/COperationHistory.h"
#include "base/COperationRecorder.h"
#include "doctables/CMidiInstrument.h"
#include "midi/CMidiClipboard.h"
#include "midi/CMidiFileReader.h"
#include "midi/CMidiFileWriter.h"
#include "midi/CMidiNote.h"
#include "midi/CMidiPart.h"
#include "midi/CMidiProgramChange.h"
#include "midi/CMidiTrack.h"
#include "midi/MidiClipboardCommands.h"
#include "midi/MidiStatus.h"
#include "midi/MidiTestModel.h"
#include "midi/MidiUndoTestSupport.h"
#include "midi/ScoreMidiFixture.h"
#include "support/CUndoPropertyHarness.h"
#include "support/TempFolder.h"

namespace corv {
namespace {

using test::DumpModel;
using test::FirstDifference;

constexpr std::int32_t kBar = 480;  // a 4/4 bar at division 120

// One sounding note: its track slot, start, key and length as played.
using TNote = std::tuple<int, std::int32_t, int, std::int32_t>;

// A pure MIDI model of six 4/4 systems and two user tracks, its document handing out a recorder with history.
class MidiClipboardTest : public testing::Test {
protected:
    MidiClipboardTest() {
        m_history.SetDocument(&m_document);
        m_model.Document().m_recorder = &m_recorder;
        m_piano = m_model.Document().m_instruments.CreateInstrument();
        m_organ = m_model.Document().m_instruments.CreateInstrument();
        m_organ->SetChannel(3);
        m_organ->SetProgram(19);
    }

    // A note of the track at a tick, split over the bar lines it crosses; selected when asked.
    CMidiNote* AddNote(int slot, std::int32_t tick, int key, std::int32_t length, bool selected = false) {
        CMidiTrack& track = m_model.Track(slot);
        CMidiMeasure* measure = track.GetMeasureAt(tick, false);
        auto* note = new CMidiNote(m_model.Midi().NewObjectId(), key, 80, tick - measure->GetStartTick(), length);
        note->SetInstrument(slot == 1 ? m_piano : m_organ);
        EXPECT_TRUE(measure->AddEvent(note));
        EXPECT_TRUE(track.ApplyNoteDuration(note, length));
        if (selected)
            note->Select();
        return note;
    }

    // The notes of the part from the tick on, chains as one note.
    std::set<TNote> NotesFrom(std::int32_t from) {
        std::set<TNote> notes;
        CMidiPart& part = m_model.Part();
        for (int slot = 1; slot < part.GetTrackCount(false); ++slot) {
            CMidiTrack& track = *part.GetTrack(slot);
            for (int m = 0; m < track.GetMeasureCount(); ++m) {
                for (CMidiTrackEvent* event : track.GetMeasure(m)->GetEvents()) {
                    auto* note = dynamic_cast<CMidiNote*>(event);
                    if (note && !note->GetTiePrevious() && note->GetTime() >= from)
                        notes.emplace(slot, note->GetTime(), note->GetKey(), note->GetTieChainLength(kModePerformed));
                }
            }
        }
        return notes;
    }

    test::CMidiTestModel m_model{6, 2};
    test::CMidiEditDocument m_document{m_model.Midi()};
    COperationHistory m_history;
    COperationRecorder m_recorder{&m_document, &m_history, m_model.Document().GetIdCounter()};
    CMidiInstrument* m_piano = nullptr;
    CMidiInstrument* m_organ = nullptr;
    CMidiClipboard m_clipboard;
};

// midicsv's records of a file, each split into its fields.
std::vector<std::vector<std::string>> RecordsOfFile(const std::string& path) {
    std::string output;
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(("/usr/bin/midicsv '" + path + "' 2>/dev/null").c_str(), "r"),
                                               pclose);
    std::array<char, 4096> chunk{};
    while (pipe && fread(chunk.data(), 1, 1, pipe.get()) == 1)
        output += chunk[0];
    std::vector<std::vector<std::string>> records;
    std::istringstream in(output);
    std::string line;
    while (std::getline(in, line)) {
        std::vector<std::string> f;
        std::istringstream fields(line);
        std::string field;
        while (std::getline(fields, field, ','))
            f.push_back(field.erase(0, field.find_first_not_of(' ')));
        records.push_back(std::move(f));
    }
    return records;
}

// midicsv's note-ons and note-offs paired into notes, track 1 of the file being the conductor track (slot 0).
std::set<TNote> NotesOfFile(const std::string& path, std::int32_t from) {
    std::set<TNote> notes;
    std::map<std::tuple<int, int>, std::vector<std::int32_t>> open;  // (track, key) -> starts
    for (const std::vector<std::string>& f : RecordsOfFile(path)) {
        if (f.size() < 6 || (f[2] != "Note_on_c" && f[2] != "Note_off_c"))
            continue;
        const int track = std::stoi(f[0]) - 1;
        const std::int32_t tick = std::stoi(f[1]);
        const int key = std::stoi(f[4]);
        std::vector<std::int32_t>& starts = open[{track, key}];
        if (f[2] == "Note_on_c" && std::stoi(f[5]) > 0) {
            starts.push_back(tick);
        } else if (!starts.empty()) {
            if (starts.front() >= from)
                notes.emplace(track, starts.front(), key, tick - starts.front());
            starts.erase(starts.begin());
        }
    }
    return notes;
}

// The file's program changes from a tick on: (track, tick, channel, program), and its instrument names.
using TProgram = std::tuple<int, std::int32_t, int, int>;
std::multiset<TProgram> ProgramsOfFile(const std::string& path, std::int32_t from,
                                       std::multiset<std::string>* names = nullptr) {
    std::multiset<TProgram> programs;
    for (const std::vector<std::string>& f : RecordsOfFile(path)) {
        if (f.size() < 4 || std::stoi(f[1]) < from)
            continue;
        if (f[2] == "Program_c" && f.size() >= 5)
            programs.emplace(std::stoi(f[0]) - 1, std::stoi(f[1]), std::stoi(f[3]), std::stoi(f[4]));
        else if (f[2] == "Instrument_name_t" && names)
            names->insert(f[3]);
    }
    return programs;
}

TEST_F(MidiClipboardTest, ACopyHoldsTheMarkedTrackItsSystemsAndItsNotesAsWritten) {
    // Bars 3 and 4: 3/4 and 4/4; the marked notes are on track 2, one of them tied over the bar line and
    // played a little late.
    ASSERT_TRUE(m_model.System(2).SetTimeSignature({3, 4, 24, 8}));
    ASSERT_TRUE(m_model.System(3).SetTimeSignature({4, 4, 24, 8}));
    const std::int32_t bar3 = m_model.System(2).GetStartTick();
    const std::int32_t bar4 = m_model.System(3).GetStartTick();
    AddNote(1, bar3, 48, 120);
    AddNote(2, 0, 50, 120);
    CMidiNote* tied = AddNote(2, bar3 + 120, 62, 360, true);
    tied->SetOffsets(tied->GetOffset() + 7, tied->GetNotatedOffset());
    AddNote(2, bar4 + 240, 64, 120, true);
    ASSERT_NE(tied->GetTieNext(), nullptr);

    ASSERT_TRUE(CopySelectedMidi(m_clipboard, m_model.Part()));
    ASSERT_FALSE(m_clipboard.IsEmpty());
    CMidiPart& copy = *m_clipboard.GetMidi()->GetPart(0);
    EXPECT_EQ(copy.GetId(), m_model.Part().GetId());
    ASSERT_EQ(copy.GetTrackCount(false), 2);
    EXPECT_TRUE(copy.GetTrack(0)->IsConductor());
    EXPECT_EQ(copy.GetTrack(0)->GetId(), m_model.Part().GetConductorTrack()->GetId());
    EXPECT_EQ(copy.GetTrack(1)->GetId(), m_model.Track(2).GetId());
    EXPECT_EQ(m_clipboard.GetFirstTrack(), 2);
    ASSERT_EQ(copy.GetSystemCount(), 2);
    for (int s = 0; s < 2; ++s) {
        EXPECT_EQ(copy.GetSystem(s)->GetId(), m_model.System(2 + s).GetId());
        EXPECT_EQ(copy.GetSystem(s)->GetTimeSignature(), m_model.System(2 + s).GetTimeSignature());
        EXPECT_EQ(copy.GetSystem(s)->GetMeasureForTrack(copy.GetTrack(1))->GetId(),
                  m_model.System(2 + s).GetMeasureForTrack(&m_model.Track(2))->GetId());
    }
    // The tied note at its written start, over its written length, tied again over the bar line.
    CMidiMeasure& first = *copy.GetSystem(0)->GetMeasureForTrack(copy.GetTrack(1));
    CMidiNote* copied = nullptr;
    for (CMidiTrackEvent* event : first.GetEvents())
        copied = copied ? copied : dynamic_cast<CMidiNote*>(event);
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(copied->GetKey(), 62);
    EXPECT_EQ(copied->GetOffset(), 120);
    EXPECT_EQ(copied->GetNotatedOffset(), 120);
    EXPECT_EQ(copied->GetTieChainLength(kModeNotated), 360);
    ASSERT_NE(copied->GetTieNext(), nullptr);
    EXPECT_EQ(copied->GetTieNext()->GetMidiMeasure(), copy.GetSystem(1)->GetMeasureForTrack(copy.GetTrack(1)));
    // The instrument came along.
    // The instruments the document's events play through came along under their ids.
    ASSERT_EQ(m_clipboard.GetInstruments().GetCount(), 2);
    ASSERT_NE(copied->GetInstrument(), nullptr);
    EXPECT_EQ(copied->GetInstrument()->GetId(), m_organ->GetId());
    EXPECT_EQ(copied->GetInstrument()->GetProgram(), 19);
    EXPECT_EQ(m_clipboard.GetContentStart(), 120);
    EXPECT_EQ(m_clipboard.GetContentLength(), 360 + 240 - 120);

    // Nothing selected: the copy fails and the content stays.
    m_model.Part().DeselectAll(true);
    EXPECT_FALSE(CopySelectedMidi(m_clipboard, m_model.Part()));
    EXPECT_EQ(m_clipboard.GetMidi()->GetPart(0)->GetSystemCount(), 2);
    EXPECT_EQ(m_clipboard.GetContentLength(), 480);
}

TEST_F(MidiClipboardTest, CutAndDeleteAreOneUndoStepEach) {
    CMidiNote* first = AddNote(1, 0, 60, 240);
    CMidiNote* tied = AddNote(1, 600, 62, 480);  // tied into bar 3
    AddNote(2, 240, 67, 120);
    const std::int32_t firstId = first->GetId();
    const std::int32_t tiedId = tied->GetId();
    for (const bool keepClipboard : {false, true}) {
        SCOPED_TRACE(keepClipboard ? "delete" : "cut");
        // Undo brings the notes back unselected: they are selected again each time.
        m_model.Part().FindEventById(firstId)->Select();
        m_model.Part().FindEventById(tiedId)->Select();
        const std::string before = DumpModel(m_model.Midi());
        const int undos = m_history.GetUndoCount();
        ASSERT_TRUE(CutSelectedMidi(m_clipboard, m_model.Part(), keepClipboard));
        EXPECT_EQ(NotesFrom(0), (std::set<TNote>{{2, 240, 67, 120}}));
        EXPECT_NE(m_model.Track(1).GetEndOfTrack(), nullptr);
        EXPECT_EQ(m_history.GetUndoCount(), undos + 1);
        EXPECT_FALSE(m_clipboard.IsEmpty());
        const std::string after = DumpModel(m_model.Midi());
        ASSERT_TRUE(m_history.Undo());
        EXPECT_EQ(DumpModel(m_model.Midi()), before) << FirstDifference(DumpModel(m_model.Midi()), before);
        ASSERT_TRUE(m_history.Redo());
        EXPECT_EQ(DumpModel(m_model.Midi()), after);
        ASSERT_TRUE(m_history.Undo());
        m_history.DropRedoTail();
    }
    // Nothing selected: no step, nothing changed.
    m_model.Part().DeselectAll(true);
    const int undos = m_history.GetUndoCount();
    EXPECT_FALSE(CutSelectedMidi(m_clipboard, m_model.Part(), false));
    EXPECT_EQ(m_history.GetUndoCount(), undos);
}

TEST_F(MidiClipboardTest, PasteMergesReplacesInsertsAndMakesNewTracks) {
    // The content: two notes of track 1 and one of track 2 in bar 1, start 0 and length 240.
    AddNote(1, 0, 60, 240, true);
    AddNote(1, 240, 64, 240, true);
    AddNote(2, 120, 67, 120, true);
    ASSERT_TRUE(CopySelectedMidi(m_clipboard, m_model.Part()));
    EXPECT_EQ(m_clipboard.GetFirstTrack(), 1);
    EXPECT_EQ(m_clipboard.GetContentLength(), 240);
    // The content sounds for 480 ticks: a repetition follows the last one's notes, and a paste takes that room.
    EXPECT_EQ(m_clipboard.GetRepeatLength(), 480);
    m_model.Part().DeselectAll(true);
    // What lies at the target: a note of track 2 from before the range to well after it.
    AddNote(2, 840, 50, 840);

    const std::int32_t start = 2 * kBar;
    const struct {
        const char* name;
        int mode;
        int count;
        bool newTracks;
        int tracksAfter;
        std::set<TNote> notes;  // from bar 2 on
    } cases[] = {
        {"merge twice",
         CMidiClipboard::kPasteMerge,
         2,
         false,
         3,
         {{1, 960, 60, 240},
          {1, 1200, 64, 240},
          {1, 1440, 60, 240},
          {1, 1680, 64, 240},
          {2, 840, 50, 840},
          {2, 1080, 67, 120},
          {2, 1560, 67, 120}}},
        {"replace over a long note",
         CMidiClipboard::kPasteReplace,
         1,
         false,
         3,
         {{1, 960, 60, 240}, {1, 1200, 64, 240}, {2, 840, 50, 120}, {2, 1440, 50, 240}, {2, 1080, 67, 120}}},
        {"insert",
         CMidiClipboard::kPasteInsert,
         1,
         false,
         3,
         {{1, 960, 60, 240}, {1, 1200, 64, 240}, {2, 840, 50, 120}, {2, 1440, 50, 720}, {2, 1080, 67, 120}}},
        {"new tracks",
         CMidiClipboard::kPasteMerge,
         1,
         true,
         5,
         {{3, 960, 60, 240}, {3, 1200, 64, 240}, {4, 1080, 67, 120}, {2, 840, 50, 840}}},
    };
    const std::string path =
        (std::filesystem::temp_directory_path() / ("corv-clipboard-" + std::to_string(::getpid()) + ".mid")).string();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string before = DumpModel(m_model.Midi());
        const int undos = m_history.GetUndoCount();
        TMidiPasteRequest request;
        request.start = start;
        request.mode = c.mode;
        request.count = c.count;
        request.newTracks = c.newTracks;
        ASSERT_TRUE(PasteMidi(m_clipboard, m_model.Part(), request));
        EXPECT_EQ(m_model.Part().GetTrackCount(false), c.tracksAfter);
        EXPECT_EQ(NotesFrom(720), c.notes);
        EXPECT_EQ(m_history.GetUndoCount(), undos + 1);
        // The notes a file of the model plays are the pasted ones.
        if (std::filesystem::exists("/usr/bin/midicsv")) {
            CMidiFileWriter writer(m_model.Midi());
            ASSERT_TRUE(writer.Write(kModePerformed, path));
            EXPECT_EQ(NotesOfFile(path, 720), c.notes);
        }
        ASSERT_TRUE(m_history.Undo());
        EXPECT_EQ(DumpModel(m_model.Midi()), before) << FirstDifference(DumpModel(m_model.Midi()), before);
        m_history.DropRedoTail();
    }
    std::filesystem::remove(path);
    // One note alone has no content length: it lands on the start, and nothing else moves. Pasted three times
    // it plays three times, one note after the other, not three times on one tick.
    m_model.Part().DeselectAll(true);
    AddNote(1, 2400, 72, 60, true);
    ASSERT_TRUE(CopySelectedMidi(m_clipboard, m_model.Part()));
    EXPECT_EQ(m_clipboard.GetContentLength(), 0);
    EXPECT_EQ(m_clipboard.GetRepeatLength(), 60);
    TMidiPasteRequest request;
    request.start = 130;
    request.count = 3;
    ASSERT_TRUE(PasteMidi(m_clipboard, m_model.Part(), request));
    for (const std::int32_t at : {130, 190, 250})
        EXPECT_EQ(NotesFrom(130).count({1, at, 72, 60}), 1u) << "at " << at;
    request.count = 1;
    // Refusals leave no step: an empty clipboard, no repetition.
    CMidiClipboard empty;
    const int undos = m_history.GetUndoCount();
    EXPECT_FALSE(PasteMidi(empty, m_model.Part(), request));
    request.count = 0;
    EXPECT_FALSE(PasteMidi(m_clipboard, m_model.Part(), request));
    EXPECT_EQ(m_history.GetUndoCount(), undos);
}

// A copy whose last event is a program change, pasted at the part's end: the change lands in a new bar at the
// start of it (not on the end of the last bar, where only the end of track may stand), the file plays it there,
// and each track's end of track stands after what it received; undo puts everything back.
TEST_F(MidiClipboardTest, APasteAtThePartsEndStartsANewBarForItsLastEvent) {
    AddNote(1, 0, 60, kBar, true);
    auto* change = new CMidiProgramChange(m_model.Midi().NewObjectId());
    change->SetProgram(33);
    change->SetInstrument(m_organ);
    ASSERT_TRUE(m_model.Measure(1, 2).AddEvent(change));
    change->Select();
    const std::int32_t end = 6 * kBar;
    for (const int slot : {1, 2})
        m_model.Track(slot).SetEndOfTrack(end);
    ASSERT_TRUE(CopySelectedMidi(m_clipboard, m_model.Part()));
    ASSERT_EQ(m_clipboard.GetContentLength(), kBar);
    m_model.Part().DeselectAll(true);
    const std::string before = DumpModel(m_model.Midi());

    TMidiPasteRequest request;
    request.start = end;
    ASSERT_TRUE(PasteMidi(m_clipboard, m_model.Part(), request));
    EXPECT_EQ(NotesFrom(end), (std::set<TNote>{{1, end, 60, kBar}}));
    ASSERT_EQ(m_model.Part().GetSystemCount(), 8);
    const CMidiMeasure& last = m_model.Measure(7, 2);
    ASSERT_EQ(last.GetStartTick(), end + kBar);
    EXPECT_TRUE(std::any_of(last.GetEvents().begin(), last.GetEvents().end(), [](const CMidiTrackEvent* event) {
        return event->GetStatusByte() == kMidiProgramChange && event->GetOffset() == 0;
    }));
    for (const int slot : {1, 2})
        EXPECT_EQ(m_model.Track(slot).GetEndOfTrack()->GetTime(), end + kBar) << "track " << slot;
    if (std::filesystem::exists("/usr/bin/midicsv")) {
        test::CTempFolder folder;
        const std::string path = (folder / "pasted.mid").string();
        CMidiFileWriter writer(m_model.Midi());
        ASSERT_TRUE(writer.Write(kModePerformed, path));
        EXPECT_EQ(NotesOfFile(path, end), (std::set<TNote>{{1, end, 60, kBar}}));
        EXPECT_EQ(ProgramsOfFile(path, end), (std::multiset<TProgram>{{2, end + kBar, 3, 33}}));
    }
    ASSERT_TRUE(m_history.Undo());
    EXPECT_EQ(DumpModel(m_model.Midi()), before) << FirstDifference(DumpModel(m_model.Midi()), before);
}

// A file LilyPond wrote (two tracks, a program change on each channel, the last bar a chord and a whole note),
// copied whole and pasted at its end: its notes have no written lengths of their own, yet the copy plays every
// note at its length, the last bar's notes in a new bar, with the programs and instrument names of the
// original; undo gives the model back.
TEST_F(MidiClipboardTest, AFileCopiedWholeAndPastedAtItsEndPlaysTwice) {
    if (!std::filesystem::exists("/usr/bin/lilypond") || !std::filesystem::exists("/usr/bin/midicsv"))
        GTEST_SKIP() << "lilypond or midicsv is not installed";
    test::CTempFolder folder;
    const std::string made = (folder / "made.txt").string();
    ASSERT_EQ(std::system(("cd '" + folder.Path().string() +
                           "' && /usr/bin/lilypond -s '" CORV_TEST_DATA_DIR "/midi/tiny.ly' >'" + made + "' 2>&1")
                              .c_str()),
              0);
    const std::string source = (folder / "tiny-duo.midi").string();
    CMidiFileReader reader(source);
    ASSERT_TRUE(reader.Read(m_model.Midi()));
    CMidiPart& part = *m_model.Midi().GetPart(0);
    const std::int32_t end = 2 * 4 * m_model.Midi().GetDivision();  // two bars of 4/4
    std::multiset<std::string> namesBefore;
    const std::multiset<TProgram> programsBefore = ProgramsOfFile(source, 0, &namesBefore);
    const std::set<TNote> notesBefore = NotesOfFile(source, 0);
    ASSERT_EQ(notesBefore.size(), 9u);

    part.SelectAll(true);
    ASSERT_TRUE(CopySelectedMidi(m_clipboard, part));
    part.DeselectAll(true);
    const std::string before = DumpModel(m_model.Midi());
    TMidiPasteRequest request;
    request.start = end;
    ASSERT_TRUE(PasteMidi(m_clipboard, part, request));

    const std::string pasted = (folder / "pasted.mid").string();
    CMidiFileWriter writer(m_model.Midi());
    ASSERT_TRUE(writer.Write(kModePerformed, pasted));
    std::set<TNote> expected;
    std::multiset<TProgram> programs;
    for (const auto& [track, tick, key, length] : notesBefore)
        expected.emplace(track, tick + end, key, length);
    for (const auto& [track, tick, channel, program] : programsBefore)
        programs.emplace(track, tick + end, channel, program);
    EXPECT_EQ(NotesOfFile(pasted, end), expected);
    std::multiset<std::string> names;
    EXPECT_EQ(ProgramsOfFile(pasted, end, &names), programs);
    EXPECT_EQ(names, namesBefore);
    for (int slot = 1; slot < part.GetTrackCount(false); ++slot)
        EXPECT_EQ(part.GetTrack(slot)->GetEndOfTrack()->GetTime(), 2 * end) << "track " << slot;

    ASSERT_TRUE(m_history.Undo());
    EXPECT_EQ(DumpModel(m_model.Midi()), before) << FirstDifference(DumpModel(m_model.Midi()), before);

    // Pasted twice, the second copy starts where the first one's whole-note chord ends, not a bar earlier on
    // top of it; inserted at the second bar, the second bar moves past both pasted bars.
    EXPECT_EQ(m_clipboard.GetRepeatLength(), end);
    request.count = 2;
    ASSERT_TRUE(PasteMidi(m_clipboard, part, request));
    ASSERT_TRUE(writer.Write(kModePerformed, pasted));
    expected.clear();
    for (const auto& [track, tick, key, length] : notesBefore) {
        expected.emplace(track, tick + end, key, length);
        expected.emplace(track, tick + 2 * end, key, length);
    }
    EXPECT_EQ(NotesOfFile(pasted, end), expected);
    ASSERT_TRUE(m_history.Undo());
    EXPECT_EQ(DumpModel(m_model.Midi()), before) << FirstDifference(DumpModel(m_model.Midi()), before);

    const std::int32_t bar = end / 2;
    request.count = 1;
    request.start = bar;
    request.mode = CMidiClipboard::kPasteInsert;
    ASSERT_TRUE(PasteMidi(m_clipboard, part, request));
    ASSERT_TRUE(writer.Write(kModePerformed, pasted));
    expected.clear();
    for (const auto& [track, tick, key, length] : notesBefore) {
        expected.emplace(track, tick < bar ? tick : tick + end, key, length);
        expected.emplace(track, tick + bar, key, length);
    }
    EXPECT_EQ(NotesOfFile(pasted, 0), expected);
    ASSERT_TRUE(m_history.Undo());
    EXPECT_EQ(DumpModel(m_model.Midi()), before) << FirstDifference(DumpModel(m_model.Midi()), before);
}

// A part twinned with a score: the pasted and cut notes are carried into the score, and undo gives the score's
// bytes back.
class MidiClipboardScoreTest : public test::CScoreMidiFixture {
protected:
    MidiClipboardScoreTest() {
        EXPECT_TRUE(m_midi.SetDivision(480));
        m_document.m_recorder = &m_doc.m_recorder;
    }
    // Key and quarter of every head of the bar, in time order.
    std::vector<std::pair<int, double>> Heads(int bar) {
        std::vector<std::pair<int, double>> heads;
        for (CMeasureChunk* chunk : Bar(bar).GetChunks()) {
            auto* event = dynamic_cast<CVerticalEventChunk*>(chunk);
            for (int slot = 0; event && slot < CVerticalEventChunk::kVoiceSlots; ++slot) {
                if (auto* chord = dynamic_cast<CStemChunk*>(event->GetVoiceChunk(slot))) {
                    for (CNoteChunk* head : chord->GetNotes())
                        heads.emplace_back(head->GetMidiKey(false),
                                           event->GetTime() * 4.0 / Bar(bar).GetMeasureLength());
                }
            }
        }
        return heads;
    }
    CMidiClipboard m_clipboard;
};

TEST_F(MidiClipboardScoreTest, PasteAndCutReachTheScore) {
    AddChord(0, {test::kC4});
    AddChord(0, {test::kE4});
    m_twins.BuildFromScore(&m_doc.m_score);
    for (CMidiTrackEvent* event : MidiBar(0).GetEvents()) {
        if (dynamic_cast<CMidiNote*>(event))
            event->Select();
    }
    CMidiPart& part = *MidiBar(0).GetTrack()->GetPart();
    ASSERT_TRUE(CopySelectedMidi(m_clipboard, part));
    const std::vector<std::uint8_t> before = test::SnapshotScore(m_doc.m_score);
    ASSERT_EQ(Heads(0), (std::vector<std::pair<int, double>>{{60, 0}, {64, 1}}));

    // The copy goes on in the same bar, two beats later.
    TMidiPasteRequest request;
    request.start = 2 * 480;
    ASSERT_TRUE(PasteMidi(m_clipboard, part, request));
    const std::vector<std::pair<int, double>> pasted{{60, 0}, {64, 1}, {60, 2}, {64, 3}};
    EXPECT_EQ(Heads(0), pasted);
    EXPECT_EQ(m_doc.m_history.GetUndoCount(), 1);
    ASSERT_TRUE(m_doc.m_history.Undo());
    EXPECT_EQ(test::SnapshotScore(m_doc.m_score), before);
    ASSERT_TRUE(m_doc.m_history.Redo());
    EXPECT_EQ(Heads(0), pasted);
    ASSERT_TRUE(m_doc.m_history.Undo());
    m_doc.m_history.DropRedoTail();

    // Cut of the second note of the bar.
    part.DeselectAll(true);
    for (CMidiTrackEvent* event : MidiBar(0).GetEvents()) {
        if (auto* note = dynamic_cast<CMidiNote*>(event); note && note->GetKey() == 64)
            note->Select();
    }
    ASSERT_TRUE(CutSelectedMidi(m_clipboard, part, false));
    EXPECT_EQ(Heads(0), (std::vector<std::pair<int, double>>{{60, 0}}));
    ASSERT_TRUE(m_doc.m_history.Undo());
    EXPECT_EQ(test::SnapshotScore(m_doc.m_score), before);
}

// The MIDI window's Cut of a whole bar of a staff's track, its program change at the start among the selected
// events: the bar's notes leave the score, the program change stays as long as the staff's later notes play its
// instrument, and one undo gives the score's bytes back. Cutting the rest leaves no note of the instrument, and
// the program change goes with the last one.
TEST_F(MidiClipboardScoreTest, TheCutCommandKeepsTheStaffsOwnProgramChange) {
    AddChord(0, {test::kC4});
    AddChord(1, {test::kE4});
    m_twins.BuildFromScore(&m_doc.m_score);
    CMidiTrack& track = *MidiBar(0).GetTrack();
    CMidiInstrument* instrument = Staff().GetVoice(0);
    const CMidiProgramChange* own = track.FindAutoProgramChange(instrument);
    ASSERT_NE(own, nullptr);
    const std::int32_t ownId = own->GetId();
    ASSERT_EQ(own->GetMidiMeasure(), &MidiBar(0));
    const std::vector<std::uint8_t> before = test::SnapshotScore(m_doc.m_score);

    CMidiPart& part = *track.GetPart();
    part.DeselectAll(true);
    for (CMidiTrackEvent* event : MidiBar(0).GetEvents())
        event->Select();
    ASSERT_TRUE(CutSelectedMidi(m_clipboard, part, false));
    EXPECT_TRUE(Heads(0).empty());
    EXPECT_EQ(Heads(1), (std::vector<std::pair<int, double>>{{64, 0}}));
    EXPECT_NE(MidiBar(0).FindEvent(ownId), nullptr) << "the staff's own program change stays";
    EXPECT_EQ(track.FindAutoProgramChange(instrument), MidiBar(0).FindEvent(ownId));
    ASSERT_TRUE(m_doc.m_history.Undo());
    EXPECT_EQ(test::SnapshotScore(m_doc.m_score), before);
    EXPECT_NE(track.FindAutoProgramChange(instrument), nullptr);
    m_doc.m_history.DropRedoTail();

    part.SelectAll(true);
    ASSERT_TRUE(CutSelectedMidi(m_clipboard, part, false));
    EXPECT_TRUE(Heads(0).empty());
    EXPECT_TRUE(Heads(1).empty());
    EXPECT_EQ(track.FindAutoProgramChange(instrument), nullptr);
    ASSERT_TRUE(m_doc.m_history.Undo());
    EXPECT_EQ(test::SnapshotScore(m_doc.m_score), before);
    EXPECT_NE(track.FindAutoProgramChange(instrument), nullptr);
}

// The staff's track sends its instrument's program from its start through a program change that follows the
// instrument: the clipboard's cut of everything in the bar takes the notes and a program change with a program
// of its own, and leaves that one.
TEST_F(MidiClipboardScoreTest, ACutKeepsTheStaffTracksOwnProgramChange) {
    AddChord(0, {test::kC4});
    AddChord(0, {test::kE4});
    m_twins.BuildFromScore(&m_doc.m_score);
    CMidiInstrument* instrument = Staff().GetVoice(0);
    ASSERT_NE(instrument, nullptr);
    std::int32_t ids[2] = {};
    for (const bool follows : {true, false}) {
        auto* change = new CMidiProgramChange(m_midi.NewObjectId());
        change->SetFollowInstrument(follows);
        change->SetProgram(12);
        ASSERT_TRUE(MidiBar(0).AddEvent(change));
        change->SetInstrument(instrument);
        ids[follows ? 0 : 1] = change->GetId();
    }
    CMidiPart& part = *MidiBar(0).GetTrack()->GetPart();
    part.SelectAll(true);
    part.TakeSelectionAll(true);
    const int undos = m_doc.m_history.GetUndoCount();

    ASSERT_TRUE(m_clipboard.Cut(part));
    EXPECT_TRUE(NotesOf(MidiBar(0)).empty());
    ASSERT_NE(MidiBar(0).FindEvent(ids[0]), nullptr);
    EXPECT_EQ(dynamic_cast<CMidiEvent*>(MidiBar(0).FindEvent(ids[0]))->GetInstrument(), instrument);
    EXPECT_EQ(MidiBar(0).FindEvent(ids[1]), nullptr);
    EXPECT_EQ(m_doc.m_history.GetUndoCount(), undos + 1);
    // The twin's notes are the score's to bring back (the command re-syncs); the user's change comes back.
    ASSERT_TRUE(m_doc.m_history.Undo());
    EXPECT_NE(MidiBar(0).FindEvent(ids[1]), nullptr);
}

}  // namespace
}  // namespace corv
