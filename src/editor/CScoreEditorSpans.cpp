// Spanning markings inserted by a band: the press with a spanning tool started the band (CScoreEditorMouse.cpp),
// the moves collected the covered symbols into the selection, and the release inserts the marking of every
// spanning tool that is on over them. Each marking is one undo step; too few covered symbols insert nothing.

#include "app/shell/CPaletteManager.h"
#include "base/COperationRecorder.h"
#include "base/ScoreKinds.h"
#include "base/StringTable.h"
#include "editor/CScoreEditor.h"
#include "editor/IEditorDialogs.h"
#include "editor/IScoreEditorHost.h"
#include "layout/CHitList.h"
#include "layout/CSelectionRect.h"
#include "layout/CStaffLayout.h"
#include "layout/DurationPattern.h"
#include "model/CChunkListManager.h"
#include "model/CMeasure.h"
#include "model/CPart.h"
#include "model/CScore.h"
#include "model/CStaff.h"
#include "model/CSystem.h"
#include "model/CSystemManager.h"
#include "properties/IPropertiesOwner.h"
#include "spans/CAccelerandoChunkData.h"
#include "spans/CAnchoredSpanData.h"
#include "spans/CLongPedalChunkData.h"
#include "spans/CSlurChunkData.h"
#include "spans/CTupletChunkData.h"
#include "symbols/CArpeggioChunk.h"
#include "symbols/CDurationChunk.h"
#include "symbols/CNoteChunk.h"
#include "symbols/CVerticalEventChunk.h"
#include "symbols/PitchWord.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace corv {

