#pragma once
// A score of one staff over three systems of 4/4 with a treble clef, and the MIDI twin built from it and kept
// by the score's change channel: chords are added to bars as the editor adds them, heads tied, arpeggios
// inserted with undo, and each head's MIDI note read back.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "base/KindCode.h"
#include "base/UndoNames.h"
#include "midi/CMidi.h"
#include "midi/CMidiMeasure.h"
#include "midi/CMidiNote.h"
#include "midi/CMidiScoreTwins.h"
#include "midi/MidiTestModel.h"
#include "model/CMeasure.h"
#include "model/CPart.h"
#include "model/CScore.h"
#include "model/CStaff.h"
#include "model/CSystemManager.h"
#include "spans/CAnchoredSpanData.h"
#include "spans/CGlissChunkData.h"
#include "spans/COpLongChunkCreate.h"
#include "spans/CTieChunkData.h"
#include "support/CTestEditDocument.h"
#include "support/ScoreGridInvariants.h"
#include "symbols/CArpeggioChunk.h"
#include "symbols/CClefChunk.h"
#include "symbols/CNoteChunk.h"
#include "symbols/CStemChunk.h"
#include "symbols/CVerticalEventChunk.h"

namespace corv::test {

// Treble-clef pitch words of the own staff: middle C sits at step 0x7FFE.
constexpr std::int32_t kC4 = 0x87FFE;
constexpr std::int32_t kE4 = 0x88000;
constexpr std::int32_t kG4 = 0x88002;
constexpr std::int32_t kC5 = 0x88005;

// One staff over three systems of 4/4, a treble clef in the first bar, and the MIDI twin built from it.
class CScoreMidiFixture : public testing::Test {
protected:
    CScoreMidiFixture() {
        m_doc.m_score.AddPart(test::MakeGridPart(1, 3));
        auto* clef = new CClefChunk(Next());
        clef->SetClefKind(CClefChunk::kTreble);
        clef->AttachToMeasure(Bar(0));
        Staff().PropagateClefs();
        m_midi.SetDocument(&m_document);
        m_twins.BuildFromScore(&m_doc.m_score);
    }

    TObjectId Next() { return m_doc.Next(); }
    CSystemManager& Manager() { return *static_cast<CPart*>(m_doc.m_score.GetPart(0))->GetSystemManager(); }
    CStaff& Staff() { return *Manager().GetStaff(0); }
    CMeasure& Bar(int index) { return *Staff().GetMeasure(index); }
    CMidiMeasure& MidiBar(int index) { return *dynamic_cast<CMidiMeasure*>(Bar(index).GetMidiObject()); }

    // A chord of the note value after the bar's last event, holding heads of the pitch words; the bar then
    // times its events and the staff its pitches, as the editor does.
    CStemChunk* AddChord(int bar, std::vector<std::int32_t> pitches, int code = CDurationChunk::kQuarter) {
        return AddChordTo(Staff(), bar, std::move(pitches), code);
    }
    CStemChunk* AddChordTo(CStaff& staff, int bar, std::vector<std::int32_t> pitches, int code) {
        CMeasure& measure = *staff.GetMeasure(bar);
        auto* event = new CVerticalEventChunk(Next());
        event->SetPosition(0x1000 + 0x1000 * static_cast<std::int32_t>(measure.GetChunks().size()));
        event->AttachToMeasure(measure);
        measure.SortChunks();
        auto chord = std::make_unique<CStemChunk>(Next(), code, 0);
        int slot = -1;
        EXPECT_TRUE(event->AddDurationChunk(*chord, slot));
        CStemChunk* held = chord.release();
        for (std::int32_t pitch : pitches)
            held->AddNewNote(Next(), pitch, 0);
        measure.RecalcEventTimes(false);
        staff.PropagateClefs();
        return held;
    }
    void Retime(int bar) {
        Bar(bar).RecalcEventTimes(false);
        Staff().PropagateClefs();
    }

