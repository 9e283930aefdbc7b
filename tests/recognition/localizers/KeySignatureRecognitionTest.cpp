// Key signatures at the stave starts of engraved pages through the whole page road: the keys the sign stage hands
// over are compared stave by stave with the keys of the pages' sources in tests/corpus (the time-signature pages,
// whose lines start with and without keys in treble and bass clef, and the melody, piano, choir, clef, rhythm
// and articulation pages, each in one key or none). Prints per page the staves
// whose key is read right, and fails below 100 percent on the clean pages and 95 on the degraded ones; a key
// reported on a stave that has none counts wrong.

#include "CNoteRecorder.h"
#include "RecognisedCorpusPage.h"
#include "TestPages.h"
#include "model/CMeasure.h"
#include "model/CPart.h"
#include "model/CScore.h"
#include "model/CStandaloneScoreDocument.h"
#include "model/CSystem.h"
#include "model/CSystemManager.h"
#include "recognition/notes/TimeSignatures.h"
#include "symbols/CKeySignatureChunk.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace corv {
namespace {

class CKeyRecorder : public test::CNoteRecorder {
public:
    void AddKeySignature(int, const TRect32& rect, int kind, int count) override {
        keys.push_back({CurrentStave(), kind, count, rect});
        // The trash lives as long as the page: it is copied while the page's keys are handed over.
        if (stage != nullptr) {
            const CLocMgr& trash = stage->Localizer().Trash();
            trashed.clear();
            for (int r = 0; r < trash.GetCount(); ++r)
                trashed.push_back({trash.GetData(r).stave, 0, 0, trash.GetData(r).rect});
        }
    }
    void AddTimeSignature(int, const TRect32& rect, int first, int second) override {
        times.push_back({CurrentStave(), 0, first != 0 ? TimeCode(first, second) : second, rect});
    }