namespace {

// Bits tested against EditMode(). The hidden bit is read once per release in
// InsertSpanningMarkings and handed to the insert methods; the other two are read only by
// InsertTuplet, after the tuplet is made.
constexpr std::uint32_t kModeHidden = 0x10000;
constexpr std::uint32_t kModeAutoSpacing = 0x400000;
constexpr std::uint32_t kModeAutoBeaming = 0x800000;

// Limits of a marking's height: below the staff at most six steps under the bottom line, above at least
// fourteen steps over it; and the distances kept from the notes.
constexpr std::int32_t kLowestAbove = 0x8800E00;
// Heights count 0x100 per step around 0x8800000: six steps down is 0x8800000 - 0x600 = 0x87FFA00,
// and fourteen up is 0x8800000 + 0xE00 = 0x8800E00.
constexpr std::int32_t kHighestBelow = 0x87FFA00;
// In the same scale 1280 is five steps and the 768 below is three, so words sit two steps nearer
// the notes than a hairpin.
constexpr std::int32_t kHairpinDistance = 1280;
constexpr std::int32_t kTextDistance = 768;

// Names handed to m_recorder.Begin for the undo step. The crescendo and decrescendo words have
// none of their own and use those of the hairpins.
constexpr std::int32_t kUndoInsertSlur = 44054;
constexpr std::int32_t kUndoInsertCrescendo = 44062;
constexpr std::int32_t kUndoInsertDecrescendo = 44064;
constexpr std::int32_t kUndoInsertOttavaAlta = 44072;
constexpr std::int32_t kUndoInsertOttavaBassa = 44074;
constexpr std::int32_t kUndoInsertTrill = 44076;
constexpr std::int32_t kUndoInsertTuplet = 44081;
// "It appears you are adding %s to groups of %i symbols containing %s. ..."; the tuplet words follow at
// 25113 + the tuplet's number (25115 "duplets" .. 25128 "15-tuplets").
constexpr int kStrAutoTupletQuestion = 25100;
// Indexed by the numerator, so only 2 to 15 are valid. InsertTuplet keeps to that range by leaving
// the rhythm pattern empty for other numerators, which stops the question from being asked.
constexpr int kStrTupletWordsBase = 25113;
// Document property: offer to apply a tuplet to similar groups.
constexpr std::int32_t kPropAutoTuplets = 8253;

// Puts `value` in place of the first `field` of the text.
void ReplaceFirst(std::string& text, std::string_view field, std::string_view value) {
    // A text without the field stays as it is. Calling this twice with the same field fills its
    // first and then its second occurrence, provided the first value does not contain the field
    // itself.
    if (const std::size_t at = text.find(field); at != std::string::npos)
        text.replace(at, field.size(), value);
}
constexpr std::int32_t kUndoInsertRitenuto = 44056;
constexpr std::int32_t kUndoInsertArpeggio = 44118;
constexpr std::int32_t kUndoInsertPedal = 44131;
constexpr std::int32_t kUndoInsertAccelerando = 44058;
constexpr std::int32_t kUndoInsertDecelerando = 44060;

// Some of these are used as the two ends of a FindSelectedToolInRange call, so the pairs
// 16504/16505, 16506/16507 and 16546/16547 must stay adjacent and in this order.
constexpr int kToolLegato = 16436;
constexpr int kToolCrescendo = 16504;
constexpr int kToolDecrescendo = 16505;
constexpr int kToolCrescendoText = 16506;
constexpr int kToolDecrescendoText = 16507;
constexpr int kToolTrill = 16440;
constexpr int kToolOttavaAlta = 16546;
constexpr int kToolOttavaBassa = 16547;
constexpr int kToolDuplet = 16498;
constexpr int kToolSeptuplet = 16561;
constexpr int kToolRitenuto = 16526;
constexpr int kToolArpeggio = 16556;
constexpr int kToolNotchedPedal = 16534;
constexpr int kToolPlainPedal = 16535;
constexpr int kToolDecelerando = 16552;

// A group of `actual` symbols in the time of `normal`: {16499, 3, 2} is three in the time of two.
// Only `actual` goes into the label of these tools.
struct TTupletTool {
    int tool;
    std::int32_t actual;
    std::int32_t normal;
};
constexpr TTupletTool kTupletTools[] = {{16498, 2, 3}, {16499, 3, 2}, {16500, 4, 3},
                                        {16501, 5, 4}, {16502, 6, 4}, {16561, 7, 4}};

// The event position of a duration chunk in its measure.
std::int32_t EventPosition(const CScoreObject* item) {
    // Yields 0 both for an event at position 0 and for an item that has no event, so the result
    // cannot be used to test validity; PlaceOver tests the measures instead.
    const auto* chunk = dynamic_cast<const CDurationChunk*>(item);
    const CVerticalEventChunk* event = chunk != nullptr ? chunk->GetVerticalEvent() : nullptr;
    return event != nullptr ? event->GetPosition() : 0;
}

// A null item or one that is not a duration chunk gives null, since the cast of either fails
// quietly. PlaceOver and InsertTuplet rely on this to give up.
CMeasure* MeasureOf(const CScoreObject* item) {
    const auto* chunk = dynamic_cast<const CDurationChunk*>(item);
    return chunk != nullptr ? chunk->GetMeasure() : nullptr;
}

// Where a marking over the listed symbols goes: from just before the first to just after the last.
struct TSpanPlace {
    // `start` counts within `first` and `end` within `last`; the two positions can be compared
    // directly only when both measures are the same.
    CMeasure* first = nullptr;
    CMeasure* last = nullptr;
    std::int32_t start = 0;
    std::int32_t end = 0;
};

std::optional<TSpanPlace> PlaceOver(const CChunkListManager& symbols) {
    // Widening by one on each side puts the outer symbols strictly inside the marking. Events at
    // 0x1000 and 0x3000 give 0x0FFF to 0x3001, and a single event still gives a span of length
    // two. The list must be sorted, because only its front and back are looked at.
    TSpanPlace place{MeasureOf(symbols.Front()), MeasureOf(symbols.Back()), EventPosition(symbols.Front()) - 1,
                     EventPosition(symbols.Back()) + 1};
    if (place.first == nullptr || place.last == nullptr)
        return std::nullopt;
    return place;
}

// The height beside the symbols: dragged upward below them (`below` under the lowest, at most kHighestBelow),
// else above them (`above` over the highest, at least kLowestAbove).
std::int32_t HeightBeside(const CDurationChunkListManager& symbols, bool upward, std::int32_t below,
                          std::int32_t above) {
    // The limit wins when the notes stay near the staff. With a top extreme of 0x8800800 and a
    // distance of 768, the sum 0x8800B00 is raised to 0x8800E00; with 0x8801000 the sum 0x8801300
    // stands. Below the notes the same works in reverse, with min holding the marking down at
    // 0x87FFA00 or lower.
    return upward ? std::min(symbols.GetBottomExtreme() - below, kHighestBelow)
                  : std::max(symbols.GetTopExtreme() + above, kLowestAbove);
}

}  // namespace

