// The symbols of old documents: each record of a staff block becomes its score object, built in record order so
// that a record can continue what an earlier one began (the note of the last chord, the beam of a link number).
// Every object goes to the load list with the references the common load links it by.

#include "model/CLegacyDizReader.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/CDizReadStream.h"
#include "base/KindCode.h"
#include "base/ScoreKinds.h"
#include "doctables/CETextStyleMgr.h"
#include "model/CLongChunkEnd.h"
#include "model/CMeasure.h"
#include "model/CScore.h"
#include "model/CStaff.h"
#include "model/CSystem.h"
#include "model/CTextData.h"
#include "model/LegacyRecordKinds.h"
#include "platform/CodePage.h"
#include "spans/CAccelerandoChunkData.h"
#include "spans/CAll8ChunkData.h"
#include "spans/CBeamChunkData.h"
#include "spans/CDynamicsChunkData.h"
#include "spans/CLongPedalChunkData.h"
#include "spans/CSlurChunkData.h"
#include "spans/CTieChunkData.h"
#include "spans/CTrillChunkData.h"
#include "spans/CTupletChunkData.h"
#include "symbols/CArpeggioChunk.h"
#include "symbols/CBarlineChunk.h"
#include "symbols/CBreathChunk.h"
#include "symbols/CClefChunk.h"
#include "symbols/CDynaSymbolChunk.h"
#include "symbols/CGuitarChordChunk.h"
#include "symbols/CJumpChunk.h"
#include "symbols/CKeySignatureChunk.h"
#include "symbols/CLyricItem.h"
#include "symbols/CNoteChunk.h"
#include "symbols/CPedalBaseChunk.h"
#include "symbols/CRehearsalChunk.h"
#include "symbols/CRestChunk.h"
#include "symbols/CStemChunk.h"
#include "symbols/CTempoMarkChunk.h"
#include "symbols/CTempoSymbolChunk.h"
#include "symbols/CTextChunk.h"
#include "symbols/CTimeSignatureChunk.h"
#include "symbols/CVerticalEventChunk.h"

namespace corv {

using legacy::KindIs;
using legacy::SpanPosition;
using legacy::StaffPosition;

namespace {

constexpr int kPedalFieldsVersion = 275;  // "ped~" builds nothing from here on
constexpr int kOwnStylesVersion = 298;    // text style indexes count the three later styles from here on
// A "repe" record of this type sets a flag on the measure itself in BuildJump; the other types
// become a jump chunk hung on a barline.
constexpr int kRepeatLastJump = 10;
constexpr std::uint32_t kSlurRecord = MakeKind("slur");

// The chord's articulation record from the legacy bytes A..F: each entry 255 (above) or 1 (below) when its
// bits say so.
CStemArticulations LegacyArticulations(const std::uint8_t (&bytes)[6]) {
    const std::uint8_t a = bytes[0], b = bytes[1], c = bytes[2], d = bytes[3], e = bytes[4], f = bytes[5];
    // The bit `high` says whether the mark is there and the bit below it picks the side. With high
    // 7, 0x80 gives 255, 0xC0 gives 1, and 0x40 gives 0, because a side without its mark counts
    // for nothing.
    const auto pair = [](std::uint8_t value, int high) -> std::uint8_t {
        if ((value & (1 << high)) == 0)
            return 0;
        return (value & (1 << (high - 1))) != 0 ? 1 : 255;
    };
    // Reads the top two bits as one number; the outcome is that of `pair` at bit 7, so 2 is above,
    // 3 is below, and 0 or 1 is no mark.
    const auto field = [](std::uint8_t value) -> std::uint8_t {
        const int top = value >> 6;
        return top == 3 ? 1 : (top == 2 ? 255 : 0);
    };
    CStemArticulations articulations;
    auto& out = articulations.bytes;
    out[0] = pair(a, 7);
    out[1] = pair(a, 3);
    out[2] = pair(a, 1);
    out[3] = pair(d, 7);
    out[4] = pair(a, 5);
    out[5] = field(b);
    out[6] = field(c);
    out[7] = static_cast<std::uint8_t>(f & 7);
    // The last two entries do not follow the above/below scheme: this one keeps a number from 0 to
    // 7, and the next one uses 254 or 255, where bit 0x40 wins when both bits are set.
    out[8] = (e & 0x40) != 0 ? 254 : ((e & 0x80) != 0 ? 255 : 0);
    return articulations;
}

// Does not check its range: the caller must know that at and at + 1 both lie inside the area. The
// bytes 0x34 0x12 give 0x1234.
int LittleEndian16(const std::vector<std::uint8_t>& area, int at) {
    return area[static_cast<std::size_t>(at)] | (area[static_cast<std::size_t>(at) + 1] << 8);
}

// The nearest integer for v >= 0 (halves going up), v truncated toward zero below 0.
std::int32_t RoundUpOrTruncate(double v) {
    // The two signs are treated differently on purpose of the formula: 2.5 gives 3, while -2.7
    // gives -2. Plain rounding would shift some curve points by a unit.
    return static_cast<std::int32_t>(v >= 0 ? std::floor(v + 0.5) : std::trunc(v));
}

// A coordinate cut to 16 bits and sign-extended, as the old layout stored it.
std::int32_t Cut16(double v) {
    // Values beyond 16 bits wrap instead of being clamped: 40000 comes out as -25536. The step
    // through 64 bits keeps the cut well defined for coordinates that do not fit 16 bits.
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(static_cast<std::int64_t>(std::trunc(v)) & 0xFFFF));
}

}  // namespace

