#pragma once
// Key signatures on one stave: the reader that walks the clef's sequence of staff positions for sharps and for
// flats, finding each accidental right of the one before and reporting the longer row, and the finders of one
// sharp or one flat at a staff position. All values are pixels of the page; staff positions follow the head
// code (128 the bottom line, 136 the top line, one per step).
//
// A key result packs what was read in 16 bits: the count of accidentals (1 .. 7) in the low byte, kKeyResultSharps or
// kKeyResultFlats above it; 0 for no key signature.

#include "recognition/driver/CPageRecognizer.h"
#include "recognition/driver/TRleRect.h"
#include "recognition/driver/TSystemTable.h"

#include <array>
#include <vector>

namespace corv {

class CRleImage;

constexpr int kKeyResultSharps = 0x100;
constexpr int kKeyResultFlats = 0x200;
constexpr int kKeyAccidentalSharp = 16;  // the kind a trial row looks for
constexpr int kKeyAccidentalFlat = 1;

// The staff positions of the seven sharps and the seven flats in the order they are written, for a clef kind.
struct TKeySequence {
    std::array<int, 7> sharps;
    std::array<int, 7> flats;
    bool octaveRetries;  // a C clef's sequence may find an accidental an octave away
};
// The sequence of a clef kind (G 1 and 7, F 2 and 8, C 3, 4 and 5); null for a kind that reads no key.
const TKeySequence* KeySequenceOf(int clefKind);
// The position an octave away where a C clef's key may hold the accidental of position p: seven steps up from 130
// and below, seven down from 134 and above; 0 for 131 to 133, whose octaves lie off the stave.
int OctaveRetryOf(int p);

// What a key reader works with: the page, its pixel unit, the stave, and one profile buffer for every measure.
struct TKeyReader {
    const CRleImage& image;
    int unit = 1;
    const TStaveEntry& entry;
    std::vector<int>& buffer;
};

// The row of staff position `p` on the lines: a line's row, or the middle of a space; outside the stave one
// stave height further per octave.
int RowOfPosition(const TStaveLines& lines, int p);

// The accidentals' boxes of a key: on entry box 0's right edge is where the search starts; on return boxes
// 0 .. count - 1 are the accidentals and box count a zero-width box at the last one's right edge.
using TKeyBoxes = std::array<TRleRect, 8>;

// The key right of boxes[0] on the stave: at a stave start (`staveStart`) or after a barline. Returns the key
// result and fills the boxes of the row it reports.
// CPageRecognizer::ReadKeySignature(reader, staveStart, clefKind, boxes)
// The two trial rows of a key, the sharps row from `sharpStart` and the flats row from `flatStart`, and the row
// ChooseKeyRow keeps; the boxes as for ReadKeySignature.
int ReadKeyRows(const TKeyReader& reader, bool staveStart, int clefKind, int sharpStart, int flatStart,
                TKeyBoxes& boxes);
// The row a key reports when the sharps row read `sharps` and the flats row `flats` accidentals: when both read,
// only one survives whatever the counts, the sharps when their first sharp starts left of the first flat plus
// one unit; then the longer row. The key result, 0 when neither read.
int ChooseKeyRow(int sharps, int flats, int firstSharpLeft, int firstFlatLeft, int unit);
// Whether a stave changes its key at a barline: `inForce` the key result in force (a negative value -n a change
// to no key by n naturals), `naturals` the cancelling naturals read there and `read` the key read after them.
// Naturals change the key when the new key has the old one's kind and they cancel at most its count, or when it
// has another kind (or none) and they cancel all of it; a key without naturals changes it only when it adds
// accidentals of the same kind. The new key result then, -naturals for a change to no key.
struct TKeyChange {
    bool changed = false;
    int key = 0;
};
TKeyChange DecideKeyChange(int inForce, int naturals, int read);
// The naturals that cancel the key in force (`keyInForce`, a key result) right of box.right on a stave of clef
// kind `clefKind`: the first natural must stand at the position of one of the key's accidentals, the others at
// the positions of the accidentals after it, each right of the one before. Answers how many accidentals of the
// key they cancel (from the first one's on), 0 when fewer than half of those naturals were seen or there are
// none; the box then covers the naturals (on a refusal a zero-width box).
// CPageRecognizer::ReadNaturals(reader, clefKind, keyInForce, box)

// The signs of a stave at one barline: box 0 a zero-width box where the key was sought, boxes 1 to 7 the key's
// accidentals, box 8 where a time signature is read.
using TSignatureBoxes = std::array<TRleRect, 9>;
struct TSignatureChange {
    bool changed = false;  // the stave changes its key here
    int key = 0;           // the key result it changes to (-naturals for a change to no key)
    int read = 0;          // the key result read
    int naturals = 0;      // the cancelling naturals read, 0 none
    TRleRect naturalsBox{};
};
// A key change on one stave right of the barline at x: cancelling naturals, then a key right of them (or, for a
// key of the same kind with fewer accidentals, naturals after it), and the decision of DecideKeyChange. Fills
// the boxes; box 8 is the new key's last accidental, or box 0 (right of any naturals) without a change. The time
// signature right of box 8 is the system pass's to read.
// CPageRecognizer::RecognizeSignatureChange(reader, clefKind, keyInForce, x, boxes)
// One trial row: the accidentals of `sequence` of kind `kind` from boxes[0] on. Returns how many were found. At a
// stave start a time signature where the first accidental stands gives 0, one where a later one stands ends the
// row before it.
// CPageRecognizer::ReadAccidentalSequence(reader, kind, sequence, retries, atBarline, boxes)
// A sharp (kKeyAccidentalSharp) or a flat (kKeyAccidentalFlat) at staff position `p` inside `box`: non-zero when
// found, the box then holding the sign's box.
// CPageRecognizer::FindKeyAccidentalAt(reader, kind, box, p)
// CPageRecognizer::FindSharpAt(reader, box, p)
// CPageRecognizer::FindFlatAt(reader, box, p)

}  // namespace corv