// Must be called between m_recorder.Begin and End, since creation, voice and hidden state are all
// recorded there. The symbols decide the place, while the selection supplies only the common
// voice. Returns null when the symbols have no measure; the height is left to the caller, who
// knows the kind of marking.
CAnchoredSpanData* CScoreEditor::CreateSpanOver(const CChunkListManager& symbols, TKindCode dataKind, int subtype,
                                                const CHitList& selection, bool hidden) {
    const std::optional<TSpanPlace> place = PlaceOver(symbols);
    CAnchoredSpanData* span =
        place ? CreateSpan(dataKind, *place->first, place->start, *place->last, place->end, subtype) : nullptr;
    if (span != nullptr) {
        span->SetVoiceWithUndo(&m_recorder, selection.GetCommonVoice());
        span->SetHiddenWithUndo(&m_recorder, hidden);
    }
    return span;
}

// Fills `manager` with the covered symbols of its kind that lie on `staff`, in order. On false the
// list may be partly filled and must not be used.
bool CScoreEditor::LoadListFromSelection(const CHitList& selection, const CStaff& staff, CChunkListManager& manager,
                                         int minimum) {
    if (selection.Hits().empty())
        return false;
    // The hits are copied into a vector of their own, so collecting and filtering leave the
    // selection untouched for the other tools that are on.
    std::vector<CScoreObject*> objects(selection.Hits().begin(), selection.Hits().end());
    if (manager.Collect(objects) < minimum)
        return false;
    // The count is tested again because the band may reach over several staves: five symbols
    // collected with only one of them on this staff fail a minimum of two.
    if (manager.KeepStaff(staff) < minimum)
        return false;
    // PlaceOver and the callers take Front and Back as the two ends of the marking, which holds
    // only after sorting.
    manager.Sort();
    return true;
}

// Binds the editor's recorder to the creation call. Note that `subtype` is last here but third in
// CreateWithUndo.
CAnchoredSpanData* CScoreEditor::CreateSpan(TKindCode dataKind, CMeasure& startMeasure, std::int32_t startPosition,
                                            CMeasure& endMeasure, std::int32_t endPosition, int subtype) {
    return CAnchoredSpanData::CreateWithUndo(m_recorder, dataKind, subtype, startMeasure, startPosition, endMeasure,
                                             endPosition);
}

// Runs through the tool groups one after another. Groups do not exclude each other, so with legato
// and trill both on, one band yields two markings and two undo steps; within a group at most one
// tool is served.
void CScoreEditor::InsertSpanningMarkings() {
    if ((EditMode() & kModeInsert) == 0)
        return;
    CPaletteManager& palettes = m_host.GetPaletteManager();
    const bool hidden = (EditMode() & kModeHidden) != 0;
    // A pedal line follows the band itself, not the symbols it covered: a band where nothing passed the pedal
    // tool's filter still draws it.
    if (m_selection == nullptr) {
        // InsertPedalLine takes a selection but does not read it, so an empty list is enough here.
        const CHitList none;
        if (palettes.IsToolSelected(kToolNotchedPedal))
            InsertPedalLine(none, kToolNotchedPedal, hidden);
        else if (palettes.IsToolSelected(kToolPlainPedal))
            InsertPedalLine(none, kToolPlainPedal, hidden);
        return;
    }
    if (palettes.IsToolSelected(kToolLegato))
        InsertSlur(*m_selection, hidden);
    if (palettes.IsToolSelected(kToolArpeggio))
        InsertArpeggio(*m_selection, hidden);
    // FindSelectedToolInRange gives the number of the selected tool, and 0 is taken as none
    // selected.
    if (const int tool = palettes.FindSelectedToolInRange(kToolCrescendo, kToolDecrescendo); tool != 0)
        InsertHairpin(*m_selection, tool, hidden);
    if (const int tool = palettes.FindSelectedToolInRange(kToolCrescendoText, kToolDecrescendoText); tool != 0)
        InsertCrescendoText(*m_selection, tool, hidden);
    for (const int tool : {kToolRitenuto, kToolAccelerando, kToolDecelerando})
        if (palettes.IsToolSelected(tool)) {
            // The break lets one tempo change through per band; the order of the list decides
            // which.
            InsertTempoChange(*m_selection, tool, hidden);
            break;
        }
    if (const int tool = palettes.FindSelectedToolInRange(kToolDuplet, kToolCustomRhythmicGroup); tool != 0) {
        // Entries 3 and 4 are the numerator and denominator of the custom group. For the fixed
        // tools in the range they are passed along too, but InsertTuplet replaces them from
        // kTupletTools.
        const TCustomToolValues& custom = palettes.CustomValues();
        InsertTuplet(*m_selection, tool, custom[3], custom[4], hidden);
    } else if (palettes.IsToolSelected(kToolSeptuplet)) {
        // The septuplet is asked for separately from the range above, and only when no tool in
        // that range is on.
        InsertTuplet(*m_selection, kToolSeptuplet, 7, 4, hidden);
    }
    // The offer of a tuplet for similar groups drops the selection.
    if (m_selection == nullptr)
        return;
    if (const int tool = palettes.FindSelectedToolInRange(kToolOttavaAlta, kToolOttavaBassa); tool != 0)
        InsertOttava(*m_selection, tool, hidden);
    if (palettes.IsToolSelected(kToolTrill))
        InsertTrill(*m_selection, hidden);
    if (palettes.IsToolSelected(kToolNotchedPedal))
        InsertPedalLine(*m_selection, kToolNotchedPedal, hidden);
    else if (palettes.IsToolSelected(kToolPlainPedal))
        InsertPedalLine(*m_selection, kToolPlainPedal, hidden);
}

