// The Insert-mode click: the palette tools that are on decide what a click inserts, changes or decorates. Each
// tool family that applies is one undo step named for what it did; the click ends with the current part
// re-paginated and the editor in step again. Spanning markings only start their band here (CScoreEditorMouse.cpp).

#include "app/shell/CPaletteManager.h"
#include "base/COperationRecorder.h"
#include "base/ScoreKinds.h"
#include "base/UndoNames.h"
#include "editor/CScoreEditor.h"
#include "editor/IEditorDialogs.h"
#include "editor/IScoreEditorHost.h"
#include "layout/CLayoutBox.h"
#include "layout/CStaffLayout.h"
#include "layout/CSystemLayout.h"
#include "layout/ILayoutOwner.h"
#include "model/CLongChunk.h"
#include "model/CLongChunkData.h"
#include "model/CMeasure.h"
#include "model/CPart.h"
#include "model/CScore.h"
#include "model/CStaff.h"
#include "model/CSystem.h"
#include "properties/IPropertiesOwner.h"
#include "spans/BeamInsertion.h"
#include "spans/CBeamChunkData.h"
#include "spans/CLongPedalChunkData.h"
#include "spans/CLongTremoloChunkData.h"
#include "symbols/CBarlineChunk.h"
#include "symbols/CClefChunk.h"
#include "symbols/CExpressionChunk.h"
#include "symbols/CJumpChunk.h"
#include "symbols/CKeySignatureChunk.h"
#include "symbols/CNoteChunk.h"
#include "symbols/CRestChunk.h"
#include "symbols/CSimpleMeasureChunk.h"
#include "symbols/CStemChunk.h"
#include "symbols/CTabulatureNoteChunk.h"
#include "symbols/CTabulatureStemChunk.h"
#include "symbols/CTimeSignatureChunk.h"
#include "symbols/CVerticalEventChunk.h"
#include "symbols/MeasureChunkInsertion.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace corv {

namespace {

// Places in a bar are stored on this scale rather than in pixels: 0 is the left edge of the bar's
// content, this value the right edge, whatever the bar's width. MeasureAt does the conversion, so
// a click in the middle of the content becomes 0x4000.
constexpr std::int32_t kBarEnd = 0x8000;
// Joined to the low 16 bits of a staff step to form the pitch word given to CreateNote and
// FindNoteByPitch. kAboveMiddle contains this bit too, so a pitch has to carry it before the two
// are compared.
constexpr std::int32_t kOwnStaff = 0x80000;
// A pitch word at or above this lies above the middle line of a five-line staff.
constexpr std::int32_t kAboveMiddle = 0x88005;
// How far above and below the staff a note click still counts, in steps.
constexpr std::int32_t kNoteMargin = 11;
// Bits of EditMode(). This one and the right mouse button each turn a new note's stem round, so
// the two together cancel out.
constexpr std::uint32_t kModeInvertStems = 0x1;
constexpr std::uint32_t kModeHidden = 0x10000;
// Spacing and beaming normally follow an edit through AfterEventEdit. Edits that change widths but
// no rhythm, such as a new accidental, look at the spacing bit alone.
constexpr std::uint32_t kModeAutoSpacing = 0x400000;
constexpr std::uint32_t kModeAutoBeaming = 0x800000;

// Undo names of the insertions.
constexpr std::int32_t kUndoAddNotehead = 44007;
constexpr std::int32_t kUndoInsertNoteEvent = 44009;
constexpr std::int32_t kUndoInsertNote = 44010;
constexpr std::int32_t kUndoInsertBarline = 44012;
constexpr std::int32_t kUndoInsertRestEvent = 44013;
constexpr std::int32_t kUndoInsertRest = 44014;
constexpr std::int32_t kUndoInsertJump = 44083;
constexpr std::int32_t kUndoFlipStems = 44092;
constexpr std::int32_t kUndoChangeBarline = 44117;
constexpr std::int32_t kUndoInsertAltRepeat = 44122;
constexpr std::int32_t kUndoChangeNote = 44158;
constexpr std::int32_t kUndoChangeRest = 44159;
constexpr std::int32_t kUndoInsertFermata = 44162;
constexpr std::int32_t kUndoInsertMultiRest = 44088;
constexpr std::int32_t kUndoInsertPedal = 44131;
constexpr std::int32_t kUndoInsertTremolo = 44192;
// The application preference holding how many seconds a tablature note waits for fret digits (0: no limit).
constexpr std::int32_t kPrefFretEntrySeconds = 70;
constexpr int kToolPedalNotch = 16534;
// Keys of fret entry (virtual-key codes).
constexpr int kKeyBackspace = 0x08;
constexpr int kKeyEnter = 0x0D;
constexpr int kKeyEscape = 0x1B;
constexpr int kKeySpace = 0x20;
constexpr int kKeyDelete = 0x2E;

// Tools.
constexpr int kToolGrace = 16413;
constexpr int kToolTie = 16414;
constexpr int kToolMultipleTie = 16415;
constexpr int kToolDoubleSharp = 16417;
constexpr int kToolFlat = 16418;
constexpr int kToolDoubleFlat = 16419;
constexpr int kToolLastTime = 16481;
constexpr int kToolFirstKey = 16482;
constexpr int kToolLastKey = 16496;
constexpr int kToolFirstHead = 16569;
constexpr int kToolLastHead = 16573;

// Tool numbers do not run in the order of the kinds, so both InsertAt and SetArticulation search
// the rows instead of computing the kind from the number. With several tools down, the first row
// in table order wins.
struct TArticulationTool {
    int tool;
    int kind;
};
// The palette's articulation tools and the articulation kind each sets.
constexpr std::array<TArticulationTool, 15> kArticulationTools = {{{16434, 1},
                                                                   {16435, 2},
                                                                   {16437, 3},
                                                                   {16438, 4},
                                                                   {16443, 5},
                                                                   {16444, 6},
                                                                   {16445, 7},
                                                                   {16446, 8},
                                                                   {16549, 9},
                                                                   {16550, 10},
                                                                   {16517, 11},
                                                                   {16516, 12},
                                                                   {16548, 13},
                                                                   {16441, 14},
                                                                   {16442, 15}}};

struct TTimeTool {
    std::int32_t numerator;
    std::int32_t denominator;
};
// Indexed by the tool's distance from kToolFirstTime, so the rows must stay in the order of the
// palette tools. SetTimeSignatureAt reads it with at(), which throws if the tool range ever
// becomes longer than the table.
constexpr std::array<TTimeTool, 8> kTimeTools = {{{4, 0}, {2, 0}, {2, 2}, {2, 4}, {3, 4}, {4, 4}, {3, 8}, {6, 8}}};

struct TJumpTool {
    int tool;
    std::int32_t type;
};
// Searched by tool number; the types skip 10 and the tools are not in sequence, so neither can be
// worked out from the other. A tool without a row makes InsertJump do nothing.
constexpr std::array<TJumpTool, 11> kJumpTools = {{{16462, 1},
                                                   {16464, 2},
                                                   {16463, 3},
                                                   {16465, 4},
                                                   {16466, 5},
                                                   {16467, 6},
                                                   {16470, 7},
                                                   {16471, 8},
                                                   {16472, 9},
                                                   {16559, 11},
                                                   {16560, 12}}};

// One row gives InsertMeasureSymbol everything it needs for a tool: the kind and subtype of the
// chunk to make and the name its undo step carries. A new tool of this family needs a row here and
// no further code.
struct TMeasureSymbolTool {
    int tool;
    TKindCode kind;
    std::int32_t subtype;
    std::int32_t undoName;
};
const std::array<TMeasureSymbolTool, 32> kMeasureSymbolTools = {{
    {16508, kDynamicKind, 3, 44018},   {16509, kDynamicKind, 4, 44019},   {16510, kDynamicKind, 5, 44020},
    {16511, kDynamicKind, 6, 44021},   {16512, kDynamicKind, 7, 44023},   {16513, kDynamicKind, 8, 44024},
    {16514, kDynamicKind, 9, 44025},   {16515, kDynamicKind, 10, 44026},  {16554, kDynamicKind, 13, 44017},
    {16555, kDynamicKind, 14, 44027},  {16558, kDynamicKind, 15, 44022},  {16518, kTempoWordKind, 1, 44028},
    {16519, kTempoWordKind, 2, 44029}, {16520, kTempoWordKind, 3, 44030}, {16521, kTempoWordKind, 4, 44031},
    {16522, kTempoWordKind, 5, 44032}, {16523, kTempoWordKind, 6, 44033}, {16524, kTempoWordKind, 7, 44034},
    {16525, kTempoWordKind, 8, 44035}, {16562, kTempoWordKind, 9, 44185}, {16532, kPedalKind, 1, 44036},
    {16533, kPedalKind, 0, 44037},     {16536, kRehearsalKind, 0, 44039}, {16537, kRehearsalKind, 1, 44039},
    {16538, kRehearsalKind, 2, 44039}, {16539, kRehearsalKind, 3, 44039}, {16540, kRehearsalKind, 4, 44039},
    {16541, kRehearsalKind, 5, 44039}, {16542, kRehearsalKind, 6, 44039}, {16543, kRehearsalKind, 7, 44039},
    {16544, kRehearsalKind, 8, 44039}, {16545, kRehearsalKind, 9, 44039},
}};
// The breath mark has no row in the table above. InsertAt asks for it separately, and
// InsertMeasureSymbol starts from its values before it looks at the table.
constexpr int kToolBreath = 16551;
constexpr int kToolMetronomeMark = 16528;
constexpr int kToolExpression = 16563;
constexpr std::int32_t kUndoInsertBreath = 44038;

// The symbol a hit box stands for, null without one.
CScoreObject* HitSymbol(const CLayoutBox* box) {
    return box != nullptr && box->GetOwner() != nullptr ? &box->GetOwner()->GetLayoutObject() : nullptr;
}

// The kind is compared before the cast, so a symbol of a derived class with a kind of its own does
// not match. The result is null for no box, a box without an owner, another kind or a failed cast,
// which lets the click's steps be written as plain if-chains.
template <typename T>
T* HitAs(const CLayoutBox* box, TKindCode kind) {
    CScoreObject* symbol = HitSymbol(box);
    return symbol != nullptr && symbol->GetKind() == kind ? dynamic_cast<T*>(symbol) : nullptr;
}

// Decides whether a new measure symbol replaces the one under the pointer or goes in beside it.
// Clefs, signatures and barlines are left out, so a dynamic clicked onto one of them never deletes
// it.
bool IsSimpleMeasureSymbol(const CScoreObject* symbol) {
    if (symbol == nullptr)
        return false;
    const TKindCode kind = symbol->GetKind();
    return kind == kDynamicKind || kind == kTempoWordKind || kind == kPedalKind || kind == kRehearsalKind ||
           kind == kBreathKind || kind == kExpressionKind;
}

// Whether a stem at the pitch word points up: at or below the middle line unless inverted.
bool StemUpAt(std::int32_t step, bool invert) {
    // The flag is added so that a bare step and a full pitch word compare alike. Step 0x8004
    // becomes 0x88004, below the limit, and the stem goes up; 0x8005 reaches the limit and the
    // stem goes down. Inverting swaps both answers.
    const bool low = (step | kOwnStaff) < kAboveMiddle;
    return low != invert;
}

// The chord of the same voice before (or after) the chord in its measure, null when none.
CStemChunk* NeighbourChord(const CStemChunk& chord, bool before) {
    // Works on the bar's own list of chunks, so the search ends at the barlines. Without an event,
    // a measure, or the event in that list there is nothing to start from and the answer is null.
    const CVerticalEventChunk* event = chord.GetVerticalEvent();
    CMeasure* measure = chord.GetMeasure();
    if (event == nullptr || measure == nullptr)
        return nullptr;
    const auto chunks = measure->GetChunks();
    const auto at = std::find(chunks.begin(), chunks.end(), event);
    if (at == chunks.end())
        return nullptr;
    const int voice = chord.GetVoice();
    // Gives the chord in this voice of one chunk, or null if the chunk is no event, the voice is
    // empty there, or it holds something else such as a rest. The loops below then go on to the
    // next chunk, so they look past rests.
    const auto chordOf = [voice](CMeasureChunk* chunk) -> CStemChunk* {
        auto* other = chunk->GetKind() == kVerticalEventKind ? dynamic_cast<CVerticalEventChunk*>(chunk) : nullptr;
        CDurationChunk* slot = other != nullptr ? other->GetVoiceChunk(voice) : nullptr;
        return slot != nullptr && slot->GetKind() == kStemKind ? dynamic_cast<CStemChunk*>(slot) : nullptr;
    };
    if (before) {
        // A reverse iterator made from a position refers to the element before it, so the walk
        // starts just left of the chord's own event and never returns the chord itself.
        for (auto it = std::make_reverse_iterator(at); it != chunks.rend(); ++it)
            if (CStemChunk* found = chordOf(*it))
                return found;
    } else {
        for (auto it = at + 1; it != chunks.end(); ++it)
            if (CStemChunk* found = chordOf(*it))
                return found;
    }
    return nullptr;
}

// A new vertical event in the bar at the position (at least 1). The bar now holds music, so it is shown and no
// longer repeats the last bar or stands for a multi-measure rest.
CVerticalEventChunk* NewEventIn(COperationRecorder& recorder, CMeasure& measure, std::int32_t position) {
    // These changes go to the recorder without a Begin of their own; InsertNoteEvent,
    // InsertRestEvent and InsertTabEvent open the step first, so one undo takes back the event
    // together with the bar's changed state.
    measure.SetShownWithUndo(&recorder, true);
    if (measure.IsRepeatLast())
        measure.SetRepeatLastWithUndo(&recorder, false);
    if (measure.GetSystem() != nullptr && measure.GetSystem()->GetMultiRestCount() > 0)
        measure.GetSystem()->SetMultiRestWithUndo(&recorder, 0);
    // The position is kept at 1 or more because 0 is the very start of the bar, where SetClefAt
    // looks for the bar's start clef. A click left of the content therefore still gives an event
    // after that point.
    return dynamic_cast<CVerticalEventChunk*>(InsertMeasureChunk(
        &recorder, measure, kVerticalEventKind, static_cast<TObjectId>(recorder.NewObjectId()), std::max(position, 1)));
}

}  // namespace

