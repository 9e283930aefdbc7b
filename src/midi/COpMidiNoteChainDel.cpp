/*
 * Deletes a whole chain of tied notes as one undoable step and rebuilds it on undo. The deletion
 * records for each note a detached clone, the ids of its measure and instrument, and its rank
 * among equal events, then takes the notes out. Its inverse receives copies of these records,
 * checks that they all still fit the track, and inserts, ties and ranks fresh clones. Measures and
 * instruments are kept as ids and looked up again at execution. Each operation can create the
 * other, but only after it has executed successfully.
 */
#include "midi/COpMidiNoteChainDel.h"

#include <utility>

#include "midi/CMidiDurationEndEvent.h"
#include "midi/CMidiMeasure.h"
#include "midi/CMidiNote.h"
#include "midi/CMidiTrack.h"
#include "midi/COpMidiEventIns.h"

namespace corv {

namespace {

// A piece owns its note through a unique_ptr, so the vector cannot simply be copied and each note
// is cloned. The deletion thus keeps its own records and can hand out more than one inverse.
std::vector<COpMidiNoteChainDel::TPiece> CopyPieces(const std::vector<COpMidiNoteChainDel::TPiece>& pieces) {
    std::vector<COpMidiNoteChainDel::TPiece> copies;
    for (const auto& piece : pieces) {
        auto* copy = dynamic_cast<CMidiNote*>(piece.copy->Clone());
        copies.push_back({piece.measureId, piece.instrumentId, std::unique_ptr<CMidiNote>(copy), piece.rank});
    }
    return copies;
}

}  // namespace

COpMidiNoteChainDel::COpMidiNoteChainDel(const CMidiNote& head) : COpMidiEvent(head) {}

COpMidiNoteChainDel::COpMidiNoteChainDel(const CMidiAtomOperation& other) : COpMidiEvent(other) {
    // The insertion this is built from has its path at measure level, whereas the deletion must
    // reach the head note itself.
    SetDepth(IMidiPathObject::kEvent);
}

COpMidiNoteChainDel::~COpMidiNoteChainDel() = default;

bool COpMidiNoteChainDel::Apply() {
    auto* head = dynamic_cast<CMidiNote*>(GetEvent());
    // A continuation is refused: starting there would delete only the rest of the chain.
    if (!head || head->GetTiePrevious())
        return false;
    std::vector<CMidiNote*> chain;
    std::vector<TPiece> pieces;
    // This pass only records. The ranks are taken while every note is still in place, and a
    // failure here returns with no note removed.
    for (CMidiNote* note = head; note; note = note->GetTieNext()) {
        auto* copy = dynamic_cast<CMidiNote*>(note->Clone());
        if (!copy || !note->GetMidiMeasure())
            return false;
        // The copy waits outside the model: it must not count as a use of the instrument meanwhile.
        const std::int32_t instrumentId = InstrumentIdOf(*note);
        copy->SetInstrument(nullptr);
        pieces.push_back({note->GetMidiMeasure()->GetId(), instrumentId, std::unique_ptr<CMidiNote>(copy),
                          note->GetMidiMeasure()->RankAmongEquals(note)});
        chain.push_back(note);
    }
    const CMidiDurationEndEvent* end = chain.back()->GetEndEvent();
    // Read before the removal, while the end event of the last note still has its place; -1
    // records that there was none in a measure.
    const int endRank = end && end->GetMidiMeasure() ? end->GetMidiMeasure()->RankAmongEquals(end) : -1;
    // The last note first, so that no continuation is ever left without its head.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        (*it)->RemoveFromMeasure(*(*it)->GetMidiMeasure(), true);
    m_pieces = std::move(pieces);
    m_endRank = endRank;
    return true;
}

std::unique_ptr<CAtomOperation> COpMidiNoteChainDel::CreateAtomInverse() const {
    if (m_pieces.empty())
        return nullptr;
    return std::make_unique<COpMidiNoteChainIns>(*this, CopyPieces(m_pieces), m_endRank);
}

COpMidiNoteChainIns::COpMidiNoteChainIns(const CMidiAtomOperation& other,
                                         std::vector<COpMidiNoteChainDel::TPiece> pieces, int endRank)
    : COpMidiEvent(other), m_pieces(std::move(pieces)), m_endRank(endRank) {
    // The note does not exist when this executes, so the path has to stop at its measure.
    SetDepth(IMidiPathObject::kMeasure);
}

COpMidiNoteChainIns::~COpMidiNoteChainIns() = default;

bool COpMidiNoteChainIns::Apply() {
    auto* track = dynamic_cast<CMidiTrack*>(GetObject(IMidiPathObject::kTrack));
    if (!track || m_pieces.empty())
        return false;
    // Every measure must be there before anything goes in, and no id may be taken.
    std::vector<CMidiMeasure*> measures;
    // The measures are collected in the order of the pieces, so measures[i] belongs to m_pieces[i]
    // in the loop that inserts.
    for (const auto& piece : m_pieces) {
        CMidiMeasure* measure = track->FindMeasureById(piece.measureId);
        if (!measure || !piece.copy || measure->FindEvent(piece.copy->GetId()))
            return false;
        measures.push_back(measure);
    }
    CMidiNote* previous = nullptr;
    for (std::size_t i = 0; i < m_pieces.size(); ++i) {
        // A clone goes into the track and the recorded copy stays here, so the operation can be
        // executed again.
        auto* note = dynamic_cast<CMidiNote*>(m_pieces[i].copy->Clone());
        if (!note)
            return false;
        // The recorded copies carry no instrument, so it is attached here from the id.
        note->SetInstrument(FindInstrument(track->GetMidi(), m_pieces[i].instrumentId));
        if (!measures[i]->AddEventAtRank(note, m_pieces[i].rank)) {
            // A note the measure did not take still belongs to this method.
            delete note;
            return false;
        }
        // Ties are made from the second note on, once both notes are in their measures: three
        // pieces give two ties.
        if (previous)
            previous->SetTieNext(note);
        previous = note;
    }
    if (previous) {
        // `previous` is now the last note of the chain. Its end event must be brought up to date
        // before it can be moved to the recorded rank; an end that falls on its own note's start
        // is left where it is.
        previous->UpdateEndEvent();
        if (CMidiDurationEndEvent* end = previous->GetEndEvent();
            end && end->GetMidiMeasure() && !EndsOnItsStart(*previous, *end))
            end->GetMidiMeasure()->MoveToRank(end, m_endRank);
    }
    m_applied = true;
    return true;
}

std::unique_ptr<CAtomOperation> COpMidiNoteChainIns::CreateAtomInverse() const {
    if (!m_applied)
        return nullptr;
    // The path still names the head's measure and id.
    auto inverse = std::make_unique<COpMidiNoteChainDel>(*this);
    return inverse;
}

}  // namespace corv
