/*
 * Feeds hand-built MIDI files to the reader and checks the model that comes out: its tracks, bars
 * and events. A typical case hands its bytes to TRead, which reads them in its constructor, then
 * asserts ok and looks at the events of one track. The first chunk fills slot 0, the conductor
 * track, and later chunks fill slots 1 and up. Times in the bytes are deltas, while events in the
 * model hold ticks summed from the start of the track. Damaged input must end in a known message
 * and a model without parts.
 */
#include "midi/CMidiFileReader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <unordered_set>
#include <vector>

#include "base/StringTable.h"
#include "doctables/CMidiInstrument.h"
#include "midi/CMidiControlEvent.h"
#include "midi/CMidiDurationEndEvent.h"
#include "midi/CMidiFileWriter.h"
#include "midi/CMidiMetaEvent.h"
#include "midi/CMidiMetaText.h"
#include "midi/CMidiNote.h"
#include "midi/CMidiProgramChange.h"
#include "midi/CMidiSysExEvent.h"
#include "midi/CMidiTempo.h"
#include "midi/CMidiTimeSignature.h"
#include "midi/MidiStatus.h"
#include "midi/MidiStrings.h"
#include "midi/MidiTestModel.h"
#include "midi/SmfBytes.h"

namespace corv {
namespace {

using test::Smf;
using test::TBytes;

// A model in a test document, filled from bytes.
struct TRead {
    // The document is set before Read, so the model has it while the reader fills it. The whole
    // read happens here, while the caller's array, which may be a temporary, still exists.
    explicit TRead(const TBytes& bytes) : reader(bytes.size(), bytes.data()) {
        midi.SetDocument(&document);
        ok = reader.Read(midi);
    }
    // This body runs before the members are destroyed in reverse order (reader, midi, document),
    // so the parts go while the document is still alive. Keep document declared ahead of midi.
    ~TRead() { midi.RemoveAllParts(); }

    // Walks the bars in order, so the list runs from the start of the track to its end and keeps
    // the order inside each bar. The pointers lead into the model and are valid only as long as
    // this TRead. GetPart's result is used unchecked, so assert ok and a part first.
    std::vector<CMidiTrackEvent*> Events(int slot, int part = 0) const {
        std::vector<CMidiTrackEvent*> events;
        const CMidiTrack* track = midi.GetPart(part)->GetTrack(slot);
        for (int m = 0; m < track->GetMeasureCount(); ++m) {
            for (CMidiTrackEvent* event : track->GetMeasure(m)->GetEvents())
                events.push_back(event);
        }
        return events;
    }
    template <class T>
    std::vector<T*> Of(int slot, int part = 0) const {
        std::vector<T*> found;
        for (CMidiTrackEvent* event : Events(slot, part)) {
            if (auto* typed = dynamic_cast<T*>(event))
                found.push_back(typed);
        }
        return found;
    }
    std::string Message() const { return reader.GetMessage(); }

