#include "recognition/driver/CScoreBuilder.h"

#include "base/ScoreKinds.h"
#include "model/CMeasure.h"
#include "model/CMeasureChunk.h"
#include "model/CSystem.h"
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
#include "symbols/PitchWord.h"

#include <algorithm>
#include <memory>

namespace corv {

namespace {

constexpr int kClefInMeasure = 0x80;  // clef code bit: the clef changes the clef inside the bar
constexpr int kGraceStemCode = 5;     // a grace note is an eighth
// Steps the localizers give relative to the staff's bottom line start here (0x8000 minus 128).
constexpr std::int32_t kStepOffsetBase = 32640;
constexpr std::int32_t kRestMiddleBand = 0x800289;  // staff positions from here to 768 above read as the middle line
constexpr std::int32_t kRestReach = 20;             // steps off the staff beyond which a rest is no rest
constexpr int kParamLineCount = 4;
constexpr int kParamBottomStep = 5;

int MiddleX(const TRect32& rect) {
    return static_cast<int>((std::int64_t{rect.left} + rect.right) / 2);
}

// Page units inside a system to a position in its measures: 0 at the content start, 0x8000 at the system's end.
std::int32_t XToRelativePosition(const CSystem& system, std::int32_t x) {
    const std::int64_t start = system.GetLeftInset();
    const std::int64_t span = std::int64_t{system.GetNominalWidth()} - start;
    if (span <= 0)
        return 0;
    return static_cast<std::int32_t>(
        std::clamp<std::int64_t>((x - start) * CMeasureChunk::kMaxPosition / span, 0, CMeasureChunk::kMaxPosition));
}

// Moves the content start of the system's measures right to `x` (page units inside the system) when that is
// further right; never past the system's end.
void PushContentStart(CSystem& system, std::int32_t x) {
    const std::int32_t limit = std::max(0, system.GetNominalWidth() - system.GetRightInset() - 1);
    const std::int32_t wanted = std::min(x, limit);
    if (wanted > system.GetLeftInset())
        system.SetInsets(wanted, system.GetRightInset());
}

}  // namespace

SourceImageRect CScoreBuilder::SourceRect(const TRect32& rect) const {
    SourceImageRect source;
    source.Set(static_cast<std::int16_t>(m_pageIndex), rect.left, rect.top, rect.right, rect.bottom);
    return source;
}

CMeasure* CScoreBuilder::MeasureAtPixel(int cursor, int x, std::int32_t& position, std::int32_t& inner) const {
    CMeasure* measure = GetMeasureAtX(cursor, ToPageUnits(x), inner);
    if (!measure || !measure->GetSystem())
        return nullptr;
    position = XToRelativePosition(*measure->GetSystem(), inner);
    return measure;
}

void CScoreBuilder::AddClef(int cursor, const TRect32& rect, int code) {
    std::int32_t position = 0;
    std::int32_t inner = 0;
    CMeasure* measure = MeasureAtPixel(cursor, rect.left, position, inner);
    if (!measure)
        return;
    // An ossia staff starts inside a bar, so a clef past its middle changes the clef there.
    if (measure->IsOssiaStaff() && position > CMeasureChunk::kMaxPosition / 2)
        code |= kClefInMeasure;
    const bool inMeasure = (code & kClefInMeasure) != 0;
    auto* clef = dynamic_cast<CClefChunk*>(
        InsertMeasureChunk(nullptr, *measure, kClefKind, m_recorder.NewId(), inMeasure ? position : 0));
    if (!clef)
        return;
    clef->SetClefKind(code & ~kClefInMeasure);
    if (!inMeasure)
        PushContentStart(*measure->GetSystem(), inner + ToPageUnits(std::int64_t{rect.right} - rect.left));
}

void CScoreBuilder::AddKeySignature(int cursor, const TRect32& rect, int kind, int count) {
    std::int32_t position = 0;
    std::int32_t inner = 0;
    CMeasure* measure = MeasureAtPixel(cursor, MiddleX(rect), position, inner);
    if (!measure || count < 0 || count > CKeySignatureChunk::kMaxCount)
        return;
    // A measure starts one key at most: a second signature found there is dropped.
    CKeySignatureChunk* key = CKeySignatureChunk::InsertAt(*measure, m_recorder.NewId());
    if (!key)
        return;
    key->SetKey(static_cast<std::uint8_t>(count), static_cast<std::uint8_t>(kind), false);
    PushContentStart(*measure->GetSystem(), inner + ToPageUnits(std::int64_t{rect.right} - rect.left) / 2);
}

void CScoreBuilder::AddTimeSignature(int cursor, const TRect32& rect, int first, int second) {
    const TPageSystem* line = GetCursorSystemRecord(cursor);
    const TPageStave* stave = GetCursorStaveRecord(cursor);
    if (!line || !stave)
        return;
    const std::int32_t right = ToPageUnits(std::int64_t{rect.right} - line->left);
    std::int32_t inner = 0;
    CSystem* system = GetSystemAtX(cursor, right, inner);
    if (!system)
        return;
    // A signature at the end of a line announces the next line's metre; the next line carries its own.
    const bool rightHalfOfSystem = inner > system->GetNominalWidth() / 2;
    const bool rightHalfOfLine = rect.right - line->left > (line->right - line->left) / 2;
    if ((rightHalfOfSystem && rightHalfOfLine) || line->right - rect.right < (stave->bottom - stave->top) / 4)
        return;
    const int numerator = first != 0 ? first : second;
    const int denominator = first != 0 ? second : 0;
    if (!CTimeSignatureChunk::IsValidSignature(numerator, denominator) || system->OwnsTimeSignature())
        return;
    CTimeSignatureChunk* signature = InsertTimeSignature(nullptr, m_recorder.NewId(), *system);
    if (!signature)
        return;
    signature->SetSignature(numerator, denominator, false);
    PushContentStart(*system, inner);
}

void CScoreBuilder::AddJump(int cursor, const TRect32& rect, int type) {
    CBarlineChunk* barline = BarlineNear(cursor, MiddleX(rect));
    if (!barline || barline->HasJump(type))
        return;
    // A coda sign beside a "to coda" on the same barline is read as part of it: the barline keeps one jump.
    if (type == CJumpChunk::kCoda && barline->HasJump(CJumpChunk::kToCoda))
        return;
    if (type == CJumpChunk::kToCoda) {
        if (CJumpChunk* coda = barline->FindJumpByType(CJumpChunk::kCoda)) {
            coda->SetJumpType(type);
            return;
        }
    }
    auto* jump = new CJumpChunk(m_recorder.NewId());
    jump->SetJumpType(type);
    jump->SetBarline(barline);
}

CBarlineChunk* CScoreBuilder::BarlineNear(int cursor, int x) const {
    std::int32_t position = 0;
    std::int32_t inner = 0;
    CMeasure* measure = MeasureAtPixel(cursor, x, position, inner);
    if (!measure)
        return nullptr;
    const CSystem& system = *measure->GetSystem();
    return inner < system.GetNominalWidth() / 2 ? system.GetStartBarline() : system.GetEndBarline();
}

void CScoreBuilder::AddEnding(int cursor, const TRect32& rect, bool hasStart, bool hasEnd, int numbers) {
    if (hasStart)
        if (CBarlineChunk* barline = BarlineNear(cursor, rect.left))
            barline->SetEndingNumbers(numbers != 0 ? static_cast<std::uint32_t>(numbers) : kUnreadEndingNumbers);
    if (hasEnd)
        if (CBarlineChunk* barline = BarlineNear(cursor, rect.right))
            barline->SetEndingEnd(true);
}

void CScoreBuilder::AddGraceNote(int cursor, const TRect32& rect, int value) {
    std::int32_t position = 0;
    std::int32_t inner = 0;
    CMeasure* measure = MeasureAtPixel(cursor, rect.left, position, inner);
    if (!measure)
        return;
    const std::int32_t middle = ToPageUnits(MiddleX(rect));
    std::int32_t middleInner = 0;
    if (GetMeasureAtX(cursor, middle, middleInner) == measure)
        position = XToRelativePosition(*measure->GetSystem(), middleInner);
    auto stem = std::make_unique<CStemChunk>(m_recorder.NewId(), kGraceStemCode, 0);
    CStemChunk* chord = stem.get();
    chord->SetStemLength(CStemChunk::kDefaultStemLength / 2);
    chord->SetSourceImageRect(SourceRect(rect));
    if (!AddInNewEvent(*measure, position, std::move(stem)))
        return;
    chord->GetVerticalEvent()->SetGrace(true);
    chord->AddNewNote(m_recorder.NewId(), pitchword::Make(value + kStepOffsetBase, pitchword::kOwnStaff), 0);
}

bool CScoreBuilder::AddInNewEvent(CMeasure& measure, std::int32_t position, std::unique_ptr<CDurationChunk> chunk) {
    auto* event = dynamic_cast<CVerticalEventChunk*>(
        InsertMeasureChunk(nullptr, measure, kVerticalEventKind, m_recorder.NewId(), position));
    if (!event)
        return false;
    if (!chunk->SetVerticalEvent(event)) {
        measure.RemoveChunk(*event, true, nullptr);
        return false;
    }
    chunk.release();  // the event owns it now
    return true;
}

CRestChunk* CScoreBuilder::AddRest(int cursor, int x, int code, int dots, const TRect32& rect) {
    std::int32_t position = 0;
    std::int32_t inner = 0;
    CMeasure* measure = MeasureAtPixel(cursor, x, position, inner);
    const TPageStave* stave = GetCursorStaveRecord(cursor);
    if (!measure || !stave || !CDurationChunk::IsValidCode(code))
        return nullptr;
    const bool hangs = code < CDurationChunk::kQuarter;
    const std::int32_t pitch =
        stave->StavePitchEntry(hangs ? rect.bottom : static_cast<int>((std::int64_t{rect.top} + rect.bottom) / 2));
    // Rests sit around the middle line: anything within three steps of it is taken as on it.
    std::int32_t step =
        pitch - kRestMiddleBand >= 0 && pitch - kRestMiddleBand < 768 ? pitchword::kMiddleLine : (pitch + 119) >> 8;
    const std::int32_t bottom = measure->GetParam(kParamBottomStep);
    const std::int32_t top = bottom + 2 * (std::max(1, measure->GetParam(kParamLineCount)) - 1);
    if (step > top + kRestReach || step < bottom - kRestReach)
        return nullptr;
    if (!hangs) {
        // Short rests drawn off the middle sit one step further out than their middle row reads.
        if (step < pitchword::kBottomLine + 2)
            --step;
        else if (step > pitchword::kMiddleLine + 2)
            ++step;
    }
    auto rest = std::make_unique<CRestChunk>(m_recorder.NewId(), code, dots);
    CRestChunk* made = rest.get();
    made->SetBasePitch(pitchword::Make(step, pitchword::kOwnStaff));
    made->SetSourceImageRect(SourceRect(rect));
    return AddInNewEvent(*measure, position, std::move(rest)) ? made : nullptr;
}

bool CScoreBuilder::AddRestEvent(int cursor, int x, int kind, int dots, const TRect32& rect) {
    return AddRest(cursor, x, kind, dots, rect) != nullptr;
}

CStemChunk* CScoreBuilder::MakeStemEvent(int cursor, int x, int code, int dots, bool down) {
    std::int32_t position = 0;
    std::int32_t inner = 0;
    CMeasure* measure = MeasureAtPixel(cursor, x, position, inner);
    if (!measure || !CDurationChunk::IsValidCode(code))
        return nullptr;
    // The head of an upward stem lies left of it, that of a downward stem right of it.
    position = XToRelativePosition(*measure->GetSystem(), inner + (down ? -1 : 1));
    auto stem = std::make_unique<CStemChunk>(m_recorder.NewId(), code, dots);
    CStemChunk* made = stem.get();
    if (!AddInNewEvent(*measure, position, std::move(stem)))
        return nullptr;
    m_currentStem = made;
    return made;
}

CNoteChunk* CScoreBuilder::AddNote(int step, int accidental, int side) {
    return m_currentStem ? AddNoteTo(*m_currentStem, step, accidental, side) : nullptr;
}

CNoteChunk* CScoreBuilder::AddNoteTo(CStemChunk& stem, int step, int accidental, int side) {
    // The side counts in page staves, downwards: -1 is the stave above (the one with the smaller index).
    const std::int32_t staff = side < 0   ? pitchword::kStaffAbove
                               : side > 0 ? pitchword::kStaffBelow
                                          : pitchword::kOwnStaff;
    const bool known =
        accidental == 8 || accidental == 32 || accidental == 48 || accidental == 128 || accidental == 192;
    return stem.AddNewNote(m_recorder.NewId(), pitchword::Make(step + kStepOffsetBase, staff),
                           static_cast<std::uint8_t>(known ? accidental : 0));
}

int CScoreBuilder::AddStemEvent(int cursor, int x, int durationKind, int dots, bool up) {
    CStemChunk* stem = MakeStemEvent(cursor, x, durationKind, dots, !up);
    if (!stem)
        return -1;
    m_pageStems.push_back(stem);
    return static_cast<int>(m_pageStems.size()) - 1;
}

CStemChunk* CScoreBuilder::PageStem(int handle) const {
    return handle >= 0 && static_cast<std::size_t>(handle) < m_pageStems.size()
               ? m_pageStems[static_cast<std::size_t>(handle)]
               : nullptr;
}

void CScoreBuilder::AddNote(int, int stem, int position, int accidental, int staffSide, const TRect32& rect) {
    CStemChunk* chord = PageStem(stem);
    CNoteChunk* note = chord ? AddNoteTo(*chord, position, accidental, staffSide) : nullptr;
    if (!note)
        return;
    // The head keeps where it was read, and the chord's image spans its heads: the finishing pass joins the
    // events of voices that stand in one image column, and without images it joins none.
    const SourceImageRect head = SourceRect(rect);
    note->SetSourceImageRect(head);
    SourceImageRect column = chord->GetSourceImageRect();
    if (!column.HasImage())
        column = head;
    column.Set(head.page, std::min(column.left, head.left), std::min(column.top, head.top),
               std::max(column.right, head.right), std::max(column.bottom, head.bottom));
    chord->SetSourceImageRect(column);
}

void CScoreBuilder::SetStemLength(int cursor, int stem, bool up, const TRect32& rect) {
    if (CStemChunk* chord = PageStem(stem))
        SetStemLength(cursor, *chord, up, rect);
}

void CScoreBuilder::SetStemArticulations(int, int stem, const CStemArticulations& articulations, int fermata) {
    CStemChunk* chord = PageStem(stem);
    if (!chord)
        return;
    chord->SetArticulations(articulations);
    if (fermata != 0)
        chord->SetParam(CDurationChunk::kParamFermata, fermata < 0 ? -1 : 1);
}

bool CScoreBuilder::SetStemLength(int cursor, CStemChunk& stem, bool up, const TRect32& rect) {
    const TPageStave* stave = GetCursorStaveRecord(cursor);
    if (!stave)
        return false;
    const std::int32_t length = stave->StavePitchEntry(rect.top) - stave->StavePitchEntry(rect.bottom);
    stem.SetStemLength(up ? length : -length);
    return true;
}

void CScoreBuilder::AddMark(int cursor, const TRect32& rect, TKindCode kind, int number) {
    const TPageStave* stave = GetCursorStaveRecord(cursor);
    std::int32_t position = 0;
    std::int32_t inner = 0;
    CMeasure* measure = MeasureAtPixel(cursor, rect.left, position, inner);
    if (!stave || !measure)
        return;
    auto* mark =
        dynamic_cast<CSimpleMeasureChunk*>(InsertMeasureChunk(nullptr, *measure, kind, m_recorder.NewId(), position));
    if (!mark)
        return;
    mark->SetNumber(number);
    const int middle = static_cast<int>((std::int64_t{rect.top} + rect.bottom) / 2);
    mark->SetPitch(static_cast<std::uint32_t>(stave->StavePitchEntry(middle)) | CMeasureSimplePosChunk::kOwnStaff);
}

void CScoreBuilder::AddPedal(int cursor, const TRect32& rect, int kind) {
    AddMark(cursor, rect, kPedalKind, kind);
}

void CScoreBuilder::AddDynamic(int cursor, const TRect32& rect, int kind) {
    AddMark(cursor, rect, kDynamicKind, kind);
}

void CScoreBuilder::AddGuitarChord(int cursor, const TRect32& rect, const CGuitarChordData& chord) {
    const TPageStave* stave = GetCursorStaveRecord(cursor);
    std::int32_t position = 0;
    std::int32_t inner = 0;
    CMeasure* measure = MeasureAtPixel(cursor, MiddleX(rect), position, inner);
    if (!stave || !measure)
        return;
    CGuitarChordChunk* symbol = InsertGuitarChord(nullptr, *measure, position, m_recorder.NewId());
    if (!symbol)
        return;
    symbol->SetChord(chord, symbol->GetDisplayMode());
    // The diagram stands on its last fret line, the symbol's anchor.
    symbol->SetPitch(static_cast<std::uint32_t>(stave->StavePitchEntry(rect.bottom)) |
                     CMeasureSimplePosChunk::kOwnStaff);
}

void CScoreBuilder::SetMultiMeasureRest(int cursor, const TRect32& rect, int count) {
    const TPageSystem* line = GetCursorSystemRecord(cursor);
    if (!line || count < 1)
        return;
    std::int32_t inner = 0;
    CSystem* system = GetSystemAtX(cursor, ToPageUnits(std::int64_t{MiddleX(rect)} - line->left), inner);
    if (system)
        system->SetMultiRestCount(count);
}

void CScoreBuilder::SetMeasureRepeat(int cursor, const TRect32& rect, int value) {
    std::int32_t position = 0;
    std::int32_t inner = 0;
    CMeasure* measure = MeasureAtPixel(cursor, MiddleX(rect), position, inner);
    if (measure && (value == 0 || measure->GetChunks().empty()))
        measure->SetRepeatLast(true);
}

CArpeggioChunk* CScoreBuilder::AddArpeggio(int cursor, CVerticalEventChunk& event, const TRect32& rect,
                                           CArpeggioChunk* previous) {
    const TPageStave* stave = GetCursorStaveRecord(cursor);
    if (!stave || event.GetArpeggio())
        return nullptr;
    auto* arpeggio = new CArpeggioChunk(m_recorder.NewId());
    arpeggio->SetVerticalEvent(&event);  // the event owns it now
    // The limits are bare staff steps, as the arpeggio compares its chords' note steps with them.
    arpeggio->SetPitchRange(pitchword::StepOf(stave->StavePitchEntry(rect.top) >> 8),
                            pitchword::StepOf(stave->StavePitchEntry(rect.bottom) >> 8));
    if (previous)
        previous->LinkNext(arpeggio, true);
    return arpeggio;
}

}  // namespace corv