// The x by which a symbol finds its measure and position. Chord names and jumps count from the
// middle of their rectangle (left 100, right 160 gives 130), tempo marks and texts from the left
// edge, the rest from left plus their own offset. The sum is made in 64 bits so that it cannot
// overflow.
std::int32_t CLegacyDizReader::SymbolX(const TRecord& r) {
    if (KindIs(r.kind, {"guch", "repe"}))
        return static_cast<std::int32_t>((static_cast<std::int64_t>(r.left) + r.right) / 2);
    if (KindIs(r.kind, {"temk", "text"}))
        return r.left;
    return r.left + r.xOffset;
}

// Writes the membership on both sides as ids, which the common load turns into links later. The
// position is stored as given, so a caller whose value may leave the measure's range has to clamp
// it first, as MakeAnchorAt and PlaceTupletEnds do.
void CLegacyDizReader::Enter(CMeasureChunk& chunk, CMeasure& measure, std::int32_t position, bool hidden) {
    chunk.SetPosition(position);
    chunk.SetOwnerReference(measure.GetId());
    measure.AddChunkReference(chunk.GetId());
    chunk.SetHidden(hidden);
}

// Dispatches one record by its kind. What it builds may depend on m_event, m_stem and m_note,
// which earlier records left behind, so the records must come in file order: event, then stem,
// then notes, with ties and beams after the note or stem they belong to.
void CLegacyDizReader::BuildSymbol(const TRecord& r, int staffIndex, std::int32_t space) {
    const std::uint32_t k = r.kind;
    const bool hidden = (r.flags & 2) != 0;
    const std::int32_t x = SymbolX(r);
    CMeasure* measure = nullptr;
    std::int32_t position = 0;
    std::int32_t xInSystem = 0;
    // Placing comes before the kind is looked at, so a record that falls on no system builds
    // nothing, even if its kind would hang on the current event or chord rather than on a
    // position.
    const bool placed = Place(x, staffIndex, measure, position, xInSystem);
    // Takes the symbol's right edge in the system's coordinates. For these kinds x is left +
    // xOffset, so right - left - xOffset is what remains to the right of it: left 100, offset 10
    // and right 130 add 20. A measure keeps the largest edge of its clef, key and time signature.
    const auto raiseInset = [&] {
        const std::int32_t edge = xInSystem + (r.right - r.left - r.xOffset);
        std::int32_t& inset = m_leftInsets[measure];
        inset = std::max(inset, edge);
    };
    if (!placed) {
        m_skipped.push_back("symbol " + KindToString(k) + " of a line without a system");
        return;
    }
    if (KindIs(k, {"clef"})) {
        auto* clef = Make(new CClefChunk(NextId()));
        clef->SetClefKind(r.type & 0x7F);
        // Bit 0x80 marks a clef that stands at its own place in the bar; without it the clef goes
        // to position 0 and its width counts toward the measure's left inset. Type 0x83 is clef
        // kind 3 at the position found from its x.
        if ((r.type & 0x80) != 0) {
            Enter(*clef, *measure, position, hidden);
        } else {
            Enter(*clef, *measure, 0, hidden);
            raiseInset();
        }
    } else if (KindIs(k, {"kysg"})) {
        // Raised before the check for a second signature, so a repeated record still claims its
        // width although it builds no symbol.
        raiseInset();
        if (measure->HasKeySignatureReference())
            return;  // one key signature per bar
        auto* signature = Make(new CKeySignatureChunk(NextId()));
        signature->SetKey(static_cast<std::uint8_t>(r.numerator), r.type == 16 ? 0x80 : 0x20, true);
        signature->SetHidden(hidden);
        measure->SetKeySignatureReference(signature->GetId());
    } else if (KindIs(k, {"tmsg"})) {
        raiseInset();
        // The time signature belongs to the system, while each staff may bring its own record. The
        // first one is taken; a later one only widens the inset of its own staff's measure.
        CSystem* system = LineSystemOf(measure, staffIndex);
        if (!system || system->HasTimeSignatureReference())
            return;
        // A numerator of 0 keeps the metre's sign in the denominator byte.
        const int numerator = r.numerator == 0 ? r.denominator : r.numerator;
        // A record of 0 over 7 is thus handed on as 7 over 0, and the validity check sees that
        // swapped form.
        const int denominator = r.numerator == 0 ? 0 : r.denominator;
        // A metre no signature can hold is damage, as it is in a current file.
        if (!CTimeSignatureChunk::IsValidSignature(numerator, denominator)) {
            m_in.MarkDamaged();
            return;
        }
        auto* signature = Make(new CTimeSignatureChunk(NextId()));
        signature->SetSignature(numerator, denominator, false);
        signature->SetHidden(hidden);
        system->SetTimeSignatureReference(signature->GetId());
    } else if (KindIs(k, {"vrte", "grcn"})) {
        // This event becomes the owner of the stems, lyrics, arpeggios and tuplets that follow,
        // until the next event record. The voice flags start afresh with it, since they tell which
        // of this event's voices are taken.
        auto* event = Make(new CVerticalEventChunk(NextId()));
        Enter(*event, *measure, position, false);
        event->SetGrace(KindIs(k, {"grcn"}));
        m_event = event;
        m_eventMeasure = measure;
        m_eventVoices = {};
        if (r.lyricOffset != 0)
            BuildLyrics(r.lyricOffset);
    } else if (KindIs(k, {"stem"})) {
        BuildStem(r, staffIndex, space);
    } else if (KindIs(k, {"not~"})) {
        // There is no current stem after a rest or after a chord refused for its voice; their note
        // records are dropped here instead of joining an earlier chord.
        if (!m_stem)
            return;
        // A step of 0x80 gives 0x8000 and, with the bit 0x80000 that rests and arpeggio ranges
        // also carry, 0x88000.
        auto* note =
            Make(new CNoteChunk(NextId(), ((r.step + 0x7F80) | 0x80000), static_cast<std::uint8_t>(r.accidental)));
        note->SetOwnerReference(m_stem->GetId());
        m_stem->AddNoteReference(note->GetId());
        m_note = note;
    } else if (KindIs(k, {"dyns", "temp", "temk", "brth", "fing", "pedl", "guch", "text"})) {
        BuildMeasureSymbol(r, *measure, position, space);
    } else if (KindIs(k, {"repe"})) {
        BuildJump(r, *measure, position, staffIndex);
    } else if (KindIs(k, {"dyna", "cres", "all8", "acct", "ritt", "tril", "slur"})) {
        BuildSpan(r, staffIndex, space);
    } else if (KindIs(k, {"tieb", "tie-"})) {
        BuildTie(r, staffIndex);
    } else if (KindIs(k, {"beam", "bea~"})) {
        BuildBeam(r, staffIndex, space);
    } else if (KindIs(k, {"tupl", "tup~"})) {
        BuildTuplet(r, staffIndex, space);
    } else if (KindIs(k, {"arpg"})) {
        BuildArpeggio(r, space);
    } else if (KindIs(k, {"pedd", "ped^"}) || (KindIs(k, {"ped~"}) && m_version < kPedalFieldsVersion)) {
        BuildPedalLine(r, staffIndex, space);
    } else {
        // An unknown kind is only listed as skipped and does not mark the file as damaged. From
        // kPedalFieldsVersion on, "ped~" ends up here as well.
        m_skipped.push_back(KindToString(k));
    }
}