// An arpeggio before the chords of the covered notes on the first staff that has some, and on each staff below
// it that has some too; the arpeggios of staves whose first chords sound together are linked into one line.
void CScoreEditor::InsertArpeggio(const CHitList& selection, bool /*hidden*/) {
    // The staves come from the part's system manager and not from m_staff, because one arpeggio
    // may run over several staves.
    EnsureInSync();
    CSystemManager* manager = m_part != nullptr ? m_part->GetSystemManager() : nullptr;
    if (manager == nullptr)
        return;
    // The covered notes of a staff, sorted; empty when the staff has none.
    const auto notesOf = [&selection](const CStaff& staff) {
        // A fresh list is built for each staff, since KeepStaff reduces the list to the one staff.
        // The caller owns the result, and a null pointer means there is nothing to mark.
        auto notes = std::make_unique<CNoteChunkListManager>();
        std::vector<CScoreObject*> objects(selection.Hits().begin(), selection.Hits().end());
        if (objects.empty() || notes->Collect(objects) < 1 || notes->KeepStaff(staff) < 1)
            return std::unique_ptr<CNoteChunkListManager>();
        notes->Sort();
        return notes;
    };
    int first = 0;
    std::unique_ptr<CNoteChunkListManager> notes;
    // The increment still runs after the staff is found, so `first` ends one past it: notes found
    // on staff 0 leave `first` at 1. That is why the loop below starts at `first - 1`.
    for (; first < manager->GetStaffCount() && notes == nullptr; ++first)
        if (CStaff* staff = manager->GetStaff(first))
            notes = notesOf(*staff);
    if (notes == nullptr)
        return;
    m_recorder.Begin(kUndoInsertArpeggio);
    CArpeggioChunk* previous = nullptr;
    std::int32_t previousTime = 0;
    for (int index = first - 1; index < manager->GetStaffCount(); ++index) {
        // The first pass uses the notes already loaded by the search; later passes load their own.
        // The first staff without covered notes ends the run, so the marked staves are adjacent.
        if (index >= first) {
            CStaff* staff = manager->GetStaff(index);
            notes = staff != nullptr ? notesOf(*staff) : nullptr;
            if (notes == nullptr)
                break;
        }
        // Finds the lowest and highest step over the covered notes of this staff. Steps 3, 7 and 1
        // give low 1 and high 7, and the arpeggio goes to the chord that owns the note at step 1.
        // Among equal lowest steps the earliest in the list is kept.
        CNoteChunk* lowest = nullptr;
        std::int32_t low = 0;
        std::int32_t high = 0;
        for (CScoreObject* item : notes->GetItems()) {
            auto* note = dynamic_cast<CNoteChunk*>(item);
            if (note == nullptr)
                continue;
            const std::int32_t step = pitchword::StepOf(note->GetPitch());
            // A null `lowest` marks the first note, so `high` must be set before `lowest` is
            // assigned; otherwise the first step would be compared with the initial 0.
            high = lowest == nullptr ? step : std::max(high, step);
            if (lowest == nullptr || step < low) {
                lowest = note;
                low = step;
            }
        }
        CDurationChunk* chord = lowest != nullptr ? lowest->GetStem() : nullptr;
        CVerticalEventChunk* event = chord != nullptr ? chord->GetVerticalEvent() : nullptr;
        // The qualifier is needed: inside this class the plain name would find the member function
        // instead of the free function that creates the chunk.
        CArpeggioChunk* arpeggio = event != nullptr ? corv::InsertArpeggio(&m_recorder, *event, 0) : nullptr;
        // Leaves the loop and not the method, so that the step opened by Begin is still closed by
        // End and the arpeggios made so far are kept.
        if (arpeggio == nullptr)
            break;
        arpeggio->SetPitchRangeWithUndo(&m_recorder, high, low);
        // Each arpeggio is compared with the one on the staff just above. Event times 480, 480 and
        // 960 link the first two and leave the third on its own.
        if (previous != nullptr && previousTime == event->GetTime())
            previous->ConnectWithUndo(&m_recorder, arpeggio);
        previous = arpeggio;
        previousTime = event->GetTime();
    }
    m_recorder.End();
    RequestRepaginateAndResync();
}

