#include "midi/MidiResync.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <utility>

#include "base/COperationRecorder.h"
#include "base/KindCode.h"
#include "base/ScoreKinds.h"
#include "midi/CMidi.h"
#include "midi/CMidiMeasure.h"
#include "midi/CMidiNote.h"
#include "midi/CMidiPart.h"
#include "midi/CMidiQuantizer.h"
#include "midi/CMidiSystem.h"
#include "midi/CMidiTrack.h"
#include "midi/MidiStatus.h"
#include "midi/MidiToScore.h"
#include "midi/ScoreToMidi.h"
#include "model/CLongChunkData.h"
#include "model/CMeasure.h"
#include "model/COpMeasureTimesRecalc.h"
#include "model/CPart.h"
#include "model/CPasteAssociations.h"
#include "model/CScore.h"
#include "model/CScoreClipboard.h"
#include "model/CStaff.h"
#include "model/CSystem.h"
#include "model/CSystemManager.h"
#include "symbols/CClefChunk.h"
#include "symbols/CKeySignatureChunk.h"
#include "symbols/CLyricItem.h"
#include "symbols/CNoteChunk.h"
#include "symbols/CStemChunk.h"
#include "symbols/CVerticalEventChunk.h"
#include "symbols/EventPasting.h"
#include "symbols/MeasureChunkInsertion.h"

