/*
 * Rebuilds a page's symbols in another score in dependent passes that share one map from originals
 * to copies. CopyMeasureSymbols comes first: it makes the chords, notes, arpeggios and loose ends
 * and notes each with its original. CopySpanningMarkings then looks members up in that map to
 * build the markings over them, so it needs all the page's measures copied before.
 * CopySystemSymbols handles system-level state and leaves the map alone. JoinTieHalves works on
 * the merged staves afterwards, pairing the one-note ties that CopyTie lets through. A symbol that
 * could not be made is absent from the map, and its markings are shortened or left out.
 */
#include "recognition/driver/PageSymbolCopy.h"

#include "base/ScoreKinds.h"
#include "model/CLongChunkEnd.h"
#include "model/CMeasure.h"
#include "model/CStaff.h"
#include "model/CSystem.h"
#include "model/CSystemManager.h"
#include "recognition/driver/CScoreBuilder.h"
#include "spans/CAll8ChunkData.h"
#include "spans/CAnchoredSpanData.h"
#include "spans/CBeamChunkData.h"
#include "spans/CDynamicsChunkData.h"
#include "spans/CLongPedalChunkData.h"
#include "spans/COssiaChunkData.h"
#include "spans/CSlurChunkData.h"
#include "spans/CTieChunkData.h"
#include "spans/CTupletChunkData.h"
#include "symbols/CArpeggioChunk.h"
#include "symbols/CBarlineChunk.h"
#include "symbols/CClefChunk.h"
#include "symbols/CGuitarChordChunk.h"
#include "symbols/CJumpChunk.h"
#include "symbols/CKeySignatureChunk.h"
#include "symbols/CNoteChunk.h"
#include "symbols/CRestChunk.h"
#include "symbols/CSimpleMeasureChunk.h"
#include "symbols/CStemChunk.h"
#include "symbols/CTimeSignatureChunk.h"
#include "symbols/CVerticalEventChunk.h"
#include "symbols/MeasureChunkInsertion.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace corv {

