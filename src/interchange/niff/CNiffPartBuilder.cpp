/*
 * Builds the bars, staves and symbols of one part from calls that give places as distances along a
 * line of the file. A first pass opens lines with NewSystem and shows their staves with
 * AddStaffMeasure. A second pass walks lines and staves again, cuts each line into bars with
 * GetBarlineAt and then creates symbols on the selected staff. The current line and staff slot are
 * shared state: MeasureAt turns a distance into a measure and a position from them, so they must
 * be set before a symbol is made. Beams and tuplets stay open between calls, and Finish closes the
 * beams, relinks the part and ends the recorder's step.
 */
#include "interchange/niff/CNiffPartBuilder.h"

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "base/COperationRecorder.h"
#include "model/CLongChunkEnd.h"
#include "model/CMeasure.h"
#include "model/CPart.h"
#include "model/CScore.h"
#include "model/CStaff.h"
#include "model/CSystem.h"
#include "model/CSystemManager.h"
#include "spans/CAccelerandoChunkData.h"
#include "spans/CAll8ChunkData.h"
#include "spans/CBeamChunkData.h"
#include "spans/CDynamicsChunkData.h"
#include "spans/CSlurChunkData.h"
#include "spans/CTrillChunkData.h"
#include "spans/CTupletChunkData.h"
#include "symbols/CBarlineChunk.h"
#include "symbols/CBreathChunk.h"
#include "symbols/CClefChunk.h"
#include "symbols/CDynaSymbolChunk.h"
#include "symbols/CJumpChunk.h"
#include "symbols/CKeySignatureChunk.h"
#include "symbols/CNoteChunk.h"
#include "symbols/CPedalBaseChunk.h"
#include "symbols/CRehearsalChunk.h"
#include "symbols/CRestChunk.h"
#include "symbols/CStemChunk.h"
#include "symbols/CTempoMarkChunk.h"
#include "symbols/CTempoSymbolChunk.h"
#include "symbols/CTimeSignatureChunk.h"
#include "symbols/CVerticalEventChunk.h"