// --- shared steps ---------------------------------------------------------------------------------------------

CMeasure* CScoreEditor::MeasureAt(int x, std::int32_t& position, bool clamp) const {
    // Turns an x on the page into a bar and a place on the 0 to kBarEnd scale. The position is 0
    // whenever null is returned. How a point outside the bars is treated is left to FindMeasureAt,
    // which receives the clamp flag unchanged.
    position = 0;
    if (m_staff == nullptr)
        return nullptr;
    CMeasure* measure = nullptr;
    std::int32_t offset = 0;
    if (!m_staff->FindMeasureAt(x, measure, offset, clamp) || measure == nullptr)
        return nullptr;
    // An empty content width would divide by zero, hence the minimum of 1. With content starting
    // at 100 and 400 wide, an offset of 300 gives 0.5 and so 0x4000, while an offset of 0 gives
    // -0.25 and so -0x2000.
    const std::int32_t width = std::max(1, measure->GetContentWidth());
    const double fraction = (static_cast<double>(offset) - measure->GetContentLeft()) / width;
    // The result may lie up to one content width outside the bar on either side, so callers that
    // need a place inside it clamp again to 0 and kBarEnd. Clamping happens on the double, since
    // converting a value too large for the integer type would be undefined.
    position = static_cast<std::int32_t>(std::clamp(fraction * kBarEnd, -double{kBarEnd}, 2.0 * kBarEnd));
    return measure;
}

// The common end of edits that change a rhythm. Beams are regrouped before the system is spaced,
// so the spacing sees the final beams. Both parts depend on the edit mode, and a null measure is
// accepted so that callers need not test for one.
void CScoreEditor::AfterEventEdit(CMeasure* measure) {
    const std::uint32_t mode = EditMode();
    if (measure == nullptr)
        return;
    if ((mode & kModeAutoBeaming) != 0)
        measure->AutoBeamWithUndo(&m_recorder);
    if ((mode & kModeAutoSpacing) != 0 && measure->GetSystem() != nullptr)
        measure->GetSystem()->Respace(&m_recorder);
}

// The request goes to the part before the resync, so the resync already finds it. It still runs
// when there is no current part.
void CScoreEditor::RequestRepaginateAndResync() {
    if (m_part != nullptr)
        m_part->RequestRepaginate();
    ResyncIfNeeded();
}

