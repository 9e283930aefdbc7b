// The time signatures of a page's systems at one measure column: the staves' readings, their vote, the re-test of
// a symbol and the hand-over of one signature per system.

#include "recognition/localizers/SystemTimeSignatures.h"

#include "recognition/driver/CRleImage.h"
#include "recognition/driver/TSystemTable.h"
#include "recognition/localizers/LocMgrKinds.h"
#include "recognition/notes/TimeSignatures.h"

#include <algorithm>
#include <cstddef>
#include <vector>

namespace corv {

namespace {

constexpr int kVoteBins = 20;
// The x of a stave that found no signature.
constexpr int kNoSignatureX = 0x8000;

struct TVoteTable {
    std::array<int, kVoteBins> count{};

    void Add(int value) {
        if (value >= 0 && value < kVoteBins)
            ++count[static_cast<std::size_t>(value)];
    }
    int Of(int value) const { return count[static_cast<std::size_t>(value)]; }
    // The bin with the most votes from bin 1 on; a later bin with as many wins, so the higher value takes a tie.
    int Winner() const {
        int winner = 1;
        for (int bin = 2; bin < kVoteBins; ++bin)
            if (Of(bin) >= Of(winner))
                winner = bin;
        return winner;
    }
};

// 3 wins over 8 and 9 on equal votes: a 3 read as an 8 or a 9 is the commoner mistake.
int PreferThree(const TVoteTable& table, int winner) {
    return (winner == 8 || winner == 9) && table.Of(winner) == table.Of(3) ? 3 : winner;
}

TRect32 ToRect(const TRleRect& r) {
    return {r.left, r.top, r.right, r.bottom};
}

}  // namespace

int VoteSystemTimeSignature(std::span<const int> codes) {
    TVoteTable numerators;
    TVoteTable denominators;
    TVoteTable symbols;
    for (int code : codes) {
        if (code > 255) {
            numerators.Add(code >> 8);
            denominators.Add(code & 0xFF);
        } else {
            symbols.Add(code);
        }
    }
    const int numerator = PreferThree(numerators, numerators.Winner());
    const int denominator = PreferThree(denominators, denominators.Winner());
    const int symbol = symbols.Winner();
    const int n = static_cast<int>(codes.size());
    const int numeratorVotes = numerators.Of(numerator);
    const int denominatorVotes = denominators.Of(denominator);
    const int symbolVotes = symbols.Of(symbol);
    if ((symbolVotes > numeratorVotes || symbolVotes > denominatorVotes) && symbolVotes >= 1 &&
        symbolVotes >= (n + 1) / 2)
        return symbol;
    const int needed = std::max(1, std::min(n, 2));
    const int sum = numeratorVotes + denominatorVotes;
    if (numeratorVotes >= 1 && denominatorVotes >= 1 && (numerator == 8 ? sum > needed : sum >= needed))
        return TimeCode(numerator, denominator);
    return kTimeNone;
}

int CPageRecognizer::RecognizeSystemTimeSignatures(const CRleImage& image, int unit, const TSystemTable& table,
                                                   int first, std::span<TStaveSignBoxes> staves,
                                                   CLocMgrTimeSign& manager) {
    const int n = static_cast<int>(staves.size());
    std::vector<int> codes(staves.size(), 0);
    std::vector<int> foundX(staves.size(), kNoSignatureX);
    auto keyCount = [](const TStaveSignBoxes& s) {
        const int k = s.key & 0xFF;
        return s.key > 0 && k <= 7 ? k : 0;
    };
    // 1. A reading on every stave, right of its key (or of where the key was sought).
    for (int i = 0; i < n; ++i) {
        TStaveSignBoxes& s = staves[static_cast<std::size_t>(i)];
        const int k = keyCount(s);
        s.box[8] = s.box[static_cast<std::size_t>(k)];
        const TTimeReader reader{image, unit, table.entries[static_cast<std::size_t>(first + i)]};
        s.code = CPageRecognizer::RecognizeTimeSignature(reader, s.box[8]);
        if (s.code == kTimeNone)
            s.box[8] = s.box[static_cast<std::size_t>(k)];
        else
            foundX[static_cast<std::size_t>(i)] = s.box[8].left;
        codes[static_cast<std::size_t>(i)] = s.code;
    }
    // 2 to 4. The vote.
    const int chosen = VoteSystemTimeSignature(codes);
    if (chosen == kTimeNone)
        for (TStaveSignBoxes& s : staves)
            s.code = kTimeNone;
    // 5. A symbol is re-tested on every stave, over the columns of the staves that found one.
    if (chosen != kTimeNone && chosen <= 255) {
        TRleRect columns{};
        bool any = false;
        for (int i = 0; i < n; ++i) {
            if (foundX[static_cast<std::size_t>(i)] == kNoSignatureX)
                continue;
            const TRleRect& b = staves[static_cast<std::size_t>(i)].box[8];
            if (!any)
                columns = b;
            else
                UnionRect16(columns, columns, b);
            any = true;
        }
        for (int i = 0; i < n && any; ++i) {
            const TStaveEntry& entry = table.entries[static_cast<std::size_t>(first + i)];
            const TTimeReader reader{image, unit, entry};
            const TStaveLines lines = StaveLinesAt(entry, columns.left - 2 * unit);
            TRleRect region;
            SetRect16(region, columns.left - 2 * unit, lines.y[0] - 2 * unit, columns.right + 2 * unit,
                      lines.y[4] + 2 * unit);
            ClipRect16(region, image.Width(), image.Height());
            const int holds =
                chosen == kTimeCut ? VerifyCutTime(reader, region, lines) : VerifyCommonTime(reader, region, lines);
            staves[static_cast<std::size_t>(i)].code = holds ? chosen : kTimeNone;
        }
    }
    // 6. Too few staves keep a code: no signature, and every box 8 marks where the music may begin.
    const int kept = static_cast<int>(
        std::count_if(staves.begin(), staves.end(), [](const TStaveSignBoxes& s) { return s.code != kTimeNone; }));
    if (chosen == kTimeNone || 4 * kept < n) {
        for (TStaveSignBoxes& s : staves) {
            const int k = keyCount(s);
            const int right = k > 0 ? s.box[static_cast<std::size_t>(k)].right : -s.box[0].right;
            s.box[8] = s.box[static_cast<std::size_t>(k)];
            s.box[8].left = s.box[8].right = static_cast<std::int16_t>(right);
            s.code = kTimeNone;
        }
        return kTimeNone;
    }
    // 7. Every stave carries the signature; one that read nothing takes the columns of the first that did.
    const auto templ = std::find_if(foundX.begin(), foundX.end(), [](int x) { return x != kNoSignatureX; });
    const TRleRect model =
        templ != foundX.end() ? staves[static_cast<std::size_t>(templ - foundX.begin())].box[8] : staves.front().box[8];
    const int firstValue = chosen > 255 ? chosen >> 8 : 0;
    const int secondValue = chosen > 255 ? chosen & 0xFF : chosen;
    for (int i = 0; i < n; ++i) {
        TStaveSignBoxes& s = staves[static_cast<std::size_t>(i)];
        if (foundX[static_cast<std::size_t>(i)] == kNoSignatureX) {
            s.box[8].left = model.left;
            s.box[8].right = model.right;
        }
        s.code = chosen;
        manager.AddSignature(i == 0, first + i, ToRect(s.box[8]), firstValue, secondValue);
    }
    return chosen;
}

}  // namespace corv