// The rows of measures and the list of systems run in parallel: the measure's index in its staff's
// row is the index of its system. Null when the row does not hold the measure.
CSystem* CLegacyDizReader::LineSystemOf(const CMeasure* measure, int staffIndex) const {
    const auto& row = m_measureRows[static_cast<std::size_t>(staffIndex)];
    const auto found = std::find(row.begin(), row.end(), measure);
    return found == row.end() ? nullptr : m_lineSystems[static_cast<std::size_t>(found - row.begin())];
}

void CLegacyDizReader::BuildStem(const TRecord& r, int staffIndex, std::int32_t space) {
    if (!m_event)
        return;
    // The count is stored on the system and no rest chunk is made. A code of 140 gives 140 & 0x7F
    // = 12 bars.
    if (r.stemFlags == 0 && r.code >= 10) {
        // A rest of ten or more is a multi-measure rest: the bar count in the low seven bits.
        if (CSystem* system = LineSystemOf(m_eventMeasure, staffIndex))
            system->SetMultiRestCount(r.code & 0x7F);
        return;
    }
    // A note value outside the table, or more dots than a value takes, is damage, as it is in a current file:
    // a chord or rest without a length would stand at one place with every symbol after it.
    if (!CDurationChunk::IsValidCode(r.code) || r.dots > CDurationChunk::kMaxDots) {
        m_in.MarkDamaged();
        return;
    }
    // The event holds one chunk per voice; a second one in the same voice would belong to nothing.
    const int voice = std::max(r.voice, 0);
    if (m_eventVoices[static_cast<std::size_t>(voice)]) {
        m_skipped.push_back("second chord in one voice");
        // Clearing the stem and note makes the records that belong to the refused chord (its
        // notes, ties and beam membership) fall away; otherwise they would be added to the chord
        // before it.
        m_stem = nullptr;
        m_note = nullptr;
        return;
    }
    m_eventVoices[static_cast<std::size_t>(voice)] = true;
    // A tie record needs a note of this chord, so the note of the chord before must not stay
    // current.
    m_note = nullptr;
    const std::uint8_t e = r.articulation[4];
    // Bit 2 says there is a fermata and bit 1 turns it to the other side, giving 255 or 1.
    // SetFermata below gets the value as a signed byte, so 255 arrives there as -1.
    const int fermata = (e & 3) == 3 ? 1 : ((e & 2) != 0 ? 255 : 0);
    CDurationChunk* chunk = nullptr;
    if (r.stemFlags == 0) {
        auto* rest = Make(new CRestChunk(NextId(), r.code, r.dots));
        // From code 4 on, a rest is measured at the middle of its rectangle; the lower codes are
        // measured at the bottom edge.
        const std::int32_t y = r.code >= 4 ? (r.top + r.bottom) / 2 : r.bottom;
        // Turns 512 units a space into two steps a space, going up only from a remainder of 137.
        // With a space of 100, y 200 gives 0x800400 and then step 0x8004. y 240 gives 0x8003,
        // which the next test draws back to 0x8004, so a rest one step off the middle sits exactly
        // on it.
        std::int32_t step = (StaffPosition(y, space) + 0x77) >> 8;
        if (step >= 0x8003 && step <= 0x8005)
            step = 0x8004;
        rest->SetBasePitch(step | 0x80000);
        chunk = rest;
        // Without a current stem, following note and beam records pass the rest by, and a tuplet
        // begun here takes no voice from a chord.
        m_stem = nullptr;
    } else {
        auto* stem = Make(new CStemChunk(NextId(), r.code, r.dots));
        stem->SetArticulations(LegacyArticulations(r.articulation));
        // Grace chords have shorter stems; a chord whose record does not keep its direction points down.
        if (m_event->IsGrace())
            stem->SetStemLength(stem->GetStemLength() * 3 / 4);
        // A negative length points the stem down. The sign is set after the grace chord's
        // shortening, so that a downward grace stem keeps its reduced length.
        if ((r.stemFlags & 8) == 0)
            stem->SetStemLength(-stem->GetStoredStemLength());
        m_stem = stem;
        // Kept as a copy because BuildBeam later needs this record's rectangle and direction bit,
        // when only the beam record is at hand.
        m_stemRecord = r;
        chunk = stem;
    }
    chunk->SetVoiceIndex(voice);
    chunk->SetFermata(static_cast<std::int8_t>(fermata));
    chunk->SetHidden((r.flags & 2) != 0);
    // A chord or rest is owned by its vertical event and not entered in the measure: it is reached
    // through the event's voice slot and takes its position from there.
    chunk->SetOwnerReference(m_event->GetId());
    m_event->SetVoiceReference(chunk->GetId(), voice);
}