// A pedal line from where the band started to where it ended: its bracket between the two heights.
void CScoreEditor::InsertPedalLine(const CHitList& /*selection*/, int tool, bool hidden) {
    // Place and height both come from the rubber band and m_staff, so without either of them there
    // is nothing to draw, however many symbols were covered.
    if ((tool != kToolNotchedPedal && tool != kToolPlainPedal) || m_rubberBand == nullptr || m_staff == nullptr)
        return;
    const TViewPoint from = m_rubberBand->GetStart();
    const TViewPoint to = m_rubberBand->GetEnd();
    const CPoint start = ToPagePoint({from.docX, from.docY});
    const CPoint end = ToPagePoint({to.docX, to.docY});
    std::int32_t startPosition = 0;
    std::int32_t endPosition = 0;
    // Taking the smaller x for the start makes a band dragged from right to left give the same
    // line as one dragged from left to right. MeasureAt also fills in the position within the
    // measure it finds.
    CMeasure* startMeasure = MeasureAt(std::min(start.x, end.x), startPosition, true);
    CMeasure* endMeasure = MeasureAt(std::max(start.x, end.x), endPosition, true);
    if (startMeasure == nullptr || endMeasure == nullptr)
        return;
    // Staff positions: the pitch word with the own-staff flag, shifted left by 8.
    const auto positionAt = [this](int y) {
        // A step word of 0x8004 becomes 0x88004 with the flag and 0x8800400 after the shift, the
        // same scale as the height limits at the top.
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(m_staff->YToStep(y) | 0x80000) << 8);
    };
    const std::int32_t first = positionAt(start.y);
    const std::int32_t second = positionAt(end.y);
    m_recorder.Begin(kUndoInsertPedal);
    // Unlike the markings placed over symbols, the ends are free points, so they are held within 0
    // to 0x8000: a position of 0x8200 becomes 0x8000.
    if (CLongPedalChunkData* line = CLongPedalChunkData::CreateLongPedalWithUndo(
            m_recorder, tool == kToolPlainPedal ? CLongPedalChunkData::kPlain : CLongPedalChunkData::kNotched,
            *startMeasure, std::clamp(startPosition, 0, 0x8000), *endMeasure, std::clamp(endPosition, 0, 0x8000))) {
        line->SetHiddenWithUndo(&m_recorder, hidden);
        // The lower height is the base and the difference is stored as a positive amount,
        // whichever way the band was dragged. Heights 0x8800400 and 0x8800100 give a base of
        // 0x8800100 and a difference of 0x300.
        line->SetBasePitchWithUndo(&m_recorder, std::min(first, second));
        line->SetProperty0WithUndo(&m_recorder, std::abs(first - second));
    }
    m_recorder.End();
    if (CStaff* staff = m_staff->GetStaff())
        staff->RebuildSpanningMarkings();
    RequestRepaginateAndResync();
}