namespace {

// The cast also catches a failed insertion, so the kind is set only on a clef that was really
// made.
void CopyClef(const CClefChunk& clef, CMeasure& to, CDirectRecorder& recorder) {
    auto* copy =
        dynamic_cast<CClefChunk*>(InsertMeasureChunk(nullptr, to, kClefKind, recorder.NewId(), clef.GetPosition()));
    if (copy)
        copy->SetClefKind(clef.GetClefKind());
}

// A source-image rectangle of a page score in the merged part, whose page images follow those it had before.
SourceImageRect InPart(SourceImageRect rect, int imageOffset) {
    // Only a rectangle with an image is shifted: with an offset of 3, page 0 becomes page 3. One
    // without an image comes back unchanged. The sum is narrowed to 16 bits, so the merged page
    // number has to fit there.
    if (rect.HasImage())
        rect.page = static_cast<std::int16_t>(rect.page + imageOffset);
    return rect;
}

// The chords and rests the builder puts in an event; a voice of another kind is not made on a page. The heads
// keep their source images: the finishing pass joins events by them.
std::unique_ptr<CDurationChunk> CopyVoice(const CDurationChunk& voice, CDirectRecorder& recorder, int imageOffset) {
    if (const auto* chord = dynamic_cast<const CStemChunk*>(&voice)) {
        auto stem = std::make_unique<CStemChunk>(recorder.NewId(), chord->GetDurationCode(), chord->GetDots());
        stem->SetStemLength(chord->GetStoredStemLength());
        // Each head gets a new id and its own shifted rectangle. The rectangle of the chord as a
        // whole is set by CopyEvent, which does so for chords and rests alike.
        for (const CNoteChunk* note : chord->GetNotes())
            stem->AddNewNote(recorder.NewId(), note->GetPitch(), note->GetAccidental())
                ->SetSourceImageRect(InPart(note->GetSourceImageRect(), imageOffset));
        return stem;
    }
    if (const auto* rest = dynamic_cast<const CRestChunk*>(&voice)) {
        auto copy = std::make_unique<CRestChunk>(recorder.NewId(), rest->GetDurationCode(), rest->GetDots());
        copy->SetBasePitch(rest->GetBasePitch());
        return copy;
    }
    // Null makes CopyEvent pass over the slot, so nothing is noted for this voice and a beam over
    // it goes without it.
    return nullptr;
}

// The notes of a copied chord, for the ties that join them: CopyVoice makes them in the same order.
void NoteNoteCopies(const CDurationChunk& voice, const CDurationChunk& copy, TPageCopies& copies) {
    const auto* chord = dynamic_cast<const CStemChunk*>(&voice);
    const auto* made = dynamic_cast<const CStemChunk*>(&copy);
    // A rest fails the casts. Unequal counts would pair the wrong notes or read past the shorter
    // list, so then no note is noted, and CopyTie leaves out the ties that need one.
    if (!chord || !made || chord->GetNotes().size() != made->GetNotes().size())
        return;
    for (std::size_t i = 0; i < chord->GetNotes().size(); ++i)
        copies[chord->GetNotes()[i]] = made->GetNotes()[i];
}

void CopyEvent(const CVerticalEventChunk& event, CMeasure& to, CDirectRecorder& recorder, TPageCopies& copies,
               int imageOffset) {
    // The event is inserted before its voices because they attach to it. If it can't be made, none
    // of its chords, rests or arpeggio reach the map.
    auto* copy = dynamic_cast<CVerticalEventChunk*>(
        InsertMeasureChunk(nullptr, to, kVerticalEventKind, recorder.NewId(), event.GetPosition()));
    if (!copy)
        return;
    copy->SetGrace(event.IsGrace());
    for (int slot = 0; slot < CVerticalEventChunk::kVoiceSlots; ++slot) {
        const CDurationChunk* voice = event.GetVoiceChunk(slot);
        std::unique_ptr<CDurationChunk> made = voice ? CopyVoice(*voice, recorder, imageOffset) : nullptr;
        if (!made)
            continue;
        made->SetSourceImageRect(InPart(voice->GetSourceImageRect(), imageOffset));
        // The plain pointer is taken while the unique_ptr still owns the voice, since the map
        // needs it after the release below.
        CDurationChunk* chunk = made.get();
        // A voice the event refuses stays with the unique_ptr and is deleted at the end of this
        // turn. The map is filled only after acceptance, so it gets no pointer to a deleted voice.
        if (made->SetVerticalEvent(copy)) {
            made.release();  // the event owns it now
            copies[voice] = chunk;
            NoteNoteCopies(*voice, *chunk, copies);
        }
    }
    // The arpeggio, linked to its neighbours' copies once every staff of the page is copied.
    if (const CArpeggioChunk* arpeggio = event.GetArpeggio()) {
        auto* made = new CArpeggioChunk(recorder.NewId());
        made->SetVerticalEvent(copy);  // the event owns it now
        made->SetStyle(arpeggio->GetStyle());
        made->SetPitchRange(arpeggio->GetHighest(), arpeggio->GetLowest());
        made->SetOwnPlayback(arpeggio->GetPlayback());
        // Noted so that CopySpanningMarkings can find both this arpeggio and the one below it when
        // it links the chain.
        copies[arpeggio] = made;
    }
}

void CopyJumps(const CBarlineChunk* from, CBarlineChunk* to, CDirectRecorder& recorder) {
    if (!from || !to)
        return;
    for (const CJumpChunk* jump : from->GetJumps()) {
        // A type the target barline already has is skipped, so a jump it holds is not doubled.
        if (to->HasJump(jump->GetJumpType()))
            continue;
        auto* copy = new CJumpChunk(recorder.NewId());
        // The type is set before the jump joins the barline, which therefore receives a jump whose
        // type is already known.
        copy->SetJumpType(jump->GetJumpType());
        copy->SetBarline(to);
    }
}

// Pedal marks and dynamics: their kind, number and staff position.
void CopyMark(const CSimpleMeasureChunk& mark, CMeasure& to, CDirectRecorder& recorder) {
    // The source's own kind is passed on, so one path serves both pedal marks and dynamics.
    auto* copy = dynamic_cast<CSimpleMeasureChunk*>(
        InsertMeasureChunk(nullptr, to, mark.GetKind(), recorder.NewId(), mark.GetPosition()));
    if (!copy)
        return;
    copy->SetNumber(mark.GetSymbolNumber());
    copy->SetPitch(mark.GetPitch());
}

// Guitar chords: their record, display mode and staff position.
void CopyGuitarChord(const CGuitarChordChunk& chord, CMeasure& to, CDirectRecorder& recorder) {
    CGuitarChordChunk* copy = InsertGuitarChord(nullptr, to, chord.GetPosition(), recorder.NewId());
    if (!copy)
        return;
    copy->SetChord(chord.GetChord(), chord.GetDisplayMode());
    copy->SetPitch(chord.GetPitch());
}

// A pedal step or the end of a hairpin, slur or tuplet, joined to its marking's copy later.
void CopyEnd(const CLongChunkEnd& end, CMeasure& to, CDirectRecorder& recorder, TPageCopies& copies) {
    // A pedal step needs its own class: CopyPedalLine looks the copy up as a CLongPedalStepChunk,
    // and a plain end would not be found. The other ends differ only in the kind given to the
    // constructor.
    CLongChunkEnd* copy = dynamic_cast<const CLongPedalStepChunk*>(&end)
                              ? new CLongPedalStepChunk(recorder.NewId())
                              : new CLongChunkEnd(end.GetKind(), recorder.NewId());
    copy->SetPosition(end.GetPosition());
    // Attached once its position is set, so the measure receives an end that already has its
    // place.
    copy->AttachToMeasure(to);
    copies[&end] = copy;
}

// Copied ends whose marking is not made go again.
void DropLoneEnds(const std::vector<CLongChunkEnd*>& ends) {
    for (CLongChunkEnd* end : ends)
        if (CMeasure* measure = MeasureOfChunk(end))
            measure->RemoveChunk(*end, true, nullptr);
}

// A new marking like `original` (its kind, places and shape) on the staff of `measure`.
template <typename T>
T* NewMarkingLike(const T& original, CMeasure& measure, CDirectRecorder& recorder) {
    // The result has a staff and properties but no members or pieces. The caller attaches the
    // members and then calls RebuildPieces.
    auto* made = new T(recorder.NewId());
    made->SetStaff(measure.GetStaff());
    made->CopyPropertiesFrom(original);
    return made;
}

// Looks up the copy of `original` as a T; a missing entry or a copy of another class gives null.
// Null is never a key in the map, so a null original, such as the open side of a tie, gives null
// too.
template <typename T>
T* CopyOf(const TPageCopies& copies, const CScoreObject* original) {
    const auto found = copies.find(original);
    return found == copies.end() ? nullptr : dynamic_cast<T*>(found->second);
}

void CopyBeam(const CBeamChunkData& beam, const TPageCopies& copies) {
    std::vector<CDurationChunk*> stems;
    // Stems without a copy are skipped and the rest keep their order.
    for (const CDurationChunk* stem : beam.GetStems())
        if (auto* copy = CopyOf<CDurationChunk>(copies, stem))
            stems.push_back(copy);
    // Two stems are the least a beam can join. Of three stems with one missing, the other two are
    // still beamed; if only one is left, no beam is made and its chord stays unbeamed. The first
    // copied stem decides the staff.
    CMeasure* measure = stems.size() >= 2 ? MeasureOfChunk(stems.front()->GetVerticalEvent()) : nullptr;
    CBeamChunkData* made =
        measure && measure->GetStaff() ? CBeamChunkData::CreateBeamData(*measure->GetStaff()) : nullptr;
    if (!made)
        return;
    for (CDurationChunk* stem : stems)
        made->AddStem(*stem);
    made->SetBeginPosition(beam.GetBeginPosition());
    made->SetEndPosition(beam.GetEndPosition());
    // Laid out last, when the stems and both end positions are in place.
    made->LayoutPieces();
}

void CopyPedalLine(const CLongPedalChunkData& line, const TPageCopies& copies, CDirectRecorder& recorder) {
    std::vector<CLongChunkEnd*> steps;
    for (const CLongPedalStepChunk* step : line.GetSteps())
        if (auto* copy = CopyOf<CLongPedalStepChunk>(copies, step))
            steps.push_back(copy);
    // As with beams, two copied steps are enough for a shorter line. With fewer, the copied step
    // has no line to belong to and is removed from its measure.
    CMeasure* measure = steps.size() >= 2 ? MeasureOfChunk(steps.front()) : nullptr;
    if (!measure || !measure->GetStaff()) {
        DropLoneEnds(steps);
        return;
    }
    CLongPedalChunkData* made = NewMarkingLike(line, *measure, recorder);
    // The list holds the base class so that DropLoneEnds can take it. The cast back holds because
    // CopyOf let only pedal steps in.
    for (CLongChunkEnd* step : steps)
        made->AddStep(static_cast<CLongPedalStepChunk&>(*step));
    made->RebuildPieces();
}

// A hairpin, slur or tuplet between the copies of its anchors; null when it is not made.
template <typename T>
T* CopyAnchored(const T& marking, const TPageCopies& copies, CDirectRecorder& recorder) {
    std::vector<CLongChunkEnd*> ends;
    // The start anchor is looked up first, so with both copies found, ends[0] is the start and
    // ends[1] the end.
    for (const CLongChunkEnd* end : {marking.GetStartAnchor(), marking.GetEndAnchor()})
        if (auto* copy = CopyOf<CLongChunkEnd>(copies, end))
            ends.push_back(copy);
    // Both anchors are required. If only one was copied, the list has one entry, which may be
    // either end, so it is dropped and no marking is made.
    CMeasure* measure = ends.size() == 2 ? MeasureOfChunk(ends.front()) : nullptr;
    if (!measure || !measure->GetStaff()) {
        DropLoneEnds(ends);
        return nullptr;
    }
    T* made = NewMarkingLike(marking, *measure, recorder);
    made->AttachAnchor(*ends[0]);
    made->AttachAnchor(*ends[1]);
    // The pieces are rebuilt after both anchors are attached, since the marking runs between them.
    made->RebuildPieces();
    return made;
}

// Goes from the note to its chord, the chord's event and that event's measure. A null note, or one
// without a chord, gives null, so callers can pass the open side of a tie.
CMeasure* MeasureOfNote(const CNoteChunk* note) {
    CDurationChunk* stem = note ? note->GetStem() : nullptr;
    return stem ? MeasureOfChunk(stem->GetVerticalEvent()) : nullptr;
}

// A tie between the copies of its notes, on the staff of the start note's copy; a tie the builder made with one
// note (its other half across a line break) keeps that one, for JoinTieHalves.
void CopyTie(const CTieChunkData& tie, const TPageCopies& copies, CDirectRecorder& recorder) {
    auto* start = CopyOf<CNoteChunk>(copies, tie.GetStartNote());
    auto* end = CopyOf<CNoteChunk>(copies, tie.GetEndNote());
    // The end note's copy picks the measure when the tie has no start note.
    CMeasure* measure = MeasureOfNote(start ? start : end);
    // A note the original never had is allowed, but one that was lost in copying is not. A tie
    // with only a start note stays as a half; a tie with both notes but only one copy is skipped,
    // because JoinTieHalves would take it for half of a broken tie.
    if (!measure || !measure->GetStaff() || (tie.GetStartNote() && !start) || (tie.GetEndNote() && !end))
        return;
    CTieChunkData* made = NewMarkingLike(tie, *measure, recorder);
    made->SetNote(0, start);
    made->SetNote(1, end);
    made->RebuildPieces();
}

// Barline marks the builder sets: the ending numbers and the ending end.
void CopyEnding(const CBarlineChunk* from, CBarlineChunk* to) {
    if (!from || !to)
        return;
    // Zero means no numbers. Numbers already on the target stay, and the ending end below is only
    // ever switched on, so copying from a plain barline clears nothing.
    if (from->GetEndingNumbers() != 0 && to->GetEndingNumbers() == 0)
        to->SetEndingNumbers(from->GetEndingNumbers());
    if (from->IsEndingEnd())
        to->SetEndingEnd(true);
}

}  // namespace