// Each branch only picks and fills the chunk; the height, position and hidden flag are set once at
// the end for all kinds. The text branch checks its bytes before it makes the chunk, so a bad text
// leaves no half-built object in the load list.
void CLegacyDizReader::BuildMeasureSymbol(const TRecord& r, CMeasure& measure, std::int32_t position,
                                          std::int32_t space) {
    const std::uint32_t k = r.kind;
    const bool hidden = (r.flags & 2) != 0;
    auto vertical = static_cast<std::uint32_t>(StaffPosition(KindIs(k, {"text"}) ? r.top : r.bottom, space));
    // The old layout has no staff flag in a symbol's vertical field; such a field means the symbol's own staff,
    // as it does when a current file holds one.
    if ((vertical & CMeasureSimplePosChunk::kStaffFlagMask) == 0)
        vertical |= CMeasureSimplePosChunk::kOwnStaff;
    CMeasureSimplePosChunk* chunk = nullptr;
    if (KindIs(k, {"dyns"})) {
        auto* dynamic = Make(new CDynaSymbolChunk(NextId()));
        dynamic->SetDynamicKind(r.type);
        chunk = dynamic;
    } else if (KindIs(k, {"temp"})) {
        auto* word = Make(new CTempoSymbolChunk(NextId()));
        word->SetWord(r.type);
        chunk = word;
    } else if (KindIs(k, {"temk"})) {
        auto* mark = Make(new CTempoMarkChunk(NextId()));
        TTempoMarkData data;
        // The type packs two values: the low byte is the beat value and the next byte the dots, so
        // 0x0104 is beat value 4 with one dot.
        data.beatValue = r.type & 0xFF;
        data.dots = (r.type >> 8) & 0xFF;
        data.beatsPerMinute = r.numerator;
        data.display = true;
        mark->SetData(data);
        chunk = mark;
    } else if (KindIs(k, {"brth"})) {
        chunk = Make(new CBreathChunk(NextId()));
    } else if (KindIs(k, {"fing"})) {
        auto* rehearsal = Make(new CRehearsalChunk(NextId()));
        // The record counts from 1 and the chunk from 0.
        rehearsal->SetNumber(r.type - 1);
        chunk = rehearsal;
    } else if (KindIs(k, {"pedl"})) {
        auto* pedal = Make(new CPedalChunk(NextId()));
        pedal->SetPedalKind(r.type);
        chunk = pedal;
    } else if (KindIs(k, {"guch"})) {
        auto* chord = Make(new CGuitarChordChunk(NextId()));
        chord->SetChord(r.chord, 0);
        chunk = chord;
    } else {
        // A text entry: its distance back to the text (16 bits, little-endian), then its style. Entries outside
        // the staff block's text area are damage the old program never guarded against: the text is left out.
        const int length = static_cast<int>(m_textArea.size());
        // The offset counts back from the end of the text area. With 200 bytes and an offset of 40
        // the entry is at 160; a stored distance of 56 then puts the text at 160 - 56 + 6 = 110.
        // An entry whose four bytes do not fit gives -1.
        const int at = length - r.textOffset;
        const int start = at >= 0 && at + 4 <= length ? at - LittleEndian16(m_textArea, at) + 6 : -1;
        if (start < 0 || start >= length) {
            m_skipped.push_back("text outside its text area");
            return;
        }
        int style = LittleEndian16(m_textArea, at + 2);
        if (m_version < kOwnStylesVersion && style >= 2)
            style += 3;  // the three styles of slots 2..4 came later
        // Tested after the shift above, so that it judges the index as the current table counts
        // it; an index past the end falls back to style 0.
        if (style >= m_score.GetTextStyles().GetSize())
            style = 0;
        const auto* first = reinterpret_cast<const char*>(m_textArea.data()) + start;
        // The text ends at its first zero byte or at the end of the area, so a last text without a
        // terminator is still read within bounds.
        const std::string_view stored(first, strnlen(first, static_cast<std::size_t>(length - start)));
        CTextData text;
        text.Assign(ConvertCodePage(stored, kCodePageWindows1252, kCodePageUtf8), style);
        auto* textChunk = Make(new CTextChunk(NextId()));
        textChunk->SetTextData(text);
        chunk = textChunk;
    }
    chunk->SetPitch(vertical);
    Enter(*chunk, measure, position, hidden);
}

