// CMeasure's clean-up after recognition: vertical events read a little apart for what is one printed time
// column are joined, lyric lines that are empty everywhere are closed up, and the event times are recomputed.
// It runs with the part's local recorder, which keeps no history, so the changes apply at once; the span
// anchors it moves still go through the recorder.

#include <algorithm>
#include <climits>
#include <cstdint>
#include <vector>

#include "base/ScoreKinds.h"
#include "model/CMeasure.h"
#include "model/CMeasureChunk.h"
#include "symbols/CDurationChunk.h"
#include "symbols/CNoteChunk.h"
#include "symbols/CStemChunk.h"
#include "symbols/CVerticalEventChunk.h"

namespace corv {
namespace {

// A tablature staff has six lines or more; its events are never joined.
constexpr std::int32_t kMaxJoinedLineCount = 5;

CVerticalEventChunk* AsEvent(CMeasureChunk* chunk) {
    return chunk && chunk->GetKind() == kVerticalEventKind ? dynamic_cast<CVerticalEventChunk*>(chunk) : nullptr;
}

std::vector<CVerticalEventChunk*> EventsOf(const CMeasure& measure) {
    std::vector<CVerticalEventChunk*> events;
    for (CMeasureChunk* chunk : measure.GetChunks()) {
        if (CVerticalEventChunk* event = AsEvent(chunk))
            events.push_back(event);
    }
    return events;
}

bool HasTablatureVoice(const CVerticalEventChunk& event) {
    for (int slot = 0; slot < CVerticalEventChunk::kVoiceSlots; ++slot) {
        const CDurationChunk* voice = event.GetVoiceChunk(slot);
        if (voice && voice->GetKind() == kTabulatureStemKind)
            return true;
    }
    return false;
}

// The image column of an event: the outer edges of its voices' recognised rectangles. An event without any
// answers an empty column (left far right of right), so nothing joins it and it joins nothing.
struct TImageColumn {
    std::int64_t left = INT_MAX;
    std::int64_t right = INT_MIN;
};

TImageColumn ImageColumn(const CVerticalEventChunk& event) {
    TImageColumn column;
    for (int slot = 0; slot < CVerticalEventChunk::kVoiceSlots; ++slot) {
        const CDurationChunk* voice = event.GetVoiceChunk(slot);
        if (voice && voice->GetSourceImageRect().HasImage()) {
            column.left = std::min<std::int64_t>(column.left, voice->GetImageLeft());
            column.right = std::max<std::int64_t>(column.right, voice->GetImageRight());
        }
    }
    return column;
}

// Whether the voices of `event` fit into `anchor`: four voices at most together, and no beam holding chords
// of both (the joined chords would stand in one column under one beam).
bool CanMergeWith(const CVerticalEventChunk& event, const CVerticalEventChunk& anchor) {
    if (event.CountVoices(false) + anchor.CountVoices(false) > CVerticalEventChunk::kVoiceSlots)
        return false;
    for (int slot = 0; slot < CVerticalEventChunk::kVoiceSlots; ++slot) {
        const CDurationChunk* voice = event.GetVoiceChunk(slot);
        if (!voice || !voice->GetBeam())
            continue;
        for (int other = 0; other < CVerticalEventChunk::kVoiceSlots; ++other) {
            const CDurationChunk* there = anchor.GetVoiceChunk(other);
            if (there && there->GetBeam() == voice->GetBeam())
                return false;
        }
    }
    return true;
}

// The anchor's syllable combined with the joined event's: a missing one is taken over, two are run together
// with the joined one's separator. Answers whether `into` is to be stored back.
bool CombineLyric(CLyricItem& into, const CLyricItem& joined) {
    if (into.IsEmpty() && joined.IsEmpty())
        return false;
    if (into.IsEmpty()) {
        into = joined;
        return true;
    }
    if (joined.IsEmpty())
        return true;
    const std::int32_t width = into.GetWidth();
    const std::int32_t line = into.GetLine();
    into.InitFromText(into.GetText() + joined.GetText(), joined.GetSeparator(), line);
    into.SetWidth(width);
    return true;
}

void JoinInto(CVerticalEventChunk& anchor, CVerticalEventChunk& event, int& joinedVoices,
              COperationRecorder* recorder) {
    const std::int32_t position = anchor.GetPosition();
    event.MoveSpanStarts(recorder, position - 1, false, true);
    event.MoveSpanEnds(recorder, position + 1, false, true);
    for (int slot = 0; slot < CVerticalEventChunk::kVoiceSlots; ++slot) {
        CDurationChunk* voice = event.GetVoiceChunk(slot);
        if (!voice)
            continue;
        voice->RemoveFromVerticalEvent(false);
        if (!voice->SetVerticalEvent(&anchor)) {
            // CanMergeWith made room for every voice; should the anchor still refuse, the voice stays where it was.
            voice->SetVerticalEvent(&event);
            continue;
        }
        ++joinedVoices;
        voice->SetParam(CDurationChunk::kParamOrderKey, joinedVoices & 0xFF);
        anchor.RenumberVoicesByImage();
    }
    const int lines = std::max(anchor.GetLyricCount(), event.GetLyricCount());
    for (int line = 0; line < lines; ++line) {
        CLyricItem item = anchor.GetLyric(line);
        if (CombineLyric(item, event.GetLyric(line)))
            anchor.SetLyric(line, item);
    }
}

}  // namespace

void CMeasure::FinishRecognition(COperationRecorder* recorder, std::int32_t joinOption) {
    const std::vector<CMeasureChunk*> chunks = m_chunks;
    for (CMeasureChunk* chunk : chunks)
        chunk->Relayout();
    MergeNearbyEvents(JoinTolerance(GetAverageHeadImageWidth(), joinOption), recorder);
    CompactLyricLines();
    RecalcEventTimes(false);
}

std::int32_t CMeasure::JoinTolerance(double headWidth, std::int32_t joinOption) {
    double factor = 1.0;
    switch (joinOption) {
        case 0:
            factor = 0.0;
            break;
        case 1:
            factor = 0.125;
            break;
        case 2:
            factor = 0.25;
            break;
        case 3:
            factor = 0.5;
            break;
        case 4:
            factor = 0.75;
            break;
        default:
            break;
    }
    // Rectangles read from a damaged file may be absurd: the tolerance stays a valid number of pixels.
    const double tolerance = std::clamp(headWidth * factor + 0.5, double{INT_MIN}, double{INT_MAX});
    return static_cast<std::int32_t>(tolerance);
}

double CMeasure::GetAverageHeadImageWidth() const {
    double sum = 0;
    int count = 0;
    for (CVerticalEventChunk* event : EventsOf(*this)) {
        if (event->IsGrace())
            continue;
        for (int slot = 0; slot < CVerticalEventChunk::kVoiceSlots; ++slot) {
            const CDurationChunk* voice = event->GetVoiceChunk(slot);
            const auto* chord =
                voice && voice->GetKind() == kStemKind ? dynamic_cast<const CStemChunk*>(voice) : nullptr;
            if (!chord)
                continue;
            for (const CNoteChunk* note : chord->GetNotes()) {
                const SourceImageRect& rect = note->GetSourceImageRect();
                if (!rect.HasImage())
                    continue;
                sum += static_cast<double>(std::int64_t{rect.right} - rect.left);
                ++count;
            }
        }
    }
    return count > 0 ? sum / count : static_cast<double>(m_staffSpace);
}

void CMeasure::MergeNearbyEvents(std::int32_t tolerance, COperationRecorder* recorder) {
    if (m_lineCount > kMaxJoinedLineCount)
        return;
    const std::vector<CVerticalEventChunk*> events = EventsOf(*this);
    const auto first = std::find_if(events.begin(), events.end(), [](const CVerticalEventChunk* event) {
        return !event->IsGrace() && !HasTablatureVoice(*event);
    });
    if (first == events.end())
        return;
    CVerticalEventChunk* anchor = *first;
    int joinedVoices = 0;
    for (auto it = first + 1; it != events.end(); ++it) {
        CVerticalEventChunk* event = *it;
        if (event->IsGrace() || event->CountVoices(false) == 0)
            continue;
        if (ImageColumn(*event).left - ImageColumn(*anchor).right <= tolerance && CanMergeWith(*event, *anchor)) {
            JoinInto(*anchor, *event, joinedVoices, recorder);
        } else {
            anchor = event;
            joinedVoices = 0;
        }
    }
    RemoveEmptyVerticalEventsDirect();
}

void CMeasure::RemoveEmptyVerticalEventsDirect() {
    for (CVerticalEventChunk* event : EventsOf(*this)) {
        if (event->CountVoices(false) == 0)
            RemoveChunk(*event, true, nullptr);
    }
}

void CMeasure::CompactLyricLines() {
    const std::vector<CVerticalEventChunk*> events = EventsOf(*this);
    int lineCount = 0;
    for (const CVerticalEventChunk* event : events)
        lineCount = std::max(lineCount, event->GetLyricCount());
    std::vector<bool> emptyLine(static_cast<std::size_t>(lineCount), true);
    for (const CVerticalEventChunk* event : events) {
        for (int line = 0; line < event->GetLyricCount(); ++line) {
            if (!event->GetLyric(line).IsEmpty())
                emptyLine[static_cast<std::size_t>(line)] = false;
        }
    }
    for (CVerticalEventChunk* event : events) {
        for (int line = lineCount - 1; line >= 0; --line) {
            if (!emptyLine[static_cast<std::size_t>(line)])
                continue;
            for (int j = line; j + 1 < lineCount; ++j) {
                event->SetLyric(j, event->GetLyric(j + 1));
                event->SetLyric(j + 1, CLyricItem());
            }
        }
    }
    for (CVerticalEventChunk* event : events) {
        event->TrimLyrics();
        // A second syllable in one event means the lines are verses: no syllable moves to the first line.
        if (event->CountFilledLyrics() > 1)
            return;
    }
    for (CVerticalEventChunk* event : events) {
        for (int line = 1; line < event->GetLyricCount(); ++line) {
            if (event->GetLyric(line).IsEmpty())
                continue;
            if (event->GetLyric(0).IsEmpty()) {
                const CLyricItem item = event->GetLyric(line);
                event->SetLyric(line, CLyricItem());
                event->SetLyric(0, item);
                event->TrimLyrics();
            }
            break;
        }
    }
}

}  // namespace corv