void CopyMeasureSymbols(const CMeasure& from, CMeasure& to, CDirectRecorder& recorder, TPageCopies& copies,
                        int imageOffset) {
    // Chunks that match no branch are not copied here. The branches that test the kind cast
    // without a check, so a kind added to them must belong to the class they cast to.
    for (const CMeasureChunk* chunk : from.GetChunks()) {
        if (const auto* clef = dynamic_cast<const CClefChunk*>(chunk))
            CopyClef(*clef, to, recorder);
        else if (const auto* event = dynamic_cast<const CVerticalEventChunk*>(chunk))
            CopyEvent(*event, to, recorder, copies, imageOffset);
        else if (chunk->GetKind() == kPedalKind || chunk->GetKind() == kDynamicKind)
            CopyMark(static_cast<const CSimpleMeasureChunk&>(*chunk), to, recorder);
        else if (const auto* guitar = dynamic_cast<const CGuitarChordChunk*>(chunk))
            CopyGuitarChord(*guitar, to, recorder);
        else if (chunk->GetKind() == kLongPedalStepKind || chunk->GetKind() == kHairpinStartKind ||
                 chunk->GetKind() == kHairpinEndKind || chunk->GetKind() == kSlurStartKind ||
                 chunk->GetKind() == kSlurEndKind || chunk->GetKind() == kTupletStartKind ||
                 chunk->GetKind() == kTupletEndKind || chunk->GetKind() == kOctaveLineStartKind ||
                 chunk->GetKind() == kOctaveLineEndKind || chunk->GetKind() == kOssiaStartKind ||
                 chunk->GetKind() == kOssiaEndKind)
            CopyEnd(static_cast<const CLongChunkEnd&>(*chunk), to, recorder, copies);
    }
    // The key is copied only from a measure that owns one, and it does not replace a key the
    // target owns.
    if (from.OwnsKeySignature() && !to.OwnsKeySignature()) {
        const CKeySignatureChunk& key = *from.GetKeySignature();
        if (CKeySignatureChunk* copy = CKeySignatureChunk::InsertAt(to, recorder.NewId()))
            copy->SetKey(key.GetCount(), key.GetKeyKind(), key.HasCourtesy());
    }
    // Unlike the key, the flag is overwritten either way, so a source without the repeat clears it
    // on the target.
    to.SetRepeatLast(from.IsRepeatLast());
}