// Hangs the jump on one of the two barlines of the bar. Only the half of the bar in which the
// sign's middle lies matters; the exact position is not kept in the jump.
void CLegacyDizReader::BuildJump(const TRecord& r, CMeasure& measure, std::int32_t position, int staffIndex) {
    if (r.type == kRepeatLastJump) {
        measure.SetRepeatLast(true);
        return;
    }
    const CSystem* system = LineSystemOf(&measure, staffIndex);
    const auto found = std::find(m_lineSystems.begin(), m_lineSystems.end(), system);
    if (found == m_lineSystems.end())
        return;
    const auto index = static_cast<std::size_t>(found - m_lineSystems.begin());
    // A bar spans 0 to 0x8000, so 0x3FFF still picks the start barline and 0x4000 the end one.
    CBarlineChunk* barline = position < 0x4000 ? m_startBarlines[index] : m_endBarlines[index];
    if (!barline) {
        m_skipped.push_back("jump at a bar without its barline");
        return;
    }
    auto* jump = Make(new CJumpChunk(NextId()));
    jump->SetJumpType(r.type);
    jump->SetHidden((r.flags & 2) != 0);
    jump->SetBarlineReference(barline->GetId());
    barline->AddJumpReference(jump->GetId());
}

// The staff and the marking name each other by id; the staff's list is what holds a marking, while
// its anchors are entered in measures.
void CLegacyDizReader::PutOnStaff(CLongChunkData& data, int staffIndex) {
    CStaff* staff = m_staves[static_cast<std::size_t>(staffIndex)];
    data.SetStaffReference(staff->GetId());
    staff->AddSpanningReference(data.GetId());
}

// The position is clamped here because callers may ask for one just outside the bar: a tuplet
// whose first event is at 0 asks for -1 and gets 0. Pedal steps need their own class; the other
// kinds share one class and differ by the kind code.
CLongChunkEnd* CLegacyDizReader::MakeAnchorAt(std::uint32_t kind, CMeasure& measure, std::int32_t position) {
    CLongChunkEnd* anchor =
        kind == kLongPedalStepKind ? Make(new CLongPedalStepChunk(NextId())) : Make(new CLongChunkEnd(kind, NextId()));
    Enter(*anchor, measure, std::clamp<std::int32_t>(position, 0, CMeasureChunk::kMaxPosition), false);
    return anchor;
}

CLongChunkEnd* CLegacyDizReader::MakeAnchor(std::uint32_t kind, std::int32_t x, int staffIndex) {
    CMeasure* measure = nullptr;
    std::int32_t position = 0;
    std::int32_t xInSystem = 0;
    if (!Place(x, staffIndex, measure, position, xInSystem))
        return nullptr;
    return MakeAnchorAt(kind, *measure, position);
}

// Each branch makes the marking's data and names the kinds of its two anchors; the shared part
// below puts it on the staff, sets height and voice, and links it with the anchors.
void CLegacyDizReader::BuildSpan(const TRecord& r, int staffIndex, std::int32_t space) {
    const std::uint32_t k = r.kind;
    CLongChunkData* data = nullptr;
    std::uint32_t startKind = 0;
    std::uint32_t endKind = 0;
    std::int32_t y = r.bottom;
    bool voiced = true;
    if (KindIs(k, {"dyna"})) {
        auto* hairpin = Make(new CHairpinChunkData(NextId()));
        hairpin->SetSubtype(r.type == 1 ? 1 : 2);
        data = hairpin;
        startKind = kHairpinStartKind;
        endKind = kHairpinEndKind;
        // A hairpin is placed by the middle of its rectangle; the word and line markings keep the
        // bottom edge set above.
        y = (r.top + r.bottom) / 2;
    } else if (KindIs(k, {"cres"})) {
        auto* words = Make(new CCrescendoChunkData(NextId()));
        words->SetSubtype(r.type == 1 ? 1 : 2);
        data = words;
        startKind = kCrescendoStartKind;
        endKind = kCrescendoEndKind;
    } else if (KindIs(k, {"all8"})) {
        auto* octave = Make(new CAll8ChunkData(NextId()));
        octave->SetSubtype(r.type == 4096 ? 5 : 6);
        data = octave;
        startKind = kOctaveLineStartKind;
        endKind = kOctaveLineEndKind;
    } else if (KindIs(k, {"acct", "ritt"})) {
        auto* tempo = Make(new CAccelerandoChunkData(NextId()));
        tempo->SetSubtype(KindIs(k, {"ritt"}) ? 9 : (r.type == 4 ? 3 : 4));
        data = tempo;
        startKind = kAccelerandoStartKind;
        endKind = kAccelerandoEndKind;
        // A tempo marking holds for no single voice, so the record's voice is not passed on.
        voiced = false;
    } else if (KindIs(k, {"tril"})) {
        auto* trill = Make(new CTrillChunkData(NextId()));
        const int accidental = r.type == 1 ? 0 : r.type == 2 ? 0x80 : r.type == 4 ? 0x20 : r.type == 6 ? 0x08 : 0;
        trill->SetAccidental(accidental);
        data = trill;
        startKind = kTrillStartKind;
        endKind = kTrillEndKind;
    } else {
        auto* slur = Make(new CSlurChunkData(NextId()));
        // The slur's ends are heights on the staff, and its two inner points are offsets from the
        // end next to them: point 1 from point 0, point 2 from point 3. The own-staff flag cancels
        // in the differences. With a space of 100, ends at y 0 and a control at y -100 give an
        // offset of 512, one space up.
        const auto q = [&](int point) { return SpanPosition(r.points[point][1], space); };
        slur->SetPoint(0, {0, q(0)});
        slur->SetPoint(1, {r.points[1][0] - r.points[0][0], q(1) - q(0)});
        slur->SetPoint(2, {r.points[3][0] - r.points[2][0], q(2) - q(3)});
        slur->SetPoint(3, {0, q(3)});
        data = slur;
        startKind = kSlurStartKind;
        endKind = kSlurEndKind;
    }
    PutOnStaff(*data, staffIndex);
    // A slur has its heights in its four points and needs no common one.
    if (k != kSlurRecord)
        data->SetBasePitch(SpanPosition(y, space));
    if (voiced)
        data->SetVoice(r.voice);
    data->SetHidden((r.flags & 2) != 0);
    // A slur starts a staff space before its record's rectangle.
    const std::int32_t startX = k == kSlurRecord ? r.left - space : r.left;
    CLongChunkEnd* first = MakeAnchor(startKind, startX, staffIndex);
    CLongChunkEnd* last = MakeAnchor(endKind, r.right, staffIndex);
    if (!first || !last)
        return;
    first->SetDataReference(data->GetId());
    last->SetDataReference(data->GetId());
    data->SetAnchorReferences(first->GetId(), last->GetId());
}

