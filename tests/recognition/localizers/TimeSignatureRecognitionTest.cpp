// Time signatures of engraved pages (tests/corpus/README.md, the meters pages), as the whole page road hands them
// over from the sign stage. Two figures per page:
//   - system starts: read right of each stave's clef and key as the sign stage found them, every system's
//     signature against the source, and none where none is engraved;
//   - changes inside systems: each change handed over against the source;
// every signature handed over where the source holds none counts as false.
// Also the key reader's guard: how often it answers at a signature that starts a stave without a key, and that it
// stays quiet at the first accidental of every key; that the page road reads no key on such a stave where its
// signature stands; and, on those staves, the question the key reader itself asks: each trial row's search for its
// first accidental from where the row starts right of the clef, and the guard wherever that search boxes a sign.
// Fails below the shares asked (or each page reaches), on any signature handed over where the source has none, on
// the guard answering at a key, on a key read at such a signature, on the guard finding fewer signatures than it
// does and on the guard staying quiet at a sign the key reader boxed there. With CORV_TIME_DETAILS set it lists
// every system read wrong.

#include "../notes/CorpusPage.h"
#include "CRecordingHandOver.h"
#include "recognition/localizers/CSignStage.h"
#include "recognition/localizers/LocMgrKinds.h"
#include "recognition/notes/CClefFinder.h"
#include "recognition/notes/KeySignatures.h"
#include "recognition/notes/TimeSignatures.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <tuple>
#include <vector>