// Needs at least two chords on the staff. PlaceOver is tried before Begin, so a list without
// measures returns before any undo step is opened.
void CScoreEditor::InsertSlur(const CHitList& selection, bool hidden) {
    CStaff* staff = m_staff != nullptr ? m_staff->GetStaff() : nullptr;
    CStemListManager chords;
    if (staff == nullptr || !LoadListFromSelection(selection, *staff, chords, 2) || !PlaceOver(chords))
        return;
    m_recorder.Begin(kUndoInsertSlur);
    if (CAnchoredSpanData* span = CreateSpanOver(chords, kSlurDataKind, 0, selection, hidden)) {
        // A band dragged upward puts the slur below. Both ends get the same height, the extreme
        // over the whole group of chords and not that of each end chord.
        const bool below = m_rubberBand != nullptr && m_rubberBand->IsUpward();
        if (auto* slur = dynamic_cast<CSlurChunkData*>(span))
            slur->PlaceAboveOrBelow(below, below ? chords.GetBottomExtreme() : chords.GetTopExtreme(),
                                    below ? chords.GetBottomExtreme() : chords.GetTopExtreme());
    }
    m_recorder.End();
    RequestRepaginateAndResync();
}

// Serves the hairpins and the crescendo words alike: the tool picks the data kind and the
// distance, while subtype 1 means crescendo and 2 decrescendo in both.
void CScoreEditor::InsertHairpin(const CHitList& selection, int tool, bool hidden) {
    const bool text = tool == kToolCrescendoText || tool == kToolDecrescendoText;
    const bool crescendo = tool == kToolCrescendo || tool == kToolCrescendoText;
    CStaff* staff = m_staff != nullptr ? m_staff->GetStaff() : nullptr;
    CStemListManager chords;
    if (staff == nullptr || !LoadListFromSelection(selection, *staff, chords, 2) || !PlaceOver(chords))
        return;
    const std::int32_t distance = text ? kTextDistance : kHairpinDistance;
    const bool upward = m_rubberBand != nullptr && m_rubberBand->IsUpward();
    // One height serves the whole marking, taken from the extremes of the covered chords and not
    // from where the band ended.
    const std::int32_t position = HeightBeside(chords, upward, distance, distance);
    m_recorder.Begin(crescendo ? kUndoInsertCrescendo : kUndoInsertDecrescendo);
    if (CAnchoredSpanData* span =
            CreateSpanOver(chords, text ? kCrescendoDataKind : kHairpinDataKind, crescendo ? 1 : 2, selection, hidden))
        span->SetBasePitchWithUndo(&m_recorder, position);
    m_recorder.End();
    staff->RebuildSpanningMarkings();
    RequestRepaginateAndResync();
}

// The crescendo and decrescendo words: a hairpin's placement, nearer the notes.
void CScoreEditor::InsertCrescendoText(const CHitList& selection, int tool, bool hidden) {
    // Any tool other than the crescendo words counts as the decrescendo words, so InsertHairpin
    // receives one of the two word tools and takes its text branch.
    InsertHairpin(selection, tool == kToolCrescendoText ? kToolCrescendoText : kToolDecrescendoText, hidden);
}

// Ritenuto, accelerando and decelerando: over the covered vertical events, placed as the crescendo words are.
void CScoreEditor::InsertTempoChange(const CHitList& selection, int tool, bool hidden) {
    // The tool is turned into a subtype and an undo name first, so an unknown tool returns before
    // anything is collected or recorded.
    int subtype = 0;
    std::int32_t undoName = 0;
    if (tool == kToolRitenuto) {
        subtype = CAccelerandoChunkData::kRitenuto;
        undoName = kUndoInsertRitenuto;
    } else if (tool == kToolAccelerando) {
        subtype = CAccelerandoChunkData::kAccelerando;
        undoName = kUndoInsertAccelerando;
    } else if (tool == kToolDecelerando) {
        subtype = CAccelerandoChunkData::kDecelerando;
        undoName = kUndoInsertDecelerando;
    } else {
        return;
    }
    CStaff* staff = m_staff != nullptr ? m_staff->GetStaff() : nullptr;
    // One event is enough here, because the widening by one on each side still gives the span a
    // length.
    CVeListManager events;
    if (staff == nullptr || !LoadListFromSelection(selection, *staff, events, 1))
        return;
    // The events carry their measure and position themselves, so they are read directly and
    // CreateSpan is called without CreateSpanOver. As a result no voice is set on the marking.
    auto* first = dynamic_cast<CVerticalEventChunk*>(events.Front());
    auto* last = dynamic_cast<CVerticalEventChunk*>(events.Back());
    CMeasure* startMeasure = first != nullptr ? dynamic_cast<CMeasure*>(first->GetMeasure()) : nullptr;
    CMeasure* endMeasure = last != nullptr ? dynamic_cast<CMeasure*>(last->GetMeasure()) : nullptr;
    if (startMeasure == nullptr || endMeasure == nullptr)
        return;
    const bool upward = m_rubberBand != nullptr && m_rubberBand->IsUpward();
    // The same rule as HeightBeside, written out for the list of events.
    const std::int32_t position = upward ? std::min(events.GetBottomExtreme() - kTextDistance, kHighestBelow)
                                         : std::max(events.GetTopExtreme() + kTextDistance, kLowestAbove);
    m_recorder.Begin(undoName);
    if (CAnchoredSpanData* span = CreateSpan(kAccelerandoDataKind, *startMeasure, first->GetPosition() - 1, *endMeasure,
                                             last->GetPosition() + 1, subtype)) {
        span->SetBasePitchWithUndo(&m_recorder, position);
        span->SetHiddenWithUndo(&m_recorder, hidden);
    }
    m_recorder.End();
    staff->RebuildSpanningMarkings();
    RequestRepaginateAndResync();
}