namespace corv {
namespace {

constexpr std::int32_t kUndoSnapNotes = 44198;

std::vector<CVerticalEventChunk*> VerticalEventsOf(const CMeasure& measure) {
    std::vector<CVerticalEventChunk*> events;
    for (CMeasureChunk* chunk : measure.GetChunks()) {
        if (auto* event = dynamic_cast<CVerticalEventChunk*>(chunk))
            events.push_back(event);
    }
    return events;
}

// Notes of one voice must not overlap, or the measure has no slot for the later one and it would be lost: a note
// the MIDI editor put over a sounding note of its voice (a merge paste, a move) takes the lowest voice that is
// free over its whole span. Notes still linked to score heads are placed first, so the score's notes keep their
// voices; a tied continuation tries its chain head's voice first. Notes of one start and one end share a chord.
void FitNotesIntoFreeVoices(CMidiMeasure& midiMeasure) {
    struct TSpan {
        std::int32_t start;
        std::int32_t end;
    };
    constexpr int kVoices = 4;
    std::vector<TSpan> placed[kVoices];
    const std::int32_t length = midiMeasure.GetLength();
    auto spanOf = [length](const CMidiNote& note) {
        const std::int32_t start = note.GetNotatedOffset();
        return TSpan{start, std::min(start + std::max(note.GetNotatedDuration(), 0), length)};
    };
    auto fits = [&placed](int voice, const TSpan& span) {
        return std::all_of(placed[voice].begin(), placed[voice].end(), [&span](const TSpan& other) {
            const bool chord = other.start == span.start && other.end == span.end;
            return chord || other.end <= span.start || span.end <= other.start;
        });
    };
    std::vector<CMidiNote*> notes;
    for (CMidiTrackEvent* event : midiMeasure.GetEvents()) {
        auto* note = dynamic_cast<CMidiNote*>(event);
        if (note && !note->GetOwnerGroup() && note->GetVoice() >= 0 && note->GetVoice() < kVoices)
            notes.push_back(note);
    }
    std::stable_sort(notes.begin(), notes.end(), [](const CMidiNote* a, const CMidiNote* b) {
        const bool aLinked = a->GetScoreObject() != nullptr;
        const bool bLinked = b->GetScoreObject() != nullptr;
        if (aLinked != bLinked)
            return aLinked;
        return a->GetNotatedOffset() < b->GetNotatedOffset();
    });
    for (CMidiNote* note : notes) {
        const TSpan span = spanOf(*note);
        std::vector<int> tries;
        if (const CMidiNote* head = note->GetTiePrevious(); head && head->GetVoice() >= 0 && head->GetVoice() < kVoices)
            tries.push_back(head->GetVoice());
        tries.push_back(note->GetVoice());
        for (int v = 0; v < kVoices; ++v)
            tries.push_back(v);
        const auto free = std::find_if(tries.begin(), tries.end(), [&](int v) { return fits(v, span); });
        // No voice is free: the note keeps its own and finds no slot.
        const int voice = free != tries.end() ? *free : note->GetVoice();
        if (voice != note->GetVoice())
            note->SetVoice(voice);
        placed[voice].push_back(span);
    }
}

// The real measures' notes, rests and key signatures, with their clefs so that the scratch staff reads
// pitches as the real one does; nothing else of the part.
void MarkForScratchCopy(CPart& part, const std::vector<std::pair<CMidiMeasure*, CMeasure*>>& pairs) {
    part.SetMarked(false);
    for (const auto& [midiMeasure, measure] : pairs) {
        for (CMeasureChunk* chunk : measure->GetChunks()) {
            if (chunk->GetKind() == kVerticalEventKind || chunk->GetKind() == kClefKind)
                chunk->SetMarked(true);
        }
        if (measure->OwnsKeySignature())
            measure->GetKeySignature()->SetMarked(true);
        measure->CScoreObject::SetMarked(true);
        if (measure->GetSystem())
            measure->GetSystem()->CScoreObject::SetMarked(true);
        if (measure->GetStaff())
            measure->GetStaff()->CScoreObject::SetMarked(true);
    }
    part.CScoreObject::SetMarked(true);
}

// The scratch staff's first measure starts with the clef in force in the real one.
void CarryClefIn(const CMeasure& real, CMeasure& scratch, COperationRecorder& recorder) {
    const CClefChunk* inForce = real.GetClefAt(0);
    if (!inForce || scratch.FindStartClefChunk())
        return;
    CClefChunk* clef = InsertClef(&recorder, scratch, 0, recorder.NewObjectId());
    if (clef && clef->GetClefKind() != inForce->GetClefKind())
        clef->SetClefWithUndo(&recorder, inForce->GetClefKind());
    if (scratch.GetStaff())
        scratch.GetStaff()->PropagateClefs();
}

// The scratch measure's content replaces the notes and rests of the real one: the real vertical events go,
// each scratch event is pasted (joining a real event at the same place), ties inside the measure and beams
// are made again. The build's chunks are moved over to their copies.
bool CarryIntoRealMeasure(CMeasure& scratch, CMeasure& real, COperationRecorder* recorder, TMidiScoreBuild& build) {
    // A tied or glissando-linked head cannot go: its links go first (ties over the bar lines come back with
    // the MIDI notes' tie links).
    for (CVerticalEventChunk* event : VerticalEventsOf(real)) {
        for (int slot = 0; slot < 4; ++slot) {
            const auto* chord = dynamic_cast<const CStemChunk*>(event->GetVoiceChunk(slot));
            if (!chord)
                continue;
            for (CNoteChunk* head : std::vector<CNoteChunk*>(chord->GetNotes())) {
                if (head->GetTie(1) && !head->DeleteTieToNext(recorder))
                    return false;
                if (auto* previous = dynamic_cast<CNoteChunk*>(head->GetPrevTiedNote());
                    previous && !previous->DeleteTieToNext(recorder))
                    return false;
                if (head->GetGliss(1) && !head->DeleteGlissToNext(recorder))
                    return false;
                auto* glissFrom =
                    head->GetGliss(0) ? dynamic_cast<CNoteChunk*>(head->GetGliss(0)->GetFirstMember()) : nullptr;
                if (glissFrom && glissFrom != head && !glissFrom->DeleteGlissToNext(recorder))
                    return false;
            }
        }
    }
    if (real.DeleteVerticalEventsWithUndo(recorder) < 0 || recorder->HasFailed())
        return false;
    CPasteAssociations associations;
    for (CVerticalEventChunk* event : VerticalEventsOf(scratch)) {
        // The scratch columns stand at their own times, however close: each stays a column of its own.
        if (!PasteAsOwnColumn(*event, real, recorder, associations))
            return false;
    }
    auto copyOf = [&associations](const CNoteChunk* head) {
        return head ? dynamic_cast<CNoteChunk*>(associations.Find(head->GetId())) : nullptr;
    };
    for (CVerticalEventChunk* event : VerticalEventsOf(scratch)) {
        for (int slot = 0; slot < 4; ++slot) {
            const auto* chord = dynamic_cast<const CStemChunk*>(event->GetVoiceChunk(slot));
            if (!chord)
                continue;
            for (const CNoteChunk* head : chord->GetNotes()) {
                const auto* next = dynamic_cast<const CNoteChunk*>(head->GetNextTiedNote());
                CNoteChunk* from = copyOf(head);
                CNoteChunk* to = copyOf(next);
                if (from && to && !from->TieWithUndo(recorder, to, false))
                    return false;
            }
        }
    }
    real.CopyBeamsFrom(recorder, scratch);
    // The pasted events take their times, which the twin is refilled from.
    real.RecalcEventTimes(false);
    for (auto& [note, chunks] : build.chunks) {
        CNoteChunk* first = copyOf(chunks.first);
        CNoteChunk* last = copyOf(chunks.second);
        if (first && last)
            chunks = {first, last};
    }
    return !recorder->HasFailed();
}

// The lyrics of a real event that the rebuild replaces, with what names the event that takes its place: the
// MIDI notes twinned with its heads before the rebuild, and its place in the bar.
struct TReplacedLyrics {
    CMeasure* measure = nullptr;
    std::int32_t position = 0;
    std::vector<CLyricItem> lines;
    std::vector<CMidiNote*> notes;
};

std::vector<TReplacedLyrics> NoteLyrics(const std::vector<std::pair<CMidiMeasure*, CMeasure*>>& pairs) {
    std::vector<TReplacedLyrics> kept;
    for (const auto& [midiMeasure, measure] : pairs) {
        for (CVerticalEventChunk* event : VerticalEventsOf(*measure)) {
            if (event->CountFilledLyrics() == 0)
                continue;
            TReplacedLyrics record;
            record.measure = measure;
            record.position = event->GetPosition();
            for (int line = 0; line < event->GetLyricCount(); ++line)
                record.lines.push_back(event->GetLyric(line));
            for (CMidiTrackEvent* midiEvent : midiMeasure->GetEvents()) {
                auto* note = dynamic_cast<CMidiNote*>(midiEvent);
                auto* head = note ? dynamic_cast<CNoteChunk*>(note->GetScoreObject()) : nullptr;
                if (head && head->GetStem() && head->GetStem()->GetVerticalEvent() == event)
                    record.notes.push_back(note);
            }
            kept.push_back(std::move(record));
        }
    }
    return kept;
}

// Every kept syllable goes to the event that took its event's place: the one holding the first head built
// from one of its MIDI notes (a moved note takes its syllable along), else the event at the same place in the
// bar, else the one sounding there, else the bar's first. A line already sung there passes to the next
// candidate; when every candidate sings it, the syllable is appended to the first one's text, so none is lost.
bool CarryLyrics(const std::vector<TReplacedLyrics>& kept, const TMidiScoreBuild& build,
                 const std::vector<std::pair<CMidiMeasure*, CMeasure*>>& pairs, COperationRecorder* recorder) {
    // Only events of the real bars qualify: a head of the build may still be the scratch copy's.
    auto inRealBar = [&pairs](const CVerticalEventChunk* event) {
        return std::any_of(pairs.begin(), pairs.end(), [event](const auto& pair) {
            return event->GetMeasure() == static_cast<IChunkMeasure*>(pair.second);
        });
    };
    for (const TReplacedLyrics& record : kept) {
        std::vector<CVerticalEventChunk*> candidates;
        auto add = [&candidates, &inRealBar](CVerticalEventChunk* event) {
            if (event && inRealBar(event) && std::find(candidates.begin(), candidates.end(), event) == candidates.end())
                candidates.push_back(event);
        };
        for (CMidiNote* note : record.notes) {
            const auto found = build.chunks.find(note);
            if (found != build.chunks.end() && found->second.first)
                add(found->second.first->GetStem() ? found->second.first->GetStem()->GetVerticalEvent() : nullptr);
        }
        const std::vector<CVerticalEventChunk*> events = VerticalEventsOf(*record.measure);
        CVerticalEventChunk* sounding = nullptr;
        for (CVerticalEventChunk* event : events) {
            if (event->GetPosition() == record.position)
                add(event);
            if (event->GetPosition() <= record.position)
                sounding = event;
        }
        add(sounding);
        if (!events.empty())
            add(events.front());
        if (candidates.empty())
            continue;
        for (int line = 0; line < static_cast<int>(record.lines.size()); ++line) {
            const CLyricItem& item = record.lines[static_cast<std::size_t>(line)];
            if (item.IsEmpty())
                continue;
            auto free = std::find_if(candidates.begin(), candidates.end(), [line](const CVerticalEventChunk* event) {
                return event->GetLyric(line).IsEmpty();
            });
            if (free != candidates.end()) {
                if (!(*free)->SetLyricWithUndo(recorder, line, item))
                    return false;
                continue;
            }
            const CLyricItem there = candidates.front()->GetLyric(line);
            if (!candidates.front()->SetLyricTextWithUndo(recorder, line, there.GetText() + " " + item.GetText(),
                                                          item.GetSeparator()))
                return false;
        }
    }
    return !recorder->HasFailed();
}

}  // namespace

void CollectTieChainMeasures(CMidiNote& note, std::vector<CMidiMeasure*>& measures) {
    CMidiNote* first = &note;
    for (;;) {
        CMidiNote* previous = first->GetTiePrevious() ? first->GetTiePrevious() : first->GetAddedPrevious();
        if (!previous || previous == &note)
            break;
        first = previous;
    }
    auto add = [&measures](CMidiMeasure* measure) {
        if (!measure || std::find(measures.begin(), measures.end(), measure) != measures.end())
            return;
        measures.push_back(measure);
    };
    for (CMidiNote* at = first; at;) {
        add(at->GetMidiMeasure());
        CMidiNote* next = at->GetTieNext() ? at->GetTieNext() : at->GetAddedNext();
        if (next == first)
            break;
        at = next;
    }
    auto order = [](const CMidiMeasure* measure) { return measure->GetStartTick(); };
    std::stable_sort(measures.begin(), measures.end(),
                     [&order](const CMidiMeasure* a, const CMidiMeasure* b) { return order(a) < order(b); });
}

void RelinkNotesToHeads(CMidiMeasure& midiMeasure, CMeasure& scoreMeasure) {
    const std::int64_t midiLength = midiMeasure.GetLength();
    const std::int64_t scoreLength = scoreMeasure.GetMeasureLength();
    const std::vector<CVerticalEventChunk*> events = VerticalEventsOf(scoreMeasure);
    for (CMidiTrackEvent* event : midiMeasure.GetEvents()) {
        auto* note = dynamic_cast<CMidiNote*>(event);
        auto* own = note ? dynamic_cast<CNoteChunk*>(note->GetScoreObject()) : nullptr;
        if (!own)
            continue;
        const int voice = note->GetVoice();
        const auto time = midiLength > 0 ? static_cast<std::int32_t>(std::ceil(static_cast<double>(scoreLength) *
                                                                               note->GetNotatedOffset() / midiLength))
                                         : 0;
        CNoteChunk* found = nullptr;
        for (const CVerticalEventChunk* column : events) {
            if (column->GetTime() != time)
                continue;
            const auto* chord = dynamic_cast<const CStemChunk*>(column->GetVoiceChunk(voice));
            if (!chord)
                continue;
            for (CNoteChunk* head : chord->GetNotes()) {
                if (head->GetMidiKey(false) == note->GetKey() && !found)
                    found = head;
            }
        }
        // A moved note finds no head at its new time and keeps its own, so the head it becomes keeps its
        // properties; a note that found one replaces that head.
        if (found && found != own) {
            note->Unlink();
            note->SetScoreNote(found);
        }
    }
    midiMeasure.Unlink();
}

void CollectCrossMeasureTies(CMidiMeasure& midiMeasure, TMidiScoreBuild& build) {
    auto hasChunks = [&build](const CMidiNote* note) { return build.chunks.find(note) != build.chunks.end(); };
    auto add = [&build](CMidiNote* from, CMidiNote* to) {
        const std::pair<CMidiNote*, CMidiNote*> pair{from, to};
        if (std::find(build.crossMeasureTies.begin(), build.crossMeasureTies.end(), pair) ==
            build.crossMeasureTies.end())
            build.crossMeasureTies.push_back(pair);
    };
    for (CMidiTrackEvent* event : midiMeasure.GetEvents()) {
        auto* note = dynamic_cast<CMidiNote*>(event);
        if (!note)
            continue;
        CMidiNote* next = note->GetTieNext();
        if (next && next->GetTiePrevious() == note && next->GetMidiMeasure() != &midiMeasure && hasChunks(note))
            add(note, next);
        CMidiNote* earlier = note->GetTiePrevious();
        if (earlier && earlier->GetTieNext() == note && earlier->GetMidiMeasure() != &midiMeasure && hasChunks(note) &&
            !hasChunks(earlier))
            add(earlier, note);
    }
}

bool ResyncMeasures(const std::vector<CMidiMeasure*>& measures, COperationRecorder* recorder) {
    if (measures.empty() || !recorder)
        return true;
    // 2. The measures twinned with a score measure.
    std::vector<std::pair<CMidiMeasure*, CMeasure*>> pairs;
    for (CMidiMeasure* midiMeasure : measures) {
        if (CMeasure* measure = midiMeasure ? midiMeasure->GetMeasure() : nullptr)
            pairs.emplace_back(midiMeasure, measure);
    }
    CMidi* midi = pairs.empty() ? nullptr : pairs.front().first->GetTrack()->GetMidi();
    CStaff* staff = pairs.empty() ? nullptr : pairs.front().second->GetStaff();
    CPart* part = pairs.empty() ? nullptr : pairs.front().second->GetPart();
    if (!midi || !staff || !part || !part->GetSystemManager())
        return true;
    // 1. While the score changes, the twin leaves the MIDI notes alone.
    recorder->Begin(kUndoSnapNotes);
    midi->EnableMidiSync(false);

    // 3. A scratch staff laid out like the real one.
    CScoreClipboard scratchBoard;
    MarkForScratchCopy(*part, pairs);
    scratchBoard.CopyForResync(*part, false, part->GetSystemManager()->IndexOfStaff(staff));
    part->SetMarked(false);
    bool ok = scratchBoard.HasContent() && scratchBoard.GetPart()->GetSystemManager()->GetStaffCount() > 0;

    // 4. Scratch changes are direct, with ids from the document's counter.
    COperationRecorder scratch(nullptr, nullptr, recorder->GetIdCounter());
    scratch.SetTargetScore(scratchBoard.GetScore());
    scratch.Begin(0);
    std::vector<std::pair<CMidiMeasure*, CMeasure*>> scratchPairs;
    if (ok) {
        CSystemManager& manager = *scratchBoard.GetPart()->GetSystemManager();
        for (std::size_t i = 0; i < pairs.size() && ok; ++i) {
            while (ok && manager.GetSystemCount() <= static_cast<int>(i))
                ok = manager.InsertSystemWithUndo(&scratch, manager.GetSystemCount(), false) != nullptr;
            if (ok)
                scratchPairs.emplace_back(pairs[i].first, manager.GetStaff(0)->GetMeasure(static_cast<int>(i)));
        }
        if (ok && !scratchPairs.empty())
            CarryClefIn(*pairs.front().second, *scratchPairs.front().second, scratch);
    }

    // The real events' lyrics, before the notes are linked to the heads they replace.
    const std::vector<TReplacedLyrics> lyrics = ok ? NoteLyrics(pairs) : std::vector<TReplacedLyrics>{};

    // 5. The scratch bars take the MIDI time signatures; every note names the head it replaces.
    for (std::size_t i = 0; i < scratchPairs.size() && ok; ++i) {
        CMidiMeasure& midiMeasure = *scratchPairs[i].first;
        if (CSystem* system = scratchPairs[i].second->GetSystem(); system && midiMeasure.GetSystem())
            SetSystemFromMidi(*midiMeasure.GetSystem(), *system, &scratch, false);
        RelinkNotesToHeads(midiMeasure, *pairs[i].second);
    }

    // 6. Each scratch bar is built from its MIDI measure.
    TMidiScoreBuild build;
    build.maxVoiceIndex = 3;
    TMeasureBuildSteps voicesOnly;
    voicesOnly.reorderVoices = false;
    voicesOnly.stemsDown = false;
    voicesOnly.autoBeam = false;
    for (auto& [midiMeasure, scratchMeasure] : scratchPairs) {
        if (!ok)
            break;
        scratchMeasure->DeleteVerticalEventsWithUndo(&scratch);
        for (CMidiTrackEvent* event : midiMeasure->GetEvents()) {
            // A note the MIDI editor added has no voice yet.
            if (auto* note = dynamic_cast<CMidiNote*>(event); note && note->GetVoice() < 0)
                note->SetVoice(0);
        }
        FitNotesIntoFreeVoices(*midiMeasure);
        BuildMeasureFromMidi(*midiMeasure, *scratchMeasure, &scratch, voicesOnly, 0, build);
    }

    // 7. The scratch content goes into the real bars, through the given recorder.
    for (std::size_t i = 0; i < scratchPairs.size() && ok; ++i) {
        CMidiMeasure& midiMeasure = *scratchPairs[i].first;
        CMeasure& real = *pairs[i].second;
        CollectCrossMeasureTies(midiMeasure, build);
        // Unlinked first: the heads about to go would take their MIDI notes with them.
        midiMeasure.UnlinkAllEvents();
        // Undo ends with the times of the content it brings back.
        ok = recorder->Do(std::make_unique<COpMeasureTimesRecalc>(&real)) &&
             SetMeasureKeyFromMidi(midiMeasure, real, recorder) &&
             CarryIntoRealMeasure(*scratchPairs[i].second, real, recorder, build);
        if (ok && real.IsShown() != scratchPairs[i].second->IsShown())
            ok = real.SetShownWithUndo(recorder, true);
    }
    // The syllables of the replaced events go to the events that took their places.
    if (ok)
        ok = CarryLyrics(lyrics, build, pairs, recorder);

    // 8. The MIDI measures join their score measures again, and the ties over bar lines come back.
    scratch.End();
    for (const auto& [midiMeasure, measure] : pairs) {
        midiMeasure->Unlink();
        midiMeasure->SetScoreObject(measure);
    }
    if (ok)
        ok = TieAcrossMeasures(recorder, build);

    // 9. The MIDI measures are emptied (the track's automatic program changes stay) ...
    for (const auto& [midiMeasure, measure] : pairs) {
        midiMeasure->RemoveAllGroups();
        midiMeasure->RemoveAllEventsForRefill();
    }
    if (CMidiTrack* track = pairs.front().first->GetTrack())
        track->UpdateEndOfTrack();

    // 10. ... and refilled from the score.
    midi->EnableMidiSync(true);
    for (const auto& [midiMeasure, measure] : pairs)
        FillMidiMeasure(*measure, *midiMeasure);
    // The notes tied into the rebuilt bars from the bar before, or out of them into the bar after, link again.
    for (CMidiMeasure* neighbour : {pairs.front().first->GetPrevious(), pairs.back().first->GetNext()}) {
        const bool rebuilt =
            std::any_of(pairs.begin(), pairs.end(), [neighbour](const auto& pair) { return pair.first == neighbour; });
        if (neighbour && !rebuilt && neighbour->GetMeasure())
            FillMidiMeasure(*neighbour->GetMeasure(), *neighbour);
    }
    // A program change kept for an instrument that no note plays any more goes, one for an instrument that
    // came with the refill is made.
    if (CMidiTrack* track = pairs.front().first->GetTrack())
        track->RefreshAutoProgramChanges();
    // Redo ends with the times of the new content.
    for (std::size_t i = 0; i < scratchPairs.size() && ok; ++i)
        ok = recorder->Do(std::make_unique<COpMeasureTimesRecalc>(pairs[i].second));
    if (!ok) {
        recorder->Abort();
        return false;
    }
    return recorder->End();
}

bool ResyncTrack(CMidiTrack& track, COperationRecorder* recorder) {
    if (!track.GetStaff())
        return true;
    std::vector<CMidiMeasure*> measures;
    for (int m = 0; m < track.GetMeasureCount(); ++m)
        measures.push_back(track.GetMeasure(m));
    return ResyncMeasures(measures, recorder);
}

bool ResyncPart(CMidiPart& part, COperationRecorder* recorder) {
    if (!part.GetScorePart())
        return true;
    bool ok = true;
    for (int t = 0; t < part.GetTrackCount(false) && ok; ++t) {
        if (CMidiTrack* track = part.GetTrack(t))
            ok = ResyncTrack(*track, recorder);
    }
    return ok;
}

bool EndPartEditGroup(CMidiPart& part, bool edited, COperationRecorder* recorder) {
    if (!edited || !ResyncPart(part, recorder)) {
        recorder->Abort();
        return false;
    }
    return recorder->End();
}

bool SnapPartNotes(CMidiPart& part, std::int32_t grid, COperationRecorder* recorder) {
    if (!recorder)
        return false;
    const bool linked = part.GetScorePart() != nullptr;
    CMidiQuantizer quantizer;
    quantizer.mode = CMidiQuantizer::kLengthen;
    quantizer.step = std::max(1, grid / 3);
    quantizer.selectedOnly = true;
    quantizer.recorder = linked ? nullptr : recorder;
    recorder->Begin(kUndoSnapNotes);
    const bool snapped = quantizer.QuantizePartNoteOnDuration(part, std::max(1, grid), std::max(1, grid));
    return EndPartEditGroup(part, snapped, recorder);
}

bool FinishRecordingIntoScore(const std::vector<CMidiTrack*>& tracks, std::int32_t grid, COperationRecorder* recorder) {
    if (!recorder)
        return false;
    CMidiQuantizer quantizer;
    quantizer.mode = CMidiQuantizer::kJustify;
    quantizer.step = std::max(1, grid / 3);
    recorder->Begin(kUndoSnapNotes);
    bool ok = true;
    CPart* scorePart = nullptr;
    for (CMidiTrack* track : tracks) {
        if (!ok || !track || !track->GetStaff())
            continue;
        ok = quantizer.QuantizeTrackNoteOnDuration(*track, std::max(1, grid), std::max(1, grid)) &&
             ResyncTrack(*track, recorder);
        if (track->GetPart() && track->GetPart()->GetScorePart())
            scorePart = track->GetPart()->GetScorePart();
    }
    if (!ok) {
        recorder->Abort();
        return false;
    }
    if (scorePart && scorePart->GetScore()) {
        scorePart->GetScore()->Repaginate(scorePart);
        scorePart->GetScore()->Repaginate(scorePart);
    }
    return recorder->End();
}

}  // namespace corv