void CLegacyDizReader::BuildTie(const TRecord& r, int staffIndex) {
    if (!m_note)
        return;
    if (KindIs(r.kind, {"tieb"})) {
        auto* tie = Make(new CTieChunkData(NextId()));
        PutOnStaff(*tie, staffIndex);
        // y grows downward, so a first control point with a larger y than the end beside it means
        // that the tie bends below the notes.
        tie->SetBelow(r.points[0][1] < r.points[1][1]);
        tie->SetHidden((r.flags & 2) != 0);
        tie->AddMemberReference(m_note->GetId());
        m_note->SetTieReference(tie->GetId(), false);
        // Link numbers may come again: a new start replaces the entry, and the next end with that
        // number joins the newest tie.
        m_ties[r.link] = tie;
        return;
    }
    const auto found = m_ties.find(r.link);
    if (found == m_ties.end()) {
        m_skipped.push_back("tie end without its start");
        return;
    }
    CTieChunkData* tie = found->second;
    // A tie joins two notes; a second end, or an end at its own start note, would make it something else.
    if (tie->GetMemberReferenceCount() != 1 || tie->HasMemberReference(m_note->GetId()))
        return;
    tie->AddMemberReference(m_note->GetId());
    m_note->SetTieReference(tie->GetId(), true);
}

void CLegacyDizReader::BuildBeam(const TRecord& r, int staffIndex, std::int32_t space) {
    // A "beam" record both starts the beam and counts its own chord, so it runs on into the member
    // code below instead of returning.
    if (KindIs(r.kind, {"beam"})) {
        auto* beam = Make(new CBeamChunkData(NextId()));
        PutOnStaff(*beam, staffIndex);
        m_beams[r.link] = beam;
    }
    const auto found = m_beams.find(r.link);
    if (found == m_beams.end()) {
        m_skipped.push_back("beam member without its beam");
        return;
    }
    CBeamChunkData* beam = found->second;
    if (!m_stem || beam->HasMemberReference(m_stem->GetId()))
        return;
    beam->AddMemberReference(m_stem->GetId());
    // Takes the far end of the stem, where the beam lies: the top of the rectangle when the stem
    // points up, otherwise the bottom.
    const std::int32_t y = (m_stemRecord.stemFlags & 8) != 0 ? m_stemRecord.top : m_stemRecord.bottom;
    // The first member fixes the beginning. Each later one overwrites the end, so the last
    // member's height remains.
    if (beam->GetMemberReferenceCount() == 1)
        beam->SetBeginPosition(SpanPosition(y, space));
    else
        beam->SetEndPosition(SpanPosition(y, space));
}

void CLegacyDizReader::BuildTuplet(const TRecord& r, int staffIndex, std::int32_t space) {
    if (!m_event || !m_eventMeasure)
        return;
    const std::int32_t at = m_event->GetPosition();
    // Only moves the noted end; the anchor itself waits for PlaceTupletEnds. Of several such
    // records with one link, the last decides.
    if (KindIs(r.kind, {"tup~"})) {
        const auto found = m_tupletEnds.find(r.link);
        if (found == m_tupletEnds.end()) {
            m_skipped.push_back("tuplet end without its tuplet");
            return;
        }
        found->second.measure = m_eventMeasure;
        found->second.position = at + 1;
        return;
    }
    // A group of no notes, or in the time of none, would take every note it covers down to no length at all.
    if (r.numerator <= 0 || r.denominator <= 0) {
        m_skipped.push_back("tuplet without a ratio");
        return;
    }
    auto* tuplet = Make(new CTupletChunkData(NextId()));
    PutOnStaff(*tuplet, staffIndex);
    const std::int32_t height = SpanPosition((r.top + r.bottom) / 2, space);
    tuplet->SetPosition(0, height);
    tuplet->SetPosition(1, height);
    const int n = r.numerator;
    const int m = r.denominator;
    // The usual ratios show just their count and the others both numbers: 3 in 2 is written "3", 5
    // in 3 is written "5:3".
    const bool countAlone = (n == 2 && m == 3) || (n == 3 && m == 2) || (n == 4 && m == 3) || (n == 5 && m == 4) ||
                            (n == 6 && m == 4) || (n == 7 && m == 2);
    tuplet->SetData(n, m, countAlone ? std::to_string(n) : std::to_string(n) + ":" + std::to_string(m));
    if (m_stem)
        tuplet->SetVoice(m_stem->GetVoice());
    tuplet->SetHidden((r.flags & 2) != 0);
    // The anchors stand one unit outside the events they cover: events at 0x2000 and 0x6000 give a
    // start at 0x1FFF and an end at 0x6001.
    CLongChunkEnd* start = MakeAnchorAt(kTupletStartKind, *m_eventMeasure, at - 1);
    start->SetDataReference(tuplet->GetId());
    // The end anchor enters its measure once the last "tup~" of the link has moved it.
    auto* end = Make(new CLongChunkEnd(kTupletEndKind, NextId()));
    end->SetDataReference(tuplet->GetId());
    tuplet->SetAnchorReferences(start->GetId(), end->GetId());
    // Until a "tup~" comes, the end lies just behind the starting event, so a tuplet with no such
    // record covers that one event.
    m_tupletEnds[r.link] = {end, m_eventMeasure, at + 1};
}