    struct TKey {
        int stave, kind, count;  // for a time signature: count holds its code
        TRect32 rect;
    };
    std::vector<TKey> keys;
    std::vector<TKey> times;
    std::vector<TKey> trashed;  // the trash's records
    CSignStage* stage = nullptr;
};

constexpr int kSharps = 128;  // the key kinds the hand-over gives
constexpr int kFlats = 32;

struct TTruthKey {
    int kind = 0;
    int count = 0;
};

TEST(KeySignatureRecognitionTest, KeysAtTheStaveStartsMatchTheirSource) {
    const TTruthKey none{};
    const TTruthKey sharps2{kSharps, 2}, sharps3{kSharps, 3}, sharps4{kSharps, 4};
    const TTruthKey sharps1{kSharps, 1}, flats1{kFlats, 1}, flats2{kFlats, 2}, flats3{kFlats, 3};
    // A line without a key statement repeats the key in force at its start.
    const std::vector<TTruthKey> meters{none, sharps1, none, flats1, flats1, sharps2, none, flats2, flats2, sharps3};
    const std::vector<TTruthKey> piano{none, none, sharps4, sharps4, sharps4, sharps4, flats3, flats3, flats3, flats3};
    std::vector<TTruthKey> choir;
    for (const TTruthKey& key : {sharps2, sharps2, flats2, flats2})
        choir.insert(choir.end(), 4, key);
    const std::vector<TTruthKey> every;  // the page's every stave in one key: given by `key`
    const struct {
        const char* page;
        const std::vector<TTruthKey>& staves;  // every stave's start key, top to bottom
        double least;
        TTruthKey key{};
    } pages[] = {
        {"clefs-300", every, 100, none},     {"rhythms-300", every, 100, none},   {"marks-300", every, 100, none},
        {"melody-300", every, 100, sharps1}, {"melody-200", every, 100, sharps1}, {"piano-300", every, 100, sharps2},
        {"piano-600", every, 100, sharps2},  {"choir-300", every, 100, flats1},   {"meters-200", meters, 100},
        {"meters-300", meters, 100},         {"meters-600", meters, 100},         {"meterpiano-300", piano, 100},
        {"meterchoir-300", choir, 100},      {"meterpiano-200-noise", piano, 95}, {"meterchoir-300-thick", choir, 95},
        {"meters-300-noise", meters, 95},    {"meters-300-broken", meters, 95},   {"meters-300-thick", meters, 95},
    };
    for (const auto& p : pages) {
        SCOPED_TRACE(p.page);
        CKeyRecorder recorder;
        const nlohmann::json page = test::RunRecordedCorpusPage(p.page, recorder);
        std::vector<TTruthKey> truth = p.staves;
        if (truth.empty())
            truth.assign(page["staves"].size(), p.key);
        int right = 0;
        for (std::size_t i = 0; i < truth.size(); ++i) {
            TTruthKey read;
            for (const auto& k : recorder.keys)
                if (k.stave == static_cast<int>(i))
                    read = {k.kind, k.count};
            const bool same = read.kind == truth[i].kind && read.count == truth[i].count;
            right += same ? 1 : 0;
            if (!same)
                std::printf("  %s stave %zu: key %d x%d, source %d x%d\n", p.page, i, read.kind, read.count,
                            truth[i].kind, truth[i].count);
        }
        const double percent = 100.0 * right / static_cast<double>(truth.size());
        std::printf("%-20s stave-start keys right %d/%zu (%5.1f%%)\n", p.page, right, truth.size(), percent);
        EXPECT_GE(percent, p.least);
    }
}

// The key pages: the fifteen major keys at the line starts in treble, bass, alto and tenor clef, each changed
// inside its line to the next key of the list, with the naturals that cancel the old one. A stave's start key is
// the key handed over that begins before the engraved start key ends (before the first barline in C major); a
// change is the key handed over that begins between the engraved change's naturals (or its first accidental)
// less a staff space and its end. Prints the start keys and the changes read right (each miss with its stave and
// measure), the cancelling naturals left in the trash, the 3/4 read after the changes that bring one (the sources
// change the time with the key on lines 2, 5, 8, 11 and 14) and the keys handed over where none is engraved, and
// fails below the figures the recognition reaches, and on any key where none is engraved.
TEST(KeySignatureRecognitionTest, KeysAndKeyChangesOfTheKeyPagesMatchTheirSource) {
    const struct {
        const char* page;
        double leastStarts;
        double leastChanges;
        int mostStrays;       // keys handed over where none is engraved
        double leastTrashed;  // percent of the changes' naturals whose box is in the trash
        double leastTimes;    // percent of the times after a change read right
    } pages[] = {
        {"keystreble-300", 100, 100, 0, 100, 100},       {"keysbass-300", 100, 100, 0, 100, 100},
        {"keysalto-300", 100, 100, 0, 100, 100},         {"keystenor-300", 100, 100, 0, 100, 100},
        {"keystreble-200", 100, 100, 0, 100, 100},       {"keysalto-600", 100, 100, 0, 100, 100},
        {"keystreble-300-noise", 100, 100, 0, 100, 100}, {"keysbass-300-broken", 100, 100, 0, 100, 100},
        {"keystenor-200-noise", 100, 100, 0, 100, 100},
    };
    const std::vector<std::size_t> timeChanges{1, 4, 7, 10, 13};  // staves whose change brings 3/4
    for (const auto& p : pages) {
        SCOPED_TRACE(p.page);
        CKeyRecorder recorder;
        CPageRecognizer recognizer;
        CSignStage stage;
        stage.SetHandOver(&recorder);
        recognizer.SetSignStage(&stage);
        recorder.stage = &stage;
        ASSERT_EQ(test::RunCorpusPage(p.page, recognizer), PageResult::Recognised);
        std::ifstream in(std::string(CORV_TEST_DATA_DIR) + "/corpus/" + p.page + ".json");
        const nlohmann::json page = nlohmann::json::parse(in);
        const TTruthKey none{};
        int startsRight = 0;
        int changes = 0;
        int changesRight = 0;
        int strays = 0;
        int naturals = 0;  // changes with cancelling naturals
        int trashed = 0;
        int times = 0;
        int timesRight = 0;
        const std::size_t staves = page["staves"].size();
        for (std::size_t i = 0; i < staves; ++i) {
            const nlohmann::json& staff = page["staves"][i];
            const double space = staff["space"].get<double>();
            std::vector<bool> matched(recorder.keys.size());
            const auto take = [&](double from, double to) {
                TTruthKey read;
                for (std::size_t r = 0; r < recorder.keys.size(); ++r) {
                    const auto& k = recorder.keys[r];
                    if (k.stave == static_cast<int>(i) && !matched[r] && k.rect.left >= from && k.rect.left < to) {
                        read = {k.kind, k.count};
                        matched[r] = true;
                    }
                }
                return read;
            };
            const auto report = [&](const char* what, int measure, const TTruthKey& read, const TTruthKey& truth) {
                const bool same = read.kind == truth.kind && read.count == truth.count;
                if (!same)
                    std::printf("  %s stave %zu measure %d %s: key %d x%d, source %d x%d\n", p.page, i, measure + 1,
                                what, read.kind, read.count, truth.kind, truth.count);
                return same;
            };
            // A line in C major has no key at its start; its first key is a change.
            const nlohmann::json& first = staff["keys"][0];
            const bool atStart = first["start"].get<bool>();
            const double end = atStart ? first["x1"].get<double>() : staff["barlines"][0]["x0"].get<double>();
            const TTruthKey start = atStart ? TTruthKey{first["kind"].get<int>(), first["count"].get<int>()} : none;
            startsRight += report("start", 0, take(0, end), start) ? 1 : 0;
            for (const nlohmann::json& key : staff["keys"]) {
                if (key["start"].get<bool>())
                    continue;
                ++changes;
                const nlohmann::json& from = key.contains("naturalBox") ? key["naturalBox"] : key;
                // A change to no key is handed over as a key of no accidentals.
                const TTruthKey truth{key["count"].get<int>() > 0 ? key["kind"].get<int>() : kSharps,
                                      key["count"].get<int>()};
                const int measure = key["measure"].get<int>();
                changesRight +=
                    report("change", measure, take(from["x0"].get<double>() - space, key["x1"].get<double>()), truth)
                        ? 1
                        : 0;
                if (key.contains("naturalBox")) {
                    // The trash keeps a record that covers the naturals' middle.
                    ++naturals;
                    const double x = (from["x0"].get<double>() + from["x1"].get<double>()) / 2;
                    const double y = (from["y0"].get<double>() + from["y1"].get<double>()) / 2;
                    bool found = false;
                    for (const auto& d : recorder.trashed)
                        found = found || (d.stave == static_cast<int>(i) && d.rect.left <= x && x <= d.rect.right &&
                                          d.rect.top <= y && y <= d.rect.bottom);
                    trashed += found ? 1 : 0;
                    if (!found)
                        std::printf("  %s stave %zu measure %d: naturals not in the trash\n", p.page, i, measure + 1);
                }
                if (std::find(timeChanges.begin(), timeChanges.end(), i) != timeChanges.end()) {
                    // The 3/4 stands right of the new key (of the naturals for a change to no key).
                    ++times;
                    const double x1 = key["x1"].get<double>();
                    bool found = false;
                    for (const auto& t : recorder.times)
                        found = found || (t.stave == static_cast<int>(i) && t.count == TimeCode(3, 4) &&
                                          t.rect.left >= x1 - space && t.rect.left < x1 + 3 * space);
                    timesRight += found ? 1 : 0;
                    if (!found)
                        std::printf("  %s stave %zu measure %d: no 3/4 after the change\n", p.page, i, measure + 1);
                }
            }
            for (std::size_t r = 0; r < recorder.keys.size(); ++r) {
                const auto& k = recorder.keys[r];
                if (k.stave == static_cast<int>(i) && !matched[r]) {
                    ++strays;
                    std::printf("  %s stave %zu: key %d x%d at x %d where none is engraved\n", p.page, i, k.kind,
                                k.count, k.rect.left);
                }
            }
        }
        const double startPercent = 100.0 * startsRight / static_cast<double>(staves);
        const double changePercent = changes ? 100.0 * changesRight / changes : 100;
        const double trashPercent = naturals ? 100.0 * trashed / naturals : 100;
        const double timePercent = times ? 100.0 * timesRight / times : 100;
        std::printf(
            "%-20s stave-start keys right %d/%zu (%5.1f%%), key changes right %d/%d (%5.1f%%), naturals in the "
            "trash %d/%d (%5.1f%%), times after a change %d/%d (%5.1f%%), keys where none is engraved %d\n",
            p.page, startsRight, staves, startPercent, changesRight, changes, changePercent, trashed, naturals,
            trashPercent, timesRight, times, timePercent, strays);
        EXPECT_GE(startPercent, p.leastStarts);
        EXPECT_GE(changePercent, p.leastChanges);
        EXPECT_GE(trashPercent, p.leastTrashed);
        EXPECT_GE(timePercent, p.leastTimes);
        EXPECT_LE(strays, p.mostStrays);
    }
}

// Pages in C major engraved without a key: at 300 dpi the first engraver's pages whose sources state no key or C
// major, and the pages of repeat signs in every form, the second engraver's in all three music fonts. No key is
// handed over on them. The repeat pages' whole notes stand right of the barlines, where a key change would begin;
// in the hand-drawn font the one right of the end repeat was read as a key of one flat, and on the photocopied page
// in the second font the ragged edge of a barline with a repeat dot beside it. Prints the keys handed over on each
// page that has any and the pages without, and fails on any key.
TEST(KeySignatureRecognitionTest, NoKeyIsHandedOverOnPagesInCMajor) {
    std::vector<std::string> pages;
    for (const char* family :
         {"arpeggios", "crossbeams", "dense",    "dynamics",  "dynpiano",    "fretpiano", "longpiano",
          "longsyms",  "octaves",    "octpiano", "orchestra", "repeatswide", "restkinds", "rests",
          "spans",     "systems",    "tuplets",  "tutti",     "voltapiano",  "voltas",    "clefs",
          "fretboard", "graces",     "marks",    "rhythms",   "stemless",    "repeats"})
        pages.push_back(std::string(family) + "-300");
    pages.push_back("repeats-200");
    for (const char* font : {"bravura", "leipzig", "petaluma"}) {
        for (const char* form :
             {"300", "200", "600", "300-photocopy", "300-rot0.5", "300-rot-0.5", "300-rot1", "300-rot-1", "300-rot1.5",
              "300-rot-1.5", "300-rot2.5", "300-rot-2.5", "300-rot4", "300-rot-4"})
            pages.push_back(std::string("repeats-") + font + "-" + form);
    }
    int withoutKey = 0;
    for (const std::string& name : pages) {
        SCOPED_TRACE(name);
        CKeyRecorder recorder;
        test::RunRecordedCorpusPage(name, recorder);
        for (const auto& k : recorder.keys)
            std::printf("  %s stave %d: key %d x%d at x %d where none is engraved\n", name.c_str(), k.stave, k.kind,
                        k.count, k.rect.left);
        withoutKey += recorder.keys.empty() ? 1 : 0;
        EXPECT_TRUE(recorder.keys.empty());
    }
    std::printf("pages in C major without a key handed over %d/%zu\n", withoutKey, pages.size());
}

// The keys reach the score the way a user's recognition makes it: through the recognition run, its merge and its
// finishing pass. The melody page is in G major: its score holds one sharp from its first bar.
TEST(KeySignatureRecognitionTest, ARecognitionRunPutsTheKeyInTheScore) {
    CStandaloneScoreDocument document;
    CScore score;
    ASSERT_TRUE(test::RecognizeCorpusPage("melody-300.tif", score, document));
    ASSERT_EQ(score.GetPartCount(), 1);
    const CSystemManager& manager = *static_cast<CPart&>(score.GetPart(0)->GetPartObject()).GetSystemManager();
    ASSERT_FALSE(manager.GetSystems().empty());
    const CMeasure* first = manager.GetSystems().front()->GetMeasure(0);
    ASSERT_NE(first, nullptr);
    const CKeySignatureChunk* key = first->GetKeySignature();
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(key->GetCount(), 1);
    EXPECT_EQ(key->GetKeyKind(), kSharps);
}

}  // namespace
}  // namespace corv