    test::CMidiTestDocument document;
    CMidi midi;
    CMidiFileReader reader;
    bool ok = false;
};

std::string Text(int id) {
    return std::string(GetString(id));
}

// Delta 0, meta status, type 0x2F for end of track, length 0. With delta 0 the track ends at the
// tick of the event before it.
const TBytes kEnd = {0x00, 0xFF, 0x2F, 0x00};

TBytes Join(std::initializer_list<TBytes> parts) {
    TBytes bytes;
    for (const TBytes& part : parts)
        bytes.insert(bytes.end(), part.begin(), part.end());
    return bytes;
}

// The caps on events and measures grow with the file: a file of real events (each at least a delta time and a
// data byte) never reaches the event cap, and small files keep the fixed caps that refuse hostile ones.
TEST(CMidiFileReaderTest, TheEventAndMeasureCapsGrowWithTheFile) {
    // Past the fixed caps, events get half the file's bytes and measures an eighth: 5,900,000
    // bytes give 2,950,000 and 737,500. A bare 14-byte header and a file of 1 << 20 bytes still
    // get the fixed caps.
    const struct {
        std::size_t bytes;
        std::int64_t events;
        std::int64_t measures;
    } cases[] = {
        {14, CMidiFileReader::kMaxEvents, CMidiFileReader::kMaxMeasures},
        {1u << 20, CMidiFileReader::kMaxEvents, CMidiFileReader::kMaxMeasures},
        {5'900'000, 2'950'000, 737'500},
        {CMidiFileBuffer::kMaxFileSize, 1 << 25, 1 << 23},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(CMidiFileReader::MaxEvents(c.bytes), c.events);
        EXPECT_EQ(CMidiFileReader::MaxMeasures(c.bytes), c.measures);
        EXPECT_GE(CMidiFileReader::MaxEvents(c.bytes), static_cast<std::int64_t>(c.bytes) / 2);
    }
}

TEST(CMidiFileReaderTest, AHeaderWithoutTracksGivesAnEmptyModel) {
    TRead read(test::SmfHeader(1, 0, 96));
    EXPECT_TRUE(read.ok);
    EXPECT_EQ(read.midi.GetPartCount(), 0);
    EXPECT_EQ(read.midi.GetDivision(), 96);
}

// Fifty thousand note-ons of one key at tick 0, none released, the end of track a beat later: every note
// sounds to the end of track with an end event of its own, and the file written from that model reads back
// the same. Placing each end as its note closes made this read take minutes.
TEST(CMidiFileReaderTest, FiftyThousandHeldNotesOfOneKeyEachEndAtTheEndOfTrack) {
    static constexpr std::size_t kNotes = 50'000;
    // Only the first note-on carries status 0x90; the others rely on running status and take three
    // bytes each: delta, key, velocity.
    TBytes events = {0x00, 0x90, 60, 100};
    for (std::size_t i = 1; i < kNotes; ++i)
        events.insert(events.end(), {0x00, 60, 100});
    events.insert(events.end(), {0x83, 0x60, 0xFF, 0x2F, 0x00});  // delta 480
    // A fatal assertion in here leaves just the lambda, so the test body still goes on to its next
    // step.
    const auto expectHeldNotes = [](const TRead& read) {
        ASSERT_TRUE(read.ok) << read.Message();
        const std::vector<CMidiTrackEvent*> all = read.Events(1);
        // 50,000 notes, their 50,000 ends and the end of track make 100,001 events. The ends share
        // tick 480 with the end of track and must stand before it.
        ASSERT_EQ(all.size(), 2 * kNotes + 1);
        std::unordered_set<const CMidiDurationEvent*> notes;
        std::unordered_set<const CMidiDurationEvent*> ended;
        for (std::size_t i = 0; i < all.size(); ++i) {
            if (i < kNotes) {
                const auto* note = dynamic_cast<const CMidiNote*>(all[i]);
                ASSERT_NE(note, nullptr) << i;
                ASSERT_TRUE(note->GetKey() == 60 && note->GetVelocity() == 100 && note->GetTime() == 0 &&
                            note->GetDuration() == 480 && !note->GetTieNext())
                    << i;
                notes.insert(note);
            } else if (i < 2 * kNotes) {
                const auto* end = dynamic_cast<const CMidiDurationEndEvent*>(all[i]);
                ASSERT_NE(end, nullptr) << i;
                ASSERT_EQ(end->GetTime(), 480) << i;
                ASSERT_EQ(end->GetOwner()->GetEndEvent(), end) << i;
                ended.insert(end->GetOwner());
            }
        }
        EXPECT_EQ(notes.size(), kNotes);
        // Equal sets prove that no two ends share an owner: a shared one would leave ended smaller
        // than notes.
        EXPECT_EQ(ended, notes);
        EXPECT_EQ(all.back()->GetStatusByte(), kMidiMeta);
        EXPECT_EQ(all.back()->GetTime(), 480);
    };
    TRead read(Smf(1, 480, {kEnd, events}));
    expectHeldNotes(read);

    CMidiFileWriter writer(read.midi);
    ASSERT_TRUE(writer.Build(kModePerformed));
    const TBytes written = writer.GetBytes();
    const TRead again(written);
    expectHeldNotes(again);
}

// A program change or a pedal read after a note-on of the same tick still takes its place before the note, as
// the measure's order of one time says, whether or not the note is still sounding when it is read.
TEST(CMidiFileReaderTest, EventsOfTheTickOfASoundingNoteKeepTheMeasureOrder) {
    // The bytes put the note-on first, the other event second at the same tick, and the note-off
    // 0x60 = 96 ticks later. In the model the other event must come first, then the note, then its
    // end at tick 96.
    const struct {
        TBytes afterNoteOn;
        int status;
    } cases[] = {
        {{0x00, 0xC0, 5}, kMidiProgramChange},
        {{0x00, 0xB0, 64, 127}, kMidiControlChange},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        TRead read(Smf(1, 120, {kEnd, Join({{0x00, 0x90, 60, 100}, c.afterNoteOn, {0x60, 0x80, 60, 0}, kEnd})}));
        ASSERT_TRUE(read.ok) << read.Message();
        const std::vector<CMidiTrackEvent*> events = read.Events(1);
        ASSERT_GE(events.size(), 3u);
        EXPECT_EQ(events[0]->GetStatusByte(), c.status);
        EXPECT_NE(dynamic_cast<CMidiNote*>(events[1]), nullptr);
        EXPECT_NE(dynamic_cast<CMidiDurationEndEvent*>(events[2]), nullptr);
        EXPECT_EQ(events[2]->GetTime(), 96);
    }
}

TEST(CMidiFileReaderTest, FormatZeroPutsEveryEventIntoTheConductorTrack) {
    TRead read(Smf(0, 120, {Join({{0x00, 0x90, 60, 100, 0x78, 0x80, 60, 0}, {0x00, 0xC3, 5}, kEnd})}));
    ASSERT_TRUE(read.ok) << read.Message();
    EXPECT_EQ(read.midi.GetFileFormat(), 0);
    ASSERT_EQ(read.midi.GetPartCount(), 1);
    // This count leaves out the conductor track: it is 0 although track 0 holds the note and the
    // program change.
    EXPECT_EQ(read.midi.GetPart(0)->GetTrackCount(true), 0);
    const auto notes = read.Of<CMidiNote>(0);
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0]->GetDuration(), 120);
    EXPECT_EQ(read.Of<CMidiProgramChange>(0).size(), 1u);
}

TEST(CMidiFileReaderTest, NoteOffsCloseTheLatestOpenNoteOfTheirKeyAndRunningStatusHolds) {
    // Two overlapping notes of key 60 (the second closed first, by a note-on of velocity 0 in running status).
    TRead read(Smf(1, 120, {kEnd, Join({{0x00, 0x90, 60, 100, 0x0A, 60, 90, 0x0A, 60, 0, 0x0A, 0x80, 60, 30}, kEnd})}));
    ASSERT_TRUE(read.ok) << read.Message();
    // The deltas put the events at ticks 0, 10, 20 and 30. The velocity-0 note-on at 20 closes the
    // note opened at 10, and the note-off at 30 closes the one opened at 0. A velocity-0 note-on
    // carries no release velocity, so that note gets 64, the MIDI default.
    const auto notes = read.Of<CMidiNote>(1);
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_EQ(notes[0]->GetTime(), 0);
    EXPECT_EQ(notes[0]->GetDuration(), 30);
    EXPECT_EQ(notes[0]->GetOffVelocity(), 30);
    EXPECT_EQ(notes[1]->GetTime(), 10);
    EXPECT_EQ(notes[1]->GetDuration(), 10);
    EXPECT_EQ(notes[1]->GetOffVelocity(), 64);
}

TEST(CMidiFileReaderTest, ANoteOpenAtTheEndOfTrackEndsThereAndLongNotesBecomeTieChains) {
    // Division 120 in 4/4: a bar is 480 ticks; the note sounds from 0 to 1000.
    TRead read(Smf(1, 120, {kEnd, Join({{0x00, 0x91, 64, 77}, {0x87, 0x68, 0xFF, 0x2F, 0x00}})}));
    ASSERT_TRUE(read.ok) << read.Message();
    // Delta 0x87 0x68 is 7 * 128 + 104 = 1000. Cut at the bar lines, the note becomes three tied
    // pieces: 0 to 480, 480 to 960 and 960 to 1000.
    const auto notes = read.Of<CMidiNote>(1);
    ASSERT_EQ(notes.size(), 3u);
    EXPECT_EQ(notes[0]->GetTieChainLength(kModePerformed), 1000);
    EXPECT_EQ(notes[0]->GetTieNext(), notes[1]);
    // No note-off supplied a release velocity, so the last piece takes the note-on's 77.
    EXPECT_EQ(notes[2]->GetOffVelocity(), 77);
    EXPECT_EQ(notes[2]->GetChainEndEvent()->GetTime(), 1000);
    EXPECT_EQ(read.midi.GetPart(0)->GetTrack(1)->GetEndOfTrack()->GetTime(), 1000);
}

TEST(CMidiFileReaderTest, AFineControllerAtTheSameTickJoinsItsCoarseController) {
    TRead read(Smf(1, 120, {kEnd, Join({{0x00, 0xB2, 7, 100, 0x00, 0xB2, 39, 5, 0x10, 0xB2, 39, 6}, kEnd})}));
    ASSERT_TRUE(read.ok) << read.Message();
    // Controller 39 is the fine half of controller 7 (7 + 32). At tick 0 the two merge into one
    // 14-bit value, 100 * 128 + 5 = 12805. The 39 at tick 16 has no coarse partner at its own tick
    // and stays a separate event.
    const auto controls = read.Of<CMidiControlEvent>(1);
    ASSERT_EQ(controls.size(), 2u);
    EXPECT_EQ(controls[0]->GetController(), 7);
    EXPECT_EQ(controls[0]->GetValue(), 100 << 7 | 5);
    // The mask drops the top byte. The rest is packed with the status lowest, then the controller,
    // then the coarse value 100 without the fine 5.
    EXPECT_EQ(controls[0]->GetMessage(1) & 0xFFFFFFu, 0xB2u | 7u << 8 | 100u << 16);
    EXPECT_EQ(controls[1]->GetController(), 39);
    EXPECT_EQ(controls[1]->GetTime(), 16);
}

TEST(CMidiFileReaderTest, EveryChangeToAnotherProgramStartsANewInstrumentForTheChannel) {
    TRead read(
        Smf(1, 120, {kEnd, Join({{0x00, 0xC3, 0, 0x00, 0x93, 60, 90, 0x10, 0xC3, 5, 0x00, 0x93, 62, 90}, kEnd})}));
    ASSERT_TRUE(read.ok) << read.Message();
    // The checks compare instrument objects, not just program numbers. Program 5 must get a new
    // object, because changing the first one would also change the note already played with it.
    // Neither note is released, and the second, which starts on the tick of the end of track, is
    // still kept.
    const auto programs = read.Of<CMidiProgramChange>(1);
    const auto notes = read.Of<CMidiNote>(1);
    ASSERT_EQ(programs.size(), 2u);
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_EQ(programs[0]->GetInstrument(), notes[0]->GetInstrument());
    EXPECT_NE(programs[1]->GetInstrument(), notes[0]->GetInstrument());
    EXPECT_EQ(notes[1]->GetInstrument(), programs[1]->GetInstrument());
    EXPECT_EQ(notes[1]->GetInstrument()->GetProgram(), 5);
    EXPECT_EQ(notes[1]->GetInstrument()->GetChannel(), 3);
    EXPECT_EQ(programs[0]->GetProgram(), 0);
    EXPECT_EQ(programs[1]->GetProgram(), 5);
}

TEST(CMidiFileReaderTest, ATimeSignatureOpensItsBarOrTheNextWhenPastTheMiddle) {
    // Division 120: 3/4 at tick 5 stays in bar 1; 2/4 at tick 360+300 (past the middle of a 360-tick bar)
    // starts bar 3 (tick 720).
    TRead read(Smf(1, 120,
                   {Join({{0x05, 0xFF, 0x58, 4, 3, 2, 24, 8}, {0x85, 0x0F, 0xFF, 0x58, 4, 2, 2, 24, 8}, kEnd}),
                    Join({{0x00, 0x90, 60, 1, 0x86, 0x00, 0x80, 60, 0}, kEnd})}));
    ASSERT_TRUE(read.ok) << read.Message();
    const CMidiPart& part = *read.midi.GetPart(0);
    // The second delta, 0x85 0x0F, is 655, so that signature lies at tick 660. Bar 2 runs from 360
    // to 720 with its middle at 540, hence the move to 720. The note lasts 0x86 0x00 = 768 ticks
    // and so reaches into bar 3.
    ASSERT_GE(part.GetSystemCount(), 3);
    EXPECT_EQ(part.GetSystem(0)->GetNumerator(), 3);
    EXPECT_EQ(part.GetSystem(1)->GetNumerator(), 3);
    EXPECT_EQ(part.GetSystem(2)->GetNumerator(), 2);
    EXPECT_EQ(part.GetSystem(2)->GetStartTick(), 720);
    const auto signatures = read.Of<CMidiTimeSignature>(0);
    ASSERT_EQ(signatures.size(), 2u);
    EXPECT_EQ(signatures[1]->GetTime(), 720);
}

TEST(CMidiFileReaderTest, MetaAndSystemEventsKeepTheirValues) {
    const TBytes conductor = Join({{0x00, 0xFF, 0x51, 3, 0x07, 0xA1, 0x20},
                                   {0x00, 0xFF, 0x59, 2, 0xF7, 1},
                                   {0x00, 0xFF, 0x59, 2, 12, 5},
                                   {0x00, 0xFF, 0x03, 4, 'S', 'o', 'n', 'g'},
                                   // A sequence number with a longer stated length: the rest is skipped.
                                   {0x00, 0xFF, 0x00, 4, 0x01, 0x02, 0x03, 0x04},
                                   {0x00, 0xF0, 3, 0x7E, 0x09, 0xF7},
                                   {0x00, 0xF7, 2, 0xF3, 0x05},
                                   {0x00, 0xFF, 0x7F, 2, 0xAA, 0xBB},
                                   kEnd});
    TRead read(Smf(1, 96, {conductor}));
    ASSERT_TRUE(read.ok) << read.Message();
    const auto tempos = read.Of<CMidiTempo>(0);
    ASSERT_EQ(tempos.size(), 1u);
    EXPECT_EQ(tempos[0]->GetTempo(), 500000);
    const auto keys = read.Of<CMidiMetaKeySignature>(0);
    // 0xF7 is read as a signed byte, -9, and limited to -7; 12 is limited to 7. Mode 5 is neither
    // major (0) nor minor (1) and becomes 0.
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(keys[0]->GetKey(), -7);
    EXPECT_EQ(keys[0]->GetMode(), 1);
    EXPECT_EQ(keys[1]->GetKey(), 7);
    EXPECT_EQ(keys[1]->GetMode(), 0);
    EXPECT_EQ(read.midi.GetPart(0)->GetTrack(0)->GetName(), "Song");
    const auto numbers = read.Of<CMidiMetaNumber>(0);
    ASSERT_EQ(numbers.size(), 1u);
    EXPECT_EQ(numbers[0]->GetValue(), 0x0102u);
    const auto sysex = read.Of<CMidiSysExEvent>(0);
    // After 0xF0 the data leaves out the status byte but keeps the closing 0xF7. After 0xF7 the
    // event takes its type from the first data byte, 0xF3, which also stays in the data.
    ASSERT_EQ(sysex.size(), 2u);
    EXPECT_EQ(sysex[0]->GetData(), (std::vector<std::uint8_t>{0x7E, 0x09, 0xF7}));
    EXPECT_EQ(sysex[1]->GetType(), 0xF3);
    EXPECT_EQ(sysex[1]->GetData(), (std::vector<std::uint8_t>{0xF3, 0x05}));
    const auto data = read.Of<CMidiMetaData>(0);
    ASSERT_EQ(data.size(), 1u);
    EXPECT_EQ(data[0]->GetType(), 0x7F);
    EXPECT_EQ(data[0]->GetData(), (std::vector<std::uint8_t>{0xAA, 0xBB}));
}

TEST(CMidiFileReaderTest, AnRmidFileIsReadFromItsDataChunkAndOddSubChunksSkipTheirPadByte) {
    const TBytes smf = Smf(1, 120, {Join({{0x00, 0x90, 60, 100, 0x10, 0x80, 60, 0}, kEnd})});
    for (const std::uint32_t listSize : {20u, 21u}) {
        SCOPED_TRACE(listSize);
        // The RIFF size is left at 0, so the read must succeed without relying on it.
        TBytes bytes = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'R', 'M', 'I', 'D', 'L', 'I', 'S', 'T'};
        for (int i = 0; i < 4; ++i)
            bytes.push_back(static_cast<std::uint8_t>(listSize >> (8 * i)));
        // RIFF pads an odd chunk to an even length without counting the pad byte in its size: 21
        // stated bytes take up 22. Skipping only 21 would look for the next tag one byte early and
        // miss "data".
        bytes.insert(bytes.end(), listSize + (listSize & 1), 'x');
        bytes.insert(bytes.end(), {'d', 'a', 't', 'a'});
        for (int i = 0; i < 4; ++i)
            bytes.push_back(static_cast<std::uint8_t>(smf.size() >> (8 * i)));
        bytes.insert(bytes.end(), smf.begin(), smf.end());
        TRead read(bytes);
        ASSERT_TRUE(read.ok) << read.Message();
        EXPECT_EQ(read.Of<CMidiNote>(0).size(), 1u);
    }
}