void CopySystemSymbols(const CSystem& from, CSystem& to, CDirectRecorder& recorder, bool withStart) {
    to.SetInsets(from.GetLeftInset(), from.GetRightInset());
    // The count is set only when it differs, so an equal one causes no call.
    if (from.GetMultiRestCount() != to.GetMultiRestCount())
        to.SetMultiRestCount(from.GetMultiRestCount());
    // The same rule as for keys: the source must own the signature and the target must not have
    // its own yet.
    if (from.OwnsTimeSignature() && !to.OwnsTimeSignature()) {
        const CTimeSignatureChunk& signature = *from.GetTimeSignature();
        if (CTimeSignatureChunk* copy = InsertTimeSignature(nullptr, recorder.NewId(), to))
            copy->SetSignature(signature.GetNumerator(), signature.GetDenominator(), signature.HasCourtesy());
    }
    // The start barline is touched only on request; the end barline is handled on each call.
    if (withStart) {
        CopyJumps(from.GetStartBarline(), to.GetStartBarline(), recorder);
        CopyEnding(from.GetStartBarline(), to.GetStartBarline());
    }
    CopyJumps(from.GetEndBarline(), to.GetEndBarline(), recorder);
    CopyEnding(from.GetEndBarline(), to.GetEndBarline());
}

