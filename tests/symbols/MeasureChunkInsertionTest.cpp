// Making and pasting measure-position symbols, texts, guitar chords and MIDI events, and a whole document that
// holds one of each: it saves, loads and saves to the same bytes, and its damaged copies are refused or load to
// symbols whose answers stay sound.

#include "symbols/MeasureChunkInsertion.h"

#include <gtest/gtest.h>

#include <set>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "base/CDizReadStream.h"
#include "base/CDizWriteStream.h"
#include "base/DizFormat.h"
#include "base/ScoreKinds.h"
#include "model/CKindFactory.h"
#include "model/CMeasure.h"
#include "model/CPart.h"
#include "model/CPasteAssociations.h"
#include "model/CStaff.h"
#include "model/CSystem.h"
#include "model/CSystemManager.h"
#include "support/CDizFixtureWriter.h"
#include "support/CTestEditDocument.h"
#include "support/DamageHarness.h"
#include "support/ScoreGridInvariants.h"
#include "symbols/CDynaSymbolChunk.h"
#include "symbols/CGuitarChordChunk.h"
#include "symbols/CMidiChunk.h"
#include "symbols/CPedalBaseChunk.h"
#include "symbols/CTempoMarkChunk.h"
#include "symbols/CTempoSymbolChunk.h"
#include "symbols/CTextChunk.h"

namespace corv {
namespace {

// A failed stream is only a non-fatal expectation, so the bytes written so far are still returned.
// They are copied into a vector that outlives the local stream.
std::vector<std::uint8_t> Saved(CScore& score) {
    CDizWriteStream out;
    score.Save(out, false);
    EXPECT_FALSE(out.Failed());
    return {out.Bytes().begin(), out.Bytes().end()};
}

// The score gets its document before the stream is read. Callers declare the document ahead of the
// score, so it is destroyed after the score that was given its address. The bytes come by value
// and are moved into the stream, which leaves the caller's vector as it was.
ScoreLoadStatus Load(CScore& score, test::CTestScoreDocument& document, std::vector<std::uint8_t> bytes) {
    score.SetDocument(&document);
    CDizReadStream in(std::move(bytes), &document);
    return score.LoadFromStream(&document, in, ScoreKindFactory());
}

// A document of one part, two staves by three systems, holding one symbol of every kind of this family.
class CSymbolDocumentTest : public testing::Test {
protected:
    CSymbolDocumentTest() { m_part = &test::AddGridPart(m_document, 2, 3); }

    // Takes the system first and the staff second, both from 0: systems 0 to 2, staves 0 and 1.
    // Nothing here checks the range.
    CMeasure& MeasureAt(int system, int staff) {
        return *m_part->GetSystemManager()->GetSystem(system)->GetMeasure(staff);
    }

