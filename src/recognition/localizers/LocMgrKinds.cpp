// The per-kind localizer managers: their record adders and their hand-over to the page score's builder.

#include "recognition/localizers/LocMgrKinds.h"

#include "recognition/localizers/ISymbolHandOver.h"

#include <algorithm>
#include <memory>

namespace corv {

namespace {

// Records symbols found on the page in one manager per kind, then turns each record into a call on
// the score builder. The adders here fill a record and give its ownership to the list through
// Append or InsertAt; MakeScoreObject later reads record i back and forwards its rectangle and
// values with the caller's cursor. The typed accessors cast without a check, so a manager with its
// own record type must hold only records of that type.
constexpr int kKeyFlats = 32;    // key-signature kind of the score model
constexpr int kKeySharps = 128;  // key-signature kind of the score model
constexpr int kJumpSegno = 6;
constexpr int kJumpCoda = 8;

TRect32 ToRect32(const TRleRect& r) {
    return {r.left, r.top, r.right, r.bottom};
}

}  // namespace

void CLocMgrTrash::AddTrash(int stave, const TRect32& rect) {
    auto record = std::make_unique<TLocMgrData>();
    record->stave = stave;
    record->rect = {rect.left, rect.top, rect.right + 3, rect.bottom + 3};
    Append(std::move(record));
}

void CLocMgrGuitarChord::AddChordSymbol(int stave, const TRect32& rect, const CGuitarChordData& chord) {
    auto record = std::make_unique<TLocGuitarChordData>();
    record->stave = stave;
    record->rect = rect;
    record->chord = chord;
    Append(std::move(record));
}

const TLocGuitarChordData& CLocMgrGuitarChord::ChordSymbol(int i) const {
    return static_cast<const TLocGuitarChordData&>(GetData(i));
}

void CLocMgrGuitarChord::MakeScoreObject(int i, ISymbolHandOver& builder, int cursor) {
    const TLocGuitarChordData& d = ChordSymbol(i);
    builder.AddGuitarChord(cursor, d.rect, d.chord);
}

void CLocMgrClef::MakeScoreObject(int i, ISymbolHandOver& builder, int cursor) {
    const TLocMgrData& d = GetData(i);
    builder.AddClef(cursor, d.rect, d.value);
}

void CLocMgrKeySign::AddKeySignature(int stave, bool flats, int count, std::span<const TRleRect> parts) {
    auto record = std::make_unique<TLocKeySignData>();
    record->stave = stave;
    record->value = flats ? 1 : 0;
    // Bounds both the reads from the span and the writes to the fixed array: count 10 with 9
    // rectangles keeps 8, and count -1 keeps 0.
    const int kept = std::clamp(std::min(count, static_cast<int>(parts.size())), 0, TLocKeySignData::kMaxParts);
    // A signature with no kept parts still gets a position when a rectangle was passed; with an
    // empty span the record's rectangle stays as constructed.
    if (kept == 0 && !parts.empty())
        record->rect = ToRect32(parts.front());
    for (int k = 0; k < kept; ++k) {
        record->parts[k] = ToRect32(parts[k]);
        // The first part replaces the rectangle instead of joining it, so the record's initial
        // rectangle never enters the union.
        record->rect = k == 0 ? record->parts[0] : UnionRect32(record->rect, record->parts[k]);
    }
    record->partCount = kept;
    Append(std::move(record));
}

const TLocKeySignData& CLocMgrKeySign::KeySign(int i) const {
    return static_cast<const TLocKeySignData&>(GetData(i));
}

void CLocMgrKeySign::MakeScoreObject(int i, ISymbolHandOver& builder, int cursor) {
    const TLocKeySignData& d = KeySign(i);
    // Any nonzero value counts as flats. The number handed over is that of the parts kept, so it
    // never exceeds 8, whatever count the adder was given.
    builder.AddKeySignature(cursor, d.rect, d.value ? kKeyFlats : kKeySharps, d.partCount);
}

void CLocMgrTimeSign::AddSignature(bool newRecord, int stave, const TRect32& rect, int first, int second) {
    // The count test keeps the index below from becoming -1: on an empty manager a continuation
    // falls through and starts a record.
    if (!newRecord && GetCount() > 0) {
        auto& last = static_cast<TLocTimeSignData&>(GetData(GetCount() - 1));
        // Only the last record is a candidate, and the stave is not compared: a matching part from
        // another stave joins it, and the record keeps the stave it began with.
        if (last.value == first && last.second == second &&
            static_cast<int>(last.parts.size()) < TLocTimeSignData::kMaxParts) {
            last.parts.push_back(rect);
            last.rect = UnionRect32(last.rect, rect);
        }
        return;
    }
    auto record = std::make_unique<TLocTimeSignData>();
    record->stave = stave;
    record->rect = rect;
    record->value = first;
    record->second = second;
    // The first rectangle is stored as a part too, because erasing goes by the parts and not by
    // the union.
    record->parts.push_back(rect);
    Append(std::move(record));
}

const TLocTimeSignData& CLocMgrTimeSign::TimeSign(int i) const {
    return static_cast<const TLocTimeSignData&>(GetData(i));
}

void CLocMgrTimeSign::MakeScoreObject(int i, ISymbolHandOver& builder, int cursor) {
    const TLocTimeSignData& d = TimeSign(i);
    builder.AddTimeSignature(cursor, d.rect, d.value, d.second);
}

void CLocMgrBarline::AddBarline(int stave, const TRect32& rect) {
    int at = 0;
    // The scan relies on the list already being in order. With left edges 10, 40, 40 held for
    // stave 1, a new 40 on stave 1 stops at index 1, while anything on stave 0 stops at index 0.
    while (at < GetCount()) {
        const TLocMgrData& held = GetData(at);
        if (held.stave > stave || (held.stave == stave && held.rect.left >= rect.left))
            break;
        ++at;
    }
    auto record = std::make_unique<TLocMgrData>();
    record->stave = stave;
    record->rect = rect;
    InsertAt(at, std::move(record));
}

void CLocMgrJumps::MakeScoreObject(int i, ISymbolHandOver& builder, int cursor) {
    const TLocMgrData& d = GetData(i);
    // Only the low byte is the character; a record with any character other than the two below
    // reaches the builder with no call at all.
    const char c = static_cast<char>(d.value & 0xFF);
    if (c == 'S')
        builder.AddJump(cursor, d.rect, kJumpSegno);
    else if (c == 'C')
        builder.AddJump(cursor, d.rect, kJumpCoda);
}

void CLocMgrMultiMeasureRests::MakeScoreObject(int i, ISymbolHandOver& builder, int cursor) {
    const TLocMgrData& d = GetData(i);
    builder.SetMultiMeasureRest(cursor, d.rect, d.value);
}

void CLocMgrGraceNotes::MakeScoreObject(int i, ISymbolHandOver& builder, int cursor) {
    const TLocMgrData& d = GetData(i);
    builder.AddGraceNote(cursor, d.rect, d.value);
}

void CLocMgrMeasureRepeat::MakeScoreObject(int i, ISymbolHandOver& builder, int cursor) {
    const TLocMgrData& d = GetData(i);
    // The builder gets the low byte only, so a value of 0x102 arrives as 2.
    builder.SetMeasureRepeat(cursor, d.rect, d.value & 0xFF);
}

void CLocMgrLongPedal::AddLongPedal(int stave, const TRect32& rect, std::vector<int> steps) {
    auto record = std::make_unique<TLocLongPedalData>();
    record->stave = stave;
    record->rect = rect;
    // The list was taken by value, so moving it leaves the record as sole owner without another
    // copy.
    record->steps = std::move(steps);
    Append(std::move(record));
}

void CLocMgrLongPedal::MakeScoreObject(int i, ISymbolHandOver& builder, int cursor) {
    const auto& d = static_cast<const TLocLongPedalData&>(GetData(i));
    builder.AddLongPedal(cursor, d.rect, d.steps);
}

}  // namespace corv