namespace corv {
namespace {

struct THandedTime {
    int stave = 0;
    TRect32 rect;
    int code = 0;
};

class CTimeRecorder : public test::CRecordingHandOver {
public:
    bool SelectStave(int cursor, int stave) override {
        m_stave = stave;
        return test::CRecordingHandOver::SelectStave(cursor, stave);
    }
    void AddTimeSignature(int, const TRect32& r, int first, int second) override {
        times.push_back({m_stave, r, first != 0 ? TimeCode(first, second) : second});
    }
    void AddKeySignature(int, const TRect32& r, int, int count) override { keys.push_back({m_stave, r, count}); }
    std::vector<THandedTime> times;
    std::vector<THandedTime> keys;  // the code holds the accidental count

private:
    int m_stave = 0;
};

struct TTimeFigures {
    int starts = 0;
    int startsRight = 0;
    int changes = 0;
    int changesRight = 0;
    int falseOnes = 0;
    int guardStaves = 0;  // staves starting with a time signature and no key
    int guardFound = 0;
    int rowsBoxed = 0;         // trial rows on those staves whose first accidental search boxed a sign
    int rowsGuarded = 0;       // ... where the guard then answered
    int rowStarts = 0;         // trial rows on those staves
    int rowStartsSeen = 0;     // ... where the guard answers at the row's start box
    int keysAtSignatures = 0;  // keys handed over on those staves, left of the signature's end
    int keyStaves = 0;         // staves starting with a key
    int keyQuiet = 0;
    double StartPercent() const { return starts ? 100.0 * startsRight / starts : 0; }
    double ChangePercent() const { return changes ? 100.0 * changesRight / changes : 0; }
};

std::string CodeText(int code) {
    if (code == kTimeCut)
        return "cut";
    if (code == kTimeCommon)
        return "common";
    return code > 255 ? std::to_string(code >> 8) + "/" + std::to_string(code & 0xFF) : std::to_string(code);
}

// The signature the source starts measure `measure` of staff `staff` with (0 none), and its box.
int TruthCode(const nlohmann::json& staff, int measure, const nlohmann::json** found = nullptr) {
    for (const auto& t : staff["times"])
        if (t["measure"].get<int>() == measure) {
            if (found)
                *found = &t;
            return t["code"].get<int>();
        }
    return kTimeNone;
}

// The key reader's question to its guard on a stave that starts with clef `clefKind` in `clef`, asked the way the
// reader asks it: each trial row starts at the clef's right edge (after a G clef the sharps a unit left of it and
// the flats a unit right; after the other G clef and the middle and high C clefs the flats a unit right), its box a
// stave height wide, and the guard is asked at the sign that the row's search for its first accidental boxes (with
// a C clef's octave retry). A row that boxes nothing asks nothing; the guard's answer at the row's start box is
// counted as well.
struct TRoadQuestion {
    int rows = 0;
    int boxed = 0;
    int guarded = 0;
    int startsSeen = 0;
};

TRoadQuestion AskLikeTheKeyReader(const CRleImage& image, int unit, const TStaveEntry& entry, const TRleRect& clef,
                                  int clefKind) {
    TRoadQuestion q;
    const TKeySequence* sequence = KeySequenceOf(clefKind);
    if (!sequence)
        return q;
    constexpr int kClefGAlt = 7;
    const int x = clef.right;
    const int sharpStart = clefKind == kClefG ? x - unit : x;
    const bool flatsShift =
        clefKind == kClefG || clefKind == kClefGAlt || clefKind == kClefCMiddle || clefKind == kClefCHigh;
    const int flatStart = flatsShift ? x + unit : x;
    const int h = entry.samples[0].y[4] - entry.samples[0].y[0];
    std::vector<int> buffer;
    const TKeyReader keyReader{image, unit, entry, buffer};
    const TTimeReader timeReader{image, unit, entry};
    for (const auto& [kind, start, p] : {std::tuple{kKeyAccidentalSharp, sharpStart, sequence->sharps[0]},
                                         std::tuple{kKeyAccidentalFlat, flatStart, sequence->flats[0]}}) {
        TRleRect box;
        SetRect16(box, start, clef.top, std::min(start + h, image.Width() - unit), clef.bottom);
        ++q.rows;
        q.startsSeen += CPageRecognizer::IsTimeSignatureAt(timeReader, box) != 0 ? 1 : 0;
        TRleRect found = box;
        bool boxed = CPageRecognizer::FindKeyAccidentalAt(keyReader, kind, found, p) != 0;
        if (!boxed && sequence->octaveRetries && OctaveRetryOf(p) != 0) {
            found = box;
            boxed = CPageRecognizer::FindKeyAccidentalAt(keyReader, kind, found, OctaveRetryOf(p)) != 0;
        }
        if (!boxed)
            continue;
        ++q.boxed;
        q.guarded += CPageRecognizer::IsTimeSignatureAt(timeReader, found) != 0 ? 1 : 0;
    }
    return q;
}

TTimeFigures Measure(const std::string& name, bool print) {
    CPageRecognizer recognizer;
    CSignStage stage;
    CTimeRecorder recorder;
    stage.SetHandOver(&recorder);
    recognizer.SetSignStage(&stage);
    EXPECT_EQ(test::RunCorpusPage(name, recognizer), PageResult::Recognised);
    std::ifstream in(std::string(CORV_TEST_DATA_DIR) + "/corpus/" + name + ".json");
    const nlohmann::json page = nlohmann::json::parse(in);
    const auto& staves = page["staves"];
    const TSystemTable& table = recognizer.Systems();
    TTimeFigures f;
    EXPECT_EQ(table.count, static_cast<int>(staves.size()));
    if (table.count != static_cast<int>(staves.size()))
        return f;
    const CRleImage& image = recognizer.Image();
    const int unit = recognizer.Unit();
    TSystemTable clefTable = table;  // the clef finder moves the table's cursor
    CClefFinder clefs(image, clefTable, unit);
    // The signatures handed over on the staves of a system from x0 to x1 with the given code (any code when 0).
    auto handed = [&](int first, std::size_t staveCount, double x0, double x1, int code) {
        int found = 0;
        for (const THandedTime& h : recorder.times)
            found += h.stave >= first && h.stave < first + static_cast<int>(staveCount) &&
                             (code == kTimeNone || h.code == code) && h.rect.left < x1 && h.rect.right > x0
                         ? 1
                         : 0;
        return found;
    };
    for (const auto& system : page["systems"]) {
        const int first = system[0].get<int>();
        // System start, as the sign stage read it right of each stave's clef and key: the source's signature, or
        // none before the system's first change (or anywhere on a system without one).
        const nlohmann::json* start = nullptr;
        const int truth = TruthCode(staves[first], 0, &start);
        bool startRight = false;
        if (truth != kTimeNone) {
            startRight =
                handed(first, system.size(), (*start)["x0"].get<double>(), (*start)["x1"].get<double>(), truth) > 0;
        } else {
            double end = 1e9;
            for (const auto& t : staves[first]["times"])
                end = std::min(end, t["x0"].get<double>());
            startRight = handed(first, system.size(), 0, end, kTimeNone) == 0;
        }
        ++f.starts;
        f.startsRight += startRight ? 1 : 0;
        if (print && !startRight)
            std::printf("  %s system of stave %d start: source %s, %s\n", name.c_str(), first, CodeText(truth).c_str(),
                        truth != kTimeNone ? "not handed over" : "one handed over");
        // Changes inside the system, as the sign stage handed them over.
        for (const auto& t : staves[first]["times"]) {
            if (t["measure"].get<int>() == 0)
                continue;
            ++f.changes;
            const bool right =
                handed(first, system.size(), t["x0"].get<double>(), t["x1"].get<double>(), t["code"].get<int>()) > 0;
            f.changesRight += right ? 1 : 0;
            if (print && !right)
                std::printf("  %s system of stave %d measure %d: source %s not handed over\n", name.c_str(), first,
                            t["measure"].get<int>(), CodeText(t["code"].get<int>()).c_str());
        }
    }
    // Every signature handed over must stand where the source has one (one read wrong counts with the changes).
    for (const THandedTime& h : recorder.times) {
        bool known = false;
        for (const auto& t : staves[h.stave]["times"])
            known = known || (h.rect.left < t["x1"].get<double>() && h.rect.right > t["x0"].get<double>());
        f.falseOnes += known ? 0 : 1;
        if (print && !known)
            std::printf("  %s stave %d: %s handed over at x %d..%d, not in the source\n", name.c_str(), h.stave,
                        CodeText(h.code).c_str(), h.rect.left, h.rect.right);
    }
    // The key reader's guard: at the left of a time signature that starts a stave without a key it answers, at
    // the first accidental of a key it does not.
    for (std::size_t i = 0; i < staves.size(); ++i) {
        const TStaveEntry& entry = table.entries[i];
        const TTimeReader reader{image, unit, entry};
        // The key reader asks with the box of the sign it took for an accidental, its rows one pixel inside lines
        // 1 and 5 of the stave's first sample: at a key the first accidental (the key's left and as wide as three
        // quarters of the stave, which also takes in the second accidental), at a signature the signature's own
        // columns. Wider, the box would take in the first note, and the numbers read from it would not be the
        // signature's.
        const TStaveSample& first = entry.samples[0];
        const int h = first.y[4] - first.y[0];
        const nlohmann::json* start = nullptr;
        auto region = [&](double x0, double x1) {
            TRleRect r;
            SetRect16(r, static_cast<int>(std::lround(x0)), first.y[0] + 1, static_cast<int>(std::lround(x1)),
                      first.y[4] - 1);
            return r;
        };
        if (staves[i].contains("keyStart")) {
            ++f.keyStaves;
            const int answer = CPageRecognizer::IsTimeSignatureAt(
                reader, region(staves[i]["keyStart"].get<double>(), staves[i]["keyStart"].get<double>() + 3 * h / 4));
            f.keyQuiet += answer == 0 ? 1 : 0;
            if (print && answer != 0)
                std::printf("  %s stave %zu: the guard answers %d at the key\n", name.c_str(), i, answer);
        } else if (TruthCode(staves[i], 0, &start) != kTimeNone) {
            ++f.guardStaves;
            const int answer = CPageRecognizer::IsTimeSignatureAt(
                reader, region((*start)["x0"].get<double>(), (*start)["x1"].get<double>()));
            f.guardFound += answer != 0 ? 1 : 0;
            // Where the guard reads digits it reads the source's.
            const int truth = TruthCode(staves[i], 0);
            if (answer > 255 && truth > 255) {
                EXPECT_EQ(CodeText(answer), CodeText(truth)) << "stave " << i;
            }
            if (print && answer == 0)
                std::printf("  %s stave %zu: the guard misses the signature\n", name.c_str(), i);
            TRleRect clef;
            const int clefKind = clefs.RecognizeStaveStartClef(clef, static_cast<int>(i));
            if (clefKind != kClefNone) {
                const TRoadQuestion q = AskLikeTheKeyReader(image, unit, entry, clef, clefKind);
                f.rowStarts += q.rows;
                f.rowStartsSeen += q.startsSeen;
                f.rowsBoxed += q.boxed;
                f.rowsGuarded += q.guarded;
            }
            // What the guard is there for: the key reader takes none of the signature's strokes for accidentals.
            for (const THandedTime& k : recorder.keys) {
                if (k.stave != static_cast<int>(i) || k.rect.left >= (*start)["x1"].get<double>())
                    continue;
                ++f.keysAtSignatures;
                if (print)
                    std::printf("  %s stave %zu: a key of %d handed over at x %d, where the signature stands\n",
                                name.c_str(), i, k.code, k.rect.left);
            }
        }
    }
    return f;
}

TEST(TimeSignatureRecognitionTest, SignaturesOfEngravedPagesMatchTheirSource) {
    // 100 percent asked on the clean pages and 95 on the degraded ones, met on every page. The guard finds every
    // signature that starts a stave without a key, at the signature's own box. Where the key reader would ask, the
    // guard is never asked on these pages: no trial row boxes a first accidental at a keyless signature.
    const struct {
        const char* page;
        double starts;
        double changes;
    } pages[] = {
        {"meters-300", 100, 100},           {"meters-200", 100, 100},       {"meters-600", 100, 100},
        {"meterpiano-300", 100, 100},       {"meterchoir-300", 100, 100},   {"meters-300-noise", 100, 100},
        {"meters-300-broken", 100, 100},    {"meters-300-thick", 100, 100}, {"meterpiano-200-noise", 100, 100},
        {"meterchoir-300-thick", 100, 100},
    };
    const bool details = std::getenv("CORV_TIME_DETAILS") != nullptr;
    for (const auto& p : pages) {
        SCOPED_TRACE(p.page);
        const TTimeFigures f = Measure(p.page, details);
        std::printf(
            "%-21s system starts %2d/%2d right (%5.1f%%), changes %2d/%2d right (%5.1f%%), false %d, "
            "guard %d/%d signatures, %d/%d keys quiet, %d keys read at keyless signatures; key rows there: %d/%d "
            "boxed a first accidental, the guard answering at %d, %d/%d answers at the row's start\n",
            p.page, f.startsRight, f.starts, f.StartPercent(), f.changesRight, f.changes, f.ChangePercent(),
            f.falseOnes, f.guardFound, f.guardStaves, f.keyQuiet, f.keyStaves, f.keysAtSignatures, f.rowsBoxed,
            f.rowStarts, f.rowsGuarded, f.rowStartsSeen, f.rowStarts);
        EXPECT_GT(f.starts, 0);
        EXPECT_GE(f.StartPercent(), p.starts);
        EXPECT_GE(f.ChangePercent(), p.changes);
        EXPECT_EQ(f.falseOnes, 0);
        EXPECT_EQ(f.keyQuiet, f.keyStaves);
        EXPECT_EQ(f.guardFound, f.guardStaves);
        EXPECT_EQ(f.keysAtSignatures, 0);
        EXPECT_EQ(f.rowStarts, 2 * f.guardStaves);
        EXPECT_EQ(f.rowsGuarded, f.rowsBoxed);
    }
}

TEST(TimeSignatureRecognitionTest, GuardStaysQuietAtTheFirstAccidentalOfEveryStartKey) {
    // The clean key pages: every key that starts a stave, in every clef, sharps and flats up to seven.
    for (const char* name :
         {"keystreble-300", "keystreble-200", "keysbass-300", "keysalto-300", "keysalto-600", "keystenor-300"}) {
        SCOPED_TRACE(name);
        CPageRecognizer recognizer;
        ASSERT_EQ(test::RunCorpusPage(name, recognizer), PageResult::Recognised);
        std::ifstream in(std::string(CORV_TEST_DATA_DIR) + "/corpus/" + name + ".json");
        const nlohmann::json page = nlohmann::json::parse(in);
        const TSystemTable& table = recognizer.Systems();
        ASSERT_EQ(table.count, static_cast<int>(page["staves"].size()));
        int keys = 0;
        int quiet = 0;
        for (int i = 0; i < table.count; ++i) {
            const TStaveEntry& entry = table.entries[static_cast<std::size_t>(i)];
            for (const auto& key : page["staves"][i]["keys"]) {
                if (!key["start"].get<bool>() || key["count"].get<int>() == 0)
                    continue;
                const int x = static_cast<int>(std::floor(key["x0"].get<double>()));
                const TStaveLines lines = StaveLinesAt(entry, x);
                TRleRect region;
                SetRect16(region, x, lines.y[0] + 1, x + 3 * (lines.y[4] - lines.y[0]) / 4, lines.y[4] - 1);
                const int answer = CPageRecognizer::IsTimeSignatureAt(
                    TTimeReader{recognizer.Image(), recognizer.Unit(), entry}, region);
                ++keys;
                quiet += answer == 0 ? 1 : 0;
                EXPECT_EQ(answer, 0) << "stave " << i << " key at " << x;
            }
        }
        std::printf("%-15s guard quiet at %d/%d start keys\n", name, quiet, keys);
        EXPECT_GT(keys, 0);
    }
}

}  // namespace
}  // namespace corv