    // Puts the simple symbols and the tempo mark in measure (0, 0), the text in (1, 1), the chord
    // in (2, 0) and the MIDI events in (1, 0), counted as system, staff. The tests below look for
    // them there. It returns void because the ASSERT macros of GoogleTest work only in void
    // functions.
    void FillWithEveryKind() {
        COperationRecorder& recorder = m_document.m_recorder;
        recorder.Begin(44164);
        CMeasure& first = MeasureAt(0, 0);
        // All six share one position in one measure, so the saved bytes also depend on the order
        // kept among symbols at the same position.
        for (const TKindCode kind :
             {kBreathKind, kDynamicKind, kExpressionKind, kRehearsalKind, kPedalKind, kTempoWordKind})
            ASSERT_NE(InsertSimpleMeasureChunk(&recorder, first, kind, 3, 0x1000), nullptr);
        // The search cannot come back null: the loop above has just asserted that the dynamic was
        // inserted, and it is the only one in this measure.
        Find<CDynaSymbolChunk>(first)->SetUncommonNameWithUndo(&recorder, "subito p");
        CTempoMarkChunk* mark =
            InsertTempoMark(&recorder, first, 0x2000, static_cast<TObjectId>(recorder.NewObjectId()));
        ASSERT_NE(mark, nullptr);
        // The round-trip test reads these values back as a quarter tempo of 144, which is 96 times
        // 1.5, so a change here must be matched there.
        mark->SetDataWithUndo(&recorder, 4, 1, 96);
        CTextChunk* text = InsertText(&recorder, MeasureAt(1, 1), 0x3000);
        ASSERT_NE(text, nullptr);
        text->SetTextDataWithUndo(&recorder, CTextData({"dolce", "cantabile"}, 1));
        auto* chord = dynamic_cast<CGuitarChordChunk*>(InsertMeasureChunk(
            &recorder, MeasureAt(2, 0), kGuitarChordKind, static_cast<TObjectId>(recorder.NewObjectId()), 0x4000));
        ASSERT_NE(chord, nullptr);
        // Root 0x42, kind "m" and second "7" are what the round-trip test expects to be spelled
        // "D#min7", with the "m" written out as "min".
        CGuitarChordData data;
        data.root = 0x42;
        data.SetKind("m");
        data.SetSecond("7");
        chord->SetChordWithUndo(&recorder, data, 2);
        // Only the meta and system exclusive entries carry bytes in the last member; the other
        // five leave it empty.
        const CMidiChunkValues events[] = {
            {kChanPressureKind, 10, 0, 0, 0, 50, {}},         {kKeyPressureKind, 20, 1, 0, 60, 40, {}},
            {kControlEventKind, 30, 2, 0, 10, 64, {}},        {kPitchBendKind, 40, 3, 0, -200, 0, {}},
            {kProgramChangeKind, 50, -1, 0, 19, 0, {}},       {kMetaEventKind, 0, -1, 3, 0, 0, {'P', 'f'}},
            {kSysExEventKind, 60, -1, 2, 0, 0, {0xF0, 0xF7}},
        };
        for (const CMidiChunkValues& values : events)
            ASSERT_NE(
                InsertMidiChunk(&recorder, MeasureAt(1, 0), static_cast<TObjectId>(recorder.NewObjectId()), values),
                nullptr);
        // Closes the whole filling as one transaction of its own, so an undo after a later edit
        // takes back that edit and leaves these symbols in place.
        recorder.End();
    }

    // Gives the first chunk of the type in list order, or null when the measure has none. Where
    // several could match, the result depends on that order.
    template <typename T>
    static T* Find(const CMeasure& measure) {
        for (CMeasureChunk* chunk : measure.GetChunks()) {
            if (auto* found = dynamic_cast<T*>(chunk))
                return found;
        }
        return nullptr;
    }