// The numbers passed in count only for the custom group, whose label shows both, such as "5:3".
// The other tools take theirs from kTupletTools and show the first alone, such as "3".
void CScoreEditor::InsertTuplet(const CHitList& selection, int tool, std::int32_t numerator, std::int32_t denominator,
                                bool hidden) {
    std::string label;
    if (tool == kToolCustomRhythmicGroup) {
        label = std::to_string(numerator) + ":" + std::to_string(denominator);
    } else {
        const auto* found = std::find_if(std::begin(kTupletTools), std::end(kTupletTools),
                                         [tool](const TTupletTool& entry) { return entry.tool == tool; });
        if (found == std::end(kTupletTools))
            return;
        numerator = found->actual;
        denominator = found->normal;
        label = std::to_string(numerator);
    }
    // Rejects a custom group with a zero or negative part before it reaches the score.
    if (numerator <= 0 || denominator <= 0)
        return;
    CStaff* staff = m_staff != nullptr ? m_staff->GetStaff() : nullptr;
    CDurationChunkListManager chunks;
    if (staff == nullptr || !LoadListFromSelection(selection, *staff, chunks, 1))
        return;
    CMeasure* first = MeasureOf(chunks.Front());
    CMeasure* last = MeasureOf(chunks.Back());
    // A tuplet never crosses a barline.
    if (first == nullptr || first != last)
        return;
    const bool upward = m_rubberBand != nullptr && m_rubberBand->IsUpward();
    const std::int32_t position = HeightBeside(chunks, upward, kTextDistance, kTextDistance);
    std::string pattern;
    m_recorder.Begin(kUndoInsertTuplet);
    if (CAnchoredSpanData* span = CreateSpanOver(chunks, kTupletDataKind, 0, selection, hidden)) {
        if (auto* tuplet = dynamic_cast<CTupletChunkData*>(span)) {
            // Ends 0 and 1 get the same height, so the tuplet's bracket starts out level.
            tuplet->SetPositionWithUndo(&m_recorder, 0, position);
            tuplet->SetPositionWithUndo(&m_recorder, 1, position);
            tuplet->SetDataWithUndo(&m_recorder, numerator, denominator, label);
            // A tuplet over exactly one beam is a group the score may hold more of.
            if (numerator >= 2 && numerator <= 15 && tuplet->CoversOneBeam(true))
                pattern = tuplet->GetRhythmSignature();
        }
        // Beaming and spacing run before End, so they belong to the same undo step as the tuplet
        // that called for them.
        const std::uint32_t mode = EditMode();
        if ((mode & kModeAutoBeaming) != 0)
            first->AutoBeamWithUndo(&m_recorder);
        if ((mode & kModeAutoSpacing) != 0 && first->GetSystem() != nullptr)
            first->GetSystem()->Respace(&m_recorder);
    }
    m_recorder.End();
    RequestRepaginateAndResync();
    // The same tuplet put twice running on groups of the same rhythm: the user is offered the rest of them.
    const bool again = !pattern.empty() && pattern == m_lastTuplet.pattern && tool == m_lastTuplet.tool &&
                       numerator == m_lastTuplet.numerator && denominator == m_lastTuplet.denominator;
    // A tuplet without a pattern leaves the remembered pattern in place, while its tool and
    // numbers are stored regardless.
    if (!pattern.empty())
        m_lastTuplet.pattern = pattern;
    m_lastTuplet.tool = tool;
    m_lastTuplet.numerator = numerator;
    m_lastTuplet.denominator = denominator;
    if (again) {
        // `selection` refers to the object held by m_selection, so it must not be used from here
        // on. The caller tests m_selection again for the same reason.
        ClearSelection(true);
        OfferAutoTuplets(pattern, numerator, denominator, label);
    }
}