void JoinTieHalves(CSystemManager& manager) {
    for (CStaff* staff : manager.GetStaves()) {
        if (!staff)
            continue;
        // Halves are gathered per staff, so two halves on different staves are not joined. Ties
        // with both notes are left out of both lists. A tie with neither note lands in `ends`,
        // finds no partner and is deleted.
        std::vector<CTieChunkData*> starts;
        std::vector<CTieChunkData*> ends;
        for (CLongChunkData* data : staff->GetSpanningData())
            if (auto* tie = dynamic_cast<CTieChunkData*>(data); tie && (!tie->GetStartNote() || !tie->GetEndNote()))
                (tie->GetStartNote() ? starts : ends).push_back(tie);
        std::vector<CTieChunkData*> dropped;
        for (CTieChunkData* end : ends) {
            CNoteChunk* note = end->GetEndNote();
            CMeasure* measure = MeasureOfNote(note);
            // The start half ends the line before: its note in the bar just before, at the same pitch.
            const auto half = std::find_if(starts.begin(), starts.end(), [&](CTieChunkData* start) {
                const CMeasure* before = MeasureOfNote(start->GetStartNote());
                // The whole pitch word is compared, and it carries the staff flag too, so equal
                // steps with different flags do not match.
                return note && measure && before && before->GetMeasureInNextSystem() == measure &&
                       start->GetStartNote()->GetPitch() == note->GetPitch();
            });
            // Each end half is deleted whether or not it finds a partner: when it does, the start
            // half takes over its note and lives on as the whole tie.
            dropped.push_back(end);
            if (half == starts.end())
                continue;
            // The end half gives up the note before the start half takes it, so the two do not
            // hold it at once.
            end->SetNote(1, nullptr);
            (*half)->SetNote(1, note);
            (*half)->RebuildPieces();
            // A joined start half leaves the list, so it can't be used twice or be deleted with
            // the leftovers. With start halves A and B and an end half X that fits A, A is kept,
            // and X and B are deleted.
            starts.erase(half);
        }
        // A half whose other half was not found cannot be kept: a tie is saved with both its notes.
        dropped.insert(dropped.end(), starts.begin(), starts.end());
        // Deletion waits until the walks over the staff's markings and both lists are done.
        for (CTieChunkData* tie : dropped)
            tie->DetachAndDelete(nullptr);
    }
}

