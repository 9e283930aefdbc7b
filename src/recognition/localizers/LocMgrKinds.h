#pragma once
// The localizer managers of the symbol kinds, one small class each over CLocMgr: what a kind's records carry and
// which operation of the page score's builder each record becomes. The page localizer owns one of each.

#include "recognition/localizers/CLocMgr.h"
#include "symbols/CGuitarChordData.h"

#include <array>
#include <span>
#include <vector>

namespace corv {

// Ink that was examined and rejected; its records only keep later passes away from it.
class CLocMgrTrash : public CLocMgr {
public:
    // Appends a position-only record reaching 3 pixels further right and down than `rect`.
    void AddTrash(int stave, const TRect32& rect);
    void Sort() override {}
};

// Fretboard diagrams, registered so that later passes leave their pixels alone; never handed over.
class CLocMgrGuitar : public CLocMgr {
public:
    void Sort() override {}
};

struct TLocGuitarChordData : TLocMgrData {
    CGuitarChordData chord;  // what the chord-symbol reader made of the symbol, copied whole
};

// Chord symbols read above the staves: the chord diagrams, each with the record read from it. Each becomes a
// guitar chord of the page score at the diagram's x.
class CLocMgrGuitarChord : public CLocMgr {
public:
    void AddChordSymbol(int stave, const TRect32& rect, const CGuitarChordData& chord);
    const TLocGuitarChordData& ChordSymbol(int i) const;
    void MakeScoreObject(int i, ISymbolHandOver& builder, int cursor) override;
};

class CLocMgrText : public CLocMgr {
public:
    void Sort() override {}
};

class CLocMgrClef : public CLocMgr {
public:
    void MakeScoreObject(int i, ISymbolHandOver& builder, int cursor) override;
    // A treble clef at a stave's start is erased a sixth taller at both ends: its curl and tail reach out of
    // the measured box (SymbolErasure.cpp).
    void EraseFromImage(CEraseMask& mask) override;
};

struct TLocKeySignData : TLocMgrData {
    static constexpr int kMaxParts = 8;
    int partCount = 0;
    std::array<TRect32, kMaxParts> parts{};
};

class CLocMgrKeySign : public CLocMgr {
public:
    // One record per key signature; value 1 for flats, 0 for sharps. The first min(count, 8) accidental rectangles
    // are kept and the record's rectangle is their union (the first rectangle, no parts, when count is 0 or less).
    void AddKeySignature(int stave, bool flats, int count, std::span<const TRleRect> parts);
    const TLocKeySignData& KeySign(int i) const;
    void MakeScoreObject(int i, ISymbolHandOver& builder, int cursor) override;
    // Erases each accidental's rectangle, not their union, which also holds the stave between them
    // (SymbolErasure.cpp).
    void EraseFromImage(CEraseMask& mask) override;
};

struct TLocTimeSignData : TLocMgrData {
    static constexpr int kMaxParts = 100;
    int second = 0;  // `value` holds the first
    std::vector<TRect32> parts;
};

class CLocMgrTimeSign : public CLocMgr {
public:
    // Starts a record when `newRecord` is set or the manager is empty; else the rectangle becomes a further part
    // of the last record when its two values are the same (at most 100 parts), and is dropped otherwise.
    void AddSignature(bool newRecord, int stave, const TRect32& rect, int first, int second);
    const TLocTimeSignData& TimeSign(int i) const;
    void MakeScoreObject(int i, ISymbolHandOver& builder, int cursor) override;
    // Erases each part's rectangle, not their union (SymbolErasure.cpp).
    void EraseFromImage(CEraseMask& mask) override;
};

class CLocMgrBarline : public CLocMgr {
public:
    // Inserts in order of stave, then left edge ascending; a new record goes before held records of the same stave
    // and left edge.
    void AddBarline(int stave, const TRect32& rect);
};

// Segno and coda signs: the value is the character read, 'S' or 'C'.
class CLocMgrJumps : public CLocMgr {
public:
    void MakeScoreObject(int i, ISymbolHandOver& builder, int cursor) override;
};

class CLocMgrMultiMeasureRests : public CLocMgr {
public:
    void MakeScoreObject(int i, ISymbolHandOver& builder, int cursor) override;
};

class CLocMgrGraceNotes : public CLocMgr {
public:
    void MakeScoreObject(int i, ISymbolHandOver& builder, int cursor) override;
};

class CLocMgrOssia : public CLocMgr {};

class CLocMgrMeasureRepeat : public CLocMgr {
public:
    void Sort() override {}
    void MakeScoreObject(int i, ISymbolHandOver& builder, int cursor) override;
};

struct TLocLongPedalData : TLocMgrData {
    std::vector<int> steps;  // x of every pedal step, page pixels
};

class CLocMgrLongPedal : public CLocMgr {
public:
    void AddLongPedal(int stave, const TRect32& rect, std::vector<int> steps);
    void MakeScoreObject(int i, ISymbolHandOver& builder, int cursor) override;
};

}  // namespace corv