// Returns the number of tuplets made, or 0 when the question is switched off, cannot be asked or
// is declined.
int CScoreEditor::OfferAutoTuplets(const std::string& pattern, std::int32_t numerator, std::int32_t denominator,
                                   const std::string& label) {
    IPropertiesOwner* document = m_part != nullptr ? m_part->GetDocumentProperties() : nullptr;
    if (document == nullptr || !document->GetPrefBool(kPropAutoTuplets) || m_dialogs == nullptr)
        return 0;
    // The fields are filled in the order in which they stand: the first "%s" takes the tuplet's
    // word and the second the description of the rhythm, so these calls must not be swapped.
    std::string text(GetString(kStrAutoTupletQuestion));
    ReplaceFirst(text, "%s", GetString(kStrTupletWordsBase + numerator));
    // The pattern holds two characters per symbol, so a signature of six characters is announced
    // as groups of three.
    ReplaceFirst(text, "%i", std::to_string(pattern.size() / 2));
    ReplaceFirst(text, "%s", DescribeDurationPattern(pattern));
    bool stopAsking = false;
    const bool apply = m_dialogs->AskApplyTupletToSimilarGroups(text, stopAsking);
    int made = 0;
    if (apply) {
        // All the tuplets applied at once share one undo step, separate from that of the tuplet
        // that led to the offer.
        m_recorder.Begin(kUndoInsertTuplet);
        made = m_score.ApplyTupletAll(&m_recorder, pattern, numerator, denominator, label);
        m_recorder.End();
        m_score.RecalcEventTimes();
    }
    // Honoured whether the offer was accepted or not; once the property is off, the check at the
    // top returns before asking.
    if (stopAsking)
        document->SetPrefBool(kPropAutoTuplets, false);
    RequestRepaginateAndResync();
    return made;
}

// One chord is enough. The side follows the direction of the drag and not the tool, so either
// ottava can go above or below; it keeps five steps of distance below the notes and three above.
void CScoreEditor::InsertOttava(const CHitList& selection, int tool, bool hidden) {
    CStaff* staff = m_staff != nullptr ? m_staff->GetStaff() : nullptr;
    CStemListManager chords;
    if (staff == nullptr || !LoadListFromSelection(selection, *staff, chords, 1) || !PlaceOver(chords))
        return;
    const bool upward = m_rubberBand != nullptr && m_rubberBand->IsUpward();
    const std::int32_t position = HeightBeside(chords, upward, kHairpinDistance, kTextDistance);
    const bool alta = tool == kToolOttavaAlta;
    m_recorder.Begin(alta ? kUndoInsertOttavaAlta : kUndoInsertOttavaBassa);
    // Subtype 5 stands for alta and 6 for bassa.
    if (CAnchoredSpanData* span = CreateSpanOver(chords, kOctaveLineDataKind, alta ? 5 : 6, selection, hidden))
        span->SetBasePitchWithUndo(&m_recorder, position);
    m_recorder.End();
    staff->RebuildSpanningMarkings();
    RequestRepaginateAndResync();
}

// One chord is enough here too, since the span is widened past it on both sides.
void CScoreEditor::InsertTrill(const CHitList& selection, bool hidden) {
    CStaff* staff = m_staff != nullptr ? m_staff->GetStaff() : nullptr;
    CStemListManager chords;
    if (staff == nullptr || !LoadListFromSelection(selection, *staff, chords, 1) || !PlaceOver(chords))
        return;
    m_recorder.Begin(kUndoInsertTrill);
    // Passing false for `upward` puts the trill above the notes whichever way the band was
    // dragged, and the 0 for the distance below goes unused. A top extreme of 0x8800C00 gives
    // 0x8800F00, just over the limit.
    if (CAnchoredSpanData* span = CreateSpanOver(chords, kTrillDataKind, 0, selection, hidden))
        span->SetBasePitchWithUndo(&m_recorder, HeightBeside(chords, false, 0, kTextDistance));
    m_recorder.End();
    staff->RebuildSpanningMarkings();
    RequestRepaginateAndResync();
}

}  // namespace corv
