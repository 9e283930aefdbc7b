#include "symbols/CVerticalEventChunk.h"
#include "base/ScoreKinds.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <functional>

#include "base/CDizReadStream.h"
#include "base/CDizWriteStream.h"
#include "model/CLongChunkData.h"
#include "model/CMeasure.h"
#include "model/CStaff.h"
#include "model/CVoiceOrderer.h"
#include "platform/CodePage.h"
#include "symbols/CArpeggioChunk.h"
#include "symbols/CClefChunk.h"
#include "symbols/CDurationChunk.h"
#include "symbols/CDynaSymbolChunk.h"
#include "symbols/CNoteChunk.h"
#include "symbols/CRestStemCollisionResolver.h"
#include "symbols/CStemChunk.h"
#include "symbols/CTabulatureStemChunk.h"
#include "symbols/CVisitingVe.h"
#include "symbols/PitchWord.h"

namespace corv {
namespace {

constexpr int kSlotRow = 2;

// The markings over the event's measure look at the notes they cover again.
void CoveredNotesMayHaveChanged(const CVerticalEventChunk& event) {
    const auto* measure =
        event.GetMeasure() ? dynamic_cast<const CMeasure*>(&event.GetMeasure()->GetMeasureObject()) : nullptr;
    if (measure)
        measure->CoveredNotesMayHaveChanged();
}
constexpr int kSlotEntries = 5;  // four voices, then the arpeggio

constexpr std::uint32_t kLyricEmpty = 1;
constexpr std::uint32_t kLyricFilled = 0;

// A staff chord: its note heads' accidentals hold on in the bar, in the order of the event's slots.
bool CarriesAccidentals(const CDurationChunk* chunk) {
    return dynamic_cast<const CStemChunk*>(chunk) != nullptr;
}

// The sides a visiting column can stand on, in the order of the event's visitor slots.
constexpr std::array<std::int32_t, 2> kVisitorFlags{pitchword::kStaffAbove, pitchword::kStaffBelow};

int VisitorSlot(std::int32_t staffFlag) {
    for (std::size_t i = 0; i < kVisitorFlags.size(); ++i) {
        if (kVisitorFlags[i] == staffFlag)
            return static_cast<int>(i);
    }
    return -1;
}

bool IsSlot(int slot) {
    return slot >= 0 && slot < CVerticalEventChunk::kVoiceSlots;
}

CMeasure* MeasureOf(const CMeasureChunk& chunk) {
    return chunk.GetMeasure() ? dynamic_cast<CMeasure*>(&chunk.GetMeasure()->GetMeasureObject()) : nullptr;
}

// The measure of the staff a staff flag names, seen from `measure` (the event's own): see GetMeasureForStaff.
// Callers that have the own measure already pass it, which spares its class test.
CMeasure* MeasureForStaff(CMeasure* measure, std::int32_t staffFlag) {
    if (!measure)
        return nullptr;
    // Without a staff on that side (a damaged file, or a staff removed since) the note counts on its own staff.
    CMeasure* neighbour = nullptr;
    if (staffFlag == pitchword::kStaffAbove)
        neighbour = measure->GetMeasureAbove(false);
    else if (staffFlag == pitchword::kStaffBelow)
        neighbour = measure->GetMeasureBelow(false);
    return neighbour ? neighbour : measure;
}

// The next (forward) or previous event from `from` (null: the measure's start or end) in the measure.
CVerticalEventChunk* StepInMeasure(const CMeasure& measure, const CMeasureChunk* from, bool forward) {
    CMeasureChunk* found = forward ? measure.FindNextChunkOfKind(from, kVerticalEventKind)
                                   : measure.FindPreviousChunkOfKind(from, kVerticalEventKind);
    return dynamic_cast<CVerticalEventChunk*>(found);
}

CVerticalEventChunk* Neighbour(const CVerticalEventChunk& self, bool inMeasure, bool skipGrace, bool forward) {
    CMeasure* measure = MeasureOf(self);
    if (!measure)
        return nullptr;
    const CMeasureChunk* from = &self;
    CStaff* staff = measure->GetStaff();
    // A staff has one measure per system; the walk over its measures is bounded by their count.
    int measuresLeft = staff ? staff->GetMeasureCount() : 1;
    while (measure && measuresLeft-- > 0) {
        for (CVerticalEventChunk* event = StepInMeasure(*measure, from, forward); event;
             event = StepInMeasure(*measure, event, forward)) {
            if (!skipGrace || !event->IsGrace())
                return event;
        }
        if (inMeasure || !staff)
            return nullptr;
        const int slot = staff->IndexOfMeasure(measure);
        measure = slot < 0 ? nullptr : staff->GetMeasure(forward ? slot + 1 : slot - 1);
        from = nullptr;
    }
    return nullptr;
}

}  // namespace

CVerticalEventChunk::CVerticalEventChunk(TObjectId id) : CVeBaseChunk(kVerticalEventKind, id) {}

CVerticalEventChunk::~CVerticalEventChunk() {
    SetDynamic(nullptr);
    for (std::int32_t flag : kVisitorFlags)
        DeleteVisitingVe(flag);
    const std::vector<CLongChunkData*> spans = m_spanData.Take();
    for (CLongChunkData* span : spans)
        span->ForgetMember(*this);
    if (CArpeggioChunk* arpeggio = GetArpeggio()) {
        m_rare->arpeggio = nullptr;
        arpeggio->DetachFromVerticalEvent(true);
    }
    for (CDurationChunk*& voice : m_voices) {
        CDurationChunk* chunk = voice;
        voice = nullptr;
        if (chunk) {
            chunk->SetVerticalEventLink(nullptr);
            delete chunk;
        }
    }
}

void CVerticalEventChunk::Relayout() {
    for (int slot = 0; slot < kVoiceSlots; ++slot) {
        CDurationChunk* voice = GetVoiceChunk(slot);
        if (auto* chord = dynamic_cast<CStemChunk*>(voice))
            chord->SortNotes();
        else if (auto* tab = dynamic_cast<CTabulatureStemChunk*>(voice))
            tab->SortNotes();
    }
}

void CVerticalEventChunk::SetPosition(std::int32_t position) {
    CMeasureChunk::SetPosition(position);
    // A beam's slope and its stems' ends follow the columns it joins.
    for (int slot = 0; slot < kVoiceSlots; ++slot) {
        if (CDurationChunk* voice = GetVoiceChunk(slot))
            voice->RelayoutBeam();
    }
}

void CVerticalEventChunk::ResolveCollisions() {
    CRestStemCollisionResolver(*this).Resolve();
}

CDurationChunk* CVerticalEventChunk::GetVoiceChunk(int slot) const {
    return IsSlot(slot) ? m_voices[static_cast<std::size_t>(slot)] : nullptr;
}

int CVerticalEventChunk::SlotOf(const CDurationChunk& chunk) const {
    for (int slot = 0; slot < kVoiceSlots; ++slot) {
        if (m_voices[static_cast<std::size_t>(slot)] == &chunk)
            return slot;
    }
    return -1;
}

bool CVerticalEventChunk::AddDurationChunk(CDurationChunk& chunk, int& slot) {
    if (chunk.GetVerticalEvent() && chunk.GetVerticalEvent() != this) {
        chunk.RemoveFromVerticalEvent(false);
        if (!chunk.SetVerticalEvent(this))
            return false;
        slot = chunk.GetVoice();
        return true;
    }
    if (SlotOf(chunk) >= 0) {
        slot = SlotOf(chunk);
        return true;
    }
    if (slot == -1)
        slot = GetFreeVoice();
    if (!IsSlot(slot) || m_voices[static_cast<std::size_t>(slot)])
        return false;
    m_voices[static_cast<std::size_t>(slot)] = &chunk;
    chunk.SetVerticalEventLink(this);
    chunk.SetVoiceIndex(slot);
    ResolveCollisions();
    ReportChanged();
    CoveredNotesMayHaveChanged(*this);
    return true;
}

void CVerticalEventChunk::RemoveDurationChunk(CDurationChunk& chunk) {
    const int slot = SlotOf(chunk);
    if (slot < 0)
        return;
    m_voices[static_cast<std::size_t>(slot)] = nullptr;
    ResolveCollisions();
    // Told while the chord and its heads still live, so that their MIDI twins go with them.
    ReportChanged();
    CoveredNotesMayHaveChanged(*this);
}

bool CVerticalEventChunk::PlaceInVoice(CDurationChunk& chunk, int newSlot, int oldSlot) {
    if (!IsSlot(newSlot) || !IsSlot(oldSlot) || GetVoiceChunk(oldSlot) != &chunk)
        return false;
    CDurationChunk* occupant = m_voices[static_cast<std::size_t>(newSlot)];
    m_voices[static_cast<std::size_t>(oldSlot)] = occupant;
    m_voices[static_cast<std::size_t>(newSlot)] = &chunk;
    if (occupant)
        occupant->SetVoiceIndex(oldSlot);
    chunk.SetVoiceIndex(newSlot);
    // The event applies its chords' accidentals in slot order, so a new order can change what is in force
    // after it: the measure spells again.
    if (CarriesAccidentals(&chunk) || CarriesAccidentals(occupant))
        RefreshPitches();
    // Each voice plays its own instrument: the MIDI twin hears of the chords' new voices.
    ReportChanged();
    CoveredNotesMayHaveChanged(*this);
    return true;
}

void CVerticalEventChunk::SyncPermanentVoices(int slot) {
    for (int i = 0; i < kVoiceSlots; ++i) {
        CDurationChunk* chunk = m_voices[static_cast<std::size_t>(i)];
        if (!chunk)
            continue;
        if (i == slot)
            chunk->SetPermanentVoice(slot);
        else if (chunk->GetPermanentVoice() != -1 && chunk->GetPermanentVoice() != i)
            chunk->SetPermanentVoice(-1);
    }
}

bool CVerticalEventChunk::ReorderVoices(const std::array<int, kVoiceSlots>& order) {
    std::array<bool, kVoiceSlots> used{};
    for (int from : order) {
        if (!IsSlot(from) || used[static_cast<std::size_t>(from)])
            return false;
        used[static_cast<std::size_t>(from)] = true;
    }
    const std::array<CDurationChunk*, kVoiceSlots> before = m_voices;
    for (int slot = 0; slot < kVoiceSlots; ++slot) {
        CDurationChunk* chunk = before[static_cast<std::size_t>(order[static_cast<std::size_t>(slot)])];
        m_voices[static_cast<std::size_t>(slot)] = chunk;
        if (chunk)
            chunk->SetVoiceIndex(slot);
    }
    // As for one chord placed in another slot: the order of the accidentals changes, and the instruments the
    // chords play.
    if (std::any_of(m_voices.begin(), m_voices.end(), CarriesAccidentals))
        RefreshPitches();
    if (m_voices != before)
        ReportChanged();
    return true;
}

std::array<int, CVerticalEventChunk::kVoiceSlots> CVerticalEventChunk::ReorderVoicesByContext() {
    std::array<int, kVoiceSlots> order{0, 1, 2, 3};
    CVoiceOrderer orderer;
    orderer.ComputeOrder(*this, order);
    if (order != std::array<int, kVoiceSlots>{0, 1, 2, 3})
        ReorderVoices(order);
    return order;
}

int CVerticalEventChunk::GetFreeVoice() const {
    for (int slot = 0; slot < kVoiceSlots; ++slot) {
        if (!m_voices[static_cast<std::size_t>(slot)])
            return slot;
    }
    return -1;
}

bool CVerticalEventChunk::IsVoiceFree(int slot) const {
    return IsSlot(slot) && !m_voices[static_cast<std::size_t>(slot)];
}

CDurationChunk* CVerticalEventChunk::GetNextVoiceChunk(const CDurationChunk* chunk) const {
    int slot = chunk ? SlotOf(*chunk) + 1 : 0;
    if (chunk && slot == 0)
        return nullptr;
    for (; slot < kVoiceSlots; ++slot) {
        if (m_voices[static_cast<std::size_t>(slot)])
            return m_voices[static_cast<std::size_t>(slot)];
    }
    return nullptr;
}

int CVerticalEventChunk::CountVoices(bool stemsOnly) const {
    return static_cast<int>(std::count_if(m_voices.begin(), m_voices.end(), [stemsOnly](const CDurationChunk* c) {
        return c && (!stemsOnly || c->GetKind() == kStemKind);
    }));
}

void CVerticalEventChunk::SetVoiceReference(TObjectId id, int entry) {
    if (GetReferenceCount(kSlotRow) < kSlotEntries)
        InitReferences();
    SetReference(kSlotRow, entry, id);
}

bool CVerticalEventChunk::TakeLoadedVoice(CDurationChunk& chunk) {
    const TObjectId id = chunk.CScoreObject::GetId();
    if (id == 0 || chunk.GetVerticalEvent() || chunk.GetVerticalEventReference() != GetId())
        return false;
    for (int slot = 0; slot < kVoiceSlots; ++slot) {
        if (GetReference(kSlotRow, slot) == id && !m_voices[static_cast<std::size_t>(slot)]) {
            m_voices[static_cast<std::size_t>(slot)] = &chunk;
            chunk.SetVerticalEventLink(this);
            chunk.SetVoiceIndex(slot);
            return true;
        }
    }
    return false;
}

int CVerticalEventChunk::SortVoicesByOrderKey(std::array<int, kVoiceSlots>& slots) const {
    int count = 0;
    for (int slot = 0; slot < kVoiceSlots; ++slot) {
        if (m_voices[static_cast<std::size_t>(slot)])
            slots[static_cast<std::size_t>(count++)] = slot;
    }
    const auto key = [this, &slots](int place) {
        return m_voices[static_cast<std::size_t>(slots[static_cast<std::size_t>(place)])]->GetOrderKey();
    };
    for (int i = 0; i < count; ++i) {
        for (int j = i + 1; j < count; ++j) {
            if (key(j) < key(i))
                std::swap(slots[static_cast<std::size_t>(i)], slots[static_cast<std::size_t>(j)]);
        }
    }
    for (int i = count; i < kVoiceSlots; ++i)
        slots[static_cast<std::size_t>(i)] = -1;
    return count;
}

void CVerticalEventChunk::RenumberVoicesByImage() {
    std::array<std::int64_t, kVoiceSlots> value{};
    for (int slot = 0; slot < kVoiceSlots; ++slot) {
        const CDurationChunk* chunk = m_voices[static_cast<std::size_t>(slot)];
        value[static_cast<std::size_t>(slot)] =
            !chunk ? 0 : (chunk->GetSourceImageRect().HasImage() ? chunk->GetImageLeft() : INT_MAX);
    }
    for (int k = 1; k <= kVoiceSlots; ++k) {
        int best = -1;
        for (int slot = 0; slot < kVoiceSlots; ++slot) {
            const std::int64_t v = value[static_cast<std::size_t>(slot)];
            if (m_voices[static_cast<std::size_t>(slot)] && v > k && v != INT_MAX &&
                (best < 0 || v < value[static_cast<std::size_t>(best)]))
                best = slot;
        }
        if (best >= 0)
            value[static_cast<std::size_t>(best)] = k;
    }
    for (int slot = 0; slot < kVoiceSlots; ++slot) {
        if (CDurationChunk* chunk = m_voices[static_cast<std::size_t>(slot)])
            chunk->SetParam(CDurationChunk::kParamOrderKey,
                            static_cast<std::int32_t>((value[static_cast<std::size_t>(slot)] + 9) & 0xFF));
    }
}

void CVerticalEventChunk::ClearTimeCuts() {
    m_graceLeadIn = 0;
    for (CDurationChunk* chunk : m_voices) {
        if (chunk)
            chunk->SetTimeCut(0);
    }
}

void CVerticalEventChunk::AddSpanData(CLongChunkData& data) {
    m_spanData.AddOnce(&data);
}

void CVerticalEventChunk::RemoveSpanData(CLongChunkData& data) {
    m_spanData.Erase(&data);
}

void CVerticalEventChunk::SetDynamic(CDynaSymbolChunk* dynamic) {
    if (dynamic == m_dynamic)
        return;
    if (m_dynamic)
        m_dynamic->RemoveEvent(*this);
    m_dynamic = dynamic;
    if (dynamic)
        dynamic->AddEvent(*this);
}

CVerticalEventChunk* CVerticalEventChunk::GetNext(bool inMeasure, bool skipGrace) const {
    return Neighbour(*this, inMeasure, skipGrace, true);
}

CVerticalEventChunk* CVerticalEventChunk::GetPrevious(bool inMeasure, bool skipGrace) const {
    return Neighbour(*this, inMeasure, skipGrace, false);
}

std::int32_t CVerticalEventChunk::GetVoiceDuration(int slot, bool nominal) const {
    const CDurationChunk* chunk = GetVoiceChunk(slot);
    return chunk ? chunk->GetDuration(nominal) : 0;
}

namespace {

// `start` folded with the value `measure` (a member of CDurationChunk or a callable on one) gives for each voice
// by `pick`; `start` for an event without voices.
template <typename Voices, typename Measure, typename Pick>
std::int32_t FoldOverVoices(const Voices& voices, Measure measure, std::int32_t start, Pick pick) {
    std::int32_t result = start;
    for (const CDurationChunk* chunk : voices) {
        if (chunk)
            result = pick(result, std::invoke(measure, *chunk));
    }
    return result;
}

// The largest value a measure of the voices gives; 0 for an event without voices.
template <typename Voices, typename Measure>
std::int32_t LargestOverVoices(const Voices& voices, Measure measure) {
    return FoldOverVoices(voices, measure, 0, [](std::int32_t a, std::int32_t b) { return std::max(a, b); });
}

// The smallest value a measure of the voices gives; INT_MAX for an event without voices.
template <typename Voices, typename Measure>
std::int32_t SmallestOverVoices(const Voices& voices, Measure measure) {
    return FoldOverVoices(voices, measure, INT_MAX, [](std::int32_t a, std::int32_t b) { return std::min(a, b); });
}

}  // namespace

std::int32_t CVerticalEventChunk::GetLongestDuration(bool nominal) const {
    return LargestOverVoices(m_voices, [nominal](const CDurationChunk& chunk) { return chunk.GetDuration(nominal); });
}

std::int32_t CVerticalEventChunk::GetTopExtreme() const {
    bool any = false;
    std::int32_t top = 0;
    for (const CDurationChunk* chunk : m_voices) {
        if (chunk) {
            top = any ? std::max(top, chunk->GetTopY(false)) : chunk->GetTopY(false);
            any = true;
        }
    }
    return top;
}

std::int32_t CVerticalEventChunk::GetBottomExtreme() const {
    return SmallestOverVoices(m_voices, [](const CDurationChunk& chunk) { return chunk.GetBottomY(false); });
}

std::int32_t CVerticalEventChunk::GetWidthUnits() const {
    return LargestOverVoices(m_voices, &CDurationChunk::GetWidthUnits);
}

std::int32_t CVerticalEventChunk::GetLeftExtent() const {
    return LargestOverVoices(m_voices, &CDurationChunk::GetLeftExtent);
}

std::int32_t CVerticalEventChunk::GetRightExtent() const {
    return LargestOverVoices(m_voices, &CDurationChunk::GetRightExtent);
}

std::int32_t CVerticalEventChunk::GetAccidentalSpace() const {
    return LargestOverVoices(m_voices, &CDurationChunk::GetAccidentalSpace);
}

int CVerticalEventChunk::CountNotes() const {
    std::size_t count = 0;
    for (const CDurationChunk* chunk : m_voices) {
        if (chunk && chunk->GetKind() == kStemKind)
            count += static_cast<const CStemChunk*>(chunk)->GetNotes().size();
    }
    return static_cast<int>(count);
}

std::vector<CNoteBaseChunk*> CVerticalEventChunk::CollectNotes() const {
    std::vector<CNoteBaseChunk*> notes;
    for (const CDurationChunk* chunk : m_voices) {
        if (!chunk)
            continue;
        const std::vector<CNoteBaseChunk*> own = chunk->CollectNotes();
        notes.insert(notes.end(), own.begin(), own.end());
    }
    return notes;
}

std::int32_t CVerticalEventChunk::GetImageLeft() const {
    return SmallestOverVoices(m_voices, &CDurationChunk::GetImageLeft);
}

std::int32_t CVerticalEventChunk::GetImageTop() const {
    return SmallestOverVoices(m_voices, &CDurationChunk::GetImageTop);
}

std::int32_t CVerticalEventChunk::GetImageRight() const {
    return LargestOverVoices(m_voices, &CDurationChunk::GetImageRight);
}

std::int32_t CVerticalEventChunk::GetImageBottom() const {
    return LargestOverVoices(m_voices, &CDurationChunk::GetImageBottom);
}

bool CVerticalEventChunk::HasTablatureVoice() const {
    return std::any_of(m_voices.begin(), m_voices.end(),
                       [](const CDurationChunk* chunk) { return chunk && chunk->GetKind() == kTabulatureStemKind; });
}

bool CVerticalEventChunk::IsTablature() const {
    const CMeasure* measure = MeasureOf(*this);
    return measure && measure->IsTablature();
}

std::int32_t CVerticalEventChunk::GetAverageVelocity() const {
    // No dynamic scales a velocity in the model yet, so the stored value is the one that sounds.
    std::int64_t sum = 0;
    for (const CDurationChunk* chunk : m_voices) {
        if (chunk && chunk->GetKind() == kStemKind) {
            for (const CNoteChunk* note : static_cast<const CStemChunk*>(chunk)->GetNotes())
                sum += note->GetStoredVelocity();
        }
    }
    const int count = CountNotes();
    return count == 0 ? 0 : static_cast<std::int32_t>(sum / count);
}

CNoteChunk* CVerticalEventChunk::FindNearestNote(std::int32_t x, std::int32_t y, bool toLeft, bool below,
                                                 std::int64_t& distance) const {
    distance = INT64_MAX;
    CNoteChunk* nearest = nullptr;
    for (const CDurationChunk* chunk : m_voices) {
        const auto* chord = dynamic_cast<const CStemChunk*>(chunk);
        if (!chord)
            continue;
        std::int64_t best = INT64_MAX;
        CNoteChunk* note = chord->FindNearestNoteInImage(x, y, toLeft, below, best);
        if (note && best < distance) {
            distance = best;
            nearest = note;
        }
    }
    return nearest;
}

void CVerticalEventChunk::MarkVoices(std::span<const int> slots, bool unmarkOthers) {
    for (int slot = 0; slot < kVoiceSlots; ++slot) {
        CDurationChunk* chunk = m_voices[static_cast<std::size_t>(slot)];
        if (!chunk)
            continue;
        if (std::find(slots.begin(), slots.end(), slot) != slots.end()) {
            chunk->SetMarked(true);
            CScoreObject::SetMarked(true);
        } else if (unmarkOthers) {
            chunk->SetMarked(false);
        }
    }
}

void CVerticalEventChunk::CollectVoices(std::vector<CScoreObject*>& hits) const {
    for (CDurationChunk* chunk : m_voices) {
        if (chunk)
            hits.push_back(chunk);
    }
}

void CVerticalEventChunk::CollectSelectedVoices(std::vector<CScoreObject*>& hits) const {
    for (CDurationChunk* chunk : m_voices) {
        if (chunk && chunk->IsSelected())
            hits.push_back(chunk);
    }
}

CLyricItem CVerticalEventChunk::GetLyric(int line) const {
    return line >= 0 && line < GetLyricCount() ? m_lyrics[static_cast<std::size_t>(line)] : CLyricItem();
}

std::int32_t CVerticalEventChunk::GetLyricWidth(int line) const {
    return GetLyric(line).GetWidth();
}

int CVerticalEventChunk::CountFilledLyrics() const {
    return static_cast<int>(
        std::count_if(m_lyrics.begin(), m_lyrics.end(), [](const CLyricItem& item) { return !item.IsEmpty(); }));
}

bool CVerticalEventChunk::SetLyric(int line, const CLyricItem& item) {
    if (line < 0)
        return false;
    if (line >= GetLyricCount()) {
        if (item.IsEmpty())
            return true;
        // Past 255 items the record's one-byte count would wrap and lose every line.
        if (line >= kMaxLyrics)
            return false;
        m_lyrics.Edit().resize(static_cast<std::size_t>(line) + 1);
    }
    m_lyrics.Edit()[static_cast<std::size_t>(line)] = item;
    if (item.IsEmpty())
        TrimLyrics();
    // The first line is sung as the MIDI lyric event of the event's time.
    if (line == 0)
        ReportChanged();
    return true;
}

void CVerticalEventChunk::TrimLyrics() {
    while (!m_lyrics.empty() && m_lyrics.Items().back().IsEmpty())
        m_lyrics.Edit().pop_back();
    if (m_lyrics.empty())
        m_lyrics.Clear();
}

bool CVerticalEventChunk::InsertLyricLine(int line) {
    if (line < 0 || line >= GetLyricCount())
        return line >= 0;
    if (GetLyricCount() >= kMaxLyrics)
        return false;
    std::vector<CLyricItem>& lyrics = m_lyrics.Edit();
    lyrics.insert(lyrics.begin() + line, CLyricItem());
    for (int i = line + 1; i < GetLyricCount(); ++i)
        lyrics[static_cast<std::size_t>(i)].SetLine(i);
    if (line == 0)
        ReportChanged();
    return true;
}

void CVerticalEventChunk::DeleteLyricLine(int line) {
    if (line < 0 || line >= GetLyricCount())
        return;
    std::vector<CLyricItem>& lyrics = m_lyrics.Edit();
    lyrics.erase(lyrics.begin() + line);
    for (int i = line; i < GetLyricCount(); ++i)
        lyrics[static_cast<std::size_t>(i)].SetLine(i);
    TrimLyrics();
    if (line == 0)
        ReportChanged();
}

void CVerticalEventChunk::Deselect() {
    for (CDurationChunk* chunk : m_voices) {
        if (chunk)
            chunk->Deselect();
    }
    CMeasureChunk::Deselect();
}

void CVerticalEventChunk::SetMarked(bool marked) {
    CMeasureChunk::SetMarked(marked);
    for (CDurationChunk* chunk : m_voices) {
        if (chunk)
            chunk->SetMarked(marked);
    }
}

bool CVerticalEventChunk::UpdateMarked() {
    bool marked = false;
    for (CDurationChunk* chunk : m_voices) {
        if (chunk && chunk->UpdateMarked())
            marked = true;
    }
    CScoreObject::SetMarked(marked);
    return marked;
}

void CVerticalEventChunk::InitReferences() {
    CMeasureChunk::InitReferences();
    while (GetReferenceCount(kSlotRow) < kSlotEntries)
        AddReference(kSlotRow, 0);
}

void CVerticalEventChunk::Load(CDizReadStream& in) {
    CMeasureChunk::Load(in);
    InitReferences();
    m_grace = in.ReadBE(1) != 0;
    for (int entry = 0; entry < kSlotEntries; ++entry)
        SetReference(kSlotRow, entry, in.ReadBE(4));
    const int count = static_cast<int>(in.ReadBE(1));
    m_lyrics.Clear();
    for (int i = 0; i < count && !in.IsDamaged(); ++i) {
        CLyricItem item;
        const std::uint32_t marker = in.ReadBE(1);
        if (marker == kLyricFilled) {
            const auto line = static_cast<std::int32_t>(in.ReadBE(1));
            const auto separator = static_cast<char>(in.ReadBE(1));
            item.InitFromText(in.ReadString(kTextCodeUtf8), separator, line);
        } else if (marker != kLyricEmpty) {
            in.MarkDamaged();
        }
        m_lyrics.Edit().push_back(item);
    }
}

void CVerticalEventChunk::LinkByKind(CScoreObject* object) {
    if (auto* chunk = dynamic_cast<CDurationChunk*>(object)) {
        TakeLoadedVoice(*chunk);
        return;
    }
    if (object->GetKind() == kArpeggioKind) {
        // Taken only when both records name each other, and only the first.
        auto* arpeggio = dynamic_cast<CArpeggioChunk*>(object);
        if (arpeggio && !GetArpeggio() && GetReference(kSlotRow, kVoiceSlots) == object->GetId() &&
            arpeggio->HasReference(0, GetId()))
            RareLinks().arpeggio = arpeggio;
        return;
    }
    CMeasureChunk::LinkByKind(object);
}

bool CVerticalEventChunk::IsOrphan(std::vector<CScoreObject*>* deleted) {
    if (HasVoices())
        return false;
    if (IChunkMeasure* measure = GetMeasure())
        DetachFromMeasure(*measure, false, deleted);
    else if (deleted)
        deleted->push_back(this);
    // The event's arpeggio goes with it: the load must not visit it afterwards.
    if (CArpeggioChunk* arpeggio = GetArpeggio(); deleted && arpeggio)
        deleted->push_back(arpeggio);
    delete this;
    return true;
}

void CVerticalEventChunk::CollectLeafObjects(std::vector<CScoreObject*>& list) {
    for (CDurationChunk* chunk : m_voices) {
        if (chunk)
            chunk->CollectLeafObjects(list);
    }
    if (CArpeggioChunk* arpeggio = GetArpeggio())
        list.push_back(arpeggio);
    list.push_back(this);
}

CChunk* CVerticalEventChunk::FindChildById(TObjectId id) const {
    for (CDurationChunk* chunk : m_voices) {
        if (chunk && chunk->CScoreObject::GetId() == id)
            return chunk;
    }
    if (CArpeggioChunk* arpeggio = GetArpeggio(); arpeggio && arpeggio->CScoreObject::GetId() == id)
        return arpeggio;
    return nullptr;
}

void CVerticalEventChunk::SaveDependants(CDizWriteStream& out, bool selectionOnly) {
    for (CDurationChunk* chunk : m_voices) {
        if (chunk && (!selectionOnly || chunk->IsMarked()))
            chunk->Save(out, selectionOnly);
    }
    if (CArpeggioChunk* arpeggio = GetArpeggio(); arpeggio && (!selectionOnly || arpeggio->IsMarked()))
        arpeggio->Save(out, selectionOnly);
}

void CVerticalEventChunk::WriteBody(CDizWriteStream& out, bool selectionOnly) {
    CMeasureChunk::WriteBody(out, selectionOnly);
    out.WriteBE(m_grace ? 1 : 0, 1);
    for (const CDurationChunk* chunk : m_voices) {
        const bool written = chunk && (!selectionOnly || chunk->IsMarked());
        out.WriteBE(written ? chunk->CScoreObject::GetId() : 0, 4);
    }
    const CArpeggioChunk* arpeggio = GetArpeggio();
    const bool arpeggioWritten = arpeggio && (!selectionOnly || arpeggio->IsMarked());
    out.WriteBE(arpeggioWritten ? arpeggio->CScoreObject::GetId() : 0, 4);
    const int count = std::min(GetLyricCount(), kMaxLyrics);
    out.WriteBE(static_cast<std::uint32_t>(count), 1);
    for (int i = 0; i < count; ++i) {
        const CLyricItem& item = m_lyrics[static_cast<std::size_t>(i)];
        if (item.IsEmpty()) {
            out.WriteBE(kLyricEmpty, 1);
            continue;
        }
        out.WriteBE(kLyricFilled, 1);
        out.WriteBE(static_cast<std::uint8_t>(item.GetLine()), 1);
        out.WriteBE(static_cast<std::uint8_t>(item.GetSeparator()), 1);
        out.WriteString(item.GetText(), kTextCodeUtf8);
    }
}

void CVerticalEventChunk::UnhighlightAll() {
    Unhighlight();
    for (CDurationChunk* chunk : m_voices) {
        if (chunk)
            chunk->UnhighlightAll();
    }
}

bool CVerticalEventChunk::DetachFromMeasure(IChunkMeasure& measure, bool deleteChunk,
                                            std::vector<CScoreObject*>* deleted) {
    if (GetMeasure() != &measure)
        return false;
    if (deleted) {
        for (CDurationChunk* chunk : m_voices) {
            if (chunk)
                deleted->push_back(chunk);
        }
    }
    // The columns stand beside this measure only; the event's next measure makes its own.
    for (std::int32_t flag : kVisitorFlags)
        DeleteVisitingVe(flag);
    return CMeasureChunk::DetachFromMeasure(measure, deleteChunk, deleted);
}

bool CVerticalEventChunk::CanMoveTo(std::int32_t position, std::int32_t& allowed) const {
    const bool accepted = CanMoveAloneTo(position, allowed);
    if (const CArpeggioChunk* arpeggio = GetArpeggio();
        arpeggio && !arpeggio->ChainAcceptsPosition(accepted ? position : allowed)) {
        allowed = GetPosition();
        return false;
    }
    return accepted;
}

bool CVerticalEventChunk::CanMoveAloneTo(std::int32_t position, std::int32_t& allowed) const {
    const bool positive = position > 0;
    const std::int64_t p = positive ? position : 1;
    allowed = static_cast<std::int32_t>(p);
    const CMeasure* measure = MeasureOf(*this);
    if (!measure)
        return positive;
    std::int64_t gap = measure->GetScaledHeadWidthPosition();
    gap = std::max<std::int64_t>(gap + gap / 4, 1);
    const std::int64_t current = GetPosition();
    if (p > current) {
        std::int64_t limit = INT64_MAX;
        for (TKindCode kind : {kVerticalEventKind, kClefKind}) {
            if (const CMeasureChunk* next = measure->FindNextChunkOfKind(this, kind))
                limit = std::min(limit, next->GetPosition() - gap);
        }
        if (p > limit) {
            allowed = static_cast<std::int32_t>(std::max(limit, current));
            return false;
        }
    } else if (p < current) {
        std::int64_t limit = INT64_MIN;
        for (TKindCode kind : {kVerticalEventKind, kClefKind}) {
            if (const CMeasureChunk* previous = measure->FindPreviousChunkOfKind(this, kind))
                limit = std::max(limit, previous->GetPosition() + gap);
        }
        if (p < limit) {
            allowed = static_cast<std::int32_t>(std::min(limit, current));
            return false;
        }
    }
    return positive;
}

bool CVerticalEventChunk::IsSelectedOfKind(TKindCode kind) const {
    return std::any_of(m_voices.begin(), m_voices.end(), [kind](const CDurationChunk* chunk) {
        return chunk && (kind == 0 || chunk->GetKind() == kind) && chunk->IsSelected();
    });
}

CMeasure* CVerticalEventChunk::GetMeasureForStaff(std::int32_t staffFlag) const {
    return MeasureForStaff(MeasureOf(*this), staffFlag);
}

const CClefChunk* CVerticalEventChunk::GetClefForStaff(std::int32_t staffFlag) const {
    const CMeasure* measure = GetMeasureForStaff(staffFlag);
    return measure ? measure->GetClefAt(GetPosition()) : nullptr;
}

CAccidentalState CVerticalEventChunk::GetAccidentalTables(std::int32_t staffFlag) const {
    CMeasure* const own = MeasureOf(*this);
    const CMeasure* measure = MeasureForStaff(own, staffFlag);
    if (!measure)
        return {};
    if (measure == own)
        return m_accidentalsBefore;
    if (const CVisitingVe* visitor = FindVisitingVe(staffFlag); visitor && visitor->IsInPlace())
        return visitor->GetAccidentalsBefore();
    // Another staff: what that staff's own events left in force before this position.
    const CVerticalEventChunk* last = nullptr;
    for (CMeasureChunk* chunk : measure->GetChunks()) {
        if (chunk->GetKind() == kVerticalEventKind && chunk->GetPosition() < GetPosition())
            last = static_cast<const CVerticalEventChunk*>(chunk);
    }
    return last ? last->m_accidentalsAfter : measure->BuildAccidentalState();
}

void CVerticalEventChunk::ApplyAccidentals(CAccidentalState& running, const CClefChunk* clef) {
    // Chords are found by their class, not their kind: a chunk of kind "stem" need not be one (test doubles).
    // Each voice's class is tested once, for both walks over the voices.
    std::array<CStemChunk*, kVoiceSlots> chords{};
    std::transform(m_voices.begin(), m_voices.end(), chords.begin(),
                   [](CDurationChunk* chunk) { return dynamic_cast<CStemChunk*>(chunk); });
    m_accidentalsBefore = running;
    for (const CStemChunk* chord : chords) {
        if (chord)
            chord->ApplyAccidentals(running, pitchword::kOwnStaff, clef);
    }
    m_accidentalsAfter = running;
    for (CStemChunk* chord : chords) {
        if (!chord)
            continue;
        chord->RefreshSpelling(pitchword::kOwnStaff, clef, m_accidentalsBefore);
        // A note on another staff is spelt by that staff's walk through the visiting column; without a column
        // in place (no staff on that side, or a flag that names none) it is spelt here, from what stands for
        // that staff, so its step never keeps a value from an earlier place.
        for (CNoteChunk* note : chord->GetNotes()) {
            const std::int32_t flag = pitchword::StaffFlagOf(note->GetPitch());
            const CVisitingVe* visitor = FindVisitingVe(flag);
            if (flag != pitchword::kOwnStaff && !(visitor && visitor->IsInPlace()))
                note->RefreshSpelling(GetClefForStaff(flag), GetAccidentalTables(flag));
        }
        chord->RefreshNoteKeys();
    }
}

void CVerticalEventChunk::CollectNoteKeys(std::vector<std::pair<CNoteBaseChunk*, std::int32_t>>& list) const {
    for (const CDurationChunk* voice : m_voices) {
        for (CNoteBaseChunk* note : voice ? voice->CollectNotes() : std::vector<CNoteBaseChunk*>())
            list.emplace_back(note, note->GetCachedMidiKey());
    }
}

void CVerticalEventChunk::RefreshNoteKeys() {
    for (CDurationChunk* voice : m_voices) {
        if (voice)
            voice->RefreshNoteKeys();
    }
}

void CVerticalEventChunk::RefreshPitches() {
    if (CMeasure* measure = MeasureOf(*this))
        measure->RecalcPitches();
}

CVisitingVe* CVerticalEventChunk::FindVisitingVe(std::int32_t staffFlag) const {
    const int slot = VisitorSlot(staffFlag);
    return slot < 0 || !m_rare ? nullptr : m_rare->visitors[static_cast<std::size_t>(slot)];
}

CVisitingVe* CVerticalEventChunk::GetVisitingVe(std::int32_t staffFlag) {
    if (VisitorSlot(staffFlag) < 0)
        return nullptr;
    if (CVisitingVe* visitor = FindVisitingVe(staffFlag))
        return visitor;
    CMeasure* neighbour = MeasureOf(*this) ? GetMeasureForStaff(staffFlag) : nullptr;
    if (!neighbour || neighbour == MeasureOf(*this) || !neighbour->GetStaff())
        return nullptr;
    CVisitingVe* visitor = CreateVisitingVe(staffFlag, *neighbour);
    neighbour->RecalcPitches();
    return visitor;
}

CVisitingVe* CVerticalEventChunk::CreateVisitingVe(std::int32_t staffFlag, CMeasure& neighbour) {
    // Nothing saves or names a column, so it takes no id from the document's counter.
    auto* visitor = new CVisitingVe(0, this, staffFlag);
    visitor->CMeasureChunk::SetPosition(GetPosition());
    RareLinks().visitors[static_cast<std::size_t>(VisitorSlot(staffFlag))] = visitor;
    visitor->AttachToMeasure(neighbour);
    neighbour.SortChunks();
    return visitor;
}

void CVerticalEventChunk::DeleteVisitingVe(std::int32_t staffFlag) {
    CVisitingVe* visitor = FindVisitingVe(staffFlag);
    if (!visitor)
        return;
    m_rare->visitors[static_cast<std::size_t>(VisitorSlot(staffFlag))] = nullptr;
    visitor->ClearOwner();
    if (IChunkMeasure* measure = visitor->GetMeasure())
        visitor->DetachFromMeasure(*measure, true, nullptr);
    else
        delete visitor;
}

void CVerticalEventChunk::ForgetVisitingVe(const CVisitingVe& visitor) {
    if (!m_rare)
        return;
    for (CVisitingVe*& held : m_rare->visitors) {
        if (held == &visitor)
            held = nullptr;
    }
}

void CVerticalEventChunk::SyncVisitingColumns(std::vector<CMeasure*>& touched) {
    // One walk over the notes finds the sides that need a column.
    std::array<bool, kVisitorFlags.size()> needs{};
    for (const CDurationChunk* chunk : m_voices) {
        if (const auto* chord = dynamic_cast<const CStemChunk*>(chunk)) {
            for (const CNoteChunk* note : chord->GetNotes()) {
                if (const int side = VisitorSlot(pitchword::StaffFlagOf(note->GetPitch())); side >= 0)
                    needs[static_cast<std::size_t>(side)] = true;
            }
        }
    }
    for (std::size_t side = 0; side < kVisitorFlags.size(); ++side) {
        const std::int32_t flag = kVisitorFlags[side];
        const bool needed = needs[side];
        CMeasure* neighbour = needed && MeasureOf(*this) ? GetMeasureForStaff(flag) : nullptr;
        // Most events need no column: the own measure's class test is left to those that have a neighbour.
        if (neighbour && neighbour == MeasureOf(*this))
            neighbour = nullptr;
        CVisitingVe* visitor = FindVisitingVe(flag);
        if (visitor && visitor->GetMeasure() != static_cast<IChunkMeasure*>(neighbour)) {
            if (IChunkMeasure* left = visitor->GetMeasure())
                touched.push_back(dynamic_cast<CMeasure*>(&left->GetMeasureObject()));
            DeleteVisitingVe(flag);
            visitor = nullptr;
        }
        if (!neighbour || !neighbour->GetStaff())
            continue;
        if (!visitor) {
            visitor = CreateVisitingVe(flag, *neighbour);
        } else if (visitor->GetPosition() != GetPosition()) {
            visitor->CMeasureChunk::SetPosition(GetPosition());
            neighbour->SortChunks();
        }
        touched.push_back(neighbour);
    }
}

}  // namespace corv
