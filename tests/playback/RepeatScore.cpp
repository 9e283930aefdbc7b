/*
 * Builds a short repeated score in memory and can write it to disk for a playback test to open. A
 * shared helper appends the chords one by one and leaves the bar sorted and timed. The staccato
 * and the tie come last, since they work on chords and heads that must already exist.
 */
#include "playback/RepeatScore.h"

#include <fstream>
#include <memory>

#include "base/CDizWriteStream.h"
#include "model/CMeasure.h"
#include "model/CPart.h"
#include "model/CStaff.h"
#include "model/CSystem.h"
#include "model/CSystemManager.h"
#include "spans/CTieChunkData.h"
#include "support/ScoreGridInvariants.h"
#include "symbols/CBarlineChunk.h"
#include "symbols/CClefChunk.h"
#include "symbols/CNoteChunk.h"
#include "symbols/CStemChunk.h"
#include "symbols/CVerticalEventChunk.h"

namespace corv::test {

namespace {

// Treble-clef pitch words: middle C sits at step 0x7FFE.
constexpr std::int32_t kA4 = 0x88003;
constexpr std::int32_t kB4 = 0x88004;
// The low sixteen bits, 0x8005, are 0x7FFE plus seven steps: an octave above middle C.
constexpr std::int32_t kC5 = 0x88005;

// Edits a copy of the record, so the chord changes only at SetArticulations. With the length at
// 50, the playback test expects a 1000 ms half to end after 500 ms.
void MakeStaccato(CStemChunk& chord) {
    CStemArticulations record = chord.GetArticulations();
    record.bytes[CStemArticulations::kStaccato] = 1;
    record.bytes[CStemArticulations::kStaccatoLength] = 50;
    chord.SetArticulations(record);
}

}  // namespace

// The bar must exist and `pitches` must hold at least one word, because the first head is returned
// by reference.
CNoteChunk& AddChord(CTestEditDocument& doc, CStaff& staff, int bar, const std::vector<std::int32_t>& pitches,
                     int code) {
    CMeasure& measure = *staff.GetMeasure(bar);
    auto* event = new CVerticalEventChunk(doc.Next());
    // Every chunk in the bar counts: with two already there, the new event lands at 0x3000.
    event->SetPosition(0x1000 + 0x1000 * static_cast<std::int32_t>(measure.GetChunks().size()));
    event->AttachToMeasure(measure);
    measure.SortChunks();
    auto chord = std::make_unique<CStemChunk>(doc.Next(), code, 0);
    int slot = -1;
    event->AddDurationChunk(*chord, slot);
    // Ownership is given up only after the event has the chord, so an exception before that still
    // frees it.
    CStemChunk* held = chord.release();
    for (std::int32_t pitch : pitches)
        held->AddNewNote(doc.Next(), pitch, 0);
    measure.RecalcEventTimes(false);
    return *held->GetNotes()[0];
}

void AddTrebleClef(CTestEditDocument& doc, CStaff& staff) {
    auto* clef = new CClefChunk(doc.Next());
    clef->SetClefKind(CClefChunk::kTreble);
    clef->AttachToMeasure(*staff.GetMeasure(0));
    staff.PropagateClefs();
}

CRepeatScore::CRepeatScore() {
    for (int p = 0; p < kParts; ++p) {
        CPart& part = AddGridPart(m_doc, 1, 2);
        CSystemManager& manager = *part.GetSystemManager();
        manager.GetSystem(0)->GetStartBarline()->SetParam(0, CBarlineChunk::kLeftRepeat);
        manager.GetSystem(0)->GetEndBarline()->SetParam(0, CBarlineChunk::kRightRepeat);
        CStaff& staff = *manager.GetStaff(0);
        AddTrebleClef(m_doc, staff);
        CNoteChunk& a = AddChord(m_doc, staff, 0, {kA4}, CDurationChunk::kHalf);
        CNoteChunk& b = AddChord(m_doc, staff, 0, {kB4}, CDurationChunk::kHalf);
        CNoteChunk& held = AddChord(m_doc, staff, 1, {kB4}, CDurationChunk::kHalf);
        AddChord(m_doc, staff, 1, {kC5}, CDurationChunk::kHalf);
        // AddTrebleClef propagated before the staff had these chords, so it is done again for
        // their heads.
        staff.PropagateClefs();
        MakeStaccato(*a.GetChord());
        auto* tie = new CTieChunkData(m_doc.Next());
        tie->SetStaff(&staff);
        tie->AddNote(b);
        tie->AddNote(held);
        tie->RebuildPieces();
    }
}

CMeasure& CRepeatScore::Bar(int part, int bar) {
    auto& scorePart = static_cast<CPart&>(m_doc.m_score.GetPart(part)->GetPartObject());
    return *scorePart.GetSystemManager()->GetStaff(0)->GetMeasure(bar);
}

bool CRepeatScore::Save(const std::filesystem::path& path) {
    CDizWriteStream out;
    // Serialises to memory first, so a failure here leaves any file at the path untouched.
    m_doc.m_score.Save(out, false);
    if (out.Failed())
        return false;
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(out.Bytes().data()), static_cast<std::streamsize>(out.Bytes().size()));
    // False if either the open or the write failed.
    return static_cast<bool>(file);
}

}  // namespace corv::test