// Last step for a new or changed chord: it settles the voice order, applies a selected beam tool
// and then the automatic beaming and spacing. InsertNoteIntoEvent and ChangeChord call it inside
// their own undo step, once head, dots and stem are set.
void CScoreEditor::FinishChord(CStemChunk& chord, bool up) {
    // The key sorts chords by stem direction first and voice second: voice 1 gets 5 with the stem
    // up and 1 with it down. ReorderVoices has to come after it, as the key is what this step
    // hands it.
    chord.SetParamWithUndo(&m_recorder, CDurationChunk::kParamOrderKey, chord.GetVoice() + (up ? 4 : 0));
    CMeasure* measure = chord.GetMeasure();
    if (measure != nullptr)
        measure->ReorderVoices(&m_recorder);
    // The beam tools join the chord to its neighbour: Left Beam to the chord before, Right Beam to the chord
    // after, and the palette swaps them so that clicks go on alternating; Middle Beam joins both. A neighbour
    // already in a beam (of the chord's grace state) has the chord join that beam through the chord's own beam
    // tool; two unbeamed chords get a beam of their own.
    CPaletteManager& palettes = m_host.GetPaletteManager();
    CStaff* staff = measure != nullptr ? measure->GetStaff() : nullptr;
    const CVerticalEventChunk* event = chord.GetVerticalEvent();
    // Looks at the chunk directly beside the chord in its voice, so a rest there means no. It asks
    // for the voice again at each call, which matters because ReorderVoices has run since the
    // order key was written.
    const auto beamedNeighbour = [&](bool before) {
        if (measure == nullptr || event == nullptr)
            return false;
        const CDurationChunk* neighbour = before ? measure->FindPreviousChunkInVoice(*event, chord.GetVoice())
                                                 : measure->FindNextChunkInVoice(event, chord.GetVoice());
        return neighbour != nullptr && neighbour->GetKind() == kStemKind && neighbour->IsGrace() == chord.IsGrace() &&
               dynamic_cast<const CBeamChunkData*>(neighbour->GetBeam()) != nullptr;
    };
    // Makes a new beam out of exactly two chords and does nothing if either already has one, so an
    // existing beam is never cut up or doubled. A missing neighbour arrives here as null and is
    // ignored as well.
    const auto join = [&](CStemChunk* first, CStemChunk* second) {
        if (staff == nullptr || first == nullptr || second == nullptr || first->GetBeam() != nullptr ||
            second->GetBeam() != nullptr)
            return;
        const std::array<CDurationChunk*, 2> stems = {first, second};
        InsertBeamWithUndo(*staff, stems, &m_recorder);
    };
    // The branches have to stay one else-if chain. The Left Beam branch selects Right Beam when it
    // is done, and as a separate test the next branch would act on that in the same click.
    if (palettes.IsToolSelected(kToolLeftBeam)) {
        if (beamedNeighbour(true))
            chord.BeamLeftWithUndo(&m_recorder);
        else
            join(NeighbourChord(chord, true), &chord);
        palettes.SelectPaletteTool(kToolRightBeam);
    } else if (palettes.IsToolSelected(kToolRightBeam)) {
        if (beamedNeighbour(false))
            chord.BeamRightWithUndo(&m_recorder);
        else
            join(&chord, NeighbourChord(chord, false));
        palettes.SelectPaletteTool(kToolLeftBeam);
    } else if (palettes.IsToolSelected(kToolMiddleBeam)) {
        if (beamedNeighbour(true) || beamedNeighbour(false)) {
            chord.BeamMiddleWithUndo(&m_recorder);
        } else {
            join(NeighbourChord(chord, true), &chord);
            join(&chord, NeighbourChord(chord, false));
        }
    }
    AfterEventEdit(measure);
}

// --- the click ------------------------------------------------------------------------------------------------