    test::CTestEditDocument m_document;
    CPart* m_part = nullptr;
};

// The byte comparison is between the save of the loaded score and the save of its own reload. The
// score edited in memory is held against the last reload through the grid dump and the values read
// at the end.
TEST_F(CSymbolDocumentTest, EveryKindSavesLoadsAndSavesToTheSameBytes) {
    FillWithEveryKind();
    const std::vector<std::uint8_t> first = Saved(m_document.m_score);
    test::CTestScoreDocument secondDocument;
    CScore second;
    ASSERT_EQ(Load(second, secondDocument, first), ScoreLoadStatus::Loaded);
    const std::vector<std::uint8_t> secondBytes = Saved(second);
    test::CTestScoreDocument thirdDocument;
    CScore third;
    ASSERT_EQ(Load(third, thirdDocument, secondBytes), ScoreLoadStatus::Loaded);
    EXPECT_EQ(Saved(third), secondBytes);
    const auto& part = dynamic_cast<const CPart&>(third.GetPart(0)->GetPartObject());
    EXPECT_EQ(test::DumpScoreGrid(part), test::DumpScoreGrid(*m_part));

    // Values set after insertion are read from the third score, so they have passed through two
    // saves and two loads.
    const CMeasure& measure = *part.GetSystemManager()->GetSystem(0)->GetMeasure(0);
    ASSERT_NE(Find<CDynaSymbolChunk>(measure), nullptr);
    EXPECT_EQ(Find<CDynaSymbolChunk>(measure)->GetUncommonName(), "subito p");
    EXPECT_EQ(Find<CTempoMarkChunk>(measure)->GetQuarterTempo(), 144);
    const CMeasure& chordMeasure = *part.GetSystemManager()->GetSystem(2)->GetMeasure(0);
    EXPECT_EQ(Find<CGuitarChordChunk>(chordMeasure)->GetChordName(true), "D#min7");
}

TEST_F(CSymbolDocumentTest, TheGenericInsertionMakesEveryMeasureKindAndUndoRemovesExactlyIt) {
    const TKindCode kinds[] = {kPitchBendKind, kChanPressureKind,  kControlEventKind,  kKeyPressureKind,
                               kMetaEventKind, kProgramChangeKind, kLongPedalStepKind, kSysExEventKind,
                               kTempoMarkKind, kTextKind,          kVerticalEventKind};
    // The target measure then already holds seven MIDI events, so each insertion and each undo has
    // neighbours that must come through unchanged.
    FillWithEveryKind();
    COperationRecorder& recorder = m_document.m_recorder;
    CMeasure& measure = MeasureAt(1, 0);
    // Each round ends with a redo, so its chunk stays and the next kind is inserted beside it.
    // After the loop the measure has eleven more chunks, all at 0x2000.
    for (const TKindCode kind : kinds) {
        SCOPED_TRACE(KindToString(kind));
        const auto before = Saved(m_document.m_score);
        // The id is kept apart because the chunk is looked up by it after undo and redo, when the
        // pointer from the insertion is no longer a sound way to reach it.
        const auto id = static_cast<TObjectId>(recorder.NewObjectId());
        recorder.Begin(44164);
        CMeasureChunk* made = InsertMeasureChunk(&recorder, measure, kind, id, 0x2000);
        ASSERT_TRUE(recorder.End());
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->GetKind(), kind);
        // The qualified call takes the base class's GetId, whatever a derived class declares under
        // the same name.
        EXPECT_EQ(made->CScoreObject::GetId(), id);
        EXPECT_EQ(made->GetPosition(), 0x2000);
        const auto after = Saved(m_document.m_score);
        // Without this check an insertion that never reached the saved bytes would let the undo
        // and redo comparisons below pass without proving anything.
        EXPECT_NE(after, before);

        ASSERT_TRUE(m_document.m_history.Undo());
        EXPECT_EQ(measure.FindChunkById(id), nullptr);
        EXPECT_EQ(Saved(m_document.m_score), before);
        ASSERT_TRUE(m_document.m_history.Redo());
        EXPECT_NE(measure.FindChunkById(id), nullptr);
        EXPECT_EQ(Saved(m_document.m_score), after);
    }
    // Checked once all eleven chunks are in place together; an empty list means that no grid rule
    // is broken.
    EXPECT_EQ(test::CheckScoreGrid(*m_part), std::vector<std::string>{});
    // Kinds that are no measure symbol are refused without an undo step.
    const int steps = m_document.m_history.GetUndoCount();
    for (const TKindCode kind : {kNoteKind, kStemKind, kRestKind}) {
        SCOPED_TRACE(KindToString(kind));
        recorder.Begin(44164);
        EXPECT_EQ(InsertMeasureChunk(&recorder, measure, kind, static_cast<TObjectId>(recorder.NewObjectId()), 0),
                  nullptr);
        recorder.End();
        EXPECT_EQ(m_document.m_history.GetUndoCount(), steps);
    }
}

TEST_F(CSymbolDocumentTest, OnlyTheFamilysKindsAreMadeAndPasteKeepsInsideTheBar) {
    COperationRecorder& recorder = m_document.m_recorder;
    recorder.Begin(44164);
    // The two refusals have different causes: a clef is not a simple symbol even with a valid
    // recorder, and a breath is refused when there is no recorder.
    EXPECT_EQ(InsertSimpleMeasureChunk(&recorder, MeasureAt(0, 0), kClefKind, 1, 0), nullptr);
    EXPECT_EQ(InsertSimpleMeasureChunk(nullptr, MeasureAt(0, 0), kBreathKind, 1, 0), nullptr);
    CSimpleMeasureChunk* dynamic = InsertSimpleMeasureChunk(&recorder, MeasureAt(0, 0), kDynamicKind, 9, 0x7000);
    ASSERT_NE(dynamic, nullptr);
    CPasteAssociations associations;
    // The source stands at 0x7000 and is pasted with 0x3000 added. The sum, 0xA000, lies past the
    // end of the bar, so the copy is held at kMaxPosition.
    CMeasureChunk* copy = dynamic->Paste(MeasureAt(1, 1), &recorder, associations, 0x3000);
    recorder.End();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetMeasure(), &MeasureAt(1, 1));
    EXPECT_EQ(copy->GetPosition(), CMeasureChunk::kMaxPosition);
    EXPECT_EQ(dynamic_cast<CDynaSymbolChunk*>(copy)->GetDynamicKind(), 9);
    // The association runs from the id of the source to the copy, which lets a later step of a
    // paste find what stands for the original.
    EXPECT_EQ(associations.Find(dynamic->CScoreObject::GetId()), copy);
}