void CopySpanningMarkings(const CSystemManager& from, const TPageCopies& copies, CDirectRecorder& recorder) {
    // Each arpeggio is linked to the copy of the one below it, so the map's arbitrary order
    // doesn't matter. The lowest has no lower neighbour, gets null from CopyOf and is not linked
    // further.
    for (const auto& [original, copy] : copies)
        if (const auto* arpeggio = dynamic_cast<const CArpeggioChunk*>(original))
            if (auto* lower = CopyOf<CArpeggioChunk>(copies, arpeggio->GetLower()))
                static_cast<CArpeggioChunk*>(copy)->LinkNext(lower, true);
    for (const CStaff* staff : from.GetStaves()) {
        if (!staff)
            continue;
        // The original page's markings are walked, not the copies, and each is rebuilt from
        // whatever members the map holds. A marking of a class not tested here is passed over.
        for (const CLongChunkData* data : staff->GetSpanningData()) {
            if (const auto* beam = dynamic_cast<const CBeamChunkData*>(data))
                CopyBeam(*beam, copies);
            else if (const auto* line = dynamic_cast<const CLongPedalChunkData*>(data))
                CopyPedalLine(*line, copies, recorder);
            else if (const auto* hairpin = dynamic_cast<const CHairpinChunkData*>(data))
                CopyAnchored(*hairpin, copies, recorder);
            else if (const auto* tie = dynamic_cast<const CTieChunkData*>(data))
                CopyTie(*tie, copies, recorder);
            else if (const auto* slur = dynamic_cast<const CSlurChunkData*>(data))
                CopyAnchored(*slur, copies, recorder);
            else if (const auto* octave = dynamic_cast<const CAll8ChunkData*>(data))
                CopyAnchored(*octave, copies, recorder);
            else if (const auto* ossia = dynamic_cast<const COssiaChunkData*>(data))
                CopyAnchored(*ossia, copies, recorder);
            else if (const auto* tuplet = dynamic_cast<const CTupletChunkData*>(data)) {
                if (CTupletChunkData* made = CopyAnchored(*tuplet, copies, recorder))
                    made->Reassociate();  // the copied events between its ends are its members
            }
        }
    }
}

}  // namespace corv