    // A tie between the two heads, owned by the staff.
    CTieChunkData* Tie(CNoteChunk& start, CNoteChunk& end) {
        auto* tie = new CTieChunkData(Next());
        tie->SetStaff(&Staff());
        tie->AddNote(start);
        tie->AddNote(end);
        tie->RebuildPieces();
        return tie;
    }

    static std::vector<const CMidiNote*> NotesOf(const CMidiMeasure& measure) {
        std::vector<const CMidiNote*> notes;
        for (const CMidiTrackEvent* event : measure.GetEvents()) {
            if (const auto* note = dynamic_cast<const CMidiNote*>(event))
                notes.push_back(note);
        }
        return notes;
    }
    static CMidiNote* TwinOf(const CNoteChunk& head) { return dynamic_cast<CMidiNote*>(head.GetMidiObject()); }
    // The performed offsets of the chord's notes, lowest head first.
    static std::vector<std::int32_t> Starts(const CStemChunk& chord) {
        std::vector<std::int32_t> starts;
        for (const CNoteChunk* head : chord.GetNotes())
            starts.push_back(TwinOf(*head) ? TwinOf(*head)->GetOffset() : -1);
        return starts;
    }
    // An arpeggio with the style and playback setting before the chord, in one undo step.
    CArpeggioChunk* Arpeggiate(CStemChunk& chord, std::uint8_t style, std::uint8_t playback) {
        m_doc.m_recorder.Begin(kInsertArpeggio);
        CArpeggioChunk* arpeggio = InsertArpeggio(&m_doc.m_recorder, *chord.GetVerticalEvent(), style);
        EXPECT_NE(arpeggio, nullptr);
        if (arpeggio) {
            EXPECT_TRUE(arpeggio->SetPropertyWithUndo(&m_doc.m_recorder, playback));
        }
        EXPECT_TRUE(m_doc.m_recorder.End());
        return arpeggio;
    }
    // A glissando as the editor makes it: the marking on the staff, then its two notes, in one step.
    CGlissChunkData* Glissando(CNoteChunk& from, CNoteChunk& to) {
        COperationRecorder& recorder = m_doc.m_recorder;
        recorder.Begin(kEditStep);
        const auto id = static_cast<TObjectId>(recorder.NewObjectId());
        EXPECT_TRUE(recorder.Do(std::make_unique<COpLongChunkCreate>(&Staff(), MakeKind("gli-"), id, 0)));
        auto* gliss = dynamic_cast<CGlissChunkData*>(Staff().FindSpanningDataById(id));
        EXPECT_TRUE(gliss && gliss->Associate(&recorder, from) && gliss->Associate(&recorder, to));
        EXPECT_TRUE(recorder.End());
        return gliss;
    }
    // A marking of the data kind anchored in the bar from before its event at `first` to after its event at
    // `last` (events at 0x1000 steps, as AddChord places them), in one step.
    CAnchoredSpanData* Marking(TKindCode kind, int subtype, int bar, int first, int last) {
        m_doc.m_recorder.Begin(kEditStep);
        CAnchoredSpanData* made = CAnchoredSpanData::CreateWithUndo(
            m_doc.m_recorder, kind, subtype, Bar(bar), 0x1000 * first - 0x100, Bar(bar), 0x1000 * last + 0x100);
        EXPECT_NE(made, nullptr);
        EXPECT_TRUE(m_doc.m_recorder.End());
        return made;
    }
    static constexpr std::int32_t kEditStep = 44164;
    static constexpr std::int32_t kInsertArpeggio = 44118;
    static constexpr std::int32_t kInsertKey = kUndoChangeKeySignature;

    test::CTestEditDocument m_doc;
    test::CMidiTestDocument m_document{&m_doc.m_counter};
    CMidi m_midi;
    CMidiScoreTwins m_twins{m_midi};
};

}  // namespace corv::test