TEST_F(CSymbolDocumentTest, DamagedDocumentsAreRefusedNeverLoadedInPart) {
    FillWithEveryKind();
    const std::vector<std::uint8_t> valid = Saved(m_document.m_score);
    // A cut exactly at the end of a record leaves only whole records, so these lengths are exempt
    // from the rule that a truncated file is refused.
    const std::set<std::size_t> cleanCuts = test::RecordEnds(valid);
    // Every call builds its own document and score, so nothing from one damaged copy can reach the
    // reading of the next.
    const auto read = [](std::span<const std::uint8_t> bytes) {
        test::CTestScoreDocument document;
        CScore loaded;
        if (Load(loaded, document, {bytes.begin(), bytes.end()}) != ScoreLoadStatus::Loaded) {
            EXPECT_EQ(loaded.GetPartCount(), 0);
            return test::ReadVerdict::Refused;
        }
        // What drawing and playback ask of the symbols stays inside their tables.
        for (int p = 0; p < loaded.GetPartCount(); ++p) {
            const auto& part = dynamic_cast<const CPart&>(loaded.GetPart(p)->GetPartObject());
            for (const CSystem* system : part.GetSystemManager()->GetSystems()) {
                for (const CMeasure* measure : system->GetMeasures()) {
                    for (CMeasureChunk* chunk : measure->GetChunks()) {
                        // The answers are thrown away: the calls are made so that a number damaged
                        // in the file is really used for the lookups. The comma joins both calls
                        // into the single statement of the if.
                        if (auto* dynamic = dynamic_cast<CDynaSymbolChunk*>(chunk))
                            CDynaSymbolChunk::KindLetters(dynamic->GetDynamicKind()), dynamic->GetToolCommand();
                        if (auto* word = dynamic_cast<CTempoSymbolChunk*>(chunk))
                            CTempoSymbolChunk::WordText(word->GetWord()), word->GetQuarterTempo();
                        if (auto* mark = dynamic_cast<CTempoMarkChunk*>(chunk))
                            mark->GetQuarterTempo();
                        if (auto* chord = dynamic_cast<CGuitarChordChunk*>(chunk)) {
                            EXPECT_LE(chord->GetChordName(true).size(), 40u);
                        }
                        // This runs before the grid check below, so the grid is judged as the
                        // refresh leaves it.
                        if (auto* pedal = dynamic_cast<CPedalChunk*>(chunk))
                            pedal->RefreshVisitingPedals();
                    }
                }
            }
            // The first broken rule is enough for the message; the condition guards front(), which
            // must not be called on an empty vector.
            const std::vector<std::string> broken = test::CheckScoreGrid(part);
            EXPECT_TRUE(broken.empty()) << (broken.empty() ? "" : broken.front());
        }
        return test::ReadVerdict::Loaded;
    };
    // The undamaged bytes must load first, or a reader that refuses everything would pass the
    // truncation test.
    EXPECT_EQ(read(valid), test::ReadVerdict::Loaded);
    test::ExpectTruncationsRefused(valid, read, cleanCuts);
    // Only some refusals are required, since a changed byte can still give a valid value, such as
    // another letter in a text.
    EXPECT_GT(test::RunSingleByteCorruptions(valid, read), 0);
}