void CScoreEditor::InsertAt(CPoint point, bool left) {
    // The steps below run in a fixed order and several may act on one click, for instance a note
    // followed by a clef. They share hit and symbol, the box under the pointer and what it stands
    // for; a step that uses up or replaces the hit object sets both to null so that later steps
    // leave it alone.
    if (IsPagePreview())
        return;
    EnsureInSync();
    if (m_staff == nullptr)
        return;
    CPaletteManager& palettes = m_host.GetPaletteManager();
    // Two tests for a tool: this one wants it selected and enabled, while pressed below finds any
    // selected tool in a range, enabled or not.
    const auto on = [&palettes](int tool) { return palettes.IsToolSelected(tool) && palettes.IsToolEnabled(tool); };
    const auto pressed = [&palettes](int first, int last) {
        return palettes.FindSelectedToolInRange(first, last) != 0;
    };
    const std::uint32_t mode = EditMode();
    const bool hidden = (mode & kModeHidden) != 0;
    const bool right = !left;
    const CPoint at = ToPagePoint(point);
    // The full step goes to the functions that build pitches. The staff's top and bottom are
    // compared with its low 16 bits alone, which is why both forms are kept.
    const std::int32_t step = m_staff->YToStep(at.y);
    const std::int32_t rawStep = step & 0xFFFF;
    // Read once before any step runs, because some steps select another palette tool on the way.
    // The Hidden Symbols case near the end must judge the tool the click started with.
    const int tool = SelectedTool();
    const int dots = on(kToolDoubleDot) ? 2 : on(kToolDot) ? 1 : 0;
    CLayoutBox* hit = m_hitBox;
    CScoreObject* symbol = HitSymbol(hit);

    // 1. Barlines: a hit barline changes kind, else a new barline splits the bar at x.
    if (pressed(kToolBarline, kToolLastBarline)) {
        // Barline kinds follow the order of the tools, counted from 1. Plain remains the answer
        // when a tool in the range is selected but not enabled.
        int kind = CBarlineChunk::kPlain;
        for (int k = 0; k <= kToolLastBarline - kToolBarline; ++k) {
            if (on(kToolBarline + k)) {
                kind = k + 1;
                break;
            }
        }
        if (auto* barline = HitAs<CBarlineChunk>(hit, kBarlineKind))
            ChangeBarline(*barline, kind, (hit->GetFlags() & 0x08) != 0);
        else
            InsertBarlineAt(at.x, kind);
        // Inserting a barline splits a bar and re-paginates, so the box taken before may no longer
        // be the one under the pointer. Both variables are read again before the steps that follow
        // use them.
        EnsureInSync();
        hit = m_hitBox;
        symbol = HitSymbol(hit);
    }
    // 2. Alternative endings, on a hit barline; the palette moves on to the other end.
    if (auto* barline = HitAs<CBarlineChunk>(hit, kBarlineKind)) {
        if (on(kToolAltStart)) {
            InsertAltRepeatStart(*barline);
            palettes.SelectPaletteTool(kToolAltEnd);
        } else if (on(kToolAltEnd)) {
            InsertAltRepeatEnd(*barline);
            palettes.SelectPaletteTool(kToolAltStart);
        }
    }
    // 3. Notes.
    if (const int noteTool = palettes.FindSelectedToolInRange(kToolBreve, kToolLastNote); noteTool != 0) {
        // Duration codes count from 1 in palette order, so the breve tool gives 1. Codes 1 and 2
        // are the ones without a stem, which InsertNoteIntoEvent and ChangeChord rely on.
        const int duration = noteTool - (kToolBreve - 1);
        // The row's own answer is always "no": the staff it shows knows.
        const bool tablature = m_staff->GetStaff() != nullptr && m_staff->GetStaff()->IsTablature();
        // Heads on ledger lines need room beyond the staff, so a normal staff accepts 11 more
        // steps at both ends. Fret numbers sit on the strings themselves, so tablature accepts
        // none.
        const std::int32_t margin = tablature ? 0 : kNoteMargin;
        if (rawStep >= m_staff->GetBottomStep() - margin && rawStep <= m_staff->GetTopStep() + margin) {
            if (auto* event = HitAs<CVerticalEventChunk>(hit, kVerticalEventKind)) {
                if (tablature)
                    InsertTabNote(*event, duration, step, dots, right);
                else
                    InsertNoteIntoEvent(*event, duration, step, dots, right, hidden);
            } else if (auto* chord = HitAs<CStemChunk>(hit, kStemKind)) {
                ChangeChord(*chord, duration, step, dots, right, hidden);
            } else if (auto* tabChord = HitAs<CTabulatureStemChunk>(hit, kTabulatureStemKind)) {
                ChangeTabChord(*tabChord, duration, dots);
            } else if (auto* tabNote = HitAs<CTabulatureNoteChunk>(hit, kTabulatureNoteKind)) {
                // A click on a fret number lets the user type it again.
                MarkNote(*tabNote, true);
            } else if (auto* note = HitAs<CNoteChunk>(hit, kNoteKind)) {
                // The head's own pitch is passed instead of the pointer's step. ChangeChord then
                // finds a head at that pitch and changes the chord's duration, where a click
                // slightly off centre could otherwise add a second head.
                if (auto* owner = dynamic_cast<CStemChunk*>(note->GetStem()))
                    ChangeChord(*owner, duration, note->GetPitch(), dots, right, hidden);
            } else if (hit == nullptr && tablature) {
                InsertTabEvent(at.x, duration, step, dots, right);
            } else if (hit == nullptr) {
                InsertNoteEvent(at.x, duration, step, dots, right, on(kToolGrace), hidden);
            }
            // Cleared for any click in the note area, whatever was hit, so that the articulation,
            // fermata, accidental and tie steps do not also act on it. A click outside the area
            // keeps its hit object for those steps.
            symbol = nullptr;
            hit = nullptr;
        }
    }
    // 4. Rests.
    if (const int restTool = palettes.FindSelectedToolInRange(kToolFirstRest, kToolLastRest); restTool != 0) {
        // Counted from 1 like the note durations. There is no test of the height here: a rest tool
        // works at any y that belongs to the staff, and the step matters later only if the rest
        // shares its event.
        const int duration = restTool - (kToolFirstRest - 1);
        if (auto* event = HitAs<CVerticalEventChunk>(hit, kVerticalEventKind))
            InsertRestIntoEvent(*event, duration, step, dots, hidden, right);
        else if (auto* rest = HitAs<CRestChunk>(hit, kRestKind))
            ChangeRest(*rest, duration, dots, hidden);
        else if (hit == nullptr)
            InsertRestEvent(at.x, duration, step, dots, hidden, right);
        symbol = nullptr;
        hit = nullptr;
    }
    // 5. Cluster: one more head on the hit chord.
    if (on(kToolCluster)) {
        if (auto* chord = HitAs<CStemChunk>(hit, kStemKind)) {
            // AddNotehead opens a step of its own with the same name inside this one. Begin and
            // End nest throughout these functions, so each Begin needs its End on every path;
            // early returns therefore stand before Begin or after End.
            m_recorder.Begin(kUndoAddNotehead);
            AddNotehead(*chord, step);
            m_recorder.End();
        }
    }
    // 6. Articulations, above the chord when the pointer is above the box's centre.
    if (auto* chord = HitAs<CStemChunk>(hit, kStemKind)) {
        for (const TArticulationTool& articulation : kArticulationTools) {
            if (palettes.IsToolSelected(articulation.tool)) {
                // The placement is 1 above and 0 below, taken from the side of the box on which
                // the pointer lies. SetFermata receives the same two values.
                const int placement = hit->IsCentreAbove(at.y) ? 1 : 0;
                SetArticulation(*chord, articulation.tool, placement);
                break;
            }
        }
    }
    // 7. Tremolos between the hit chord and the next one.
    if (const int tremoloTool = palettes.FindSelectedToolInRange(kToolFirstTremolo, kToolLastTremolo);
        tremoloTool != 0) {
        if (auto* chord = HitAs<CStemChunk>(hit, kStemKind))
            InsertTremolo(*chord, tremoloTool - (kToolFirstTremolo - 1));
    }
    // 8. Fermata.
    if (on(kToolFermata)) {
        // The box needs no null test of its own: a symbol is only ever taken from a box, and the
        // steps above clear the two together.
        if (auto* chunk = dynamic_cast<CDurationChunk*>(symbol))
            SetFermata(*chunk, hit->IsCentreAbove(at.y) ? 1 : 0);
    }
    // 9. Dots on what was hit, only without a note or rest tool.
    if (!pressed(kToolBreve, kToolLastNote) && !pressed(kToolFirstRest, kToolLastRest)) {
        // Dots belong to the whole chord, so a click on a single head is passed on to its stem
        // chunk. With a note or rest tool down, the dot tools have already been used through the
        // dots value and must not act twice.
        CDurationChunk* chunk = dynamic_cast<CDurationChunk*>(symbol);
        if (chunk == nullptr)
            if (auto* note = dynamic_cast<CNoteChunk*>(symbol))
                chunk = note->GetStem();
        if (chunk != nullptr && on(kToolDot))
            ChangeDots(*chunk, 1);
        else if (chunk != nullptr && on(kToolDoubleDot))
            ChangeDots(*chunk, 2);
    }
    // 10. Accidentals on a hit note.
    if (pressed(kToolSharp, kToolNatural)) {
        if (auto* note = HitAs<CNoteChunk>(hit, kNoteKind)) {
            // The double signs add one bit to the simple ones: 0x80 and 0xC0 for sharps, 0x20 and
            // 0x30 for flats, with 0x08 for the natural. Parentheses are a separate bit, so a flat
            // in parentheses is 0x24.
            std::uint8_t accidental = 0;
            if (on(kToolSharp))
                accidental = 0x80;
            else if (on(kToolDoubleSharp))
                accidental = 0xC0;
            else if (on(kToolFlat))
                accidental = 0x20;
            else if (on(kToolDoubleFlat))
                accidental = 0x30;
            else if (on(kToolNatural))
                accidental = 0x08;
            if (on(kToolParenthesis))
                accidental |= 0x04;
            SetAccidental(*note, accidental);
        }
    }
    // 12. Expression: the clicked expression's text, or a new expression.
    if (on(kToolExpression)) {
        if (auto* expression = HitAs<CExpressionChunk>(hit, kExpressionKind))
            EditExpression(at.x, 0, expression);
        else
            EditExpression(at.x, step, nullptr);
    }
    // 14. Measure symbols: dynamics, tempo words, pedal marks, rehearsal numbers, breath marks.
    for (const TMeasureSymbolTool& entry : kMeasureSymbolTools) {
        if (palettes.IsToolSelected(entry.tool)) {
            // This call can delete the symbol under the pointer and put the new one in its place.
            // The box and symbol are dropped at once afterwards, since the steps below would
            // otherwise look at a deleted object.
            InsertMeasureSymbol(entry.tool, at.x, step, hidden, hit);
            hit = nullptr;
            symbol = nullptr;
            break;
        }
    }
    if (palettes.IsToolSelected(kToolBreath)) {
        InsertMeasureSymbol(kToolBreath, at.x, step, hidden, hit);
        hit = nullptr;
        symbol = nullptr;
    }
    // 15. Metronome mark.
    if (on(kToolMetronomeMark))
        InsertTempoMark(at.x, hidden);
    // 16. Clefs.
    if (const int clefTool = palettes.FindSelectedToolInRange(kToolFirstClef, kToolLastClef); clefTool != 0)
        SetClefAt(at.x, clefTool, hidden, hit);
    // 18. A pedal change on a clicked pedal line.
    if (on(kToolPedalNotch) && hit != nullptr && symbol != nullptr && symbol->GetKind() == kLongPedalPieceKind)
        AddPedalMark(*hit, at.x);
    // 20. Time signatures.
    if (const int timeTool = palettes.FindSelectedToolInRange(kToolFirstTime, kToolLastTime); timeTool != 0) {
        SetTimeSignatureAt(at.x, timeTool, 0, 0, hidden);
    } else if (on(kToolCustomTimeSignature)) {
        // The palette keeps its custom numbers in one array: element 0 is the number of bars for a
        // multi-measure rest, 1 and 2 are the two numbers of the custom time signature.
        const TCustomToolValues& custom = palettes.CustomValues();
        SetTimeSignatureAt(at.x, kToolCustomTimeSignature, custom[1], custom[2], hidden);
    }
    // 21. Key signatures.
    if (const int keyTool = palettes.FindSelectedToolInRange(kToolFirstKey, kToolLastKey); keyTool != 0)
        SetKeySignatureAt(at.x, keyTool, hidden);
    // 22. Jumps, at a hit barline.
    if (auto* barline = HitAs<CBarlineChunk>(hit, kBarlineKind)) {
        for (const TJumpTool& jump : kJumpTools) {
            if (palettes.IsToolSelected(jump.tool)) {
                InsertJump(*barline, jump.tool, hidden);
                break;
            }
        }
    }
    // 19. Ties on a hit note or chord.
    if (on(kToolTie)) {
        if (auto* note = HitAs<CNoteChunk>(hit, kNoteKind)) {
            // The highlight is taken off before the tie is made because TieNote re-paginates and
            // resyncs, after which the box may be gone. The chord case below keeps the same order.
            HighlightBox(hit, false);
            TieNote(*note, hidden, right);
        }
    } else if (on(kToolMultipleTie)) {
        if (auto* chord = HitAs<CStemChunk>(hit, kStemKind)) {
            HighlightBox(hit, false);
            TieChord(*chord, right);
        }
    }
    // 23. Repeat last measure and multi-measure rests, on the staff's lines.
    if (rawStep >= m_staff->GetBottomStep() && rawStep <= m_staff->GetTopStep()) {
        if (on(kToolRepeatLast))
            InsertRepeatLastMeasure(at.x);
        else if (on(kToolMultiMeasureRest))
            InsertMultiMeasureRest(at.x, palettes.CustomValues()[0]);
    }
    // 24. No tool at all in Hidden Symbols mode: the click shows or hides what it hits.
    if (tool == 0 && palettes.GetSelectedPaletteTool() == 0 && hidden)
        ToggleHidden(point);
    // 25. Unless a band was started for a spanning marking.
    if (m_rubberBand == nullptr)
        RequestRepaginateAndResync();
}

// --- notes ----------------------------------------------------------------------------------------------------

void CScoreEditor::InsertNoteEvent(int x, int duration, std::int32_t step, int dots, bool right, bool grace,
                                   bool hidden) {
    // Makes the event first and then lets InsertNoteIntoEvent fill it, all within one undo step,
    // so undoing a click on an empty place removes the event as well as the note.
    if (m_staff == nullptr)
        return;
    // The click marks the head's centre; the event's position is the head's left edge.
    const std::int32_t space = m_staff->GetStaffSpace();
    // With a staff space of 16 a normal note moves 18 to the left and a grace note 9. Leaving this
    // out would put each head to the right of the click.
    const int shifted = x - (grace ? space * 9 / 16 : space * 9 / 8);
    m_recorder.Begin(kUndoInsertNoteEvent);
    std::int32_t position = 0;
    CMeasure* measure = MeasureAt(shifted, position, false);
    if (measure != nullptr) {
        CVerticalEventChunk* event = NewEventIn(m_recorder, *measure, position);
        if (event != nullptr) {
            if (grace)
                event->SetGraceWithUndo(&m_recorder, true);
            // A grace event must already be marked as one here, because InsertNoteIntoEvent asks
            // the event and not the palette when it chooses the stem length.
            InsertNoteIntoEvent(*event, duration, step, dots, right, hidden);
        }
    }
    m_recorder.End();
}