TEST(CMidiFileReaderTest, DamagedFilesAreRefusedWithTheirMessageAndLeaveNoParts) {
    // Division 1 makes a 4/4 bar only 4 ticks long, so a few bytes are enough to pass the limits
    // on bars. Delta 0xFF 0xFF 0xFF 0x7F is 268,435,455 ticks, some 67 million bars; 0xA0 0x68 is
    // 4200 ticks, or 1050 bars, just over 1024. The overlong meta event claims 33,554,431 bytes
    // with one present, the system exclusive 127 with two.
    const struct {
        const char* name;
        TBytes bytes;
        int message;  // 0: no message of its own
    } cases[] = {
        {"short file", {'M', 'T', 'h', 'd'}, kStrMidiFileMissing},
        {"no header", Join({{'M', 'T', 'r', 'k', 0, 0, 0, 6}, {0, 1, 0, 1, 0, 96}}), kStrMidiNotMidiFile},
        {"header too short", {'M', 'T', 'h', 'd', 0, 0, 0, 4, 0, 1, 0, 1, 0, 96}, kStrMidiNotMidiFile},
        {"division 0", Smf(1, 0, {kEnd}), kStrMidiNotMidiFile},
        {"SMPTE division", Smf(1, 0xE728, {kEnd}), kStrMidiNotMidiFile},
        {"missing track", test::SmfHeader(1, 2, 96), kStrMidiWrongTrackHeader},
        {"data byte without status", Smf(1, 96, {Join({{0x00, 60, 100}, kEnd})}), kStrMidiWrongStatusByte},
        {"system real-time status", Smf(1, 96, {Join({{0x00, 0xF8}, kEnd})}), kStrMidiWrongStatusByte},
        {"meta longer than the file", Smf(1, 96, {{0x00, 0xFF, 0x01, 0x8F, 0xFF, 0xFF, 0x7F, 'a'}}),
         kStrMidiUnexpectedEnd},
        {"system exclusive longer than the file", Smf(1, 96, {{0x00, 0xF0, 0x7F, 1, 2}}), kStrMidiUnexpectedEnd},
        {"note cut off", Smf(1, 96, {{0x00, 0x90, 60}}), kStrMidiUnexpectedEnd},
        {"piece too long", Smf(1, 1, {Join({{0x00, 0x90, 60, 100, 0xFF, 0xFF, 0xFF, 0x7F, 0x80, 60, 0}, kEnd})}),
         kStrMidiFileTooLarge},
        {"note held across more than 1024 bars", Smf(1, 1, {{0x00, 0x90, 60, 100, 0xA0, 0x68, 0xFF, 0x2F, 0x00}}),
         kStrMidiFileTooLarge},
        {"RIFF without RMID", {'R', 'I', 'F', 'F', 4, 0, 0, 0, 'W', 'A', 'V', 'E'}, 0},
        {"RMID without data",
         {'R', 'I', 'F', 'F', 4, 0, 0, 0, 'R', 'M', 'I', 'D', 'L', 'I', 'S', 'T', 2, 0, 0, 0, 1, 2},
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TRead read(c.bytes);
        EXPECT_FALSE(read.ok);
        // Several cases fail inside a track chunk, after reading has begun; even then no half-read
        // part may stay in the model.
        EXPECT_EQ(read.midi.GetPartCount(), 0);
        EXPECT_EQ(read.Message(), c.message ? Text(c.message) : "");
    }
}

TEST(CMidiFileReaderTest, AChunkWhoseTicksRunPastThe32BitRangeIsDroppedAndTheOthersRead) {
    // At division 0x7FFF a bar is 131068 ticks, so 2^31 ticks stay within the cap on bars; the ninth delta of
    // 0x0FFFFFFF takes the chunk past 2^31.
    TBytes runaway = {0x00, 0xFF, 0x01, 0x00};
    // The first text stands at tick 0. Eight deltas reach 2,147,483,640, just below 2^31; the
    // ninth would reach 2,415,919,095.
    for (int i = 0; i < 9; ++i)
        runaway.insert(runaway.end(), {0xFF, 0xFF, 0xFF, 0x7F, 0xFF, 0x01, 0x00});
    TRead read(Smf(1, 0x7FFF, {kEnd, runaway, Join({{0x00, 0x90, 60, 100, 0x10, 0x80, 60, 0}, kEnd})}));
    // Dropping a chunk does not fail the read: ok stays true and the message serves as a warning.
    ASSERT_TRUE(read.ok) << read.Message();
    EXPECT_TRUE(read.reader.HasDroppedTrack());
    EXPECT_EQ(read.Message(), Text(kStrMidiTrackDropped));
    // The text at tick 0 and the eight within range: what was read before the overflow stays in
    // the track.
    EXPECT_EQ(read.Of<CMidiMetaText>(1).size(), 9u);
    EXPECT_EQ(read.Of<CMidiNote>(2).size(), 1u);
}

TEST(CMidiFileReaderTest, ATimeSignatureTheSystemCannotTakeLeavesTheOneInForce) {
    // Numerator 0 is refused; a denominator power of 9 is read as 7 (3/128).
    TRead read(Smf(1, 120,
                   {Join({{0x00, 0xFF, 0x58, 4, 0, 2, 24, 8}, kEnd}),
                    Join({{0x00, 0x90, 60, 1, 0x83, 0x60, 0x80, 60, 0}, kEnd})}));
    ASSERT_TRUE(read.ok) << read.Message();
    EXPECT_EQ(read.midi.GetPart(0)->GetSystem(0)->GetNumerator(), 4);
    EXPECT_EQ(read.midi.GetPart(0)->GetSystem(0)->GetDenominator(), 4);

    TRead power(Smf(1, 120, {Join({{0x00, 0xFF, 0x58, 4, 3, 9, 24, 8}, kEnd})}));
    ASSERT_TRUE(power.ok) << power.Message();
    EXPECT_EQ(power.midi.GetPart(0)->GetSystem(0)->GetNumerator(), 3);
    EXPECT_EQ(power.midi.GetPart(0)->GetSystem(0)->GetDenominator(), 128);
}

// Truncating a file at every offset and flipping random bytes never crashes or hangs; every failure names
// one of the reader's messages or none.
TEST(CMidiFileReaderTest, TruncatedAndFlippedFilesNeverCrash) {
    // One file for each format, 0, 1 and 2. Between them they use running status, a fine
    // controller, pitch bend, tempo, meter and system exclusive data, so cuts and flips land in
    // many kinds of event.
    const TBytes files[] = {
        Smf(0, 96,
            {Join({{0x00, 0xFF, 0x03, 2, 'h', 'i', 0x00, 0xC0, 5, 0x00, 0x90, 60, 100, 0x60, 60, 0},
                   {0x00, 0xB0, 7, 100, 0x00, 39, 5, 0x00, 0xE0, 0, 0x40},
                   kEnd})}),
        Smf(1, 120,
            {Join({{0x00, 0xFF, 0x58, 4, 3, 2, 24, 8, 0x00, 0xFF, 0x51, 3, 7, 0xA1, 0x20}, kEnd}),
             Join({{0x00, 0x91, 64, 90, 0x83, 0x60, 0x81, 64, 0, 0x00, 0xF0, 2, 1, 0xF7}, kEnd})}),
        Smf(2, 48,
            {Join({{0x00, 0xFF, 0x59, 2, 3, 0, 0x00, 0xFF, 0x04, 1, 'x', 0x00, 0xD0, 9}, kEnd}),
             Join({{0x00, 0xA0, 60, 7, 0x00, 0xFF, 0x20, 1, 3, 0x00, 0xFF, 0x04, 1, 'y'}, kEnd})}),
    };
    const std::vector<std::string> messages = {"",
                                               Text(kStrMidiFileMissing),
                                               Text(kStrMidiNotMidiFile),
                                               Text(kStrMidiWrongTrackHeader),
                                               Text(kStrMidiWrongStatusByte),
                                               Text(kStrMidiUnexpectedEnd),
                                               Text(kStrMidiTrackDropped),
                                               Text(kStrMidiFileTooLarge)};
    // The fixed seed gives the same flips on every run, so a failure can be repeated.
    std::mt19937 random(29);
    for (const TBytes& file : files) {
        {
            // The untouched file must read first; otherwise the cuts below might all stop at one
            // early error and test little.
            TRead whole(file);
            ASSERT_TRUE(whole.ok) << whole.Message();
        }
        // Size 0 counts too: an empty vector, whose data() may be null. A prefix is allowed to
        // read successfully, so the check for no parts applies only to failures.
        for (std::size_t size = 0; size < file.size(); ++size) {
            TRead read(TBytes(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(size)));
            EXPECT_NE(std::find(messages.begin(), messages.end(), read.Message()), messages.end());
            if (!read.ok) {
                EXPECT_EQ(read.midi.GetPartCount(), 0);
            }
        }
        for (int round = 0; round < 100; ++round) {
            TBytes flipped = file;
            // Two flips may hit the same bit and cancel out, and a changed file can still be
            // valid, so only the message is checked, not ok.
            for (int flips = 0; flips < 3; ++flips)
                flipped[random() % flipped.size()] ^= static_cast<std::uint8_t>(1u << (random() % 8));
            TRead read(flipped);
            EXPECT_NE(std::find(messages.begin(), messages.end(), read.Message()), messages.end());
        }
    }
}

}  // namespace
}  // namespace corv