// Every symbol record starts with its measure's id and its position in the bar. A position before the bar's start
// (one flipped high byte of an event's position did it) refuses the document whatever the symbol's kind; the
// edges of the bar load. The open document stays as it was.
TEST_F(CSymbolDocumentTest, APositionBeforeTheBarRefusesTheDocumentForEveryKind) {
    FillWithEveryKind();
    COperationRecorder& recorder = m_document.m_recorder;
    recorder.Begin(44164);
    // The filling makes no vertical events and leaves this measure empty, so two are added here at
    // different positions.
    ASSERT_NE(InsertMeasureChunk(&recorder, MeasureAt(2, 1), kVerticalEventKind,
                                 static_cast<TObjectId>(recorder.NewObjectId()), 0x5000),
              nullptr);
    ASSERT_NE(InsertMeasureChunk(&recorder, MeasureAt(2, 1), kVerticalEventKind,
                                 static_cast<TObjectId>(recorder.NewObjectId()), 0x6000),
              nullptr);
    recorder.End();
    const std::vector<std::uint8_t> valid = Saved(m_document.m_score);

    // Where each symbol record holds its position: after the record header and the measure id.
    std::vector<std::pair<TKindCode, std::size_t>> positions;
    {
        // Walks the records without building a score. The header has to be read first, because the
        // records follow it.
        CDizReadStream in(valid);
        in.ReadHeader();
        TDizRecord record;
        while (in.BeginRecord(record)) {
            // The object is made only to ask whether its kind is a measure symbol, and is dropped
            // at the end of the round. If the factory gives null, the cast gives null too and the
            // record is passed over.
            const auto object = ScoreKindFactory().Create(record.kind, record.id);
            if (dynamic_cast<const CMeasureChunk*>(object.get()))
                positions.emplace_back(record.kind, static_cast<std::size_t>(record.start) + kDizRecordHeaderSize + 4);
            // Runs for every record, symbol or not, although the body was left unread; the loop
            // relies on it to get to the next record.
            in.EndRecord(record);
        }
    }
    // Shows that the walk found symbols of several families; with an empty list of positions the
    // loop below would check nothing.
    std::set<TKindCode> kinds;
    for (const auto& [kind, at] : positions)
        kinds.insert(kind);
    for (const TKindCode kind : {kVerticalEventKind, kDynamicKind, kTextKind, kControlEventKind, kTempoMarkKind})
        EXPECT_EQ(kinds.count(kind), 1u) << KindToString(kind);

    // Positions are written as unsigned bit patterns. The first three have the top bit set and so
    // are negative as signed numbers; the last two are the lowest and highest positions that must
    // load.
    const struct {
        std::uint32_t position;
        ScoreLoadStatus status;
    } cases[] = {
        {0xFFFFFFFF, ScoreLoadStatus::FileDamaged},  // -1
        {0x80000000, ScoreLoadStatus::FileDamaged},  // the most negative
        {0xE200628D, ScoreLoadStatus::FileDamaged},  // an event's position with its high byte changed
        {0, ScoreLoadStatus::Loaded},
        {CMeasureChunk::kMaxPosition, ScoreLoadStatus::Loaded},
    };
    for (const auto& [kind, at] : positions) {
        for (const auto& c : cases) {
            SCOPED_TRACE(KindToString(kind) + " at " + std::to_string(static_cast<std::int32_t>(c.position)));
            // Starts again from the valid bytes each time, so exactly one symbol's position
            // differs from the saved file.
            std::vector<std::uint8_t> bytes = valid;
            // Writes the highest byte first: 0xE200628D becomes E2, 00, 62, 8D, with shifts of 24,
            // 16, 8 and 0.
            for (int i = 0; i < 4; ++i)
                bytes[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(c.position >> (24 - 8 * i));
            test::CTestScoreDocument document;
            CScore loaded;
            ASSERT_EQ(Load(loaded, document, bytes), c.status);
            if (c.status == ScoreLoadStatus::Loaded) {
                // A moved symbol can pass its neighbours: the vertical event saved at 0x6000 now
                // lies at 0, before the one at 0x5000. The grid rules must hold all the same.
                const auto& part = dynamic_cast<const CPart&>(loaded.GetPart(0)->GetPartObject());
                EXPECT_EQ(test::CheckScoreGrid(part), std::vector<std::string>{});
            } else {
                EXPECT_EQ(loaded.GetPartCount(), 0);
            }
        }
    }
    // All the loads above went into scores of their own, so saving the open one again must give
    // the very same bytes.
    EXPECT_EQ(Saved(m_document.m_score), valid);
}

}  // namespace
}  // namespace corv