// Serves both a new event and a click on an existing one, where it adds another voice. The chord
// takes the first voice the event offers; when no slot is left the click does nothing and leaves
// no undo step behind.
void CScoreEditor::InsertNoteIntoEvent(CVerticalEventChunk& event, int duration, std::int32_t step, int dots,
                                       bool right, bool hidden) {
    const int voice = event.GetFreeVoice();
    if (voice < 0 || voice >= CVerticalEventChunk::kVoiceSlots)
        return;
    // The right button and the invert mode are combined as an exclusive or. A right click in
    // invert mode therefore gives the same stem as a left click in normal mode.
    const bool invert = right != ((EditMode() & kModeInvertStems) != 0);
    const bool up = StemUpAt(step, invert);
    m_recorder.Begin(kUndoInsertNote);
    auto* chord = dynamic_cast<CStemChunk*>(event.InsertDurationChunkWithUndo(&m_recorder, kStemKind, voice, duration));
    if (chord != nullptr) {
        chord->SetHiddenWithUndo(&m_recorder, hidden);
        AddNotehead(*chord, step);
        chord->SetDotsWithUndo(&m_recorder, dots, false);
        // The sign of the stored stem length is the direction, positive for up. Grace chords get
        // half the default length with the sign set directly; other chords are flipped if they
        // point the wrong way, except for codes 1 and 2, which have no stem to turn.
        if (event.IsGrace()) {
            const std::int32_t half = CStemChunk::kDefaultStemLength / 2;
            chord->SetStemLengthWithUndo(&m_recorder, up ? half : -half);
        } else if ((chord->GetStoredStemLength() > 0) != up && duration > 2) {
            chord->FlipStemWithUndo(&m_recorder, true);
        }
        FinishChord(*chord, up);
    }
    m_recorder.End();
}

// Adds one head to an existing chord. It is used for new chords, for further heads and by the
// cluster tool, so it opens its own step, which nests inside a caller's when there is one. The
// result is null if no note could be made.
CNoteChunk* CScoreEditor::AddNotehead(CStemChunk& chord, std::int32_t step) {
    m_recorder.Begin(kUndoAddNotehead);
    // The bits above the low 16 are cut off and replaced by the own-staff flag, giving the same
    // form of pitch that ChangeChord uses when it looks for an existing head.
    CNoteChunk* note = CreateNote(&m_recorder, chord, (step & 0xFFFF) | kOwnStaff);
    if (note != nullptr) {
        // Without a selected head tool the note keeps the head it was created with. The five head
        // tools give the values 1 to 5.
        const int head = m_host.GetPaletteManager().FindSelectedToolInRange(kToolFirstHead, kToolLastHead);
        if (head != 0)
            note->SetParam4WithUndo(&m_recorder, head - (kToolFirstHead - 1));
    }
    if ((EditMode() & kModeAutoSpacing) != 0 && chord.GetMeasure() != nullptr &&
        chord.GetMeasure()->GetSystem() != nullptr)
        chord.GetMeasure()->GetSystem()->Respace(&m_recorder);
    m_recorder.End();
    // The new head is heard once.
    if (note != nullptr)
        note->Audition();
    return note;
}

// One click can mean three things. The right button turns the stem and does nothing else. A
// different duration, or a click on a head the chord already has, changes the whole chord.
// Anything else adds a head at the clicked step.
void CScoreEditor::ChangeChord(CStemChunk& chord, int duration, std::int32_t step, int dots, bool right, bool hidden) {
    if (right) {
        m_recorder.Begin(kUndoFlipStems);
        chord.FlipStemWithUndo(&m_recorder, true);
        m_recorder.End();
        return;
    }
    const std::int32_t pitch = (step & 0xFFFF) | kOwnStaff;
    if (duration != chord.GetDurationCode() || chord.FindNoteByPitch(pitch) != nullptr) {
        m_recorder.Begin(kUndoChangeNote);
        // The old code must be read before it is overwritten, because the stem depends on where
        // the chord comes from. Going from 2 to 4 gives it the default length, while going from 1
        // to 2 leaves it at 0.
        const int former = chord.GetDurationCode();
        chord.SetDurationCodeWithUndo(&m_recorder, duration);
        chord.SetHiddenWithUndo(&m_recorder, hidden);
        chord.SetDotsWithUndo(&m_recorder, dots, false);
        if (former <= 2)
            chord.SetStemLengthWithUndo(&m_recorder, duration < 3 ? 0 : CStemChunk::kDefaultStemLength);
        // The chord leaves its beam; the beam goes, so the chords around it stay unbeamed.
        if (auto* beam = dynamic_cast<CBeamChunkData*>(chord.GetBeam()))
            beam->DeleteWithUndo(&m_recorder);
        // FinishChord runs after the beam is gone, so a selected beam tool starts from an unbeamed
        // chord. A stem length of 0 counts as up for the voice order.
        FinishChord(chord, chord.GetStoredStemLength() >= 0);
        m_recorder.End();
        return;
    }
    // The duration is the same and the pitch is new, so the chord keeps its dots, its stem and its
    // hidden state and just gains the head.
    AddNotehead(chord, step);
    AfterEventEdit(chord.GetMeasure());
}

// --- rests ----------------------------------------------------------------------------------------------------

void CScoreEditor::InsertRestEvent(int x, int duration, std::int32_t step, int dots, bool hidden, bool right) {
    // Built like InsertNoteEvent, except that x is used as it is, without the shift by half a
    // head.
    m_recorder.Begin(kUndoInsertRestEvent);
    std::int32_t position = 0;
    CMeasure* measure = MeasureAt(x, position, false);
    if (measure != nullptr) {
        CVerticalEventChunk* event = NewEventIn(m_recorder, *measure, position);
        if (event != nullptr)
            InsertRestIntoEvent(*event, duration, step, dots, hidden, right);
    }
    m_recorder.End();
}

// On a normal staff the rest takes the event's next free voice and may then be reordered. On
// tablature the mouse button fixes the slot, so an occupied slot ends the click even if the other
// one is free.
void CScoreEditor::InsertRestIntoEvent(CVerticalEventChunk& event, int duration, std::int32_t step, int dots,
                                       bool hidden, bool right) {
    CMeasure* measure = dynamic_cast<CMeasure*>(event.GetMeasure());
    const bool tablature = measure != nullptr && measure->IsTablature();
    int voice = event.GetFreeVoice();
    if (tablature) {
        // The same slots InsertTabNote uses: left button for the upper voice in slot 0, right
        // button for the lower in slot 1.
        voice = right ? 1 : 0;
        if (!event.IsVoiceFree(voice))
            return;
    }
    if (voice < 0 || voice >= CVerticalEventChunk::kVoiceSlots)
        return;
    m_recorder.Begin(kUndoInsertRest);
    auto* rest = dynamic_cast<CRestChunk*>(event.InsertDurationChunkWithUndo(&m_recorder, kRestKind, voice, duration));
    if (rest != nullptr) {
        rest->SetDotsWithUndo(&m_recorder, dots, false);
        rest->SetHiddenWithUndo(&m_recorder, hidden);
        // Counted after the insertion, so the new rest is included and more than one means it
        // shares the event. In that case it goes to the clicked height, clear of the other voice;
        // a rest alone keeps its default place whatever the pointer's y.
        int voices = 0;
        for (int slot = 0; slot < CVerticalEventChunk::kVoiceSlots; ++slot)
            voices += event.GetVoiceChunk(slot) != nullptr ? 1 : 0;
        if (voices > 1)
            rest->SetBasePitchWithUndo(&m_recorder, (step & 0xFFFF) | kOwnStaff);
        // Left out for tablature, where the slot itself says upper or lower voice and a reordering
        // would undo the choice made with the button.
        if (!tablature && measure != nullptr)
            measure->ReorderVoices(&m_recorder);
        AfterEventEdit(measure);
    }
    m_recorder.End();
}

// Replaces duration, dots and hidden state together. Beams and spacing are brought up to date
// before End, so that one undo restores them along with the rest.
void CScoreEditor::ChangeRest(CRestChunk& rest, int duration, int dots, bool hidden) {
    m_recorder.Begin(kUndoChangeRest);
    rest.SetDurationCodeWithUndo(&m_recorder, duration);
    rest.SetDotsWithUndo(&m_recorder, dots, false);
    rest.SetHiddenWithUndo(&m_recorder, hidden);
    CMeasure* measure = rest.GetMeasure();
    if (measure != nullptr)
        measure->ReorderVoices(&m_recorder);
    AfterEventEdit(measure);
    m_recorder.End();
}

// --- decorations ----------------------------------------------------------------------------------------------

void CScoreEditor::SetArticulation(CStemChunk& chord, int tool, int placement) {
    // The step is opened only once the row is found, so a tool missing from the table leaves
    // nothing to undo. The chord is told whether the mark goes below, the reverse of the placement
    // value.
    for (const TArticulationTool& articulation : kArticulationTools) {
        if (articulation.tool == tool) {
            m_recorder.Begin(kUndoChangeArticulation);
            chord.ChangeArticulationWithUndo(&m_recorder, articulation.kind, placement == 0);
            m_recorder.End();
            return;
        }
    }
}

