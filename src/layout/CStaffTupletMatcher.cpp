/*
 * Carries voices, note values, dots, beams and tuplets from a standard staff over to a tablature
 * staff. Match first has MatchStaves collect both staves' pitch groups and link events that agree,
 * measure by measure, through their partner pointers. CopyRhythm then follows those links: it
 * settles the voice of each pair of notes and copies the rest where the voices agree. Two maps,
 * keyed by the ids of the source beams and tuplets, last as long as the matcher, so chords that
 * share a beam or tuplet in the source share one copy, even across measures.
 */
#include "layout/CStaffTupletMatcher.h"

#include <algorithm>

#include "base/ScoreKinds.h"
#include "model/CLongChunkEnd.h"
#include "model/CMeasure.h"
#include "model/CStaff.h"
#include "spans/CBeamChunkData.h"
#include "spans/CTupletChunkData.h"
#include "symbols/CDurationChunk.h"
#include "symbols/CNoteBaseChunk.h"
#include "symbols/CTabulatureNoteChunk.h"
#include "symbols/CTabulatureStemChunk.h"
#include "symbols/CVerticalEventChunk.h"

namespace corv {
namespace {

constexpr int kSecondVoice = 1;
constexpr std::int32_t kOctave = 12;
// The bar's positions run from 0 to this.
constexpr std::int32_t kMeasureSpan = 0x8000;

std::int32_t PitchClass(const PitchGroup& group) {
    // The remainder of a negative number is negative in C++, so an octave is added and the
    // remainder taken again: -1 gives 11, the same class as 59.
    return ((group.pitch % kOctave) + kOctave) % kOctave;
}

// A new anchor of `kind` at `position` of the measure, taken by the marking. A start just before a chord at the
// bar's start (position -1) stands at 0 ahead of the chunks there, so that the tuplet covers that chord.
void AnchorAt(CTupletChunkData& tuplet, TKindCode kind, CMeasure& measure, std::int32_t position,
              std::int32_t& counter) {
    auto* anchor = new CLongChunkEnd(kind, static_cast<TObjectId>(++counter));
    // The anchor enters the bar with its position held inside the bar's range. The last call of
    // this function bounds just the upper end, so a start of -1 gets through there.
    anchor->SetPosition(std::clamp(position, 0, kMeasureSpan));
    anchor->AttachToMeasure(measure);
    tuplet.AttachAnchor(*anchor);
    // Without a recorder this sets the place directly and sorts the bar.
    anchor->SetPositionWithUndo(nullptr, std::min(position, kMeasureSpan));
}

}  // namespace

bool CStaffTupletMatcher::Match(CStaff& tablature, CStaff& standard) {
    // Pairing runs only while both lists are empty. After a separate call of MatchStaves that
    // filled them, Match goes straight to copying, so such a caller has to heed the result of
    // MatchStaves itself.
    if (m_tablatureLists.empty() && m_standardLists.empty() && !MatchStaves(tablature, standard))
        return false;
    for (TMeasurePitchGroups& measure : m_tablatureLists) {
        const auto paired = std::count_if(measure.begin(), measure.end(),
                                          [](const PitchGroupList& list) { return list.partner != nullptr; });
        // Of five events three must be paired. A measure of one or two events passes even with no
        // pair, and CopyRhythm then finds nothing in it to copy.
        if (paired + 2 >= static_cast<std::ptrdiff_t>(measure.size()))
            CopyRhythm(tablature, measure);
    }
    return true;
}

bool CStaffTupletMatcher::MatchStaves(CStaff& tablature, CStaff& standard) {
    // The partner links are plain pointers to elements of these two lists, so neither list may be
    // resized or replaced alone once the measures have been matched.
    m_tablatureLists = tablature.CollectPitchGroups();
    m_standardLists = standard.CollectPitchGroups();
    std::size_t matching = 0;
    for (std::size_t i = 0; i < m_tablatureLists.size(); ++i) {
        // Measures are compared by index, and a tablature measure beyond the end of the standard
        // staff counts as not matching.
        if (i < m_standardLists.size() && MatchMeasure(m_tablatureLists[i], m_standardLists[i]))
            ++matching;
    }
    // A strict majority is needed: three of four measures, or three of five. A staff without
    // measures fails, as 0 is not greater than 0.
    return matching > m_tablatureLists.size() / 2;
}

bool CStaffTupletMatcher::MatchMeasure(TMeasurePitchGroups& tablature, TMeasurePitchGroups& standard) {
    // The shorter list sets how many pairs are possible, and the limits below are measured against
    // it.
    const std::size_t n = std::min(tablature.size(), standard.size());
    std::size_t i = 0;
    // Walks both lists from one end, passing over one extra event of the longer list at the first mismatch;
    // every matched pair counts into i.
    const auto walk = [&](bool fromEnd) {
        std::size_t t = 0;  // events of each list consumed so far
        std::size_t s = 0;
        const auto at = [fromEnd](TMeasurePitchGroups& list, std::size_t consumed) -> PitchGroupList& {
            return list[fromEnd ? list.size() - 1 - consumed : consumed];
        };
        bool skipped = false;
        while (t < tablature.size() && s < standard.size() && i < n) {
            if (MatchEvents(at(tablature, t), at(standard, s))) {
                ++t;
                ++s;
                ++i;
                continue;
            }
            // Lists of equal length have no extra event to pass over, so the first mismatch ends
            // the walk; otherwise the second one does.
            if (skipped || tablature.size() == standard.size())
                break;
            skipped = true;
            if (tablature.size() > standard.size())
                ++t;
            else
                ++s;
        }
    };
    walk(false);
    // One missing pair is forgiven, so three of four are enough. A measure whose shorter list has
    // no event or one passes here without any pair.
    if (i + 1 >= n)
        return true;
    // Backward from the ends, counting into the same total.
    walk(true);
    // After both walks two pairs may be missing, but half must be there: one of three passes, none
    // of two fails.
    return i + 2 >= n && i >= n / 2;
}

bool CStaffTupletMatcher::MatchEvents(PitchGroupList& tablature, PitchGroupList& standard) {
    // An event is paired once at most, so the backward walk can't count again what the forward
    // walk has paired.
    if (tablature.partner || standard.partner)
        return false;
    const std::vector<PitchGroup>& t = tablature.groups;
    const std::vector<PitchGroup>& s = standard.groups;
    const std::size_t a = t.size();
    const std::size_t b = s.size();
    bool match = false;
    // With one or two groups the first and last are all there is. Pitches 60 and 64 have the
    // classes 0 and 4 and match a single 52, whose class is 4.
    if (a >= 1 && a <= 2 && b >= 1 && b <= 2) {
        // Outer pitches of small events: any common pitch class.
        const std::int32_t tFirst = PitchClass(t.front());
        const std::int32_t tLast = PitchClass(t.back());
        const std::int32_t sFirst = PitchClass(s.front());
        const std::int32_t sLast = PitchClass(s.back());
        match = tFirst == sFirst || tLast == sLast || tFirst == sLast || tLast == sFirst;
    }
    // Events of equal size are compared group by group in list order, and a third may differ,
    // rounded down: one of three, two of six. Two events without groups match as well, but
    // CopyRhythm passes over them.
    if (!match && a == b) {
        std::size_t differing = 0;
        for (std::size_t k = 0; k < a; ++k)
            differing += PitchClass(t[k]) != PitchClass(s[k]) ? 1 : 0;
        match = differing <= a / 3;
    }
    if (match) {
        tablature.partner = &standard;
        standard.partner = &tablature;
    }
    return match;
}

void CStaffTupletMatcher::MatchVoice(CVerticalEventChunk& event, CNoteBaseChunk& s, CNoteBaseChunk& t,
                                     std::int32_t& counter) {
    const CDurationChunk* standardChord = s.GetStem();
    CDurationChunk* chord = t.GetStem();
    // Only a move into the second voice is made. Other differences of voice stay, and CopyRhythm
    // then skips the pair.
    if (standardChord->GetVoice() != kSecondVoice || !chord || chord->GetVoice() == kSecondVoice)
        return;
    CDurationChunk* occupant = event.GetVoiceChunk(kSecondVoice);
    // A chord of a single note can move as a whole when the slot is free, which needs neither a
    // new stem nor a change of stem.
    if (!occupant && chord->CollectNotes().size() == 1 && chord->GetVerticalEvent() == &event) {
        event.PlaceInVoice(*chord, kSecondVoice, chord->GetVoice());
        return;
    }
    if (occupant && occupant->GetKind() != kTabulatureStemKind)
        return;
    if (!occupant) {
        auto* stem = new CTabulatureStemChunk(static_cast<TObjectId>(++counter), standardChord->GetDurationCode(), 0);
        int slot = kSecondVoice;
        // If the event refuses the new stem, nothing else holds it, so it is deleted here and the
        // note keeps its old stem.
        if (!event.AddDurationChunk(*stem, slot)) {
            delete stem;
            return;
        }
        occupant = stem;
    }
    if (!t.ChangeStemWithUndo(nullptr, *occupant))
        return;
    // The note may have been the old chord's last, and a chord without notes is removed.
    if (chord->CollectNotes().empty())
        chord->DeleteWithUndo(nullptr);
}

void CStaffTupletMatcher::CopyBeam(CStaff& tablature, const CDurationChunk& from, CDurationChunk& to) {
    const CLongChunkData* beam = from.GetBeam();
    if (!beam || to.GetBeam())
        return;
    // The reference points into the map, so the beam made for the first chord is found again by
    // the next chord under the same source beam. If none could be made, the entry stays null and
    // the next chord tries again.
    CBeamChunkData*& made = m_beams[beam->GetId()];
    if (!made)
        made = CBeamChunkData::CreateBeamData(tablature);
    if (made)
        made->Associate(nullptr, to);
}

void CStaffTupletMatcher::CopyTuplets(CStaff& tablature, const CDurationChunk& from, CDurationChunk& to,
                                      std::int32_t& counter) {
    auto* measure = to.GetMeasure();
    if (!measure)
        return;
    // The copied tuplet reaches one unit to either side of its chords. A first chord at 0 gives
    // anchors at -1 and 1; a second chord at 4096 in the same bar moves the end to 4097.
    const std::int32_t position = to.GetPosition();
    for (int index = 0; index < from.GetTupletCount(); ++index) {
        const auto* source = dynamic_cast<const CTupletChunkData*>(from.GetTuplet(index));
        if (!source)
            continue;
        CTupletChunkData*& copy = m_tuplets[source->GetId()];
        if (copy) {
            // Stretched over the chord, within the chord's bar.
            CLongChunkEnd* start = copy->GetStartAnchor();
            CLongChunkEnd* end = copy->GetEndAnchor();
            // Just before the chord; before a chord at 0 that is 0, ahead of it (as AnchorAt places it).
            if (start && start->GetMeasure() == measure && start->GetPosition() > position - 1)
                start->SetPositionWithUndo(nullptr, position - 1);
            if (end && end->GetMeasure() == measure && end->GetPosition() < position + 1)
                end->SetPosition(std::min(position + 1, kMeasureSpan));
            // The end anchor was moved with the plain SetPosition, so the bar is sorted
            // explicitly.
            measure->SortChunks();
        } else {
            copy = new CTupletChunkData(static_cast<TObjectId>(++counter));
            copy->SetStaff(&tablature);
            AnchorAt(*copy, copy->GetStartKind(), *measure, position - 1, counter);
            AnchorAt(*copy, copy->GetEndKind(), *measure, position + 1, counter);
            copy->SetData(source->GetActualCount(), source->GetNormalCount(), source->GetLabel());
            copy->SetVoice(source->GetVoice());
        }
        // The span has just been created or widened, so its chords are associated afresh before
        // the pieces are rebuilt.
        copy->Reassociate();
        copy->RebuildPieces();
    }
}

void CStaffTupletMatcher::CopyRhythm(CStaff& tablature, TMeasurePitchGroups& measure) {
    // New stems, tuplets and anchors take their ids from the staff's counter; without one the
    // measure is left as it is.
    std::int32_t* counter = tablature.GetIdCounter();
    if (!counter)
        return;
    for (PitchGroupList& list : measure) {
        if (!list.partner || list.groups.empty() || list.partner->groups.empty())
            continue;
        CDurationChunk* firstChord = list.groups.front().notes.front()->GetStem();
        CVerticalEventChunk* event = firstChord ? firstChord->GetVerticalEvent() : nullptr;
        if (!event)
            continue;
        // Groups are paired by index, and those beyond the shorter event keep their rhythm.
        const std::size_t pairs = std::min(list.groups.size(), list.partner->groups.size());
        for (std::size_t k = 0; k < pairs; ++k) {
            CNoteBaseChunk& s = *list.partner->groups[k].notes.front();
            CNoteBaseChunk& t = *list.groups[k].notes.front();
            MatchVoice(*event, s, t, *counter);
            // The stem is read again because MatchVoice may have moved the note to another one.
            CDurationChunk* to = t.GetStem();
            const CDurationChunk* from = s.GetStem();
            if (!to || !from || to->GetVoice() != from->GetVoice())
                continue;
            to->SetDurationCode(from->GetDurationCode());
            to->SetDots(from->GetDots());
            CopyBeam(tablature, *from, *to);
            CopyTuplets(tablature, *from, *to, *counter);
        }
    }
}

}  // namespace corv
