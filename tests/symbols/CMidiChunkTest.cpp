// Score-side MIDI events: their records (voice 255 for none, the one-byte program refused above 127, data
// bytes), the value setters, and pasting, which carries events into the staff's next bars and skips track names.

#include "symbols/CMidiChunk.h"

#include <gtest/gtest.h>

#include "base/CDizReadStream.h"
#include "model/CPasteAssociations.h"
#include "model/ScoreUndoFixture.h"
#include "support/CDizFixtureWriter.h"
#include "symbols/MeasureChunkInsertion.h"
#include "symbols/SymbolRecordTestSupport.h"

namespace corv {
namespace {

// The values read as kind, time, voice, subtype, two numbers and data bytes. The cases include the
// edges: voice -1, a negative pitch bend, and the highest program, 127.
TEST(CMidiChunkTest, RecordsRoundTripEveryKind) {
    const struct {
        const char* name;
        TKindCode kind;
        CMidiChunkValues values;
    } cases[] = {
        {"channel pressure", kChanPressureKind, {kChanPressureKind, 0x1000, 2, 0, 0, 90, {}}},
        {"key pressure", kKeyPressureKind, {kKeyPressureKind, 0x1000, 0, 0, 61, 40, {}}},
        {"controller", kControlEventKind, {kControlEventKind, 0, 3, 0, 10, 0x3F80, {}}},
        {"pitch bend", kPitchBendKind, {kPitchBendKind, 0x2A000, -1, 0, -8192, 0, {}}},
        {"program", kProgramChangeKind, {kProgramChangeKind, 0x800, 1, 0, 127, 0, {}}},
        {"meta", kMetaEventKind, {kMetaEventKind, 0, -1, 3, 0, 0, {'F', 'l', 'u', 't', 'e'}}},
        {"sysex", kSysExEventKind, {kSysExEventKind, 0x10, -1, 1, 0, 0, {0xF0, 0x7E, 0x7F, 0xF7}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<CScoreObject> made = ScoreKindFactory().Create(c.kind, 30);
        auto* chunk = dynamic_cast<CMidiChunk*>(made.get());
        ASSERT_NE(chunk, nullptr);
        chunk->SetValues(c.values);
        const std::vector<std::uint8_t> file = test::SavedRecordFile(*chunk);
        // The second object gets the same id as the first, so that the saved files can be compared
        // byte for byte.
        std::unique_ptr<CScoreObject> again = ScoreKindFactory().Create(c.kind, 30);
        ASSERT_TRUE(test::ReadFirstRecord(file, *again));
        auto* loaded = dynamic_cast<CMidiChunk*>(again.get());
        EXPECT_EQ(loaded->GetValues(), c.values);
        EXPECT_EQ(loaded->GetEventSubtype(), c.values.subtype);
        // Saving again catches what comparing values cannot: a field that is read and written
        // inconsistently but is not part of the values.
        EXPECT_EQ(test::SavedRecordFile(*loaded), file);
    }
}

// Builds the record by hand, each call giving a value and its width in bytes, so that a test can
// store a program number the setter would refuse. The voice and program are the last two bytes.
std::vector<std::uint8_t> ProgramFixture(std::uint8_t program, std::uint8_t voice) {
    test::CDizFixtureWriter file(585);
    file.BeginRecord("pchg", 5).BE(2, 4).BE(0, 4).BE(0, 4).BE(0x400, 4).BE(voice, 1).BE(program, 1);
    return file.EndRecord().Result();
}

TEST(CMidiChunkTest, VoiceNoneIs255AndProgramsAbove127AreRefused) {
    auto program = test::LoadedRecord<CProgramChangeChunk>(ProgramFixture(127, 255), 5);
    ASSERT_NE(program, nullptr);
    EXPECT_EQ(program->GetVoice(), -1);
    EXPECT_EQ(program->GetProgram(), 127);
    // A program above 127 makes the whole load fail rather than being clamped.
    EXPECT_EQ(test::LoadedRecord<CProgramChangeChunk>(ProgramFixture(200, 0), 5), nullptr);
    EXPECT_FALSE(program->SetProgramWithUndo(nullptr, 200));
    // Without a recorder the setter still changes the value; there is just no undo step.
    EXPECT_TRUE(program->SetProgramWithUndo(nullptr, 12));
    EXPECT_EQ(program->GetProgram(), 12);
}

TEST(CMidiChunkTest, SettingTheCurrentValueRecordsNothing) {
    test::TScoreUndoFixture fixture;
    CMeasure& measure = *fixture.part->GetSystemManager()->GetSystem(0)->GetMeasure(0);
    COperationRecorder& recorder = fixture.Recorder();
    recorder.Begin(44147);
    auto* controller = dynamic_cast<CControlEvChunk*>(InsertMidiChunk(
        &recorder, measure, static_cast<TObjectId>(recorder.NewObjectId()), {kControlEventKind, 0, 0, 0, 10, 64, {}}));
    recorder.End();
    ASSERT_NE(controller, nullptr);
    // Counted after the insertion, so only the two value changes below can alter the number.
    const int steps = fixture.History().GetUndoCount();
    recorder.Begin(44147);
    // Setting the value already held counts as success, yet the Begin and End around it must leave
    // no empty step in the history.
    EXPECT_TRUE(controller->SetValueWithUndo(&recorder, 64));
    recorder.End();
    EXPECT_EQ(fixture.History().GetUndoCount(), steps);
    recorder.Begin(44147);
    EXPECT_TRUE(controller->SetValueWithUndo(&recorder, 100));
    recorder.End();
    EXPECT_EQ(fixture.History().GetUndoCount(), steps + 1);
    EXPECT_EQ(controller->GetEventValue(0), 100);
}

TEST(CMidiChunkTest, PastedEventsGoOnInTheNextBarsAndTrackNamesStayBehind) {
    test::TScoreUndoFixture fixture;
    CSystemManager& manager = *fixture.part->GetSystemManager();
    CMeasure& source = *manager.GetSystem(0)->GetMeasure(0);
    CMeasure& target = *manager.GetSystem(1)->GetMeasure(0);
    CMeasure& next = *manager.GetSystem(2)->GetMeasure(0);
    COperationRecorder& recorder = fixture.Recorder();
    recorder.Begin(44147);
    CMidiChunk* controller = InsertMidiChunk(&recorder, source, static_cast<TObjectId>(recorder.NewObjectId()),
                                             {kControlEventKind, 0, 1, 0, 7, 90, {}});
    CMidiChunk* name = InsertMidiChunk(&recorder, source, static_cast<TObjectId>(recorder.NewObjectId()),
                                       {kMetaEventKind, 0, -1, CMidiChunk::kTrackNameMetaType, 0, 0, {'V', 'n'}});
    ASSERT_NE(controller, nullptr);
    ASSERT_NE(name, nullptr);
    // The position is moved late into the bar so that the paste offset pushes the event over the
    // barline.
    controller->SetPosition(0x7000);

    CPasteAssociations associations;
    // The offset is 0, so the name would fit in the target bar; it is turned down for being a
    // track name, not for its place.
    EXPECT_EQ(name->Paste(target, &recorder, associations, 0), nullptr);
    // 0x7000 + 0x3000 = 0xA000 runs past the bar's length of 0x8000, so the copy lands 0x2000 into
    // the following bar. That remainder shows up in its time, while its position is 0.
    CMeasureChunk* copy = controller->Paste(target, &recorder, associations, 0x3000);
    recorder.End();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetMeasure(), &next);
    EXPECT_EQ(copy->GetPosition(), 0);
    const auto* pasted = dynamic_cast<const CMidiChunk*>(copy);
    EXPECT_EQ(pasted->GetValues().time, next.LinearPositionToTime(0x2000));
    EXPECT_EQ(pasted->GetValues().valueB, 90);
    // The associations map a source id to its copy; an event that was not pasted must leave no
    // entry.
    EXPECT_EQ(associations.Find(controller->CScoreObject::GetId()), copy);
    EXPECT_EQ(associations.Find(name->CScoreObject::GetId()), nullptr);

    // Past the last bar of the staff nothing is pasted.
    CMeasure& last = *manager.GetSystem(3)->GetMeasure(0);
    recorder.Begin(44147);
    // The same sum of 0xA000 now starts from the staff's last bar, so there is no bar to carry the
    // event into.
    EXPECT_EQ(controller->Paste(last, &recorder, associations, 0x3000), nullptr);
    recorder.End();
}

}  // namespace
}  // namespace corv