void CScoreEditor::SetFermata(CDurationChunk& symbol, int placement) {
    m_recorder.Begin(kUndoInsertFermata);
    // The chunk stores the side as a sign: placement 1, above, becomes -1 and placement 0 becomes
    // 1.
    symbol.SetFermataWithUndo(&m_recorder, placement == 1 ? -1 : 1);
    m_recorder.End();
}

// Dots change the length of the note, so beams may group differently and the system may need other
// widths; hence the full AfterEventEdit within the step.
void CScoreEditor::ChangeDots(CDurationChunk& symbol, int count) {
    m_recorder.Begin(kUndoChangeDots);
    symbol.SetDotsWithUndo(&m_recorder, count, true);
    AfterEventEdit(symbol.GetMeasure());
    m_recorder.End();
}

void CScoreEditor::SetAccidental(CNoteChunk& note, std::uint8_t accidental) {
    m_recorder.Begin(kUndoInsertAccidental);
    note.SetAccidentalWithUndo(&m_recorder, accidental);
    CDurationChunk* chord = note.GetStem();
    CMeasure* measure = chord != nullptr ? chord->GetMeasure() : nullptr;
    // An accidental takes up room but leaves the rhythm alone, so the system is spaced again
    // without regrouping the beams. A note without a chord or a chord without a bar skips this.
    if ((EditMode() & kModeAutoSpacing) != 0 && measure != nullptr && measure->GetSystem() != nullptr)
        measure->GetSystem()->Respace(&m_recorder);
    m_recorder.End();
}

// --- measure symbols, clefs, signatures -----------------------------------------------------------------------

void CScoreEditor::InsertMeasureSymbol(int tool, int x, std::int32_t /*position*/, bool hidden, CLayoutBox* hit) {
    // These are the values of a breath mark. Any other tool must have a row in the table, and one
    // without a row ends the call before an undo step is opened.
    TKindCode kind = kBreathKind;
    std::int32_t subtype = 0;
    std::int32_t undoName = kUndoInsertBreath;
    if (tool != kToolBreath) {
        const auto found = std::find_if(kMeasureSymbolTools.begin(), kMeasureSymbolTools.end(),
                                        [tool](const TMeasureSymbolTool& entry) { return entry.tool == tool; });
        if (found == kMeasureSymbolTools.end())
            return;
        kind = found->kind;
        subtype = found->subtype;
        undoName = found->undoName;
    }
    m_recorder.Begin(undoName);
    CMeasure* measure = nullptr;
    std::int32_t barPosition = 0;
    CScoreObject* symbol = HitSymbol(hit);
    // An old symbol is replaced by any of the new ones, whatever its kind: a tempo word clicked
    // onto a dynamic takes the dynamic's place.
    auto* replaced = IsSimpleMeasureSymbol(symbol) ? dynamic_cast<CMeasureChunk*>(symbol) : nullptr;
    if (replaced != nullptr) {
        // A click on a dynamic, tempo word or other simple symbol puts the new one in its place.
        measure = dynamic_cast<CMeasure*>(replaced->GetMeasure());
        // Bar and position are read before the old symbol goes. The hit box is dropped ahead of
        // the deletion as well, so the editor does not keep a box whose symbol has gone.
        barPosition = replaced->GetPosition();
        DropHitBox();
        replaced->Delete(&m_recorder);
    } else {
        // Clamping is on here, unlike for notes, and a place just outside a bar's content is
        // accepted. The bar is also made visible, since it now carries a symbol.
        measure = MeasureAt(x, barPosition, true);
        if (measure != nullptr)
            measure->SetShownWithUndo(&m_recorder, true);
    }
    if (measure != nullptr) {
        // MeasureAt can answer from -0x8000 to 0x10000, so the place is brought back into the bar:
        // -0x2000, a click left of the content, becomes 0.
        CSimpleMeasureChunk* made =
            InsertSimpleMeasureChunk(&m_recorder, *measure, kind, subtype, std::clamp(barPosition, 0, kBarEnd));
        if (made != nullptr && hidden)
            made->SetHiddenWithUndo(&m_recorder, true);
    }
    m_recorder.End();
}

// There are three cases. Without a hit clef the new one goes into the clicked bar, but not on a
// percussion staff. A clef repeated at a line's start is treated as not hit. Any other hit clef is
// changed where it stands.
void CScoreEditor::SetClefAt(int x, int tool, bool hidden, CLayoutBox* hit) {
    const std::int32_t kind = tool - (kToolFirstClef - 1);
    auto* hitClef = HitAs<CClefChunk>(hit, kClefKind);
    CMeasure* measure = nullptr;
    std::int32_t position = 0;
    if (hitClef == nullptr) {
        measure = MeasureAt(x, position, false);
        if (measure == nullptr || (measure->GetStaff() != nullptr && measure->GetStaff()->IsPercussion()))
            return;
    } else if ((hit->GetFlags() & 0x80) != 0 &&
               !(hitClef->GetMeasure() != nullptr &&
                 dynamic_cast<CMeasure*>(hitClef->GetMeasure())->GetStaff()->IsPercussion())) {
        // The clef drawn at a line's start stands for the one in force: a new clef goes where the click is.
        hitClef = nullptr;
        measure = MeasureAt(x, position, false);
        if (measure == nullptr)
            return;
    }
    m_recorder.Begin(kUndoInsertClef);
    // The measure is still null when a hit clef is changed in place, and that is fine because it
    // is used only while clef is null. Both branches that leave no hit clef have set it by then.
    CClefChunk* clef = hitClef;
    // A click at or before the start of the content reuses the bar's start clef if it has one, so
    // repeated clicks change that clef instead of piling up new ones.
    if (clef == nullptr && position <= 0)
        clef = measure->FindStartClefChunk();
    if (clef == nullptr)
        clef =
            InsertClef(&m_recorder, *measure, std::max(position, 0), static_cast<TObjectId>(m_recorder.NewObjectId()));
    if (clef != nullptr) {
        clef->SetHiddenWithUndo(&m_recorder, hidden);
        clef->SetClefWithUndo(&m_recorder, kind);
    }
    m_recorder.End();
    RequestRepaginateAndResync();
}

// The signature belongs to the system, so it holds for all the staves at that bar. The numbers
// passed in count only for the custom tool; a tool from the fixed range overwrites them with its
// table row.
void CScoreEditor::SetTimeSignatureAt(int x, int tool, std::int32_t numerator, std::int32_t denominator, bool hidden) {
    std::int32_t position = 0;
    CMeasure* measure = MeasureAt(x, position, false);
    CSystem* system = measure != nullptr ? measure->GetSystem() : nullptr;
    if (system == nullptr)
        return;
    if (tool >= kToolFirstTime && tool <= kToolLastTime) {
        const TTimeTool& values = kTimeTools.at(static_cast<std::size_t>(tool - kToolFirstTime));
        numerator = values.numerator;
        denominator = values.denominator;
    }
    m_recorder.Begin(kUndoChangeTimeSignature);
    // The system can report a signature that it does not own, one in force from earlier. Changing
    // that would alter the earlier bars as well, so the system is given its own; for the same
    // reason the hidden state is set only on an owned one.
    CTimeSignatureChunk* signature = system->GetTimeSignature();
    if (signature != nullptr && system->OwnsTimeSignature())
        signature->SetSignatureWithUndo(&m_recorder, numerator, denominator, false);
    else
        signature = system->SetTimeSignatureWithUndo(&m_recorder, numerator, denominator);
    if (signature != nullptr && system->OwnsTimeSignature())
        signature->SetHiddenWithUndo(&m_recorder, hidden);
    m_recorder.End();
    // The bars now have other lengths, so the times of the events are worked out anew before the
    // layout is brought into step.
    m_score.RecalcEventTimes();
    RequestRepaginateAndResync();
}

// Works on the one measure under the pointer, not on its whole system. Tablature and percussion
// staves take no key signature, so a click there ends before anything is recorded.
void CScoreEditor::SetKeySignatureAt(int x, int tool, bool hidden) {
    std::int32_t position = 0;
    CMeasure* measure = MeasureAt(x, position, false);
    if (measure == nullptr || measure->IsTablature() ||
        (measure->GetStaff() != nullptr && measure->GetStaff()->IsPercussion()))
        return;
    // The first tool means no accidentals, the next seven sharps and the last seven flats. Tool
    // 16485 has index 3 and gives three sharps (0x80); 16491 has index 9 and gives 9 - 7 = 2 flats
    // (0x20).
    const int index = tool - kToolFirstKey;
    const auto count = static_cast<std::uint8_t>(index == 0 ? 0 : index <= 7 ? index : index - 7);
    const std::uint8_t accidental = index == 0 ? 0 : index <= 7 ? 0x80 : 0x20;
    m_recorder.Begin(kUndoChangeKeySignature);
    // As with time signatures, a key that only carries on from an earlier bar is not touched: a
    // bar without its own key gets a new chunk, and the change starts there.
    CKeySignatureChunk* signature = measure->OwnsKeySignature()
                                        ? measure->GetKeySignature()
                                        : InsertKeySignature(&m_recorder, m_recorder.NewObjectId(), *measure);
    if (signature != nullptr) {
        signature->SetHiddenWithUndo(&m_recorder, hidden);
        signature->SetKeyWithUndo(&m_recorder, count, accidental, true);
    }
    m_recorder.End();
    // Later bars take their key from the one before them, so the staff's links are rebuilt once
    // the new key is in place and before the layout reads them.
    if (measure->GetStaff() != nullptr)
        measure->GetStaff()->RelinkKeySignatures();
    RequestRepaginateAndResync();
}