// Must run after the last record that can move an end, since entering an anchor adds it to a
// measure's list and is done once. Clearing the table keeps later records from finding these link
// numbers.
void CLegacyDizReader::PlaceTupletEnds() {
    for (const auto& [link, end] : m_tupletEnds)
        Enter(*end.anchor, *end.measure, std::clamp<std::int32_t>(end.position, 0, CMeasureChunk::kMaxPosition), false);
    m_tupletEnds.clear();
}

void CLegacyDizReader::BuildArpeggio(const TRecord& r, std::int32_t space) {
    if (!m_event)
        return;
    if (m_event->GetArpeggio()) {
        m_skipped.push_back("second arpeggio of a vertical event");
        return;
    }
    auto* arpeggio = Make(new CArpeggioChunk(NextId()));
    arpeggio->SetVerticalEvent(m_event);
    arpeggio->SetStyle(static_cast<std::uint8_t>(r.arpeggioKind));
    arpeggio->SetHidden((r.flags & 2) != 0);
    // Counts two steps a space down from 32776 at the top line. With a space of 100, y 400 gives
    // 32768, and the added bit makes it 0x88000.
    const auto step = [space](std::int32_t y) {
        return static_cast<std::int32_t>((32776 - static_cast<std::int64_t>(y) * 2 / std::max(space, 1)) | 0x80000);
    };
    arpeggio->SetPitchRange(step(r.top), step(r.bottom));
    const auto found = m_arpeggios.find(r.link);
    if (found != m_arpeggios.end())
        found->second->LinkNext(arpeggio, true);
    // The table keeps the newest arpeggio of a link, so that a third one is chained to the second
    // and not to the first.
    m_arpeggios[r.link] = arpeggio;
}

void CLegacyDizReader::BuildPedalLine(const TRecord& r, int staffIndex, std::int32_t space) {
    if (KindIs(r.kind, {"pedd"})) {
        auto* line = Make(new CLongPedalChunkData(NextId()));
        line->SetSubtype(r.type == 16 ? 8 : 7);
        PutOnStaff(*line, staffIndex);
        line->SetBasePitch(SpanPosition(r.bottom, space));
        const std::int64_t scale = 512;
        // The height of the line's rectangle in 512ths of a space. Each edge is divided on its own
        // before subtracting, which can differ by a unit: with a space of 100, top 333 and bottom
        // 500 give 2560 - 1704 = 856, not 855.
        line->SetProperty0(static_cast<std::int32_t>(static_cast<std::int64_t>(r.bottom) * scale / std::max(space, 1) -
                                                     static_cast<std::int64_t>(r.top) * scale / std::max(space, 1)));
        line->SetHidden((r.flags & 2) != 0);
        // Both ends are added at once and the steps between them come with later records, so the
        // member list does not run from left to right.
        for (const std::int32_t x : {r.left, r.right}) {
            if (CLongChunkEnd* step = MakeAnchor(kLongPedalStepKind, x, staffIndex))
                line->AddMemberReference(step->GetId());
        }
        m_pedalLines[r.link] = {line, r.numerator, r.left};
        return;
    }
    const auto found = m_pedalLines.find(r.link);
    if (found == m_pedalLines.end()) {
        m_skipped.push_back("pedal step without its pedal line");
        return;
    }
    const TPedalLine& line = found->second;
    // With a step count of 4, steps 0 to 2 are taken and 3 or more is passed over; the right end
    // was already made with the line.
    if (r.type != 16 || r.pedalStep >= line.steps - 1)
        return;
    // A step's x is stored relative to the line's left edge: 120 on a line that starts at 500 is
    // placed at 620.
    if (CLongChunkEnd* step = MakeAnchor(kLongPedalStepKind, r.pedalX + line.left, staffIndex))
        line.data->AddMemberReference(step->GetId());
}

