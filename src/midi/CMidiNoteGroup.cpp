/*
 * Keeps a group's two lists, its notes and the measures they lie in, in step with the group lists
 * of those notes and measures. AddNote and RemoveNote ask the note first; only when it answers
 * false does the group edit m_members itself, then join or leave the note's measure. Insertion
 * keeps both lists sorted by system, and GetStartTime, which MidiNoteGroupPrecedes compares, reads
 * the first member of that order.
 */
#include "midi/CMidiNoteGroup.h"

#include <algorithm>

#include "midi/CMidiMeasure.h"
#include "midi/CMidiNote.h"
#include "midi/CMidiSystem.h"
#include "midi/CMidiTrack.h"
#include "midi/MidiEventOrder.h"

namespace corv {

namespace {

int SystemIndexOf(const CMidiMeasure* measure) {
    const CMidiSystem* system = measure ? measure->GetSystem() : nullptr;
    return system ? system->GetIndex() : -1;
}

int TrackIndexOf(const CMidiMeasure* measure) {
    const CMidiTrack* track = measure ? measure->GetTrack() : nullptr;
    return track ? track->GetGlobalIndex() : -1;
}

// Notes of different systems by the system's index, notes of one system in the performed order of one offset
// (a strict weak order, so the sort is well defined).
bool NotePrecedesAcrossMeasures(const CMidiNote* a, const CMidiNote* b) {
    const int systemA = SystemIndexOf(a->GetMidiMeasure());
    const int systemB = SystemIndexOf(b->GetMidiMeasure());
    if (systemA != systemB)
        return systemA < systemB;
    return MidiEventPrecedes(*a, *b);
}

}  // namespace

CMidiNoteGroup::~CMidiNoteGroup() {
    // The last member to leave a measure takes the group out of it; the loop below handles
    // measures joined without a member. Virtual calls made here stay in this class, since the
    // derived part is already gone.
    RemoveAllNotes();
    while (!m_measures.empty())
        RemoveMeasure(m_measures.front());
}

void CMidiNoteGroup::CollectMeasures(std::vector<CMidiMeasure*>& measures) const {
    measures.clear();
    for (const CMidiNote* note : m_members) {
        CMidiMeasure* measure = note->GetMidiMeasure();
        // Compares with the last entry only: members in measures A, B, A give A, B, A, and the
        // search in AddMeasure keeps the second A out of m_measures.
        if (measure && (measures.empty() || measures.back() != measure))
            measures.push_back(measure);
    }
}

void CMidiNoteGroup::RegisterWithMeasures() {
    UnregisterStaleMeasures();
    std::vector<CMidiMeasure*> measures;
    CollectMeasures(measures);
    for (CMidiMeasure* measure : measures)
        measure->AddGroup(this);
}

bool CMidiNoteGroup::AddNote(CMidiNote* note) {
    if (!note)
        return false;
    if (note->AddGroup(this))
        return true;
    CMidiMeasure* measure = note->GetMidiMeasure();
    if (!measure || std::find(m_members.begin(), m_members.end(), note) != m_members.end())
        return false;
    // Asked before the insertion, since afterwards the new note itself would count as a member
    // there.
    const bool measureHadMember = HasMemberInMeasure(measure);
    m_members.push_back(note);
    std::stable_sort(m_members.begin(), m_members.end(), NotePrecedesAcrossMeasures);
    if (!measureHadMember)
        measure->AddGroup(this);
    return false;
}

bool CMidiNoteGroup::RemoveNote(CMidiNote* note) {
    if (!note)
        return false;
    if (note->RemoveGroup(this))
        return true;
    const auto found = std::find(m_members.begin(), m_members.end(), note);
    if (found == m_members.end())
        return false;
    m_members.erase(found);
    // The note is erased by now and no longer counts itself. Without a measure it cannot tell
    // where it lay, so the joined measures are all checked.
    if (CMidiMeasure* measure = note->GetMidiMeasure()) {
        if (!HasMemberInMeasure(measure))
            measure->RemoveGroup(this);
    } else
        UnregisterStaleMeasures();
    return true;
}

void CMidiNoteGroup::RemoveAllNotes() {
    // Starts again at the front on each pass, because RemoveNote erases from m_members and would
    // invalidate an iterator.
    while (!m_members.empty())
        RemoveNote(m_members.front());
}

void CMidiNoteGroup::MarkMeasuresPending() {
    const CMidiMeasure* previous = nullptr;
    for (const CMidiNote* note : m_members) {
        CMidiMeasure* measure = note->GetMidiMeasure();
        if (measure && measure != previous)
            measure->MarkPending(false);
        previous = measure;
    }
}

void CMidiNoteGroup::OnMeasureChanged(CMidiMeasure* measure) {
    if (measure)
        measure->MarkPending(false);
}

std::int32_t CMidiNoteGroup::GetStartTime() const {
    // A first member without a measure gives 0 too; its time is not asked for.
    if (m_members.empty() || !m_members.front()->GetMidiMeasure())
        return 0;
    return m_members.front()->GetTime();
}

bool CMidiNoteGroup::AddMeasure(CMidiMeasure* measure) {
    if (!measure || std::find(m_measures.begin(), m_measures.end(), measure) != m_measures.end())
        return false;
    // Entered before measure->AddGroup, so that a call back into AddMeasure finds the entry and
    // ends the recursion.
    m_measures.push_back(measure);
    SortMeasures();
    measure->AddGroup(this);
    return true;
}

bool CMidiNoteGroup::RemoveMeasure(CMidiMeasure* measure) {
    const auto found = std::find(m_measures.begin(), m_measures.end(), measure);
    if (found == m_measures.end())
        return false;
    m_measures.erase(found);
    measure->RemoveGroup(this);
    return true;
}

void CMidiNoteGroup::UnregisterStaleMeasures() {
    // A copy, because RemoveMeasure erases from m_measures during the loop.
    const std::vector<CMidiMeasure*> measures = m_measures;
    for (CMidiMeasure* measure : measures) {
        if (!HasMemberInMeasure(measure))
            RemoveMeasure(measure);
    }
}

bool CMidiNoteGroup::HasMemberInMeasure(const CMidiMeasure* measure) const {
    return std::any_of(m_members.begin(), m_members.end(),
                       [measure](const CMidiNote* note) { return note->GetMidiMeasure() == measure; });
}

void CMidiNoteGroup::SortMeasures() {
    // By system, and within one system by track, the last track first.
    std::stable_sort(m_measures.begin(), m_measures.end(), [](const CMidiMeasure* a, const CMidiMeasure* b) {
        // With tracks 0 and 1 in systems 0 and 1 the order is 0/1, 0/0, 1/1, 1/0 (system/track); a
        // measure without a track has -1 and ends its system.
        const int systemA = SystemIndexOf(a);
        const int systemB = SystemIndexOf(b);
        if (systemA != systemB)
            return systemA < systemB;
        return TrackIndexOf(a) > TrackIndexOf(b);
    });
}

bool MidiNoteGroupPrecedes(const CMidiNoteGroup* a, const CMidiNoteGroup* b) {
    // Kind outranks time: a fermata (2) at 960 precedes an accent (7) at 0.
    if (a->GetKind() != b->GetKind())
        return a->GetKind() < b->GetKind();
    return a->GetStartTime() < b->GetStartTime();
}

}  // namespace corv