// --- barlines -------------------------------------------------------------------------------------------------

void CScoreEditor::ChangeBarline(CBarlineChunk& barline, int kind, bool start) {
    const std::int32_t current = barline.GetBarlineKind();
    // At a line's start a left repeat keeps what it follows (a double or final barline).
    if (start && (current == CBarlineChunk::kLeftRepeat || current == CBarlineChunk::kLeftRepeatAfterDouble ||
                  current == CBarlineChunk::kLeftRepeatAfterFinal)) {
        // Choosing a double barline here gives a left repeat after a double one. Kinds other than
        // plain, double and final are not translated and replace the repeat outright.
        if (kind == CBarlineChunk::kPlain)
            kind = CBarlineChunk::kLeftRepeat;
        else if (kind == CBarlineChunk::kDouble)
            kind = CBarlineChunk::kLeftRepeatAfterDouble;
        else if (kind == CBarlineChunk::kFinal)
            kind = CBarlineChunk::kLeftRepeatAfterFinal;
    }
    m_recorder.Begin(kUndoChangeBarline);
    // Parameter 0 holds the barline's kind; InsertBarlineAt sets it the same way.
    barline.SetParamWithUndo(&m_recorder, 0, kind);
    m_recorder.End();
    RefreshSelection();
}

// Cuts the whole system in two at the clicked place. The drawn barline is the start barline of the
// second half, so that is the one that receives the chosen kind.
void CScoreEditor::InsertBarlineAt(int x, int kind) {
    std::int32_t position = 0;
    CMeasure* measure = MeasureAt(x, position, false);
    CSystem* system = measure != nullptr ? measure->GetSystem() : nullptr;
    // The split needs the distance inside the bar in layout units, not the scaled position
    // MeasureAt returns. The scaled value is therefore ignored and GetXInMeasure is asked for this
    // one.
    std::int32_t inBar = 0;
    if (system == nullptr || m_staff == nullptr || !m_staff->GetXInMeasure(measure, x, inBar))
        return;
    m_recorder.Begin(kUndoInsertBarline);
    if (m_line != nullptr)
        m_line->ResizeSystems(&m_recorder, 0);
    CSystem* made = system->SplitAtWithUndo(inBar, &m_recorder);
    if (made != nullptr && made->GetStartBarline() != nullptr) {
        made->GetStartBarline()->SetParamWithUndo(&m_recorder, 0, kind);
        const std::uint32_t mode = EditMode();
        // The cut divides the music of every staff, so both halves are gone through bar by bar for
        // beams, and each half is then spaced once after all its bars are beamed.
        for (CSystem* each : {system, made}) {
            for (int m = 0; m < each->GetMeasureCount(); ++m) {
                CMeasure* bar = each->GetMeasure(m);
                if (bar != nullptr && (mode & kModeAutoBeaming) != 0)
                    bar->AutoBeamWithUndo(&m_recorder);
            }
            if ((mode & kModeAutoSpacing) != 0)
                each->Respace(&m_recorder);
        }
    }
    m_recorder.End();
    // There is one more bar than before, so the signatures are linked up again ahead of the
    // repagination that draws them.
    m_score.RelinkSignatures();
    RequestRepaginateAndResync();
    RefreshSelection();
}

// A new jump is touched a second time only in hidden mode; otherwise it keeps the state it was
// created with. The whole change is one undo step.
void CScoreEditor::InsertJump(CBarlineChunk& barline, int tool, bool hidden) {
    const auto found = std::find_if(kJumpTools.begin(), kJumpTools.end(),
                                    [tool](const TJumpTool& entry) { return entry.tool == tool; });
    if (found == kJumpTools.end())
        return;
    m_recorder.Begin(kUndoInsertJump);
    CJumpChunk* jump = barline.InsertJumpWithUndo(&m_recorder, found->type);
    if (jump != nullptr && hidden)
        jump->SetHiddenWithUndo(&m_recorder, true);
    m_recorder.End();
}

void CScoreEditor::InsertAltRepeatStart(CBarlineChunk& barline) {
    std::uint32_t endings = barline.GetEndingNumbers();
    // The dialog starts with the barline's present ending numbers and writes the choice back into
    // the same variable. Cancelling it, or having no dialogs, leaves the barline and the undo list
    // as they were.
    if (m_dialogs == nullptr || !m_dialogs->RunRepeatsDialog(endings))
        return;
    m_recorder.Begin(kUndoInsertAltRepeat);
    barline.SetAltRepeatNumWithUndo(&m_recorder, endings);
    m_recorder.End();
}

void CScoreEditor::InsertAltRepeatEnd(CBarlineChunk& barline) {
    m_recorder.Begin(kUndoInsertAltRepeat);
    barline.SetAltRepeatEndWithUndo(&m_recorder, true);
    m_recorder.End();
}

// --- ties, repeated and resting bars ----------------------------------------------------------------------------

void CScoreEditor::TieNote(CNoteChunk& note, bool hidden, bool right) {
    // The curve goes away from the stem: below for a note above the middle line, flipped by the right button.
    const bool below = right != ((note.GetPitch() | kOwnStaff) >= kAboveMiddle);
    m_recorder.Begin(kUndoInsertTie);
    note.TieToNextWithUndo(&m_recorder, hidden, below);
    m_recorder.End();
    RequestRepaginateAndResync();
}

void CScoreEditor::TieChord(CStemChunk& chord, bool right) {
    chord.TieAllWithUndo(&m_recorder, right);
    RequestRepaginateAndResync();
}

void CScoreEditor::InsertRepeatLastMeasure(int x) {
    std::int32_t position = 0;
    CMeasure* measure = MeasureAt(x, position, false);
    // The first bar of a part has no bar before it to repeat.
    if (measure == nullptr || measure->GetSystem() == nullptr || measure->GetSystem()->GetIndex() == 0)
        return;
    m_recorder.Begin(kUndoInsertRepeatLastMeasure);
    measure->MakeRepeatLastWithUndo(&m_recorder);
    m_recorder.End();
}

void CScoreEditor::InsertMultiMeasureRest(int x, int bars) {
    std::int32_t position = 0;
    CMeasure* measure = MeasureAt(x, position, false);
    // The number of bars comes from the palette's custom values. Zero and less are refused because
    // a count of 0 is how NewEventIn takes a multi-measure rest away.
    if (measure == nullptr || measure->GetSystem() == nullptr || bars <= 0)
        return;
    m_recorder.Begin(kUndoInsertMultiRest);
    measure->GetSystem()->SetMultiRestWithUndo(&m_recorder, bars);
    m_recorder.End();
}

// --- hidden symbols -------------------------------------------------------------------------------------------

void CScoreEditor::ToggleHidden(CPoint /*point*/) {
    // Uses the editor's own hit box, as the click's local copy may have been cleared by an earlier
    // step. The same filter as for hovering then decides whether the object can be toggled.
    if (IsPagePreview() || m_hitBox == nullptr)
        return;
    if (!m_hitBox->MatchesFilter(static_cast<int>(EditMode() & kHoverFilter), SelectedTool(), 0))
        return;
    CScoreObject* symbol = HitSymbol(m_hitBox);
    if (symbol == nullptr)
        return;
    // Hidden is a state of the whole chord, so a head passes the click on to its chord. If it has
    // none, the symbol becomes null, all the casts below fail and nothing changes.
    if (auto* note = dynamic_cast<CNoteChunk*>(symbol))
        symbol = note->GetStem();
    if (auto* chunk = dynamic_cast<CDurationChunk*>(symbol)) {
        chunk->SetHiddenWithUndo(&m_recorder, !chunk->IsHidden());
    } else if (auto* time = dynamic_cast<CTimeSignatureChunk*>(symbol)) {
        time->SetHiddenWithUndo(&m_recorder, !time->IsHidden());
    } else if (auto* key = dynamic_cast<CKeySignatureChunk*>(symbol)) {
        key->SetHiddenWithUndo(&m_recorder, !key->IsHidden());
    } else if (auto* other = dynamic_cast<CMeasureChunk*>(symbol)) {
        other->SetHiddenWithUndo(&m_recorder, !other->IsHidden());
    }
}

// --- tablature and fret entry ---------------------------------------------------------------------------------