void CLegacyDizReader::BuildLyrics(int offset) {
    // A lyric entry: its distance back to the syllables (16 bits, little-endian); the byte before them is the
    // first syllable's separator code. Syllables end with 4 (another follows, its code first) or 0 (the last).
    const int length = static_cast<int>(m_textArea.size());
    const int at = length - offset;
    const int start = at >= 0 && at + 2 <= length ? at - LittleEndian16(m_textArea, at) + 6 : -1;
    // The start must be at least 1, because the code byte just before it is read as well.
    if (start < 1 || start >= length) {
        m_skipped.push_back("lyrics outside their text area");
        return;
    }
    int code = m_textArea[static_cast<std::size_t>(start - 1)];
    int line = 0;
    for (int i = start; i < length;) {
        std::string syllable;
        while (i < length && m_textArea[static_cast<std::size_t>(i)] != 0 &&
               m_textArea[static_cast<std::size_t>(i)] != 4)
            syllable.push_back(static_cast<char>(m_textArea[static_cast<std::size_t>(i++)]));
        const bool more = i < length && m_textArea[static_cast<std::size_t>(i)] == 4;
        char separator = CLyricItem::kWordEnd;
        // Only the low four bits count. An empty syllable with code 0x0C or 0x0F gets a visible
        // "-" or "_" as its text, so that the sign is not lost.
        switch (code & 0x0F) {
            case 0x0C:
                separator = CLyricItem::kHyphen;
                if (syllable.empty())
                    syllable = "-";
                break;
            case 0x0E:
                separator = CLyricItem::kHyphen;
                break;
            case 0x0F:
                separator = CLyricItem::kExtender;
                if (syllable.empty())
                    syllable = "_";
                break;
            default:
                break;
        }
        CLyricItem item;
        item.InitFromText(ConvertCodePage(syllable, kCodePageWindows1252, kCodePageUtf8), separator, line);
        if (!m_event->SetLyric(line, item))
            break;
        ++line;
        // i stands on the 4 here: the next byte is the code and the one after it the first letter,
        // hence the step of 2. A 4 at the very end of the area stops the loop.
        if (!more || i + 1 >= length)
            break;
        code = m_textArea[static_cast<std::size_t>(i + 1)];
        i += 2;
    }
}

// Works out a curve's four points from its two ends, stored in points 2 and 3, and its rectangle.
// The result has the ends in 0 and 3 and the controls in 1 and 2, the order in which BuildSpan and
// BuildTie read them.
void CLegacyDizReader::ComputeOldCurve(TRecord& r, bool tie) {
    auto& p = r.points;
    // An end that touches the top of the rectangle means the curve hangs below its ends. The chord
    // is then taken from right to left, otherwise from left to right, and this direction decides
    // to which side the formula below bends it.
    const bool f = p[3][1] == r.top || p[2][1] == r.top;
    // (A, B): the chord from one end to the other, in the direction the curve bends.
    const bool fromThird = (f && p[2][0] < p[3][0]) || (!f && p[3][0] < p[2][0]);
    const std::int32_t* a = fromThird ? p[3] : p[2];
    const std::int32_t* b = fromThird ? p[2] : p[3];
    // With both ends at one place there is no direction, and the length of 0 would be divided by
    // below; the points stay as they are.
    if (a[0] == b[0] && a[1] == b[1])
        return;
    const double dx = static_cast<double>(b[0]) - a[0];
    const double dy = static_cast<double>(b[1]) - a[1];
    const double length = std::sqrt(dx * dx + dy * dy);
    const auto half = [](std::int32_t u, std::int32_t v) {
        return static_cast<std::int32_t>((static_cast<std::int64_t>(u) + v) / 2);
    };
    // (h, m) is the peak: the chord's middle moved sideways by 0.4 of the chord. From (0, 0) to
    // (200, 0) it is (100, -80), above the ends because y grows downward.
    const double h = half(a[0], b[0]) + RoundUpOrTruncate(0.4 * dy);
    const double m = half(a[1], b[1]) - RoundUpOrTruncate(0.4 * dx);
    // How far each control point lies on the way from its end to the peak. A slur of length 200
    // has 130 / 200, capped to 0.5, so its controls are (50, -40) and (150, -40). For a tie,
    // shares between 0.1 and 1 are squeezed into 0.1 to 0.5, and a shorter tie stops at 0.6.
    double t = 0;
    if (tie) {
        double t0 = 140 / length;
        if (t0 > 0.1 && t0 < 1)
            t0 = (t0 - 0.1) * 0.4 / 0.9 + 0.1;
        t = std::min(t0, 0.6);
    } else {
        t = std::min(130 / length, 0.5);
    }
    const std::int32_t controlA[2] = {Cut16(t * (h - a[0]) + a[0]), Cut16(t * (m - a[1]) + a[1])};
    const std::int32_t controlB[2] = {Cut16(t * (h - b[0]) + b[0]), Cut16(t * (m - b[1]) + b[1])};
    // The control point next to each stored end.
    const std::int32_t* nextToThird = fromThird ? controlA : controlB;
    const std::int32_t* nextToSecond = fromThird ? controlB : controlA;
    // Copied first because the points are rewritten in place: setting point 2 or 3 would otherwise
    // destroy an end that is still to be stored.
    const std::int32_t old2[2] = {p[2][0], p[2][1]};
    const std::int32_t old3[2] = {p[3][0], p[3][1]};
    const auto set = [&](int index, const std::int32_t* point) {
        p[index][0] = point[0];
        p[index][1] = point[1];
    };
    if (f) {
        set(0, old2);
        set(1, nextToSecond);
        set(2, nextToThird);
        set(3, old3);
    } else {
        set(0, old3);
        set(1, nextToThird);
        set(2, nextToSecond);
        set(3, old2);
    }
}

}  // namespace corv