namespace corv {

namespace {

// The most staves a line of the file may name: the counts are checked before anything is built, but a staff
// id read from a staff header is checked here too, so that no id can make thousands of staves.
constexpr int kMaxStaves = 100;

}  // namespace

// The recorder's step opened here is closed by Finish, as is the append pass, so both span the
// whole building. The builder keeps references to the part and the recorder, which must outlive
// it.
CNiffPartBuilder::CNiffPartBuilder(CPart& part, COperationRecorder& recorder)
    : m_part(part),
      m_recorder(recorder),
      m_score(part.GetScore()),
      m_manager(part.GetSystemManager()),
      m_appendPass(std::make_unique<CBarAppendPass>(part.GetSystemManager())) {
    m_recorder.Begin(0);
}

// Finish does its work once, so an explicit call before destruction is allowed, and a builder
// dropped early still closes the recorder's step.
CNiffPartBuilder::~CNiffPartBuilder() {
    Finish();
}

// Opens a new line made of a single bar and makes it the current one. The first call takes over
// the bar the part already has, so that no empty bar stays in front; later calls append a bar at
// the end. On failure no line is added and the current line stays as it was.
CSystem* CNiffPartBuilder::NewSystem() {
    CSystem* system = nullptr;
    if (!m_firstSystemTaken) {
        system = m_manager->GetSystem(0);
        m_firstSystemTaken = true;
    } else {
        const TObjectId id = m_recorder.NewObjectId();
        system = m_manager->InsertSystem(id, m_recorder.NewObjectId(), m_manager->GetSystemCount(), false);
        if (system)
            system->CreateMissingMeasures();
    }
    if (!system)
        return nullptr;
    // Every measure starts hidden: the staves the line shows are shown as they are met.
    for (CMeasure* measure : system->GetMeasures())
        if (measure)
            measure->SetShown(false);
    // AddStaffMeasure only ever widens the bar, so the width has to start from zero for the widest
    // staff of the line to decide it.
    system->SetWidth(0);
    m_lines.push_back(TLine{system, {}, {}});
    m_line = static_cast<int>(m_lines.size()) - 1;
    return system;
}

// Takes a staff number, not a count: staves are added until number n exists, so n = 2 on a part
// with one staff adds two.
void CNiffPartBuilder::EnsureStaffCount(int n) {
    while (m_manager->GetStaffCount() <= n) {
        CStaff* staff = m_part.CreateStaff(m_recorder.NewObjectId(), 0, m_manager->GetStaffCount());
        // Without this return a staff that cannot be made would leave the count unchanged and the
        // loop would never end.
        if (!staff)
            return;
        staff->CreateMeasures(&m_recorder);
        // A new staff gets measures in the earlier lines too, where the file may not show it; they
        // stay hidden until AddStaffMeasure shows one.
        for (CMeasure* measure : staff->GetMeasures())
            if (measure)
                measure->SetShown(false);
    }
}

// Shows a staff in the current line and keeps its rectangle. It belongs to the pass before the
// barlines are made, while the line is still one bar: the staff space and the width are set on
// that bar and shared out when GetBarlineAt cuts it.
CMeasure* CNiffPartBuilder::AddStaffMeasure(int staffNumber, const TNiffRect32& rect) {
    if (m_line < 0 || staffNumber < 0 || staffNumber >= kMaxStaves)
        return nullptr;
    EnsureStaffCount(staffNumber);
    TLine& line = m_lines[static_cast<std::size_t>(m_line)];
    CStaff* staff = m_manager->GetStaff(staffNumber);
    CMeasure* measure = staff ? staff->GetMeasure(line.first->GetIndex()) : nullptr;
    if (!measure)
        return nullptr;
    measure->SetShown(true);
    const std::int64_t height = std::int64_t{rect.bottom} - rect.top;
    // Parameter 2 is the staff space, a quarter of the height because five lines enclose four
    // spaces: a height of 960 gives 240. A height below 4 would give zero or less, so the measure
    // then keeps the value it has.
    if (height >= 4)
        measure->SetParam(2, static_cast<std::int32_t>(std::min<std::int64_t>(height / 4, INT32_MAX)));
    const std::int64_t width = std::int64_t{rect.right} - rect.left;
    if (width > line.first->GetNominalWidth())
        line.first->SetWidth(static_cast<std::int32_t>(std::min<std::int64_t>(width, INT32_MAX)));
    // The two lists run in parallel, and CurrentStaffRect finds a rectangle by the index of its
    // staff number. They must grow together; if a staff number comes twice, the first rectangle is
    // the one found.
    line.rects.push_back(rect);
    line.staves.push_back(staffNumber);
    return measure;
}

// Moves to the next line, or stays on the last one and returns false. The staff slot goes back to
// -1, so NextStaff must be called before anything is created on the new line.
bool CNiffPartBuilder::NextSystem() {
    if (m_line + 1 >= static_cast<int>(m_lines.size()))
        return false;
    ++m_line;
    m_staff = -1;
    return true;
}

// Finds the next shown staff by looking at the first bar of the line alone, since the bars cut
// from it copy which staves are shown.
bool CNiffPartBuilder::NextStaff() {
    if (m_line < 0 || m_line >= static_cast<int>(m_lines.size()))
        return false;
    const CSystem& first = *m_lines[static_cast<std::size_t>(m_line)].first;
    for (int slot = m_staff + 1; slot < first.GetMeasureCount(); ++slot) {
        const CMeasure* measure = first.GetMeasure(slot);
        if (measure && measure->IsShown()) {
            m_staff = slot;
            return true;
        }
    }
    // The slot is left past the end so that further calls keep returning false instead of starting
    // over.
    m_staff = first.GetMeasureCount();
    return false;
}

// Selects by staff number, while the builder's state holds the slot within the bar, hence the
// search. When the line does not show the staff, the selection stays unchanged.
bool CNiffPartBuilder::SelectStaff(int staffNumber) {
    if (m_line < 0 || m_line >= static_cast<int>(m_lines.size()))
        return false;
    const CSystem& first = *m_lines[static_cast<std::size_t>(m_line)].first;
    for (int slot = 0; slot < first.GetMeasureCount(); ++slot) {
        const CMeasure* measure = first.GetMeasure(slot);
        if (measure && measure->IsShown() && measure->GetStaff() && measure->GetStaff()->GetIndex() == staffNumber) {
            m_staff = slot;
            return true;
        }
    }
    return false;
}

CBarlineChunk* CNiffPartBuilder::LineStartBarline() const {
    if (m_line < 0 || m_line >= static_cast<int>(m_lines.size()))
        return nullptr;
    return m_lines[static_cast<std::size_t>(m_line)].first->GetStartBarline();
}

// Gives the staff's number in the part, or -1 when no line or staff is selected.
int CNiffPartBuilder::CurrentStaffNumber() const {
    if (m_line < 0 || m_line >= static_cast<int>(m_lines.size()))
        return -1;
    const CMeasure* measure = m_lines[static_cast<std::size_t>(m_line)].first->GetMeasure(m_staff);
    return measure && measure->GetStaff() ? measure->GetStaff()->GetIndex() : -1;
}

TNiffRect32 CNiffPartBuilder::CurrentStaffRect() const {
    if (m_line < 0 || m_line >= static_cast<int>(m_lines.size()))
        return {};
    const TLine& line = m_lines[static_cast<std::size_t>(m_line)];
    const int number = CurrentStaffNumber();
    for (std::size_t i = 0; i < line.staves.size(); ++i)
        if (line.staves[i] == number)
            return line.rects[i];
    return {};
}

// Lists the bars from the line's first one up to the first bar of the next line; the last line
// runs to the end of the chain. The list is gathered afresh at each call because GetBarlineAt adds
// bars to a line.
std::vector<CSystem*> CNiffPartBuilder::LineBars() const {
    std::vector<CSystem*> bars;
    if (m_line < 0 || m_line >= static_cast<int>(m_lines.size()))
        return bars;
    const CSystem* stop =
        m_line + 1 < static_cast<int>(m_lines.size()) ? m_lines[static_cast<std::size_t>(m_line) + 1].first : nullptr;
    for (CSystem* bar = m_lines[static_cast<std::size_t>(m_line)].first; bar && bar != stop; bar = bar->GetNext())
        bars.push_back(bar);
    return bars;
}

// Finds the bar at a distance from the start of the line by adding up the bar widths. With bars of
// 1000 and 800, x = 1000 gives the second bar with `within` 0, and x = 1800 gives none. A negative
// x gives the first bar with `within` still negative, which PositionIn then brings inside the bar.
CSystem* CNiffPartBuilder::FindSystemAt(std::int32_t x, std::int32_t& within) const {
    const std::vector<CSystem*> bars = LineBars();
    if (bars.empty())
        return nullptr;
    within = x;
    if (x < 0)
        return bars.front();
    std::int64_t s = 0;
    for (std::size_t i = 0; i < bars.size(); ++i) {
        const std::int64_t width = bars[i]->GetNominalWidth();
        // A symbol on a bar boundary belongs to the bar that starts there.
        if (x >= s && x < s + width) {
            within = static_cast<std::int32_t>(x - s);
            return bars[i];
        }
        s += width;
    }
    return nullptr;
}

// Returns the barline at x and cuts the bar there when x lies inside one. Symbols are placed
// relative to their bar, so the barlines of a line must be made before its contents.
CBarlineChunk* CNiffPartBuilder::GetBarlineAt(std::int32_t x) {
    const std::vector<CSystem*> bars = LineBars();
    if (bars.empty())
        return nullptr;
    // A barline drawn within a staff space of a bar's edge is that edge.
    const CMeasure* first = bars.front()->GetFirstShownMeasure();
    const std::int64_t tolerance = first ? first->GetParam(2) : CMeasure::kDefaultStaffSpace;
    std::int64_t s = 0;
    for (CSystem* bar : bars) {
        const std::int64_t width = bar->GetNominalWidth();
        // Where two bars meet, the end of the left bar is tested before the start of the right
        // one, so the start barline is returned only for the beginning of the line.
        if (std::llabs(s - x) <= tolerance)
            return bar->GetStartBarline();
        if (std::llabs(s + width - x) <= tolerance)
            return bar->GetEndBarline();
        if (x > s && x < s + width) {
            const TObjectId id = m_recorder.NewObjectId();
            CSystem* next = m_manager->InsertSystem(id, m_recorder.NewObjectId(), bar->GetIndex() + 1, false);
            if (!next)
                return nullptr;
            next->CreateMissingMeasures();
            bar->ApplyLayoutTo(nullptr, *next);
            // The new bar must show the same staves as the bar it was cut from, or the staves
            // would vanish after the first barline.
            for (int slot = 0; slot < bar->GetMeasureCount() && slot < next->GetMeasureCount(); ++slot) {
                const CMeasure* from = bar->GetMeasure(slot);
                CMeasure* to = next->GetMeasure(slot);
                if (from && to)
                    to->SetShown(from->IsShown());
            }
            // The two widths add up to the old one, so every distance along the line still falls
            // at the same place. A bar of 4000 starting at 0 and cut at 2500 becomes bars of 2500
            // and 1500.
            next->SetWidth(static_cast<std::int32_t>(s + width - x));
            bar->SetWidth(static_cast<std::int32_t>(x - s));
            return bar->GetEndBarline();
        }
        s += width;
    }
    return nullptr;
}

// Scales a distance within the bar to the range 1 to kSpan - 1. With a width of 4000 and a left
// inset of 400, a distance of 2200 is 1800 of 3600, so half of kSpan. The inset is held below the
// width, which keeps the divisor at 1 or more.
std::int32_t CNiffPartBuilder::PositionIn(const CSystem& bar, std::int32_t within) const {
    // Positions count from the bar's content start (what a clef at its start keeps for itself) to its end.
    const std::int64_t nominal = std::max<std::int64_t>(bar.GetNominalWidth(), 1);
    const std::int64_t start = std::clamp<std::int64_t>(bar.GetLeftInset(), 0, nominal - 1);
    const std::int64_t width = std::max<std::int64_t>(nominal - start, 1);
    const double rel = static_cast<double>(within - start) * kSpan / static_cast<double>(width);
    // The ends of a measure belong to its barlines: content sits strictly inside. A damaged file's position far
    // outside the bar is clamped before it becomes an integer.
    return static_cast<std::int32_t>(std::clamp(rel, 1.0, static_cast<double>(kSpan - 1)));
}

// The common way from a distance on the line to a measure of the selected staff. It returns null
// past the end of the line or with no staff selected, and `position` is then left as it was.
CMeasure* CNiffPartBuilder::MeasureAt(std::int32_t x, std::int32_t& position) const {
    std::int32_t within = 0;
    CSystem* bar = FindSystemAt(x, within);
    if (!bar || m_staff < 0)
        return nullptr;
    CMeasure* measure = bar->GetMeasure(m_staff);
    if (!measure)
        return nullptr;
    position = PositionIn(*bar, within);
    return measure;
}

CVerticalEventChunk* CNiffPartBuilder::CreateVerticalEvent(std::int32_t x, bool grace) {
    std::int32_t position = 0;
    CMeasure* measure = MeasureAt(x, position);
    if (!measure)
        return nullptr;
    auto* event = new CVerticalEventChunk(m_recorder.NewObjectId());
    event->SetGrace(grace);
    event->SetPosition(position);
    event->AttachToMeasure(*measure);
    measure->SortChunks();
    return event;
}

// Uses the wanted voice when it is in range and free in this event, otherwise a free one, so the
// rest may end up in another voice than asked.
CRestChunk* CNiffPartBuilder::CreateRest(CVerticalEventChunk& event, int voice, int code, int dots) {
    auto rest = std::make_unique<CRestChunk>(m_recorder.NewObjectId(), code, dots);
    int slot = voice >= 0 && voice < CVerticalEventChunk::kVoiceSlots && event.IsVoiceFree(voice)
                   ? voice
                   : event.GetFreeVoice();
    // A rest whose voice is taken and finds no free slot stays out of the score.
    if (slot < 0 || !event.AddDurationChunk(*rest, slot))
        return nullptr;
    // The pointer is let go only after the event has accepted the rest; on the refusal above it
    // deletes the rest itself.
    return rest.release();
}

// Adds a chord to an event, in the wanted voice if that is free, and gathers it for beaming. Beams
// are made late: a group becomes a beam when a chord that does not join it arrives, or in Finish.
// Chords must therefore come in order along their staff and voice.
CStemChunk* CNiffPartBuilder::CreateStem(CVerticalEventChunk& event, int voice, int code, int dots, bool up,
                                         bool beamedFromLeft) {
    auto chord = std::make_unique<CStemChunk>(m_recorder.NewObjectId(), code, dots);
    int slot = voice >= 0 && voice < CVerticalEventChunk::kVoiceSlots && event.IsVoiceFree(voice)
                   ? voice
                   : event.GetFreeVoice();
    if (slot < 0 || !event.AddDurationChunk(*chord, slot))
        return nullptr;
    CStemChunk* made = chord.release();
    // The sign of the stem length is its direction, positive for up, so the size is taken first
    // and the sign set at the end. Grace chords get half the length, and none at all for codes up
    // to 2.
    std::int32_t length = std::abs(made->GetStemLength());
    if (event.IsGrace())
        length = code <= 2 ? 0 : length / 2;
    made->SetStemLength(up ? length : -length);
    // Beams: a chord beamed from the left joins the chord before it in its voice on the staff, when that one is
    // an eighth or shorter; any other chord ends the beam being gathered there.
    const int staff =
        made->GetMeasure() && made->GetMeasure()->GetStaff() ? made->GetMeasure()->GetStaff()->GetIndex() : -1;
    // The key takes the voice the chord really got, which can differ from the wanted one when that
    // was taken.
    const std::pair<int, int> key{staff, made->GetVoice()};
    auto& group = m_beams[key];
    // The chord before this one in its voice (rests passed over); grace chords beam among themselves.
    const CDurationChunk* previous = group.empty() ? nullptr : group.back();
    if (!event.IsGrace() && made->GetMeasure() && made->GetMeasure()->GetStaff()) {
        previous = made->GetMeasure()->GetStaff()->FindNextDurationChunk(*made, true);
        while (previous && !dynamic_cast<const CStemChunk*>(previous) && previous->GetMeasure())
            previous = previous->GetMeasure()->GetStaff()->FindNextDurationChunk(*previous, true);
    }
    // The chord found on the staff must also be the last one gathered: otherwise another chord
    // stands between them and the beam would skip it. Two chords of the same event are never
    // beamed together.
    if (!(beamedFromLeft && code >= 5 && previous && !group.empty() && group.back() == previous &&
          previous->GetDurationCode() >= 5 && previous->GetVerticalEvent() != &event)) {
        // With eighths A, B and C, where only B is beamed from the left, the arrival of C turns A
        // and B into a beam and C starts a new group. A group of one is dropped without a beam.
        if (group.size() >= 2 && group.front()->GetMeasure())
            CBeamChunkData::Create(*group.front()->GetMeasure()->GetStaff(), group, nullptr);
        group.clear();
    }
    group.push_back(made);
    return made;
}

CNoteChunk* CNiffPartBuilder::AddNote(CStemChunk& chord, std::int32_t staffPosition) {
    return chord.AddNewNote(m_recorder.NewObjectId(), staffPosition, 0);
}

void CNiffPartBuilder::CreateTie(CNoteChunk& note, bool hidden, bool below) {
    if (note.CanTieToNext())
        note.TieToNextWithUndo(&m_recorder, hidden, below);
}

// Joins two chords or rests of one staff, given in either order. Ends on different staves, the
// same chunk twice or an end outside a measure make no slur.
void CNiffPartBuilder::CreateSlur(CDurationChunk& first, CDurationChunk& last, bool below) {
    CDurationChunk* a = &first;
    CDurationChunk* b = &last;
    CMeasure* ma = a->GetMeasure();
    CMeasure* mb = b->GetMeasure();
    if (!ma || !mb || ma->GetStaff() != mb->GetStaff() || a == b)
        return;
    // Positions compare only within one bar, so the bar index decides first: position 10 of bar 3
    // is later than position 900 of bar 2.
    const auto later = [](CMeasure* m1, std::int32_t p1, CMeasure* m2, std::int32_t p2) {
        const int s1 = m1->GetSystem()->GetIndex();
        const int s2 = m2->GetSystem()->GetIndex();
        return s1 > s2 || (s1 == s2 && p1 > p2);
    };
    if (later(ma, a->GetPosition(), mb, b->GetPosition())) {
        std::swap(a, b);
        std::swap(ma, mb);
    }
    auto* slur = new CSlurChunkData(m_recorder.NewObjectId());
    slur->SetStaff(ma->GetStaff());
    slur->SetVoice(a->GetVoice());
    // The ends lie one unit outside the two chunks so that both fall within the span, and are held
    // between 0 and kSpan to stay in their bars.
    CreateSlurSpan(*slur, *ma, std::max(a->GetPosition() - 1, 0), *mb, std::min(b->GetPosition() + 1, kSpan));
    slur->PlaceAboveOrBelow(below, 0, 0);
}

void CNiffPartBuilder::CreateClef(std::int32_t x, std::int32_t kind, bool hidden) {
    std::int32_t position = 0;
    CMeasure* measure = MeasureAt(x, position);
    if (!measure || !CClefChunk::IsValidKind(kind))
        return;
    // A clef in the first fifth of a bar starts it, and the bar's content then starts at least three staff
    // spaces in, after the clef: what the file drew right of the clef comes after it in the bar.
    if (position < kSpan / 5) {
        position = 0;
        if (CSystem* bar = measure->GetSystem()) {
            const std::int64_t room = std::int64_t{3} * std::max(measure->GetParam(2), 0);
            // With a staff space of 240 the content starts at 720, but in a very narrow bar at
            // most one unit before its end, so that some room is left.
            const std::int64_t wanted = std::min<std::int64_t>(room, bar->GetNominalWidth() - 1);
            // The inset only grows, as the staves of the bar share it. Positions are worked out
            // from the inset in force when a symbol is made, so a bar's clefs must be made before
            // its notes.
            if (wanted > bar->GetLeftInset())
                bar->SetInsets(static_cast<std::int32_t>(wanted), bar->GetRightInset());
        }
    }
    auto* clef = new CClefChunk(m_recorder.NewObjectId());
    clef->SetClefKind(kind);
    clef->SetPosition(position);
    clef->SetHidden(hidden);
    clef->AttachToMeasure(*measure);
    measure->SortChunks();
    // The notes the clef governs are those of its staff up to the end of the line: the lines after it are read
    // later and take their clefs as they come, and Finish links the clefs of the whole staff. Going over the
    // whole staff for every clef would make a long file cost the square of its length.
    const CClefChunk* inForce = measure->GetClefCarriedIn();
    bool reached = false;
    for (CSystem* bar : LineBars()) {
        reached = reached || bar == measure->GetSystem();
        if (!reached)
            continue;
        // Each measure hands on the clef in force at its end, which is the one carried into the
        // next bar.
        if (CMeasure* each = bar->GetMeasure(m_staff))
            inForce = each->PropagateClef(inForce);
    }
}

// Here x only chooses the bar. A measure holds one key signature of its own, so a second one in
// the same bar changes the first instead of adding another.
void CNiffPartBuilder::CreateKeySignature(std::int32_t x, int kind, int count) {
    std::int32_t position = 0;
    CMeasure* measure = MeasureAt(x, position);
    if (!measure)
        return;
    CKeySignatureChunk* key = measure->OwnsKeySignature()
                                  ? measure->GetKeySignature()
                                  : CKeySignatureChunk::InsertAt(*measure, m_recorder.NewObjectId());
    if (key)
        key->SetKey(static_cast<std::uint8_t>(count), static_cast<std::uint8_t>(kind), false);
    measure->GetStaff()->RelinkKeySignatures();
}

// The signature belongs to the whole bar, so x only serves to find it. A numerator below 1 is
// ignored.
void CNiffPartBuilder::CreateTimeSignature(std::int32_t x, std::int32_t numerator, std::int32_t denominator) {
    std::int32_t position = 0;
    CMeasure* measure = MeasureAt(x, position);
    CSystem* system = measure ? measure->GetSystem() : nullptr;
    if (!system || numerator < 1)
        return;
    const CTimeSignatureChunk* current = system->GetTimeSignature();
    // The staves of one bar share its time signature: the first staff that names one sets it.
    if (current && current->IsFirstMeasure(*measure))
        return;
    auto* signature = new CTimeSignatureChunk(m_recorder.NewObjectId());
    signature->SetSignature(numerator, denominator, false);
    signature->AddMeasure(*measure);
    m_manager->PropagateTimeSignatures();
}

// Gives a span its two ends, each a chunk attached to its measure and known to the span. The
// callers here set the span's staff first, and the pieces are rebuilt last because they run
// between both ends.
void CNiffPartBuilder::AnchorSpan(CAnchoredSpanData& data, CMeasure& startMeasure, std::int32_t start,
                                  CMeasure& endMeasure, std::int32_t end) {
    for (const auto& [kind, measure, position] :
         {std::tuple{data.GetStartKind(), &startMeasure, start}, std::tuple{data.GetEndKind(), &endMeasure, end}}) {
        auto* anchor = new CLongChunkEnd(kind, m_recorder.NewObjectId());
        anchor->SetPosition(position);
        anchor->AttachToMeasure(*measure);
        measure->SortChunks();
        data.AttachAnchor(*anchor);
    }
    data.RebuildPieces();
}

CMeasure* CNiffPartBuilder::SpanEndAt(std::int32_t x, std::int32_t& position) const {
    if (CMeasure* measure = MeasureAt(x, position))
        return measure;
    // Past the end of the line: the end of its last bar.
    const std::vector<CSystem*> bars = LineBars();
    if (bars.empty() || m_staff < 0 || x < 0)
        return nullptr;
    position = kSpan;
    return bars.back()->GetMeasure(m_staff);
}

// Places a span between two distances on the selected staff. An end left of the start is taken as
// the start. When it returns false the span has not been touched and still belongs to the caller,
// which is why the callers release their pointer only on true.
bool CNiffPartBuilder::CreateSpan(CAnchoredSpanData& data, std::int32_t start, std::int32_t end) {
    std::int32_t from = 0;
    std::int32_t to = 0;
    CMeasure* first = MeasureAt(start, from);
    CMeasure* last = first ? SpanEndAt(std::max(start, end), to) : nullptr;
    if (!first || !last)
        return false;
    data.SetStaff(first->GetStaff());
    AnchorSpan(data, *first, from, *last, last == first ? std::max(to, from) : to);
    return true;
}

// Starts a tuplet around its first chord alone; ExtendTuplet then moves the end as further chords
// come. For a triplet `actual` is 3 and `normal` is 2.
void CNiffPartBuilder::CreateTuplet(std::int32_t id, int actual, int normal, bool hidden, CDurationChunk& first) {
    // An id may be used again later in the file. The old entry goes first, even if no new tuplet
    // is made, so that later chords cannot stretch a finished tuplet.
    m_tuplets.erase(id);
    CMeasure* measure = first.GetMeasure();
    if (!measure || actual < 1 || normal < 1)
        return;
    auto* tuplet = new CTupletChunkData(m_recorder.NewObjectId());
    tuplet->SetStaff(measure->GetStaff());
    tuplet->SetData(actual, normal, TupletRatioText(normal, actual));
    tuplet->SetVoice(first.GetVoice());
    tuplet->SetHidden(hidden);
    AnchorSpan(*tuplet, *measure, std::max(first.GetPosition() - 1, 0), *measure,
               std::min(first.GetPosition() + 1, kSpan));
    m_tuplets[id] = tuplet;
}

// Moves the end of an open tuplet just past the given chunk. An unknown id changes nothing.
void CNiffPartBuilder::ExtendTuplet(std::int32_t id, CDurationChunk& chunk) {
    const auto found = m_tuplets.find(id);
    CMeasure* measure = chunk.GetMeasure();
    if (found == m_tuplets.end() || !measure)
        return;
    CTupletChunkData& tuplet = *found->second;
    CLongChunkEnd* end = tuplet.GetEndAnchor();
    auto* endMeasure = end ? dynamic_cast<CMeasure*>(end->GetMeasure()) : nullptr;
    // A tuplet stays on its staff.
    if (!endMeasure || !endMeasure->GetSystem() || !measure->GetSystem() || tuplet.GetStaff() != measure->GetStaff())
        return;
    const std::int32_t to = std::min(chunk.GetPosition() + 1, kSpan);
    const int endBar = endMeasure->GetSystem()->GetIndex();
    const int bar = measure->GetSystem()->GetIndex();
    // The end only moves to the right. With the end at 301, a chord at 600 in the same bar moves
    // it to 601, while one at 200 leaves it alone.
    if (bar < endBar || (bar == endBar && to <= end->GetPosition()))
        return;
    if (endMeasure != measure)
        end->DetachFromMeasure(*endMeasure, false, nullptr);
    end->SetPosition(to);
    // The end has no measure here only if it was detached above because the chord is in a later
    // bar. Within the same bar it stays attached and only its order among the chunks can have
    // changed.
    if (!end->GetMeasure())
        end->AttachToMeasure(*measure);
    else
        measure->SortChunks();
    // The tuplet now covers more chords, so its links to them are renewed before the staff
    // rebuilds its markings.
    tuplet.Reassociate();
    if (CStaff* staff = measure->GetStaff())
        staff->RebuildSpanningMarkings();
}

// Creates a point symbol of kind TSymbol in the measure, lets `setup` fill in its values, and attaches it at
// `position`; nothing is created when there is no measure.
template <class TSymbol, class TSetup>
static void AttachNewPoint(CMeasure* measure, std::int32_t position, COperationRecorder& recorder, bool hidden,
                           TSetup setup) {
    // The callers pass on what MeasureAt returned without a check, so a symbol past the end of the
    // line is dropped here.
    if (!measure)
        return;
    auto* symbol = new TSymbol(recorder.NewObjectId());
    // The values are filled in before the symbol is attached, so the measure never holds a
    // half-made one.
    setup(*symbol);
    symbol->SetHidden(hidden);
    symbol->SetPosition(position);
    symbol->AttachToMeasure(*measure);
    measure->SortChunks();
}

void CNiffPartBuilder::CreateDynamic(std::int32_t x, int kind, bool hidden) {
    std::int32_t position = 0;
    CMeasure* measure = MeasureAt(x, position);
    AttachNewPoint<CDynaSymbolChunk>(measure, position, m_recorder, hidden,
                                     [kind](CDynaSymbolChunk& mark) { mark.SetNumber(kind); });
}

void CNiffPartBuilder::CreateTempoWord(std::int32_t x, int word, bool hidden) {
    std::int32_t position = 0;
    CMeasure* measure = MeasureAt(x, position);
    AttachNewPoint<CTempoSymbolChunk>(measure, position, m_recorder, hidden,
                                      [word](CTempoSymbolChunk& tempo) { tempo.SetNumber(word); });
}

void CNiffPartBuilder::CreateTempoMark(std::int32_t x, int value, int dots, int beatsPerMinute, bool hidden) {
    std::int32_t position = 0;
    CMeasure* measure = MeasureAt(x, position);
    AttachNewPoint<CTempoMarkChunk>(measure, position, m_recorder, hidden, [&](CTempoMarkChunk& mark) {
        mark.SetData({value, dots, beatsPerMinute, !hidden});
    });
}

void CNiffPartBuilder::CreateBreath(std::int32_t x, bool hidden) {
    std::int32_t position = 0;
    CMeasure* measure = MeasureAt(x, position);
    AttachNewPoint<CBreathChunk>(measure, position, m_recorder, hidden, [](CBreathChunk&) {});
}

void CNiffPartBuilder::CreatePedal(std::int32_t x, int kind, bool hidden) {
    std::int32_t position = 0;
    CMeasure* measure = MeasureAt(x, position);
    AttachNewPoint<CPedalChunk>(measure, position, m_recorder, hidden,
                                [kind](CPedalChunk& pedal) { pedal.SetNumber(kind); });
}

// Fingers count from 1 but are stored from 0 in a rehearsal chunk, so finger 1 becomes number 0.
// Numbers outside the chunk's range are dropped.
void CNiffPartBuilder::CreateFingering(std::int32_t x, int number, bool hidden) {
    std::int32_t position = 0;
    CMeasure* measure = MeasureAt(x, position);
    if (number < 1 || number - 1 > CRehearsalChunk::kMaxNumber)
        return;
    AttachNewPoint<CRehearsalChunk>(measure, position, m_recorder, hidden,
                                    [number](CRehearsalChunk& finger) { finger.SetNumber(number - 1); });
}

void CNiffPartBuilder::SetMeasureRepeat(std::int32_t x) {
    std::int32_t position = 0;
    if (CMeasure* measure = MeasureAt(x, position))
        measure->SetRepeatLast(true);
}

// A jump hangs on a barline, not at a position: one in the first half of a bar goes to the start
// barline, one at the middle or later to the end barline.
void CNiffPartBuilder::CreateJump(std::int32_t x, int type, bool hidden) {
    std::int32_t position = 0;
    CMeasure* measure = MeasureAt(x, position);
    CSystem* bar = measure ? measure->GetSystem() : nullptr;
    CBarlineChunk* barline = bar ? (position < kSpan / 2 ? bar->GetStartBarline() : bar->GetEndBarline()) : nullptr;
    if (!barline)
        return;
    auto* jump = new CJumpChunk(m_recorder.NewObjectId());
    jump->SetJumpType(type);
    jump->SetHidden(hidden);
    barline->AddJump(jump);
}

// The hairpin is deleted on return unless its span could be placed; once placed, the score holds
// it and the pointer is released.
void CNiffPartBuilder::CreateHairpin(std::int32_t start, std::int32_t end, int kind, bool hidden) {
    auto hairpin = std::make_unique<CHairpinChunkData>(m_recorder.NewObjectId());
    hairpin->SetSubtype(kind);
    hairpin->SetHidden(hidden);
    if (CreateHairpinSpan(*hairpin, start, end))
        hairpin.release();
}

void CNiffPartBuilder::CreateOctaveLine(std::int32_t start, std::int32_t end, int kind, bool hidden) {
    auto line = std::make_unique<CAll8ChunkData>(m_recorder.NewObjectId());
    line->SetSubtype(kind);
    line->SetHidden(hidden);
    if (CreateSpan(*line, start, end))
        line.release();
}

void CNiffPartBuilder::CreateTrill(std::int32_t start, std::int32_t end, int accidental, bool hidden) {
    auto trill = std::make_unique<CTrillChunkData>(m_recorder.NewObjectId());
    trill->SetAccidental(accidental);
    trill->SetHidden(hidden);
    if (CreateSpan(*trill, start, end))
        trill.release();
}

// The mark has a start but no end, so it is given a length of six staff spaces: with a space of
// 240, one at 1000 runs to 2440. The sum is made in 64 bits and capped so that it cannot overflow.
void CNiffPartBuilder::CreateAccelerando(std::int32_t x, int kind) {
    std::int32_t position = 0;
    const CMeasure* measure = MeasureAt(x, position);
    if (!measure)
        return;
    auto span = std::make_unique<CAccelerandoChunkData>(m_recorder.NewObjectId());
    span->SetSubtype(kind);
    const std::int64_t space = std::max<std::int32_t>(measure->GetParam(2), 1);
    if (CreateSpan(*span, x, static_cast<std::int32_t>(std::min<std::int64_t>(x + 6 * space, INT32_MAX))))
        span.release();
}

// The word also comes without an end and is given the rest of its bar. The measure is known by
// then, so placing it cannot fail as CreateSpan can.
void CNiffPartBuilder::CreateCrescendoWord(std::int32_t x, int kind) {
    std::int32_t from = 0;
    CMeasure* measure = MeasureAt(x, from);
    if (!measure)
        return;
    auto* word = new CCrescendoChunkData(m_recorder.NewObjectId());
    word->SetSubtype(kind);
    word->SetStaff(measure->GetStaff());
    AnchorSpan(*word, *measure, from, *measure, kSpan);
}

// Completes the part after the last symbol; nothing should be created after it, as the recorder's
// step is then closed.
void CNiffPartBuilder::Finish() {
    if (m_finished)
        return;
    m_finished = true;
    // The last group of each voice is still open, because CreateStem closes a group only when
    // another chord follows.
    for (auto& [key, group] : m_beams)
        if (group.size() >= 2 && group.front()->GetMeasure())
            CBeamChunkData::Create(*group.front()->GetMeasure()->GetStaff(), group, nullptr);
    m_beams.clear();
    m_manager->RenumberMeasures();
    m_manager->PropagateTimeSignatures();
    for (int s = 0; s < m_manager->GetStaffCount(); ++s) {
        CStaff& staff = *m_manager->GetStaff(s);
        // While reading, clefs were carried only to the end of their line, so the links across
        // lines are made here.
        staff.RelinkClefs();
        staff.RelinkKeySignatures();
        for (CMeasure* measure : staff.GetMeasures()) {
            if (!measure)
                continue;
            // Events left without a chord or rest, for instance when no voice was free, are
            // removed before the times are worked out from the sorted chunks.
            measure->RemoveEmptyVerticalEventsDirect();
            measure->SortChunks();
            measure->RecalcEventTimes(false);
        }
    }
    {
        // Each signature removed would recompute the pitches of its whole staff; they are recomputed once.
        const CPitchDeferralPass deferral(*m_manager);
        // Done after the relinking above, since whether a signature or clef is superfluous depends
        // on the one in force before it. The removals go through the recorder and so must come
        // before its step ends.
        m_part.RemoveRedundantKeySignatures(&m_recorder);
        m_part.RemoveUselessClefs(&m_recorder);
    }
    m_appendPass.reset();
    m_recorder.End();
    // Pages are laid out last, when bars, widths and symbols are final; a part without a score has
    // no pages to lay out.
    if (m_score)
        m_score->Repaginate();
}

}  // namespace corv