void CScoreEditor::InsertTabEvent(int x, int duration, std::int32_t step, int dots, bool right) {
    // The tablature form of InsertNoteEvent, with the same shift: a staff space of 16 moves the
    // click 18 to the left. There are no grace events here, so the shift has no second case.
    if (m_staff == nullptr)
        return;
    // As for a note: the click marks the fret number's centre.
    const int shifted = x - m_staff->GetStaffSpace() * 9 / 8;
    m_recorder.Begin(kUndoInsertNoteEvent);
    std::int32_t position = 0;
    CMeasure* measure = MeasureAt(shifted, position, false);
    if (measure != nullptr)
        if (CVerticalEventChunk* event = NewEventIn(m_recorder, *measure, position))
            InsertTabNote(*event, duration, step, dots, right);
    m_recorder.End();
}

void CScoreEditor::InsertTabNote(CVerticalEventChunk& event, int duration, std::int32_t step, int dots, bool right) {
    // The left button writes the upper voice (stems up), the right one the lower.
    const int slot = right ? 1 : 0;
    // Gets the stem of the chosen slot, new or existing, and adds a fret number at the clicked
    // string. Clicking several strings of one event in turn therefore builds up a single chord.
    m_recorder.Begin(kUndoInsertNote);
    CDurationChunk* occupant = event.GetVoiceChunk(slot);
    if (occupant != nullptr && occupant->GetKind() != kTabulatureStemKind && occupant->GetKind() != kRestKind) {
        // Something else in the slot (a chord of a staff turned into tablature) makes way.
        if (auto* beam = dynamic_cast<CBeamChunkData*>(occupant->GetBeam()))
            beam->DeleteWithUndo(&m_recorder);
        occupant->DeleteWithUndo(&m_recorder);
        occupant = nullptr;
    }
    // True for an empty slot or one holding a rest. Dots and the hidden state are given to a new
    // stem only, so a second number added to an existing chord leaves those as they were.
    const bool fresh = occupant == nullptr || occupant->GetKind() != kTabulatureStemKind;
    auto* stem = dynamic_cast<CTabulatureStemChunk*>(GetOrCreateTabulatureStem(&m_recorder, event, slot, duration));
    if (stem != nullptr) {
        if (fresh && (EditMode() & kModeHidden) != 0)
            stem->SetHiddenWithUndo(&m_recorder, true);
        AddTabNote(*stem, step);
        if (fresh)
            stem->SetDotsWithUndo(&m_recorder, dots, false);
        AfterEventEdit(stem->GetMeasure());
    }
    m_recorder.End();
}

CTabulatureNoteChunk* CScoreEditor::AddTabNote(CTabulatureStemChunk& stem, std::int32_t step) {
    m_recorder.Begin(kUndoAddNotehead);
    CTabulatureNoteChunk* note = CreateTabulatureNoteAtStep(&m_recorder, stem, (step & 0xFFFF) | kOwnStaff);
    CMeasure* measure = stem.GetMeasure();
    if ((EditMode() & kModeAutoSpacing) != 0 && measure != nullptr && measure->GetSystem() != nullptr)
        measure->GetSystem()->Respace(&m_recorder);
    m_recorder.End();
    // The new number is marked at once so that the next digits typed go into it. This comes after
    // the insertion's End, since marking is a state of the editor and not a change to the score.
    if (note != nullptr)
        MarkNote(*note, true);
    return note;
}

void CScoreEditor::ChangeTabChord(CTabulatureStemChunk& stem, int duration, int dots) {
    // A click that would change nothing is ignored, so it leaves no empty step in the undo list.
    if (duration != stem.GetDurationCode() || dots != stem.GetDots()) {
        m_recorder.Begin(kUndoChangeNote);
        stem.SetDurationCodeWithUndo(&m_recorder, duration);
        stem.SetDotsWithUndo(&m_recorder, dots, false);
        AfterEventEdit(stem.GetMeasure());
        m_recorder.End();
    }
}

// Makes the note the one that typed digits go to. The first-digit flag tells a number about to be
// typed anew from one already being typed; OnFretEntryKey calls this again after every digit with
// the flag off.
void CScoreEditor::MarkNote(CTabulatureNoteChunk& note, bool firstDigit) {
    UnmarkNote();
    // This is a plain pointer, and UnmarkNote writes to the note through it, so the mark has to be
    // lifted while the note still exists.
    m_markedNote = &note;
    note.SetEntryState(firstDigit ? CTabulatureNoteChunk::kEntryFocused : CTabulatureNoteChunk::kEntryTyping);
    const IPropertiesOwner* app = m_host.GetAppProperties();
    // A preference of 5 gives a timer of 5000 milliseconds. With 0, or without application
    // properties, no timer starts and the mark stays until a key or another mark ends it.
    // UnmarkNote above has already stopped the former timer, so each digit gives the full time
    // again.
    const std::int32_t seconds = app != nullptr ? app->GetPrefInt(kPrefFretEntrySeconds) : 0;
    if (seconds > 0)
        m_host.StartTimer(IScoreEditorHost::kTimerFretMark, seconds * 1000);
    m_host.Invalidate(nullptr);
}

void CScoreEditor::UnmarkNote() {
    // With no marked note this returns at once, so MarkNote and the key handling can call it
    // without asking first.
    if (m_markedNote == nullptr)
        return;
    m_markedNote->SetEntryState(0);
    m_markedNote = nullptr;
    m_host.StopTimer(IScoreEditorHost::kTimerFretMark);
    m_host.Invalidate(nullptr);
}

bool CScoreEditor::OnFretEntryKey(int key) {
    // The pointer is copied because MarkNote, called further down, clears the member through
    // UnmarkNote before setting it again.
    CTabulatureNoteChunk* note = m_markedNote;
    if (note == nullptr)
        return false;
    if (key >= '0' && key <= '9') {
        note->TypeFretDigit(&m_recorder, key - '0');
    } else if (key == kKeyBackspace || key == kKeyDelete) {
        note->RemoveFretDigit(&m_recorder);
    } else if (key == kKeyEnter || key == kKeyEscape || key == kKeySpace) {
        // Enter, Escape and Space all end the entry and keep the digits typed so far, as each
        // digit was applied when it was typed. No new layout is needed, because the note has not
        // changed.
        UnmarkNote();
        return true;
    } else {
        // Other keys are reported as not handled, and the note stays marked.
        return false;
    }
    // Marking again moves the note from the focused to the typing state and restarts the time
    // limit. The layout follows, since a number with more or fewer digits has another width.
    MarkNote(*note, false);
    RequestRepaginateAndResync();
    UpdateAllViews();
    return true;
}

// --- tremolos and pedal changes ---------------------------------------------------------------------------------

void CScoreEditor::InsertTremolo(CStemChunk& chord, int strokes) {
    // A chord already in a tremolo just gets the new number of strokes. Otherwise a partner chord
    // is needed, and without one the call ends before an undo step is opened.
    auto* tremolo = dynamic_cast<CLongTremoloChunkData*>(chord.GetTremoloData());
    CStemChunk* partner = tremolo == nullptr ? chord.FindTremoloPartnerCandidate() : nullptr;
    if (tremolo == nullptr && partner == nullptr)
        return;
    m_recorder.Begin(kUndoInsertTremolo);
    if (tremolo == nullptr) {
        // The tremolo's strokes take the place of the chords' beams.
        for (CStemChunk* each : {&chord, partner})
            if (auto* beam = dynamic_cast<CBeamChunkData*>(each->GetBeam()))
                beam->DeleteWithUndo(&m_recorder);
        // The partner cannot be null here: the early return has let through only a chord with a
        // tremolo or one with a partner, and this branch is the one without a tremolo.
        tremolo = CLongTremoloChunkData::CreateTremoloSpanWithUndo(&m_recorder, chord, *partner);
    }
    if (tremolo != nullptr) {
        tremolo->SetPropertyWithUndo(&m_recorder, CLongTremoloChunkData::kBeamCountProperty, strokes);
        CMeasure* measure = chord.GetMeasure();
        if ((EditMode() & kModeAutoSpacing) != 0 && measure != nullptr && measure->GetSystem() != nullptr)
            measure->GetSystem()->Respace(&m_recorder);
    }
    m_recorder.End();
    // Joining two chords in a tremolo affects when they sound, so the event times are renewed
    // after the step is closed.
    m_score.RecalcEventTimes();
}

// The box stands for one drawn piece of the pedal line, while the change of pedal belongs to the
// line as a whole. So the piece's data is fetched first, and a box of some other kind ends the
// call.
void CScoreEditor::AddPedalMark(CLayoutBox& box, int x) {
    auto* piece = dynamic_cast<CLongChunk*>(HitSymbol(&box));
    auto* line = piece != nullptr ? dynamic_cast<CLongPedalChunkData*>(piece->GetData()) : nullptr;
    if (line == nullptr)
        return;
    std::int32_t position = 0;
    CMeasure* measure = MeasureAt(x, position, true);
    if (measure == nullptr)
        return;
    m_recorder.Begin(kUndoInsertPedal);
    // The clamp keeps a click just outside the bar's content at its nearer edge, 0 or 0x8000.
    line->CreateStepWithUndo(m_recorder, *measure, std::clamp(position, 0, kBarEnd));
    m_recorder.End();
    RequestRepaginateAndResync();
}

}  // namespace corv
