// CMeasure's walkers that apply one chunk operation to the chunks of a kind, the voices of its vertical events
// and its lyric lines, each inside the caller's transaction, and the queries that walk the same lists.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <span>
#include <vector>

#include "base/COperationRecorder.h"
#include "base/ScoreKinds.h"
#include "model/CLongChunkEnd.h"
#include "model/CMeasure.h"
#include "model/CMeasureChunk.h"
#include "model/CStaff.h"
#include "model/CSystem.h"
#include "model/UndoRecording.h"
#include "symbols/CArpeggioChunk.h"
#include "symbols/CDurationChunk.h"
#include "symbols/CDynaSymbolChunk.h"
#include "symbols/CKeySignatureChunk.h"
#include "symbols/CNoteChunk.h"
#include "symbols/CStemChunk.h"
#include "symbols/CTempoMarkChunk.h"
#include "symbols/CTempoSymbolChunk.h"
#include "symbols/CTextChunk.h"
#include "symbols/CVerticalEventChunk.h"

namespace corv {

namespace {

// The chunk, when it is still listed in the measure and of the kind, as T; a change on the way may have taken
// it out of the list.
template <typename T>
T* ListedOfKind(const CMeasure& measure, CMeasureChunk* chunk, TKindCode kind) {
    // The list first: a chunk an earlier change took out is gone and may not be asked anything.
    if (measure.IndexOfChunk(*chunk) < 0 || chunk->GetKind() != kind)
        return nullptr;
    // The kind code and the class must both fit; a chunk with the right kind but another class
    // gives null and is passed over by the callers.
    return dynamic_cast<T*>(chunk);
}

// Calls `change` for every listed chunk of the kind, on a copy of the list since a change may re-sort it;
// answers whether every call went through (false at the first refusal).
template <typename T>
bool ForEachOfKind(CMeasure& measure, TKindCode kind, const std::function<bool(T&)>& change) {
    // Chunks added during the walk are not in this copy and are not visited, while chunks taken
    // out remain in it as pointers, hence the new lookup for each one.
    const std::vector<CMeasureChunk*> chunks(measure.GetChunks().begin(), measure.GetChunks().end());
    for (CMeasureChunk* chunk : chunks) {
        T* typed = ListedOfKind<T>(measure, chunk, kind);
        // A chunk that is skipped is no refusal, so a measure without chunks of the kind answers
        // true. After a refusal the changes already made stay; taking them back is left to the
        // caller's transaction.
        if (typed && !change(*typed))
            return false;
    }
    return true;
}

// Grace events are visited too; callers that must spare them test IsGrace themselves.
bool ForEachEvent(CMeasure& measure, const std::function<bool(CVerticalEventChunk&)>& change) {
    return ForEachOfKind<CVerticalEventChunk>(measure, kVerticalEventKind, change);
}

// Calls `change` for every chord ("stem") in the voices of the measure's events, selected ones only when asked.
bool ForEachChord(CMeasure& measure, bool selectedOnly, const std::function<bool(CStemChunk&)>& change) {
    return ForEachEvent(measure, [&](CVerticalEventChunk& event) {
        for (int slot = 0; slot < CVerticalEventChunk::kVoiceSlots; ++slot) {
            CDurationChunk* voice = event.GetVoiceChunk(slot);
            // Rests and tabulature stems are passed over, as kStemKind alone is accepted here.
            auto* chord = voice && voice->GetKind() == kStemKind ? dynamic_cast<CStemChunk*>(voice) : nullptr;
            // A refusal ends the slot loop and, through the false handed to ForEachEvent, the walk
            // over the remaining events.
            if (chord && (!selectedOnly || chord->IsSelected()) && !change(*chord))
                return false;
        }
        return true;
    });
}

// Looks at whatever sits in the voice slots, so a selected rest counts here, although ForEachChord
// would not visit it.
bool HasSelectedVoice(const CVerticalEventChunk& event) {
    for (int slot = 0; slot < CVerticalEventChunk::kVoiceSlots; ++slot) {
        const CDurationChunk* voice = event.GetVoiceChunk(slot);
        if (voice && voice->IsSelected())
            return true;
    }
    return false;
}

// Every value moves towards the middle of the values' range by the factor, clamped to [low, high]; the values
// are read and written through the accessors. Nothing unless 0 < factor < 1 and the values differ. Answers
// whether a value changed; `refused` tells a refused change.
template <typename T>
bool CompressTowardsMiddle(const std::vector<T*>& items, double factor, std::int32_t low, std::int32_t high,
                           const std::function<std::int32_t(const T&)>& read,
                           const std::function<bool(T&, std::int32_t)>& write, bool& refused) {
    refused = false;
    // Written as a negated range test so that a factor that is not a number is turned down as
    // well.
    if (!(factor > 0.0 && factor < 1.0))
        return false;
    // The bounds start crossed over, so an empty list leaves them that way (200 and 30 for tempi)
    // and the test after the loop ends the call.
    std::int32_t lo = high;
    std::int32_t hi = low;
    for (const T* item : items) {
        lo = std::min(lo, read(*item));
        hi = std::max(hi, read(*item));
    }
    if (lo >= hi)
        return false;
    // This is the middle between the two extremes, not the average: tempi of 60, 100 and 200 give
    // 130.
    const std::int32_t middle = (lo + hi) / 2;
    bool changed = false;
    for (T* item : items) {
        const std::int32_t value = read(*item);
        // With middle 130 and factor 0.5, the value 60 moves by 0.5 * 70 + 0.5 = 35.5, cut to 35,
        // and becomes 95; 100 moves by 15 and becomes 115.
        const auto moved = static_cast<std::int32_t>(value + std::trunc(factor * (middle - value) + 0.5));
        const std::int32_t clamped = std::clamp(moved, low, high);
        // A value that stays as it is is not written, so it neither reaches the recorder nor
        // counts as a change.
        if (clamped == value)
            continue;
        if (!write(*item, clamped)) {
            refused = true;
            // Items written before the refusal keep their new values, so the answer can be true
            // together with `refused`.
            return changed;
        }
        changed = true;
    }
    return changed;
}

}  // namespace

// Answers whether at least one mark changed. The marks are gathered before the first write, so a
// change that re-sorts the chunk list cannot disturb the walk.
bool CMeasure::CompressTempiWithUndo(COperationRecorder* recorder, double factor) {
    constexpr std::int32_t kSlowest = 30;
    constexpr std::int32_t kFastest = 200;
    std::vector<CTempoMarkChunk*> marks;
    for (CMeasureChunk* chunk : GetChunks()) {
        if (auto* mark = ListedOfKind<CTempoMarkChunk>(*this, chunk, kTempoMarkKind))
            marks.push_back(mark);
    }
    bool refused = false;
    return CompressTowardsMiddle<CTempoMarkChunk>(
        marks, factor, kSlowest, kFastest, [](const CTempoMarkChunk& mark) { return mark.GetQuarterTempo(); },
        [recorder](CTempoMarkChunk& mark, std::int32_t tempo) { return mark.SetQuarterTempoWithUndo(recorder, tempo); },
        refused);
}

bool CMeasure::SetDynamicsVolumeWithUndo(COperationRecorder* recorder, std::int32_t volume, std::int32_t kind) {
    return ForEachOfKind<CDynaSymbolChunk>(*this, kDynamicKind, [&](CDynaSymbolChunk& mark) {
        // A mark of another dynamic kind answers true without being touched, because false would
        // end the walk; the same pattern serves the tempo words, arpeggios and text styles below.
        return mark.GetDynamicKind() != kind || mark.SetVolumeWithUndo(recorder, volume);
    });
}

bool CMeasure::SetTempoWordTempoWithUndo(COperationRecorder* recorder, std::int32_t tempo, std::int32_t word) {
    return ForEachOfKind<CTempoSymbolChunk>(*this, kTempoWordKind, [&](CTempoSymbolChunk& mark) {
        return mark.GetWord() != word || mark.SetTempoWithUndo(recorder, tempo);
    });
}

bool CMeasure::SetArpeggioPropertyWithUndo(COperationRecorder* recorder, std::uint8_t value) {
    return ForEachEvent(*this, [&](CVerticalEventChunk& event) {
        // An event without an arpeggio counts as done.
        return !event.GetArpeggio() || event.GetArpeggio()->SetPropertyWithUndo(recorder, value);
    });
}

bool CMeasure::SetDurationParamWithUndo(COperationRecorder* recorder, int index, std::int32_t value, bool onStems,
                                        bool onRests) {
    return ForEachEvent(*this, [&](CVerticalEventChunk& event) {
        for (int slot = 0; slot < CVerticalEventChunk::kVoiceSlots; ++slot) {
            CDurationChunk* voice = event.GetVoiceChunk(slot);
            if (!voice)
                continue;
            // Whatever is not a rest follows onStems, tabulature stems included.
            const bool named = voice->GetKind() == kRestKind ? onRests : onStems;
            // A parameter that already has the value is left alone, which keeps needless steps out
            // of the undo record.
            if (named && voice->GetParam(index) != value && !voice->SetParamWithUndo(recorder, index, value))
                return false;
        }
        return true;
    });
}

bool CMeasure::ShiftSelectedWithUndo(COperationRecorder* recorder, std::int32_t steps, int staves) {
    bool moved = false;
    ForEachEvent(*this, [&](CVerticalEventChunk& event) {
        // The call stands on the left of the || so that it runs for each event; with `moved`
        // first, the events after the first success would be skipped. The visitor answers true
        // even when an event does not move, so the others still get their turn.
        moved = event.ShiftSelectedWithUndo(recorder, steps, staves) || moved;
        return true;
    });
    return moved;
}

// The visitor cannot refuse, so the walk's answer carries nothing and is dropped.
void CMeasure::ResolveCollisions() {
    ForEachEvent(*this, [](CVerticalEventChunk& event) {
        event.ResolveCollisions();
        return true;
    });
}

// False means that a chord refused and that the chords after it were not tried. With no chord
// selected the answer is true, as in the other selection commands that return ForEachChord
// directly.
bool CMeasure::ToggleHalfBeamsOfSelectionWithUndo(COperationRecorder* recorder) {
    return ForEachChord(*this, true, [recorder](CStemChunk& chord) { return chord.ToggleHalfBeamWithUndo(recorder); });
}

bool CMeasure::SwapVoiceOrderOfSelectionWithUndo(COperationRecorder* recorder) {
    bool swapped = false;
    ForEachEvent(*this, [&](CVerticalEventChunk& event) {
        // Events without a selected voice are left alone; the swap is again placed before
        // `swapped` so that a success does not cut off later events.
        swapped = (HasSelectedVoice(event) && event.SwapVoiceOrderKeys(recorder)) || swapped;
        return true;
    });
    return swapped;
}

bool CMeasure::ChangeArticulationOfSelectionWithUndo(COperationRecorder* recorder, int kind, bool above) {
    return ForEachChord(*this, true,
                        [&](CStemChunk& chord) { return chord.ChangeArticulationWithUndo(recorder, kind, above); });
}

bool CMeasure::ClearArticulationsOfSelectionWithUndo(COperationRecorder* recorder) {
    return ForEachChord(*this, true, [recorder](CStemChunk& chord) {
        // A chord whose articulation bytes already equal those of a default set is passed as done,
        // without a call to the recorder.
        return chord.GetArticulations().bytes == CStemArticulations{}.bytes ||
               chord.SetArticulationsWithUndo(recorder, CStemArticulations{});
    });
}

// Reaches the chords of all voices, selected or not, and leaves the use of `model` to the chord.
bool CMeasure::SetHeadKindWithUndo(COperationRecorder* recorder, const CNoteChunk* model, std::int32_t kind) {
    return ForEachChord(*this, false,
                        [&](CStemChunk& chord) { return chord.SetHeadKindWithUndo(recorder, model, kind); });
}

// Unlike SetHeadKindWithUndo, this keeps to selected chords and passes no model note.
bool CMeasure::SetHeadKindOfSelectionWithUndo(COperationRecorder* recorder, std::int32_t kind) {
    return ForEachChord(*this, true,
                        [&](CStemChunk& chord) { return chord.SetHeadKindWithUndo(recorder, nullptr, kind); });
}

bool CMeasure::FlipEvenVoiceStemsWithUndo(COperationRecorder* recorder) {
    bool flipped = false;
    ForEachChord(*this, false, [&](CStemChunk& chord) {
        // Takes the odd voice values: 1 passes, 0 and 2 do not. Where voices count from 0, these
        // are the second, the fourth and so on.
        if (chord.GetVoice() % 2 == 1)
            flipped = chord.FlipStemWithUndo(recorder, false) || flipped;
        return true;
    });
    return flipped;
}

void CMeasure::RefreshNoteKeys() {
    ForEachEvent(*this, [](CVerticalEventChunk& event) {
        event.RefreshNoteKeys();
        return true;
    });
}

bool CMeasure::ResetTextStyleWithUndo(COperationRecorder* recorder, int style) {
    return ForEachOfKind<CTextChunk>(*this, kTextKind,
                                     [&](CTextChunk& text) { return text.ResetStyleIfUsed(recorder, style); });
}

bool CMeasure::ApplyTextStyleToSelectedWithUndo(COperationRecorder* recorder, int style) {
    return ForEachOfKind<CTextChunk>(*this, kTextKind, [&](CTextChunk& text) {
        // Unselected texts and texts that already have the style pass unchanged; a refused style
        // change is the one thing that stops the walk.
        return !text.IsSelected() || text.GetTextData().StyleIndex() == style || text.SetStyleWithUndo(recorder, style);
    });
}

bool CMeasure::RemapTextStylesWithUndo(COperationRecorder* recorder, const std::map<int, int>& remap) {
    return ForEachOfKind<CTextChunk>(*this, kTextKind, [&](CTextChunk& text) {
        // Each text is looked up once, by the style it has at that moment, so entries are not
        // chained: with 1 to 2 and 2 to 3 in the map, a text of style 1 ends with 2. Styles that
        // are absent from the map or map to themselves stay.
        const auto found = remap.find(text.GetTextData().StyleIndex());
        return found == remap.end() || found->second == found->first || text.SetStyleWithUndo(recorder, found->second);
    });
}

bool CMeasure::MoveTextsAndTemposTo(COperationRecorder* recorder, CMeasure& other) {
    // Moving chunks into their own measure is answered with false before anything is touched.
    if (&other == this)
        return false;
    // Works on a copy because a chunk that changes its measure leaves this list while the loop is
    // running.
    const std::vector<CMeasureChunk*> chunks(GetChunks().begin(), GetChunks().end());
    for (CMeasureChunk* chunk : chunks) {
        const TKindCode kind = chunk->GetKind();
        const bool moves = kind == kTextKind || kind == kTempoMarkKind || kind == kTempoWordKind;
        // The first refusal ends the move, and chunks moved before it stay in the other measure.
        if (moves && IndexOfChunk(*chunk) >= 0 && !chunk->ChangeMeasureWithUndo(recorder, other))
            return false;
    }
    return true;
}

// Voices.

bool CMeasure::DeleteVoiceWithUndo(COperationRecorder* recorder, int voice) {
    return ForEachEvent(*this, [&](CVerticalEventChunk& event) {
        CDurationChunk* chunk = event.GetVoiceChunk(voice);
        // Events that lack this voice are passed over and do not count as a refusal.
        if (!chunk)
            return true;
        if (!chunk->DeleteWithUndo(recorder))
            return false;
        // Asked after the voice has gone, so an event disappears together with its last voice,
        // while one that still has other voices stays.
        return event.HasVoices() || event.Delete(recorder);
    });
}

bool CMeasure::DeleteAllVoicesWithUndo(COperationRecorder* recorder) {
    return ForEachEvent(*this, [recorder](CVerticalEventChunk& event) { return event.DeleteVoices(recorder); });
}

bool CMeasure::RemoveEmptyVerticalEventsWithUndo(COperationRecorder* recorder) {
    // Deletes just the events that have no voice to begin with; HasVoices comes first, so Delete
    // is not reached for the others.
    return ForEachEvent(*this,
                        [recorder](CVerticalEventChunk& event) { return event.HasVoices() || event.Delete(recorder); });
}

bool CMeasure::DeleteEmptyChunksWithUndo(COperationRecorder* recorder) {
    // Empty voices go first, so that the pass below judges the events by what is left in them.
    if (!ForEachEvent(*this, [recorder](CVerticalEventChunk& event) { return event.DeleteEmptyVoices(recorder); }))
        return false;
    // Each deletion may take others along, so every chunk is looked up again before it is asked.
    const std::vector<CMeasureChunk*> chunks(GetChunks().begin(), GetChunks().end());
    for (CMeasureChunk* chunk : chunks) {
        // The order of the tests matters: the lookup comes before anything is asked of the chunk,
        // and Delete is reached only by a listed, saved chunk without content.
        if (IndexOfChunk(*chunk) >= 0 && IsSavedChunk(*chunk) && !chunk->HasContent() && !chunk->Delete(recorder))
            return false;
    }
    return true;
}

bool CMeasure::MergeSelectedEventsWithUndo(COperationRecorder* recorder) {
    // Builds the list anew on each call, since a merge can delete an event and the earlier
    // pointers would then be out of date. Grace events are left out, so two events with a grace
    // event between them count as neighbours.
    const auto nonGraceEvents = [this] {
        std::vector<CVerticalEventChunk*> events;
        for (CMeasureChunk* chunk : GetChunks()) {
            auto* event = ListedOfKind<CVerticalEventChunk>(*this, chunk, kVerticalEventKind);
            if (event && !event->IsGrace())
                events.push_back(event);
        }
        return events;
    };
    bool merged = false;
    std::vector<CVerticalEventChunk*> events = nonGraceEvents();
    // Written as i + 1 < size because size - 1 would wrap round for an empty list.
    for (std::size_t i = 0; i + 1 < events.size();) {
        CVerticalEventChunk& event = *events[i];
        CVerticalEventChunk& next = *events[i + 1];
        // MoveSelectedVoicesTo stands last because it is the part that changes the score: it runs
        // only when both events have a selected voice and the receiving one has fewer voices than
        // slots. If any test fails, the next pair is tried.
        if (!HasSelectedVoice(event) || event.CountVoices(false) >= CVerticalEventChunk::kVoiceSlots ||
            !HasSelectedVoice(next) || !next.MoveSelectedVoicesTo(recorder, event)) {
            ++i;
            continue;
        }
        merged = true;
        // The neighbour is deleted once it is empty; if unselected voices remain in it, it stays
        // as an event of its own.
        if (!next.HasVoices() && !next.Delete(recorder))
            return false;
        // The same event meets its new neighbour.
        events = nonGraceEvents();
        const auto at = std::find(events.begin(), events.end(), &event);
        // Staying on the same event lets it take in a run of neighbours: with three selected
        // events, the second is merged into the first, then the third is. If the event is no
        // longer listed, the index is set to the end and the loop stops.
        i = at == events.end() ? events.size() : static_cast<std::size_t>(at - events.begin());
    }
    return merged;
}

bool CMeasure::SplitSelectedEventsWithUndo(COperationRecorder* recorder) {
    bool split = false;
    ForEachEvent(*this, [&](CVerticalEventChunk& event) {
        // An event with a single voice has nothing to split. Events that a split adds to the
        // measure are not visited, as the walk uses a copied list.
        if (!event.IsGrace() && HasSelectedVoice(event) && event.CountVoices(false) > 1)
            split = event.SplitVoices(recorder) || split;
        return true;
    });
    return split;
}

// Vertical events get their voices marked in both modes. With `eventsOnly` the other chunks in the
// list are left untouched; otherwise span anchors are marked by voice and the rest outright.
void CMeasure::MarkVoicesInAll(std::span<const int> voices, bool unmarkOthers, bool eventsOnly) {
    for (CMeasureChunk* chunk : GetChunks()) {
        if (auto* event = chunk->GetKind() == kVerticalEventKind ? dynamic_cast<CVerticalEventChunk*>(chunk) : nullptr)
            event->MarkVoices(voices, unmarkOthers);
        else if (auto* anchor = eventsOnly ? nullptr : dynamic_cast<CLongChunkEnd*>(chunk))
            anchor->MarkIfInVoices(voices);
        else if (!eventsOnly)
            chunk->SetMarked(true);
    }
    // The key signature is fetched apart from the loop and marked in either mode, so `eventsOnly`
    // does not hold it back.
    if (CKeySignatureChunk* key = GetKeySignature())
        key->SetMarked(true);
}

// Queries.

void CMeasure::CollectVerticalEvents(std::vector<CVerticalEventChunk*>& list) const {
    // Adds to the end of `list` without clearing it, so a caller can gather several measures in
    // one list. Grace events are included, and so CountVerticalEvents counts them.
    for (CMeasureChunk* chunk : GetChunks()) {
        if (auto* event = ListedOfKind<CVerticalEventChunk>(*this, chunk, kVerticalEventKind))
            list.push_back(event);
    }
}

int CMeasure::CountVerticalEvents() const {
    std::vector<CVerticalEventChunk*> events;
    CollectVerticalEvents(events);
    return static_cast<int>(events.size());
}

void CMeasure::MarkUsedKeys(std::span<bool> flags) const {
    std::vector<std::pair<CNoteBaseChunk*, std::int32_t>> keys;
    CollectNoteKeys(keys);
    for (const auto& [note, key] : keys) {
        // Keys outside the span are ignored, the negative ones before the cast to unsigned. Flags
        // are set but not cleared, so calls for several measures can add up in one span.
        if (key >= 0 && static_cast<std::size_t>(key) < flags.size())
            flags[static_cast<std::size_t>(key)] = true;
    }
}

// Lyrics.

void CMeasure::UpdateLyricLineCount() {
    // The longest event decides: events with 1, 3 and 2 lyrics give 3, and a measure without
    // events gives 0.
    int count = 0;
    std::vector<CVerticalEventChunk*> events;
    CollectVerticalEvents(events);
    for (const CVerticalEventChunk* event : events)
        count = std::max(count, event->GetLyricCount());
    // The count is stored, so code that adds or removes lyric lines has to call this again, as the
    // two line edits below do.
    m_lyricLineCount = count;
}

bool CMeasure::IsLyricLineEmpty(int line) const {
    std::vector<CVerticalEventChunk*> events;
    CollectVerticalEvents(events);
    // A measure without events answers true, since there is no lyric to find.
    return std::all_of(events.begin(), events.end(),
                       [line](const CVerticalEventChunk* event) { return event->GetLyric(line).IsEmpty(); });
}

bool CMeasure::DeleteLyricLineWithUndo(COperationRecorder* recorder, int line) {
    if (line < 0)
        return false;
    // Each later line moves up one, item by item, so that undo gives every line back.
    const bool done = ForEachEvent(*this, [&](CVerticalEventChunk& event) {
        for (int at = line, count = event.GetLyricCount(); at < count; ++at) {
            if (!event.SetLyricWithUndo(recorder, at, event.GetLyric(at + 1)))
                return false;
        }
        return true;
    });
    // Runs after a refusal too, since earlier events may already have lost the line.
    UpdateLyricLineCount();
    return done;
}

bool CMeasure::InsertLyricLineWithUndo(COperationRecorder* recorder, int line) {
    if (line < 0)
        return false;
    const bool done = ForEachEvent(*this, [&](CVerticalEventChunk& event) {
        for (int at = event.GetLyricCount(); at > line; --at) {
            if (!event.SetLyricWithUndo(recorder, at, event.GetLyric(at - 1)))
                return false;
        }
        // An event with no lyric at or after the line had nothing to move and gets no blank item
        // either.
        return line >= event.GetLyricCount() || event.SetLyricWithUndo(recorder, line, CLyricItem{});
    });
    UpdateLyricLineCount();
    return done;
}

void CMeasure::MeasureTextsAndLyrics(CDeviceContext& device, const std::vector<tagETextStyle>& styles) {
    // Brings the stored line count up to date before the texts and lyrics are measured.
    UpdateLyricLineCount();
    // This walks the live list, not a copy, so the two measuring calls must not add, remove or
    // re-sort chunks.
    for (CMeasureChunk* chunk : GetChunks()) {
        if (auto* text = ListedOfKind<CTextChunk>(*this, chunk, kTextKind))
            text->Measure(device, styles);
        else if (auto* event = ListedOfKind<CVerticalEventChunk>(*this, chunk, kVerticalEventKind))
            event->MeasureLyrics(device, styles);
    }
}

}  // namespace corv
