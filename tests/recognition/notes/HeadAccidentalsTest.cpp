// The accidentals before note heads on an engraved page (the treble key page of tests/corpus): every kind found
// on its head, and the page's own signs moved about to make the cases the search settles: two flats side by
// side, a natural just left of a flat, a barline just left of a head. Also the rectangle arithmetic the search
// settles overlaps with. The share found over whole pages is measured by AccidentalRecognitionTest. On the same
// page and on the alto and tenor ones, the key changes inside the lines with the naturals that cancel the old key,
// and the alto key's sharp the centred C clef's row finds an octave away from its place.

#include "recognition/notes/HeadAccidentals.h"
#include "recognition/notes/KeySignatures.h"

#include "TestPages.h"
#include "recognition/driver/CRleImage.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace corv {
namespace {

// A key page (the treble one unless named), its truth, and a stave entry per stave from the truth's lines.
struct CKeyPage {
    explicit CKeyPage(const std::string& name = "keystreble-300")
        : bitmap(Original(name).bitmap), truth(Original(name).truth) {}
    test::CTestBitmap bitmap;
    nlohmann::json truth;

    // The page as read from the corpus, once per page.
    struct TOriginal {
        test::CTestBitmap bitmap;
        nlohmann::json truth;
    };
    static const TOriginal& Original(const std::string& name = "keystreble-300") {
        static std::map<std::string, TOriginal> pages;
        auto it = pages.find(name);
        if (it == pages.end()) {
            TOriginal o{test::LoadCorpusPage(name), {}};
            std::ifstream in(std::string(CORV_TEST_DATA_DIR) + "/corpus/" + name + ".json");
            o.truth = nlohmann::json::parse(in);
            it = pages.emplace(name, std::move(o)).first;
        }
        return it->second;
    }
    TStaveEntry Entry(int stave) const {
        const nlohmann::json& lines = truth["staves"][stave]["lines"];
        TStaveEntry e;
        e.sampleCount = 2;
        // What the page road measures on these pages at 300 dpi; the natural reader bounds the overlap of a
        // natural's strokes by half of it over half the stave.
        e.typicalBlack = 16;
        for (int s = 0; s < 2; ++s) {
            TStaveSample& sample = e.samples[static_cast<std::size_t>(s)];
            sample.x = static_cast<int>(lines[0][s == 0 ? "x0" : "x1"].get<double>());
            sample.lineCount = 5;
            for (int k = 0; k < 5; ++k)
                sample.y[static_cast<std::size_t>(k)] =
                    static_cast<int>(std::lround(lines[k][s == 0 ? "y0" : "y1"].get<double>()));
        }
        e.leftX = e.samples[0].x;
        e.rightX = e.samples[1].x;
        e.spacing = (e.samples[0].y[4] - e.samples[0].y[0]) / 4;
        return e;
    }
    const nlohmann::json& Note(int stave, int index) const { return truth["staves"][stave]["notes"][index]; }
    double Space(int stave) const { return truth["staves"][stave]["space"].get<double>(); }
    // The head of a note as the search takes it: its left edge the search limit.
    TRleRect Head(int stave, int index) const {
        const nlohmann::json& n = Note(stave, index);
        const double half = 0.6 * Space(stave);
        const double x = n["x"].get<double>();
        const double y = n["y"].get<double>();
        TRleRect r;
        SetRect16(r, static_cast<int>(x - half), static_cast<int>(y - half / 1.3), static_cast<int>(x + half),
                  static_cast<int>(y + half / 1.3));
        return r;
    }
    // Whites columns [x0, x1) of the stave's rows but its lines.
    void ClearKeepingLines(int stave, int x0, int x1) {
        const TStaveEntry e = Entry(stave);
        const int s = e.spacing;
        for (int y = e.samples[0].y[0] - 3 * s; y < e.samples[0].y[4] + 3 * s; ++y) {
            bool line = false;
            for (int k = 0; k < 5; ++k)
                line = line || std::abs(y - e.samples[0].y[static_cast<std::size_t>(k)]) <= 1;
            if (!line)
                bitmap.Fill(x0, y, x1, y + 1, false);
        }
    }
    // Copies the ink of the original page's `from` so that its left edge lands at x.
    void Stamp(const TRleRect& from, int x) {
        for (int y = from.top; y < from.bottom; ++y)
            for (int i = 0; i < from.right - from.left; ++i)
                if (Original().bitmap.Get(from.left + i, y))
                    bitmap.Set(x + i, y, true);
    }
};

// The first single note (not in a chord) engraved with `kind`: its stave and index; -1 when none.
struct TNoteAt {
    int stave = -1;
    int index = -1;
};
TNoteAt SingleNoteWith(const CKeyPage& page, int kind) {
    for (std::size_t s = 0; s < page.truth["staves"].size(); ++s) {
        const nlohmann::json& notes = page.truth["staves"][s]["notes"];
        for (std::size_t i = 0; i < notes.size(); ++i) {
            const double x = notes[i]["x"].get<double>();
            bool alone = true;
            for (std::size_t j = 0; j < notes.size(); ++j)
                alone = alone && (j == i || std::abs(notes[j]["x"].get<double>() - x) > 2);
            if (alone && notes[i]["accidental"].get<int>() == kind)
                return {static_cast<int>(s), static_cast<int>(i)};
        }
    }
    return {};
}

struct TFound {
    int kind = 0;
    TRleRect rect{};
};

TFound FindOne(const CKeyPage& page, TNoteAt at) {
    const int stave = at.stave;
    const int index = at.index;
    const CRleImage image = test::BuildImage(page.bitmap);
    std::vector<TRleRect> heads{page.Head(stave, index)};
    std::vector<int> positions{page.Note(stave, index)["position"].get<int>()};
    std::vector<int> buffer;
    CPageRecognizer::FindAccidentals(image, page.Entry(stave), heads, positions, buffer);
    return {positions[0], heads[0]};
}

TEST(HeadAccidentalsTest, EachKindIsFoundOnItsHead) {
    const CKeyPage page;
    ASSERT_GT(page.bitmap.desc.width, 0);
    // The double flat is the engraver's: its two flats touch, the bowl of the left one against the stem of the right.
    for (const int kind :
         {kAccidentalSharp, kAccidentalFlat, kAccidentalNatural, kAccidentalDoubleSharp, kAccidentalDoubleFlat}) {
        SCOPED_TRACE(kind);
        const TNoteAt at = SingleNoteWith(page, kind);
        ASSERT_GE(at.index, 0);
        const TFound found = FindOne(page, at);
        EXPECT_EQ(found.kind, kind);
        EXPECT_LT(found.rect.right, page.Head(at.stave, at.index).left + 2);
    }
    // A plain head gets none.
    const TNoteAt plain = SingleNoteWith(page, kAccidentalNone);
    ASSERT_GE(plain.index, 0);
    EXPECT_EQ(FindOne(page, plain).kind, kAccidentalNone);
}

// A double sharp on a head on a stave line has the line through its middle. At 200 dpi the line is thicker than
// the thinnest column the sign's walk takes in, and it fills the notches at the sign's sides: the walk must stop
// where only the line is left, and the notches are read with the line's rows as white.
TEST(HeadAccidentalsTest, DoubleSharpsOnAStaveLine) {
    for (const char* name : {"keystenor-200-noise", "keystenor-300"}) {
        SCOPED_TRACE(name);
        const CKeyPage page(name);
        ASSERT_GT(page.bitmap.desc.width, 0);
        int onLine = 0;
        for (std::size_t s = 0; s < page.truth["staves"].size(); ++s) {
            const nlohmann::json& staff = page.truth["staves"][s];
            const TStaveEntry entry = page.Entry(static_cast<int>(s));
            for (std::size_t i = 0; i < staff["notes"].size(); ++i) {
                const nlohmann::json& note = staff["notes"][i];
                const double y = note["y"].get<double>();
                bool line = false;
                for (int k = 0; k < 5; ++k)
                    line = line || std::abs(y - entry.samples[0].y[static_cast<std::size_t>(k)]) <= 1.5;
                if (note["accidental"].get<int>() != kAccidentalDoubleSharp || !line)
                    continue;
                ++onLine;
                SCOPED_TRACE(testing::Message() << "stave " << s << " x " << note["x"].get<double>());
                const TFound found = FindOne(page, {static_cast<int>(s), static_cast<int>(i)});
                EXPECT_EQ(found.kind, kAccidentalDoubleSharp);
                // The box holds the sign alone, not the line beside it.
                EXPECT_LE(found.rect.right - found.rect.left, (entry.samples[0].y[4] - entry.samples[0].y[0]) * 3 / 8);
            }
        }
        EXPECT_GT(onLine, 0);
    }
}

TEST(HeadAccidentalsTest, SignsMovedBesideAFlat) {
    const CKeyPage original;
    const TNoteAt i = SingleNoteWith(original, kAccidentalFlat);
    ASSERT_GE(i.index, 0);
    const int stave = i.stave;
    const TFound flat = FindOne(original, i);
    ASSERT_EQ(flat.kind, kAccidentalFlat);
    const int width = flat.rect.right - flat.rect.left;

    // A second flat a pixel left of the first: one double flat over both, scoring as the better of the two.
    CKeyPage twoFlats;
    twoFlats.ClearKeepingLines(stave, flat.rect.left - 3 * width, flat.rect.left);
    twoFlats.Stamp(flat.rect, flat.rect.left - width - 1);
    const TFound doubled = FindOne(twoFlats, i);
    EXPECT_EQ(doubled.kind, kAccidentalDoubleFlat);
    EXPECT_LE(doubled.rect.left, flat.rect.left - width);
    EXPECT_EQ(doubled.rect.right, flat.rect.right);

    // A natural or a sharp just left of the flat is taken into it.
    for (const int kind : {kAccidentalNatural, kAccidentalSharp}) {
        SCOPED_TRACE(kind);
        const TNoteAt n = SingleNoteWith(original, kind);
        ASSERT_GE(n.index, 0);
        const TFound natural = FindOne(original, n);
        ASSERT_EQ(natural.kind, kind);
        CKeyPage absorbed;
        const int naturalWidth = natural.rect.right - natural.rect.left;
        absorbed.ClearKeepingLines(stave, flat.rect.left - 3 * width, flat.rect.left);
        // The sign's rows moved to the flat's: the sign's middle on the flat's middle.
        const int shift = (flat.rect.top + flat.rect.bottom) / 2 - (natural.rect.top + natural.rect.bottom) / 2;
        for (int y = natural.rect.top; y < natural.rect.bottom; ++y)
            for (int x = 0; x < naturalWidth; ++x)
                if (CKeyPage::Original().bitmap.Get(natural.rect.left + x, y))
                    absorbed.bitmap.Set(flat.rect.left - naturalWidth - 1 + x, y + shift, true);
        const TFound joined = FindOne(absorbed, i);
        EXPECT_EQ(joined.kind, kAccidentalFlat);
        EXPECT_LT(joined.rect.left, flat.rect.left - naturalWidth / 2);
    }

    // A barline just left of the sign is stepped over.
    CKeyPage barline;
    barline.ClearKeepingLines(stave, flat.rect.left - 3 * width, flat.rect.left);
    const TStaveEntry e = barline.Entry(stave);
    barline.bitmap.Fill(flat.rect.left - 6, e.samples[0].y[0], flat.rect.left - 3, e.samples[0].y[4] + 1);
    EXPECT_EQ(FindOne(barline, i).kind, kAccidentalFlat);
}

// A barline a few columns left of the sign in front of a head: the sharp, natural and flat finders all start right
// of it and read the sign; in front of a plain head they read nothing, the barline being no stroke or stem. So too
// with the barline in steps of two pixels sideways every few rows, as shears straightening a page leave it, so that
// no single column holds all of it.
TEST(HeadAccidentalsTest, ABarlineJustLeftIsSteppedOver) {
    const CKeyPage original;
    for (const bool stepped : {false, true})
        for (const int kind : {kAccidentalSharp, kAccidentalNatural, kAccidentalFlat, kAccidentalNone}) {
            SCOPED_TRACE(std::string(stepped ? "stepped, kind " : "straight, kind ") + std::to_string(kind));
            const TNoteAt at = SingleNoteWith(original, kind);
            ASSERT_GE(at.index, 0);
            const TRleRect head = original.Head(at.stave, at.index);
            const TFound alone = FindOne(original, at);
            ASSERT_EQ(alone.kind, kind);
            // The sign's left edge, or the head's for a plain head.
            const int left = kind == kAccidentalNone ? head.left : alone.rect.left;
            const int space = static_cast<int>(original.Space(at.stave));
            CKeyPage page;
            page.ClearKeepingLines(at.stave, left - 3 * space, left);
            const TStaveEntry e = page.Entry(at.stave);
            if (stepped) {
                for (int y = e.samples[0].y[0]; y <= e.samples[0].y[4]; ++y) {
                    const int x = (y / 9) % 2 == 0 ? left - 8 : left - 6;
                    page.bitmap.Fill(x, y, x + 2, y + 1);
                }
            } else {
                page.bitmap.Fill(left - 6, e.samples[0].y[0], left - 3, e.samples[0].y[4] + 1);
            }
            const TFound found = FindOne(page, at);
            EXPECT_EQ(found.kind, kind);
            if (kind != kAccidentalNone) {
                EXPECT_GE(found.rect.left, left - 2);
            }
        }
}

// Two heads of a chord a second apart, the lower one's sharp right in front of both. Without a sign of its own the
// upper head's search reads that sharp too: the boxes overlap, the lower head's better score keeps it, and the upper
// head searches again left of it and finds nothing. With a sharp of its own a few columns further left, the upper
// head gets that one.
TEST(HeadAccidentalsTest, OverlappingSignsOfAChordGoToTheBetterScore) {
    const CKeyPage original;
    const TNoteAt at = SingleNoteWith(original, kAccidentalSharp);
    ASSERT_GE(at.index, 0);
    const TFound sharp = FindOne(original, at);
    ASSERT_EQ(sharp.kind, kAccidentalSharp);
    const int width = sharp.rect.right - sharp.rect.left;
    const int step = static_cast<int>(std::lround(original.Space(at.stave) / 2));
    const int position = original.Note(at.stave, at.index)["position"].get<int>();
    for (const bool second : {true, false}) {
        SCOPED_TRACE(second ? "a sharp for the upper head further left" : "no sign for the upper head");
        CKeyPage page;
        page.ClearKeepingLines(at.stave, sharp.rect.left - 3 * width, sharp.rect.left);
        const int left = sharp.rect.left - width - 4;
        if (second) {
            // The same sharp in the same rows, a few columns left of the first.
            for (int y = sharp.rect.top; y < sharp.rect.bottom; ++y)
                for (int x = 0; x < width; ++x)
                    if (CKeyPage::Original().bitmap.Get(sharp.rect.left + x, y))
                        page.bitmap.Set(left + x, y, true);
        }
        const CRleImage image = test::BuildImage(page.bitmap);
        TRleRect upper = page.Head(at.stave, at.index);
        upper.top = static_cast<std::int16_t>(upper.top - step);
        upper.bottom = static_cast<std::int16_t>(upper.bottom - step);
        std::vector<TRleRect> heads{page.Head(at.stave, at.index), upper};
        std::vector<int> positions{position, position + 1};
        std::vector<int> buffer;
        CPageRecognizer::FindAccidentals(image, page.Entry(at.stave), heads, positions, buffer);
        EXPECT_EQ(positions[0], kAccidentalSharp);
        EXPECT_EQ(heads[0].left, sharp.rect.left);
        EXPECT_EQ(positions[1], second ? kAccidentalSharp : kAccidentalNone);
        if (second) {
            EXPECT_LE(heads[1].right, sharp.rect.left);
            EXPECT_GE(heads[1].left, left - 2);
        }
    }
}

// A sharp's score counts only from 150 on; below it the box is read as a natural when that scores, else as none.
TEST(HeadAccidentalsTest, AWeakSharpGivesWayToANatural) {
    const struct {
        const char* name;
        int sharp, natural, kind, score;
    } cases[] = {
        {"a weak sharp, a natural that scores", 149, 40, kAccidentalNatural, 40},
        {"a weak sharp, no natural", 149, 0, kAccidentalNone, 0},
        {"a sharp at 150 ties a natural: the sharp", 150, 150, kAccidentalSharp, 150},
        {"a natural scoring more than the sharp", 150, 151, kAccidentalNatural, 151},
        {"a sharp scoring more", 400, 200, kAccidentalSharp, 400},
        {"neither", 0, 0, kAccidentalNone, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int kind = -1;
        EXPECT_EQ(SharpOrNatural(c.sharp, c.natural, kind), c.score);
        EXPECT_EQ(kind, c.kind);
    }
}

// The three-note chords of a page engraved with `kinds` from the top head down, top head first.
std::vector<std::vector<TNoteAt>> ChordsWith(const CKeyPage& page, const std::vector<int>& kinds) {
    std::vector<std::vector<TNoteAt>> chords;
    for (std::size_t s = 0; s < page.truth["staves"].size(); ++s) {
        const nlohmann::json& notes = page.truth["staves"][s]["notes"];
        for (std::size_t i = 0; i < notes.size(); ++i) {
            std::vector<TNoteAt> chord;
            for (std::size_t j = i; j < notes.size(); ++j)
                if (std::abs(notes[j]["x"].get<double>() - notes[i]["x"].get<double>()) <= 2 &&
                    notes[j]["accidental"].get<int>() != kAccidentalNone)
                    chord.push_back({static_cast<int>(s), static_cast<int>(j)});
            const bool first = i == 0 || std::abs(notes[i - 1]["x"].get<double>() - notes[i]["x"].get<double>()) > 2;
            if (first && chord.size() == 3)
                chords.push_back(chord);
        }
    }
    std::vector<std::vector<TNoteAt>> engraved;
    for (std::vector<TNoteAt>& chord : chords) {
        std::sort(chord.begin(), chord.end(), [&](TNoteAt a, TNoteAt b) {
            return page.Note(a.stave, a.index)["position"].get<int>() > page.Note(b.stave, b.index)["position"];
        });
        std::vector<int> read;
        for (const TNoteAt& at : chord)
            read.push_back(page.Note(at.stave, at.index)["accidental"].get<int>());
        if (read == kinds)
            engraved.push_back(chord);
    }
    return engraved;
}

TEST(HeadAccidentalsTest, ASharpNaturalSharpChordInThreeColumns) {
    // The natural of the middle head stands furthest left; its search starts at the left edge of the sharp nearer
    // to it, and at 200 dpi the columns stand two pixels apart.
    for (const char* name : {"keystreble-300", "keystreble-200"}) {
        SCOPED_TRACE(name);
        const CKeyPage page(name);
        const CRleImage image = test::BuildImage(page.bitmap);
        const std::vector<std::vector<TNoteAt>> chords =
            ChordsWith(page, {kAccidentalSharp, kAccidentalNatural, kAccidentalSharp});
        ASSERT_FALSE(chords.empty());
        for (const std::vector<TNoteAt>& chord : chords) {
            const int stave = chord[0].stave;
            std::vector<TRleRect> heads;
            std::vector<int> positions;
            std::vector<int> engraved;
            for (const TNoteAt& at : chord) {
                heads.push_back(page.Head(stave, at.index));
                positions.push_back(page.Note(stave, at.index)["position"].get<int>());
                engraved.push_back(page.Note(stave, at.index)["accidental"].get<int>());
            }
            SCOPED_TRACE(testing::Message() << "stave " << stave << " x " << heads[0].left);
            std::vector<int> buffer;
            CPageRecognizer::FindAccidentals(image, page.Entry(stave), heads, positions, buffer);
            EXPECT_EQ(positions, engraved);
        }
    }
}

// The chords of the key pages whose accidentals stand against a neighbour's. A flat over a sharp a third below:
// the flat's stem touches the sharp's left stroke, and a false sharp read at the flat's head takes in the real
// sharp's stroke going down; the flat is the upper part of a sharp only when its own columns go on down. A
// natural close to its head, searched up to a limit a few pixels inside the head's outline (where the stem search's
// head rectangle may start): the natural's right stroke with the head's rim is no flat.
TEST(HeadAccidentalsTest, ChordsWhoseSignsTouchTheirNeighbours) {
    const struct {
        const char* page;
        int stave;
        double x;   // the chord's heads
        int inset;  // pixels the search limit lies right of the head's left
    } chords[] = {
        {"keystreble-300", 8, 971, 0}, {"keystreble-300", 10, 1027, 0}, {"keysbass-300", 5, 960, 0},
        {"keysbass-300", 10, 1027, 0}, {"keysalto-300", 0, 1639, 3},    {"keysalto-600", 0, 2237, 3},
        {"keysalto-600", 2, 1997, 3},
    };
    for (const auto& c : chords) {
        SCOPED_TRACE(testing::Message() << c.page << " stave " << c.stave << " x " << c.x);
        const CKeyPage page(c.page);
        const CRleImage image = test::BuildImage(page.bitmap);
        std::vector<TRleRect> heads;
        std::vector<int> positions;
        std::vector<int> engraved;
        const nlohmann::json& notes = page.truth["staves"][c.stave]["notes"];
        for (std::size_t i = 0; i < notes.size(); ++i) {
            if (std::abs(notes[i]["x"].get<double>() - c.x) > 2)
                continue;
            heads.push_back(page.Head(c.stave, static_cast<int>(i)));
            heads.back().left = static_cast<std::int16_t>(heads.back().left + c.inset);
            positions.push_back(notes[i]["position"].get<int>());
            engraved.push_back(notes[i]["accidental"].get<int>());
        }
        ASSERT_GE(heads.size(), 2U);
        std::vector<int> buffer;
        CPageRecognizer::FindAccidentals(image, page.Entry(c.stave), heads, positions, buffer);
        EXPECT_EQ(positions, engraved);
    }
}

// The key changes of the treble page's lines, each right of the barline that ends the line's second measure.
TEST(KeyChangesTest, ChangesAtTheBarlinesOfTheKeyPage) {
    // The alto and tenor pages' naturals stand tightly packed, their strokes' slanted ends cut short by the pixel
    // grid in an edge column.
    const struct {
        const char* name;
        const char* page;
        int clef, stave, inForce, key, naturals;
    } cases[] = {
        {"four naturals before two sharps in four flats", "keystreble-300", 1, 3, 0x204, 0x102, 4},
        {"two naturals alone in two sharps: no key", "keystreble-300", 1, 4, 0x102, -2, 2},
        {"two naturals before one sharp in three sharps", "keystreble-300", 1, 6, 0x103, 0x101, 2},
        {"three flats after one flat, no naturals", "keystreble-300", 1, 8, 0x201, 0x203, 0},
        {"alto clef: two naturals alone in two sharps", "keysalto-300", 4, 4, 0x102, -2, 2},
        {"alto clef: seven naturals before seven flats", "keysalto-300", 4, 14, 0x107, 0x207, 7},
        {"tenor clef: four naturals before two sharps in four flats", "keystenor-300", 5, 3, 0x204, 0x102, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const CKeyPage page(c.page);
        const CRleImage image = test::BuildImage(page.bitmap);
        const nlohmann::json& staff = page.truth["staves"][c.stave];
        const int x = static_cast<int>(std::lround(staff["barlines"][1]["x1"].get<double>()));
        const TStaveEntry entry = page.Entry(c.stave);
        std::vector<int> buffer;
        const TKeyReader reader{image, 4, entry, buffer};
        TSignatureBoxes boxes{};
        const TSignatureChange change = CPageRecognizer::RecognizeSignatureChange(reader, c.clef, c.inForce, x, boxes);
        EXPECT_TRUE(change.changed) << "read " << change.read;
        EXPECT_EQ(change.key, c.key);
        EXPECT_EQ(change.naturals, c.naturals);
        const nlohmann::json& key = staff["keys"][1];
        if (c.naturals > 0) {
            // The naturals' box, for the trash, covers the engraved naturals.
            EXPECT_LE(change.naturalsBox.left, key["naturalBox"]["x0"].get<double>() + 2);
            EXPECT_GE(change.naturalsBox.right, key["naturalBox"]["x1"].get<double>() - 3);
        }
        // Without a key in force of that kind the same barline holds no change: a key of fewer accidentals of
        // the kind in force, without naturals, is none either.
        if (c.naturals == 0) {
            TSignatureBoxes again{};
            EXPECT_FALSE(CPageRecognizer::RecognizeSignatureChange(reader, c.clef, 0x204, x, again).changed);
        }
    }
}

// Line 6 of the alto and tenor pages starts in C major, a chord with two sharps stands right after its first
// barline and three sharps follow the second. The chord's sharp at the key's first place is read by the sharps
// row, but its head stands right against it: no change there. The three sharps are one. On the noisy 200-dpi
// tenor page the chord's upper sharp stands high on the stave, where the flats row's test for a stroke crossing
// the stave above the sign has too few rows to look at: its left stroke and bars pass for a flat's stem and bowl,
// but its right stroke rises far above any flat's bowl.
TEST(KeyChangesTest, AChordsSharpAgainstItsHeadIsNoKeyChange) {
    constexpr int kStave = 5;
    for (const auto& [name, clef] :
         {std::pair{"keysalto-300", 4}, std::pair{"keystenor-300", 5}, std::pair{"keystenor-200-noise", 5}}) {
        SCOPED_TRACE(name);
        const CKeyPage page(name);
        const CRleImage image = test::BuildImage(page.bitmap);
        const nlohmann::json& staff = page.truth["staves"][kStave];
        const TStaveEntry entry = page.Entry(kStave);
        std::vector<int> buffer;
        const TKeyReader reader{image, 4, entry, buffer};
        const auto changeAt = [&](int barline) {
            TSignatureBoxes boxes{};
            const int x = static_cast<int>(std::lround(staff["barlines"][barline]["x1"].get<double>()));
            return CPageRecognizer::RecognizeSignatureChange(reader, clef, 0, x, boxes);
        };
        const TSignatureChange chord = changeAt(0);
        EXPECT_FALSE(chord.changed) << "read " << chord.read;
        const TSignatureChange key = changeAt(1);
        EXPECT_TRUE(key.changed);
        EXPECT_EQ(key.key, 0x103);
    }
}

// Keys at the line starts of the treble page, read from the clef's right edge: three sharps with no sharp at the
// fourth place (134) are 0x103; a line in C major reads none.
TEST(KeyChangesTest, StartKeysOfTheTreblePage) {
    constexpr int kClefG = 1;
    const struct {
        const char* name;
        int stave, key;
    } cases[] = {
        {"three sharps, the fourth place empty", 6, kKeyResultSharps | 3},
        {"two sharps", 4, kKeyResultSharps | 2},
        {"seven sharps", 14, kKeyResultSharps | 7},
        {"five flats", 2, kKeyResultFlats | 5},
        {"C major", 5, 0},
    };
    const CKeyPage page;
    const CRleImage image = test::BuildImage(page.bitmap);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const nlohmann::json& staff = page.truth["staves"][c.stave];
        const TStaveEntry entry = page.Entry(c.stave);
        std::vector<int> buffer;
        const TKeyReader reader{image, 4, entry, buffer};
        const int x = static_cast<int>(std::lround(staff["clefs"][0]["x1"].get<double>()));
        TKeyBoxes boxes{};
        SetRect16(boxes[0], x, entry.samples[0].y[0], x, entry.samples[0].y[4]);
        const int key = CPageRecognizer::ReadKeySignature(reader, true, kClefG, boxes);
        EXPECT_EQ(key, c.key);
        if (c.key != 0 && key == c.key) {
            // The accidentals' boxes lie in the engraved key's, left to right.
            const nlohmann::json& engraved = staff["keys"][0];
            const int count = c.key & 0xFF;
            EXPECT_GE(boxes[0].left, engraved["x0"].get<double>() - 3);
            EXPECT_LE(boxes[static_cast<std::size_t>(count - 1)].right, engraved["x1"].get<double>() + 3);
            for (int k = 1; k < count; ++k)
                EXPECT_GT(boxes[static_cast<std::size_t>(k)].left, boxes[static_cast<std::size_t>(k - 1)].left);
        }
    }
}

// A C clef's key may hold an accidental an octave away from its place in the sequence; the G and F clefs' keys
// never do. In the alto clef the fifth sharp of a key belongs above the stave (137) and is engraved on the second
// line (130): the centred C clef's row looks there when 137 holds none, and without the retry stops at four.
TEST(KeyChangesTest, ACentredCClefLooksForAMissingSharpAnOctaveAway) {
    const struct {
        int p, retry;
    } octaves[] = {{137, 130}, {130, 137}, {129, 136}, {128, 135}, {134, 127},
                   {136, 129}, {131, 0},   {132, 0},   {133, 0}};
    for (const auto& o : octaves)
        EXPECT_EQ(OctaveRetryOf(o.p), o.retry) << o.p;

    const CKeyPage page("keysalto-300");
    const CRleImage image = test::BuildImage(page.bitmap);
    constexpr int kStave = 12;  // five sharps at the line's start
    constexpr int kClefCMiddle = 4;
    const nlohmann::json& staff = page.truth["staves"][kStave];
    ASSERT_EQ(staff["keys"][0]["count"].get<int>(), 5);
    const TStaveEntry entry = page.Entry(kStave);
    std::vector<int> buffer;
    const TKeyReader reader{image, 4, entry, buffer};
    const int x = static_cast<int>(std::lround(staff["clefs"][0]["x1"].get<double>()));
    const TKeySequence& sequence = *KeySequenceOf(kClefCMiddle);
    ASSERT_TRUE(sequence.octaveRetries);
    for (const bool retries : {true, false}) {
        TKeyBoxes boxes{};
        SetRect16(boxes[0], x, entry.samples[0].y[0], x, entry.samples[0].y[4]);
        EXPECT_EQ(CPageRecognizer::ReadAccidentalSequence(reader, kKeyAccidentalSharp, sequence.sharps, retries, false,
                                                          boxes),
                  retries ? 5 : 4)
            << (retries ? "with" : "without") << " the retry";
    }
}

// The time-signature guard asked at a later accidental of a start key looks no further left than the accidental
// before it: its stroke tests widen their window, and at 200 dpi the fifth sharp of the tenor key of five sharps
// stands 11 pixels right of the fourth, whose right stroke then stood in the window beside the fifth sharp's left
// one as a stroke figure of two bars of different heights. Without the limit that row reads four sharps.
TEST(KeyChangesTest, ALaterSharpOfAStartKeyIsNoTimeSignature) {
    const CKeyPage page("keystenor-200-noise");
    const CRleImage image = test::BuildImage(page.bitmap);
    constexpr int kClefCHigh = 5;
    constexpr int kStave = 12;  // five sharps at the line's start
    const nlohmann::json& staff = page.truth["staves"][kStave];
    ASSERT_EQ(staff["keys"][0]["count"].get<int>(), 5);
    TStaveEntry entry = page.Entry(kStave);
    // The stave's lines as the page road measures them: line 3 a row above the engraver's.
    for (TStaveSample& sample : entry.samples)
        sample.y = {1075, 1085, 1095, 1106, 1116};
    std::vector<int> buffer;
    const TKeyReader reader{image, 3, entry, buffer};
    const int x = static_cast<int>(std::lround(staff["clefs"][0]["x1"].get<double>()));
    TKeyBoxes boxes{};
    SetRect16(boxes[0], x, entry.samples[0].y[0], x, entry.samples[0].y[4]);
    EXPECT_EQ(CPageRecognizer::ReadKeySignature(reader, true, kClefCHigh, boxes), kKeyResultSharps | 5);
}

// A sharp of a key is refused when a stroke crosses the few rows between it and the stave's edge. On the noisy
// 200-dpi tenor page the fifth sharp of the change from six sharps to seven stands five rows below the top line,
// and in one column of those rows the line's two pixels and a speck of noise together reached the three rows that
// count as a stroke: the row stopped at four sharps and the change was lost, and the 3/4 after it with it.
TEST(KeyChangesTest, ASpeckOfNoiseAboveASharpIsNoStroke) {
    const CKeyPage page("keystenor-200-noise");
    const CRleImage image = test::BuildImage(page.bitmap);
    constexpr int kClefCHigh = 5;
    constexpr int kStave = 13;
    const nlohmann::json& staff = page.truth["staves"][kStave];
    ASSERT_EQ(staff["keys"][1]["count"].get<int>(), 7);
    TStaveEntry entry = page.Entry(kStave);
    // The stave's lines as the page road measures them: the top line and the middle one a row above the
    // engraver's.
    for (TStaveSample& sample : entry.samples)
        sample.y = {1158, 1169, 1179, 1190, 1200};
    std::vector<int> buffer;
    const TKeyReader reader{image, 3, entry, buffer};
    // The barline's right edge as the road finds it.
    constexpr int kBarlineRight = 892;
    TSignatureBoxes boxes{};
    const TSignatureChange change =
        CPageRecognizer::RecognizeSignatureChange(reader, kClefCHigh, kKeyResultSharps | 6, kBarlineRight, boxes);
    EXPECT_TRUE(change.changed) << "read " << change.read;
    EXPECT_EQ(change.key, kKeyResultSharps | 7);
    EXPECT_EQ(change.naturals, 0);
}

// The broken-line bass page cuts three white columns through every stave line, and the rows beside it, every 157
// columns. Where a cut runs through a key's sign right of its stem or stroke, those columns lose the line's pixels:
// the walk along a flat's bowl stopped at its first column, and a sharp's walk to its right stroke stopped at the
// cut, whose columns also set the smallest count that walk's threshold is taken from. Each change is read again
// with the cut's columns inked back from the clean page, which shows the case is the cut's.
TEST(KeyChangesTest, KeySignsCutByABreakInTheStaveLinesAreRead) {
    constexpr int kClefF = 2;
    const struct {
        const char* name;
        int stave, inForce, key, naturals;
        int barlineRight;  // as the road finds it
        int cut;           // the cut's first column
    } cases[] = {
        {"one flat to three: the cut through the first flat's bowl", 8, kKeyResultFlats | 1, kKeyResultFlats | 3, 0,
         1275, 1295},
        {"two flats to four sharps: the cut through the third sharp's left stroke", 10, kKeyResultFlats | 2,
         kKeyResultSharps | 4, 2, 1370, 1452},
        {"four sharps to five: the cut between the second sharp's strokes", 11, kKeyResultSharps | 4,
         kKeyResultSharps | 5, 0, 1258, 1295},
    };
    for (const auto& c : cases) {
        for (const bool inked : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (inked ? ", the cut inked back" : ", as printed"));
            CKeyPage page("keysbass-300-broken");
            const nlohmann::json& staff = page.truth["staves"][c.stave];
            ASSERT_EQ(staff["keys"][1]["count"].get<int>(), c.key & 0xFF);
            const TStaveEntry entry = page.Entry(c.stave);
            if (inked) {
                const test::CTestBitmap& clean = page.Original("keysbass-300").bitmap;
                for (int y = entry.samples[0].y[0] - 4; y <= entry.samples[0].y[4] + 4; ++y)
                    for (int x = c.cut; x < c.cut + 3; ++x)
                        page.bitmap.Set(x, y, clean.Get(x, y));
            }
            const CRleImage image = test::BuildImage(page.bitmap);
            std::vector<int> buffer;
            const TKeyReader reader{image, 4, entry, buffer};
            TSignatureBoxes boxes{};
            const TSignatureChange change =
                CPageRecognizer::RecognizeSignatureChange(reader, kClefF, c.inForce, c.barlineRight, boxes);
            EXPECT_TRUE(change.changed) << "read " << change.read;
            EXPECT_EQ(change.key, c.key);
            EXPECT_EQ(change.naturals, c.naturals);
        }
    }
}

// The staff of repeat signs is in C major and holds whole notes only; a key change is sought right of every
// barline, and none may be read. In the hand-drawn music font the whole note right of the end repeat stands in the
// space above the middle line, where a key's first flat would stand: its outline's left side passed for the flat's
// stem and its right side for the bowl, the rim of its top for the stem's top, and the flat score took it by one
// point (the page straight and turned counterclockwise). On the photocopied page the thin barline of the start
// repeat has a ragged last column, black in two thirds of the stave's rows, right where the flat finder's window
// begins: with the repeat dot right of it, it passed for a flat's stem and bowl.
TEST(KeyChangesTest, TheBarlinesOfTheRepeatPagesHoldNoKeyChange) {
    constexpr int kClefG = 1;
    for (const char* name :
         {"repeats-petaluma-300", "repeats-petaluma-300-rot-0.5", "repeats-petaluma-300-rot-1.5",
          "repeats-petaluma-300-rot-2.5", "repeats-petaluma-300-rot-4", "repeats-leipzig-300-photocopy"}) {
        const CKeyPage page(name);
        const CRleImage image = test::BuildImage(page.bitmap);
        const TStaveEntry entry = page.Entry(0);
        std::vector<int> buffer;
        const TKeyReader reader{image, 4, entry, buffer};
        for (const nlohmann::json& barline : page.truth["staves"][0]["barlines"]) {
            const int x = static_cast<int>(std::lround(barline["x1"].get<double>()));
            SCOPED_TRACE(testing::Message() << name << " barline " << x);
            TSignatureBoxes boxes{};
            const TSignatureChange change = CPageRecognizer::RecognizeSignatureChange(reader, kClefG, 0, x, boxes);
            EXPECT_FALSE(change.changed) << "read " << change.read;
        }
    }
}

// A flat's stem rises well above its bowl. The treble page's line 9 starts with one flat; with its stem above the
// bowl taken away (the staff lines kept) what is left is a round mark on the middle line, no flat.
TEST(KeyChangesTest, AFlatWithoutItsStemAboveTheBowlIsNoFlat) {
    constexpr int kClefG = 1;
    constexpr int kStave = 8;
    for (const bool cut : {false, true}) {
        SCOPED_TRACE(cut ? "the stem cut at the bowl" : "as printed");
        CKeyPage page;
        const nlohmann::json& key = page.truth["staves"][kStave]["keys"][0];
        ASSERT_EQ(key["count"].get<int>(), 1);
        const TStaveEntry entry = page.Entry(kStave);
        const int S = entry.samples[0].y[4] - entry.samples[0].y[0];
        const int y = entry.samples[0].y[2];  // the middle line, where the flat's bowl stands
        if (cut) {
            // Rows above the bowl's top, a quarter of the stave above its centre, but the lines'.
            for (int row = static_cast<int>(key["y0"].get<double>()) - 2; row < y - S / 4; ++row) {
                bool line = false;
                for (const int l : entry.samples[0].y)
                    line = line || std::abs(row - l) <= 1;
                if (!line)
                    page.bitmap.Fill(static_cast<int>(key["x0"].get<double>()) - 1, row,
                                     static_cast<int>(key["x1"].get<double>()) + 2, row + 1, false);
            }
        }
        const CRleImage image = test::BuildImage(page.bitmap);
        std::vector<int> buffer;
        const TKeyReader reader{image, 4, entry, buffer};
        const int x = static_cast<int>(std::lround(page.truth["staves"][kStave]["clefs"][0]["x1"].get<double>()));
        TKeyBoxes boxes{};
        SetRect16(boxes[0], x, entry.samples[0].y[0], x, entry.samples[0].y[4]);
        EXPECT_EQ(CPageRecognizer::ReadKeySignature(reader, true, kClefG, boxes), cut ? 0 : kKeyResultFlats | 1);
    }
}

// A thin-stroked sharp before a head on the second line, cut from a pitch page turned by 1.5 degrees as it reads
// once the shears have turned it straight: its thin left upright steps a column aside for
// the one row above the upper bar (row 54 here) and comes back below it. The upright's run at the head's row goes on
// across that row, as tall as the right one, and the two strokes make a sharp (the left one measured from the bar
// down only, the sign was refused, and its right upright was read as a stem carrying an open head). A white row
// with no ink beside it still ends the run.
TEST(HeadAccidentalsTest, AThinUprightSteppingAsideForOneRowIsOneStroke) {
    const std::vector<std::string> rows = {
        "...........................................................##.....",
        "...........................................................##.....",
        "...........................................................##.....",
        ".#.........................................................##.....",
        "##################################################################",
        "..##....................................##.................##.....",
        "..........................................................##......",
        "..........................................................##......",
        "..........................................................##......",
        "..........................................................##......",
        "..........................................................##......",
        "..........................................................##......",
        "..........................................................##......",
        "..........................................................##......",
        "..........................................................##......",
        "...........................................................#......",
        "...........................................................##.....",
        "...........................................................##.....",
        "...........................................................##.....",
        "...........................................................##.....",
        "...........................................................##.....",
        "...........................................................##.....",
        "...........................................................##.....",
        "...........................................................##.....",
        "...........................................................##.....",
        "##################################################################",
        ".##....................................###................###.....",
        "...........................................................##.....",
        "...........................................................##.....",
        "...........................................................##.....",
        "...........................................................##.....",
        "...........................................................##.....",
        "...........................................................##.....",
        "...........................................................##.....",
        "...........................................................##.....",
        "...........................................................##.....",
        "...........................................................##.....",
        "...........................................................##.....",
        "........................#..................................##.....",
        "........................#..................................##.....",
        "................#.......#..................................##.....",
        "................#.......#..................................##.....",
        "................#.......#..................................##.....",
        "................#.......#..................................##.....",
        "................#.......#..................................##.....",
        "................#.......#..................................##.....",
        "#.#####################################..#########################",
        "##################################################################",
        ".#..............#.......#..............##..................##.....",
        "................#.......#..................................##.....",
        "................#.......#..................................##.....",
        "................#.......##.##..............................##.....",
        "................##.....######..............................##.....",
        "................##...#########.............................##.....",
        ".................#############..............................##....",
        "..............################..............................##....",
        ".............#################..............................##....",
        ".............#################..................########....##....",
        "............#################................#############..##....",
        "............##############................###################.....",
        "............###########.#...............#####################.....",
        "............#######.....#.............#######################.....",
        "............#####.......#............########################.....",
        "................#.......#............########################.....",
        "................#.......#...........#########################.....",
        "................#.......#...........#########################.....",
        "................#.......#...........#########################.....",
        "#.################################################################",
        "##################################################################",
        ".#..............#.......#.........##########################......",
        "................#.......#.........#########################.......",
        "................#.......#.........#########################.......",
        "................#.......#.........########################........",
        "................#.......#####.....#######################.........",
        "................#......######......#####################..........",
        "................#...#########......####################...........",
        "................#############......##################.............",
        ".............################.......###############...............",
        "............#################..........##########.................",
        "............#################..........#.###......................",
        "............#################.....................................",
        "............##############........................................",
        "...........##########..#..........................................",
        "...........#######.....#..........................................",
        "...........#####.......#..........................................",
        "...............#.......#..........................................",
        "...............#.......#..........................................",
        "...............#.......#..........................................",
        "...............##......##.........................................",
        "##################################################################",
        "##.............###.....##.............###.........................",
        "...............##......##.........................................",
        "...............##......##.........................................",
        "................#.......#.........................................",
        "................#.......#.........................................",
        "................#.................................................",
        "................#.................................................",
    };
    constexpr int kLeftUpright = 16;
    constexpr int kSeamRow = 54;
    constexpr int kHeadRow = 67;
    TStaveEntry entry;
    entry.sampleCount = 2;
    entry.typicalBlack = 16;
    for (int s = 0; s < 2; ++s) {
        TStaveSample& sample = entry.samples[static_cast<std::size_t>(s)];
        sample.x = s == 0 ? 0 : 65;
        sample.lineCount = 5;
        sample.y = {4, 25, 46, 67, 89};
    }
    entry.leftX = 0;
    entry.rightX = 65;
    entry.spacing = 21;
    // The upright runs from row 40 to row 84 here; broken at its seam the run holds 29 rows (bar and below).
    constexpr int kUpright = 44;
    const struct {
        const char* name;
        bool seam;  // the row beside the upright keeps its pixel
        int kind;   // the sign found before the head
    } cases[] = {
        {"as turned", true, kAccidentalSharp},
        {"a white row across it", false, kAccidentalNone},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::CTestBitmap bitmap = test::FromRows(rows);
        if (!c.seam)
            bitmap.Set(kLeftUpright + 1, kSeamRow, false);
        const CRleImage image = test::BuildImage(bitmap);
        std::vector<int> heights;
        int max = 0;
        int min = 0;
        CPageRecognizer::BridgedColumnRunHeights(image, kLeftUpright, kLeftUpright + 1, kHeadRow, heights, max, min, 10,
                                                 10);
        if (c.seam)
            EXPECT_GE(heights[0], kUpright);
        else
            EXPECT_LT(heights[0], kUpright - 4);
        std::vector<TRleRect> heads(1);
        SetRect16(heads[0], 37, 58, 61, 77);
        std::vector<int> positions{130};
        std::vector<int> buffer;
        CPageRecognizer::FindAccidentals(image, entry, heads, positions, buffer);
        EXPECT_EQ(positions[0], c.kind);
    }
}

TEST(HeadAccidentalsTest, RectangleArithmetic) {
    const auto rect = [](int l, int t, int r, int b) {
        TRleRect x;
        SetRect16(x, l, t, r, b);
        return x;
    };
    const struct {
        const char* name;
        TRleRect a, b;
        int permille;
    } cases[] = {
        {"apart", rect(0, 0, 10, 10), rect(20, 0, 30, 10), 0},
        {"the same", rect(0, 0, 10, 10), rect(0, 0, 10, 10), 1000},
        {"half over", rect(0, 0, 10, 10), rect(5, 0, 15, 10), 500},
        {"a quarter of a larger one", rect(0, 0, 20, 20), rect(10, 10, 30, 30), 250},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CPageRecognizer::OverlapPermille(c.a, c.b), c.permille) << c.name;
    const TRleRect u = UnionOfRects(rect(5, 2, 9, 20), rect(0, 4, 7, 30));
    EXPECT_EQ(u.left, 0);
    EXPECT_EQ(u.top, 2);
    EXPECT_EQ(u.right, 9);
    EXPECT_EQ(u.bottom, 30);
}

}  // namespace
}  // namespace corv
