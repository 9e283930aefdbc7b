// What the editor may pick of each point symbol: the modes that take any symbol of a kind (Select, Voice change,
// Paste, Properties, Insert without a tool), and the tools a symbol answers for in Insert and Delete mode.

#include "model/ChunkFilter.h"
#include "symbols/CArpeggioChunk.h"
#include "symbols/CBarlineChunk.h"
#include "symbols/CBreathChunk.h"
#include "symbols/CClefChunk.h"
#include "symbols/CDynaSymbolChunk.h"
#include "symbols/CExpressionChunk.h"
#include "symbols/CGuitarChordChunk.h"
#include "symbols/CJumpChunk.h"
#include "symbols/CKeySignatureChunk.h"
#include "symbols/CNoteChunk.h"
#include "symbols/CPedalBaseChunk.h"
#include "symbols/CRehearsalChunk.h"
#include "symbols/CRestChunk.h"
#include "symbols/CStemChunk.h"
#include "symbols/CTabulatureNoteChunk.h"
#include "symbols/CTabulatureStemChunk.h"
#include "symbols/CTempoMarkChunk.h"
#include "symbols/CTempoSymbolChunk.h"
#include "symbols/CTextChunk.h"
#include "symbols/CTimeSignatureChunk.h"
#include "symbols/CVerticalEventChunk.h"
#include "symbols/PitchTestScore.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace corv {
namespace {

// Every check below ends in MatchesFilter, which takes a filter word, a tool id and an option
// word, and the tests vary these one at a time. The constants here give the filter words short
// names by editor mode. The first test crosses a table of default-built symbols with a table of
// modes, using tool 0 and no options; the second sets the option word. The third passes tool ids
// against symbols prepared to accept or refuse them, without a score. The last needs a score,
// because its answers depend on the neighbouring chord and change as ties and glissandos are
// added.
constexpr int kSelect = kFilterMarkings;
constexpr int kVoice = kFilterTexts;
constexpr int kPaste = kFilterPaste;
constexpr int kProperties = kFilterEverything;
constexpr int kInsert = kFilterToolActs;
// Adds the bit that lets Insert take a symbol while the tool id is 0. The tool tests use plain
// kInsert instead, so there the answer has to come from the tool.
constexpr int kInsertAny = kFilterToolActs | kFilterAnyWithoutTool;
constexpr int kDelete = kFilterToolShows;

// The filter a mode word gives in the rubber band, for the modes that take symbols without a tool.
struct SModeCase {
    const char* mode;
    int filter;
};
// The order is binding: the flags of SSymbolCase and the expected array in the first test are
// matched to these entries by index. A mode added here needs a flag, a column in the table and an
// element in that array, or the loop reads past the array's end.
constexpr SModeCase kModes[] = {{"Select", kSelect},         {"Voice", kVoice},         {"Paste", kPaste},
                                {"Properties", kProperties}, {"InsertAny", kInsertAny}, {"Delete", kDelete}};

// One row of the first test: a factory in place of a finished symbol, so each row gets a fresh
// object when its turn comes, followed by one flag per entry of kModes in the same order.
struct SSymbolCase {
    const char* name;
    std::function<std::unique_ptr<CChunk>()> make;
    // Whether each of kModes takes the symbol without a tool.
    bool select, voice, paste, properties, insertAny, remove;
};

// Gives a factory for any chunk type that can be built from an id alone; the other constructor
// arguments keep their defaults. The fixed id 7 can repeat because each symbol stands alone and
// joins no score.
template <typename T>
std::function<std::unique_ptr<CChunk>()> Make() {
    return [] { return std::make_unique<T>(7); };
}

TEST(SymbolFilterTest, EachModeTakesTheSymbolsOfItsKinds) {
    // Reading a row: the vertical event has true only in the third column, so of all the modes
    // only Paste may take it. Chord and note differ on purpose: Select takes the chord and not its
    // note, while Properties takes the note and not the chord.
    const SSymbolCase cases[] = {
        // name             symbol                       Sel    Voice  Paste  Props  InsAny Delete
        {"chord", Make<CStemChunk>(), true, true, false, false, true, true},
        {"rest", Make<CRestChunk>(), true, true, false, true, true, true},
        {"note", Make<CNoteChunk>(), false, false, false, true, true, false},
        {"vertical event", Make<CVerticalEventChunk>(), false, false, true, false, false, false},
        {"barline", Make<CBarlineChunk>(), false, false, true, true, true, false},
        {"jump", Make<CJumpChunk>(), false, false, false, false, true, true},
        {"clef", Make<CClefChunk>(), true, false, false, false, true, true},
        {"key", Make<CKeySignatureChunk>(), true, false, false, true, true, true},
        {"time", Make<CTimeSignatureChunk>(), true, false, false, true, true, true},
        {"arpeggio", Make<CArpeggioChunk>(), true, false, false, true, true, true},
        {"text", Make<CTextChunk>(), true, false, false, false, false, true},
        {"guitar chord", Make<CGuitarChordChunk>(), true, false, false, true, true, true},
        {"metronome mark", Make<CTempoMarkChunk>(), true, false, false, true, true, true},
        {"tempo word", Make<CTempoSymbolChunk>(), true, false, false, true, true, true},
        {"breath mark", Make<CBreathChunk>(), true, false, false, false, true, true},
        {"rehearsal mark", Make<CRehearsalChunk>(), true, false, false, false, true, true},
        {"expression", Make<CExpressionChunk>(), true, false, false, true, true, true},
        {"dynamic", Make<CDynaSymbolChunk>(), true, false, false, true, true, true},
        {"pedal mark", Make<CPedalChunk>(), true, false, false, true, true, true},
        {"tablature chord", Make<CTabulatureStemChunk>(), true, false, false, false, false, true},
        {"tablature note", Make<CTabulatureNoteChunk>(), false, true, false, false, true, true},
    };
    for (const SSymbolCase& c : cases) {
        const std::unique_ptr<CChunk> symbol = c.make();
        const bool expected[] = {c.select, c.voice, c.paste, c.properties, c.insertAny, c.remove};
        for (std::size_t m = 0; m < std::size(kModes); ++m) {
            SCOPED_TRACE(std::string(c.name) + " in " + kModes[m].mode);
            EXPECT_EQ(symbol->MatchesFilter(kModes[m].filter, 0, 0), expected[m]);
        }
        // An empty filter word takes nothing as long as the option word is 0 too; the next test
        // shows the option alone turning that answer round.
        EXPECT_FALSE(symbol->MatchesFilter(0, 0, 0)) << c.name;
    }
}

TEST(SymbolFilterTest, TheEverySymbolOptionTakesAllButEventsAndPercussionClefs) {
    const std::unique_ptr<CChunk> plain[] = {std::make_unique<CStemChunk>(1), std::make_unique<CRestChunk>(2),
                                             std::make_unique<CNoteChunk>(3), std::make_unique<CBarlineChunk>(4),
                                             std::make_unique<CClefChunk>(5), std::make_unique<CDynaSymbolChunk>(6)};
    // Filter word 0 matches nothing by itself, so a yes here can only come from the option.
    for (const auto& symbol : plain)
        EXPECT_TRUE(symbol->MatchesFilter(0, 0, kFilterOptionAll));
    // Paste takes an event when no option is set, as the first table shows. With the option the
    // answer is no, so the option can withdraw what a mode allows as well as widen it.
    EXPECT_FALSE(CVerticalEventChunk(7).MatchesFilter(kPaste, 0, kFilterOptionAll));
    // Tablature clefs are left out along with percussion ones. The clef of default kind above
    // passes with the same option, so the kind decides.
    for (const std::int32_t kind : {CClefChunk::kPercussion, CClefChunk::kTablature}) {
        CClefChunk clef(8);
        clef.SetClefKind(kind);
        EXPECT_FALSE(clef.MatchesFilter(kSelect, 0, kFilterOptionAll));
    }
}

// Insert asks whether the tool would act on the symbol, Delete whether the symbol shows the tool's feature.
TEST(SymbolFilterTest, ToolsAskWhatTheSymbolCanTakeOrShows) {
    CRestChunk quarter(1, CDurationChunk::kQuarter, 0);
    // Six dots is the limit a dot tool runs into, while the quarter rest above, with none, still
    // has room.
    CRestChunk dotted(2, CDurationChunk::kQuarter, 6);
    dotted.SetParam(CDurationChunk::kParamFermata, -1);
    CStemChunk chord(3, CDurationChunk::kQuarter, 0);
    CStemChunk marked(4, CDurationChunk::kQuarter, 1);
    CStemArticulations marks;
    // The flag is stored as a byte, so -1 becomes 255; the tremolo entry below holds a number of
    // strokes.
    marks.bytes[CStemArticulations::kStaccato] = static_cast<std::uint8_t>(-1);
    marks.bytes[CStemArticulations::kTremoloStrokes] = 2;
    marked.SetArticulations(marks);
    CVerticalEventChunk event(5);
    CVerticalEventChunk grace(6);
    // Both events are empty, so the refusals expected of this one come from the grace flag and not
    // from a lack of free slots.
    grace.SetGrace(true);
    CBarlineChunk barline(7);
    barline.SetEndingNumbers(0x2);
    CClefChunk clef(8);
    CDynaSymbolChunk dynamic(9);
    const struct {
        const char* what;
        // Rows refer to the locals above, which keeps each symbol's dynamic type; the symbols must
        // therefore be set up before the table and outlive it.
        const CChunk& symbol;
        int filter;
        int tool;
        bool expected;
    } cases[] = {
        {"a rest tool of another value changes the rest", quarter, kInsert, 16422, true},
        {"the rest's own value changes nothing", quarter, kInsert, 16425, false},
        {"a dot fits below six dots", quarter, kInsert, 16432, true},
        {"six dots take no more", dotted, kInsert, 16433, false},
        {"a fermata is shown", dotted, kDelete, 16439, true},
        {"no fermata shown", quarter, kDelete, 16439, false},
        {"a chord takes a note", chord, kInsert, 16403, true},
        {"a chord takes an articulation", chord, kInsert, 16440, true},
        {"a staccato is shown", marked, kDelete, 16434, true},
        {"no accent shown", marked, kDelete, 16437, false},
        {"tremolo strokes are shown", marked, kDelete, 16444, true},
        {"a chord shows its dots", marked, kDelete, 16432, true},
        {"a chord without dots shows none", chord, kDelete, 16433, false},
        {"a tool the chord does not answer in Delete mode", chord, kDelete, 16436, false},
        {"an event takes a note in a free slot", event, kInsert, 16403, true},
        {"an event takes a rest in a free slot", event, kInsert, 16425, true},
        {"a grace event takes an eighth", grace, kInsert, 16404, true},
        {"a grace event takes no quarter", grace, kInsert, 16403, false},
        {"a grace event takes no rest", grace, kInsert, 16425, false},
        {"a grace event takes no lyric", grace, kInsert, 16530, false},
        {"an event takes a lyric", event, kInsert, 16530, true},
        {"an event takes a ritenuto", event, kInsert, 16526, true},
        {"a barline in one system does not show a plain barline", barline, kDelete, 0, false},
        {"a barline shows its ending", barline, kDelete, 16468, true},
        {"a barline shows no ending end", barline, kDelete, 16469, false},
        {"a barline tool acts on a barline", barline, kInsert, 16458, true},
        {"a clef tool acts on a clef", clef, kInsert, 16450, true},
        {"a key tool does not act on a clef", clef, kInsert, 16485, false},
        {"a dynamic tool acts on a dynamic", dynamic, kInsert, 16510, true},
        {"a tempo tool does not act on a dynamic", dynamic, kInsert, 16520, false},
    };
    // The option word stays 0, so it cannot mask what the tool decides.
    for (const auto& c : cases)
        EXPECT_EQ(c.symbol.MatchesFilter(c.filter, c.tool, 0), c.expected) << c.what;
}

// The Insert-mode palette on notes and chords in a score: Tie and Glissando on a note, Multiple Tie on a chord,
// offered only where they can act (a note of the same pitch next in the voice, a note at the same place of the
// next chord, no tie or glissando out yet); in Delete mode what the symbol shows.
TEST(SymbolFilterTest, TieToolsAreOfferedWhereTheyCanAct) {
    constexpr int kToolTie = 16414;
    constexpr int kToolMultipleTie = 16415;
    constexpr int kToolGlissando = 16557;
    test::TPitchScore score;
    score.AddClef(0, CClefChunk::kTreble);
    // Each call makes its own event and fills that event's first free voice, so both chords land
    // in the same voice, and the second is what follows the first. They share C4 only; F4 has no
    // partner.
    CStemChunk* first = score.AddChord(0, 0x1000, {{test::kC4, 0}, {test::kF4, 0}});
    CStemChunk* second = score.AddChord(0, 0x3000, {{test::kC4, 0}});
    CNoteChunk* low = first->GetNotes()[0];
    CNoteChunk* high = first->GetNotes()[1];
    EXPECT_TRUE(low->MatchesFilter(kInsert, kToolTie, 0));
    EXPECT_FALSE(high->MatchesFilter(kInsert, kToolTie, 0)) << "no F next";
    EXPECT_TRUE(low->MatchesFilter(kInsert, kToolGlissando, 0));
    // The high note is at index 1 of its chord and the next chord has only index 0, so there is
    // nothing to slide to. Pitch plays no part in this, unlike for the tie.
    EXPECT_FALSE(high->MatchesFilter(kInsert, kToolGlissando, 0)) << "the next chord has one note";
    // One note that can be tied is enough: C4 has a partner though F4 has none.
    EXPECT_TRUE(first->MatchesFilter(kInsert, kToolMultipleTie, 0));
    EXPECT_FALSE(second->MatchesFilter(kInsert, kToolMultipleTie, 0)) << "the staff's last chord";
    EXPECT_FALSE(first->MatchesFilter(kDelete, kToolMultipleTie, 0));
    // The null recorder applies the ties directly, with no undo step. From here the answers swap:
    // Insert stops offering the tie, and Delete starts to show it.
    ASSERT_TRUE(first->TieAllWithUndo(nullptr, false));
    EXPECT_FALSE(low->MatchesFilter(kInsert, kToolTie, 0));
    EXPECT_TRUE(low->MatchesFilter(kDelete, kToolTie, 0));
    EXPECT_FALSE(first->MatchesFilter(kInsert, kToolMultipleTie, 0));
    EXPECT_TRUE(first->MatchesFilter(kDelete, kToolMultipleTie, 0));
    // The low note is already tied at this point and still takes a glissando, so one does not rule
    // out the other.
    ASSERT_NE(low->InsertGlissWithUndo(nullptr), nullptr);
    EXPECT_FALSE(low->MatchesFilter(kInsert, kToolGlissando, 0));
    EXPECT_TRUE(low->MatchesFilter(kDelete, kToolGlissando, 0));
}

}  // namespace
}  // namespace corv
