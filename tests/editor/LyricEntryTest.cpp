// Lyric entry as key scripts: a syllable is opened on a vertical event of a laid-out staff, keys and characters
// go to the score editor as the view sends them, and the events' lyrics, the syllable left open and the undo
// steps are checked; every script undone gives the score's bytes of before, and redone those of after.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "base/CDizWriteStream.h"
#include "base/COperationHistory.h"
#include "base/COperationRecorder.h"
#include "editor/CTextEditor.h"
#include "editor/EditorScore.h"
#include "layout/CLayoutBox.h"
#include "layout/CStaffLayout.h"
#include "layout/ILayoutItem.h"
#include "model/CMeasure.h"
#include "model/CPart.h"
#include "model/CScore.h"
#include "model/CStaff.h"
#include "model/CSystemManager.h"
#include "symbols/CLyricItem.h"
#include "symbols/CVerticalEventChunk.h"

namespace corv::test {
namespace {

using TLines = std::vector<std::pair<std::string, char>>;

// Writes the whole score into a memory stream and copies the bytes out, because the stream dies
// with this call. Comparing two such copies also catches a change outside the lyrics, which the
// checks on the events would miss.
std::vector<std::uint8_t> SavedBytes(CScore& score) {
    CDizWriteStream out;
    score.Save(out, false);
    return {out.Bytes().begin(), out.Bytes().end()};
}

// Walks the measures in order and the chunks within each, so an index into the result is the
// event's place along the staff. Grace events and other chunk kinds are left out and take no
// index. The pointers are borrowed from the score, and the scripts use them again after the keys
// have run, so an edit must keep these same event objects.
std::vector<CVerticalEventChunk*> EventsOfFirstStaff(CScoreEditor& editor) {
    std::vector<CVerticalEventChunk*> events;
    const CStaff& staff = *editor.ResyncAndGetCurrent()->GetSystemManager()->GetStaff(0);
    for (const CMeasure* measure : staff.GetMeasures())
        for (CMeasureChunk* chunk : measure->GetChunks())
            if (auto* event = dynamic_cast<CVerticalEventChunk*>(chunk); event != nullptr && !event->IsGrace())
                events.push_back(event);
    return events;
}

// An event keeps indexes into the score's box pool, not boxes. Free slots and lyric list boxes are
// passed over and the first box left is returned, or null if there is none. The reference is
// needed: the address handed back must be that of the pool's box, not of a copy.
CLayoutBox* ColumnBox(CScore& score, const CVerticalEventChunk& event) {
    for (int index : event.GetLayoutBoxes()) {
        CLayoutBox& box = score.GetLayoutBoxPool()[index];
        if (!box.IsFree() && (box.GetFlags() & kLayoutBoxLyricList) == 0)
            return &box;
    }
    return nullptr;
}

// The position in the result is the verse, counted from 0, and each entry pairs the text with its
// separator. An event without lyrics gives an empty list, which the scripts write as {}.
TLines LinesOf(const CVerticalEventChunk& event) {
    TLines lines;
    for (int i = 0; i < event.GetLyricCount(); ++i)
        lines.emplace_back(event.GetLyric(i).GetText(), event.GetLyric(i).GetSeparator());
    return lines;
}

// Runs from the last verse down, so the first call on an event already names its highest verse.
// Each line ends a word, which the scripts see as the separator ' '. An empty text is stored as a
// line too and holds its verse's place.
void SetLines(CVerticalEventChunk& event, const std::vector<std::string>& texts) {
    for (int i = static_cast<int>(texts.size()) - 1; i >= 0; --i) {
        CLyricItem item;
        item.InitFromText(texts[i], CLyricItem::kWordEnd, i);
        event.SetLyric(i, item);
    }
}

// A verse is opened by its kind: kVerse1 + 1 is verse 2, whose lyric has index 1 in the event.
constexpr int kVerse1 = CScoreEditor::kTextEntryFirstVerse;
constexpr int kVerse10 = CScoreEditor::kTextEntryLastVerse;

// One row of the table: the lyrics at the start, where the syllable is opened, what is typed, and
// the state expected afterwards.
struct TLyricScript {
    const char* name;
    // Lyrics the events have before the script (set directly, not as an edit).
    std::function<void(std::vector<CVerticalEventChunk*>&)> setup;
    // Index into EventsOfFirstStaff, as is openAfter.
    int openEvent;
    int openKind;
    std::function<void(CScoreEditor&)> keys;
    // The lyrics of the first events afterwards.
    std::vector<TLines> expected;
    // The syllable left open (-1: none), its kind and its caret column.
    int openAfter;
    // Read only when openAfter is not negative, like caretAfter; rows that end with no open
    // syllable fill both with 0.
    int kindAfter;
    int caretAfter;
    // The exact number of steps the keys record, and also how many are undone and redone
    // afterwards. Lyrics from setup don't count, as they bypass the history.
    int undoSteps;
};

// Goes through the score editor's character handler, so '-', '_', space and tab get their lyric
// meaning. The cast keeps a byte above 127 from turning negative where char is signed.
void Type(CScoreEditor& editor, const std::string& text) {
    for (char c : text)
        editor.OnChar(static_cast<unsigned char>(c));
}

void Key(CScoreEditor& editor, int key, bool shift = false) {
    editor.OnKeyDown(key, shift);
}

TEST(LyricEntry, KeyScripts) {
    using E = CTextEditor;
    const auto none = [](std::vector<CVerticalEventChunk*>&) {};
    const std::vector<TLyricScript> scripts = {
        {"'-' first in an empty syllable stores it with its separator and moves on",
         none,
         0,
         kVerse1,
         [](CScoreEditor& e) { Type(e, "-"); },
         {{{"-", '-'}}, {}},
         1,
         kVerse1,
         0,
         1},
        {"'_' after a syllable gives the next event the extender and opens the one after",
         none,
         0,
         kVerse1,
         [](CScoreEditor& e) { Type(e, "la_"); },
         {{{"la", '_'}}, {{"_", '_'}}, {}},
         2,
         kVerse1,
         0,
         1},
        {"a space after a syllable ends the word",
         none,
         0,
         kVerse1,
         [](CScoreEditor& e) { Type(e, "in "); },
         {{{"in", ' '}}, {}},
         1,
         kVerse1,
         0,
         1},
        {"tab on an unchanged syllable records nothing",
         [](auto& events) { SetLines(*events[0], {"do"}); },
         0,
         kVerse1,
         [](CScoreEditor& e) { Type(e, "\t"); },
         {{{"do", ' '}}, {}},
         1,
         kVerse1,
         0,
         0},
        {"backspace at the start of an empty verse's first syllable removes the verse line",
         [](auto& events) {
             // Verse 2 is empty in every event, so the whole line can go. Afterwards "z" has moved
             // from index 2 to index 1 in each event, and no syllable is open.
             for (CVerticalEventChunk* event : events)
                 SetLines(*event, {"x", "", "z"});
         },
         0,
         kVerse1 + 1,
         [](CScoreEditor& e) { Key(e, E::kKeyBackspace); },
         {{{"x", ' '}, {"z", ' '}}, {{"x", ' '}, {"z", ' '}}},
         -1,
         0,
         0,
         1},
        {"backspace at the start of a later syllable ends the word before and goes to its end",
         [](auto& events) {
             // Built by hand because SetLines can only end words. Starting from a hyphen lets the
             // row see the separator turn into ' ', and the caret lands at column 2, the length of
             // "ab".
             CLyricItem hyphenated;
             hyphenated.InitFromText("ab", CLyricItem::kHyphen, 0);
             events[0]->SetLyric(0, hyphenated);
         },
         1,
         kVerse1,
         [](CScoreEditor& e) { Key(e, E::kKeyBackspace); },
         {{{"ab", ' '}}, {}},
         0,
         kVerse1,
         2,
         1},
        {"shift+enter with ten lines inserts none and opens the next verse",
         [](auto& events) {
             // The syllable is opened on the third event, but the ten lines stand on the first,
             // and it is the first event's verse 2 that is open afterwards. Nothing is inserted,
             // so no step is recorded.
             SetLines(*events[0], {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"});
         },
         2,
         kVerse1,
         [](CScoreEditor& e) { Key(e, E::kKeyEnter, true); },
         {{{"1", ' '},
           {"2", ' '},
           {"3", ' '},
           {"4", ' '},
           {"5", ' '},
           {"6", ' '},
           {"7", ' '},
           {"8", ' '},
           {"9", ' '},
           {"10", ' '}}},
         0,
         kVerse1 + 1,
         0,
         0},
        {"shift+enter with fewer lines inserts an empty line at the verse",
         [](auto& events) {
             // The new line goes in at index 0, which pushes "a" to verse 2 and "b" to verse 3;
             // verse 2 of the first event is then open.
             SetLines(*events[0], {"a", "b"});
         },
         1,
         kVerse1,
         [](CScoreEditor& e) { Key(e, E::kKeyEnter, true); },
         {{{"", ' '}, {"a", ' '}, {"b", ' '}}},
         0,
         kVerse1 + 1,
         0,
         1},
        {"up on verse 1 changes nothing",
         none,
         1,
         kVerse1,
         [](CScoreEditor& e) { Key(e, E::kKeyUp); },
         {{}, {}},
         1,
         kVerse1,
         0,
         0},
        {"down on verse 10 changes nothing",
         none,
         1,
         kVerse10,
         [](CScoreEditor& e) { Key(e, E::kKeyDown); },
         {{}, {}},
         1,
         kVerse10,
         0,
         0},
        {"down on verse 1 opens verse 2 of the same event",
         none,
         1,
         kVerse1,
         [](CScoreEditor& e) {
             // Moving down stores "so" in verse 1, which is the one step. Verse 2 is only opened,
             // so the event still has a single line.
             Type(e, "so");
             Key(e, E::kKeyDown);
         },
         {{}, {{"so", ' '}}},
         1,
         kVerse1 + 1,
         0,
         1},
        {"right at the end moves to the next event, left at the start back to the end",
         [](auto& events) { SetLines(*events[0], {"ab"}); },
         0,
         kVerse1,
         [](CScoreEditor& e) {
             // Traced: End puts the caret at column 2 of "ab", the first Right opens event 1, and
             // the second opens event 2, since an empty syllable's start is also its end. Left
             // then returns to event 1 at column 0. No text changed, so there is no step.
             Key(e, E::kKeyEnd);
             Key(e, E::kKeyRight);
             Key(e, E::kKeyRight);
             Key(e, E::kKeyLeft);
         },
         {{{"ab", ' '}}, {}},
         1,
         kVerse1,
         0,
         0},
        {"escape stores the typed syllable",
         none,
         0,
         kVerse1,
         [](CScoreEditor& e) {
             // 0x1B is the Escape key. It closes the editor but keeps the text, so one step is
             // recorded.
             Type(e, "mi");
             Key(e, 0x1B);
         },
         {{{"mi", ' '}}, {}},
         -1,
         0,
         0,
         1},
    };
    for (const TLyricScript& script : scripts) {
        SCOPED_TRACE(script.name);
        // Each script gets a fresh score and history, so its step count starts at zero and no row
        // depends on another.
        CEditorScore s(1, 1, 2, 4);
        CScoreEditor& editor = s.Editor();
        std::vector<CVerticalEventChunk*> events = EventsOfFirstStaff(editor);
        // The rows index events up to 2; a shorter staff stops the test here instead of reading
        // past the end.
        ASSERT_GE(events.size(), 4U);
        script.setup(events);
        // Setup changed the lyrics directly, so the layout is brought up to date before a box is
        // looked up in it.
        s.Score().Repaginate();
        editor.EnsureInSync();
        // Taken after setup and layout, so undoing leads back to the script's own start and not to
        // a score without lyrics.
        const std::vector<std::uint8_t> before = SavedBytes(s.Score());
        COperationHistory& history = s.Document().m_history;

        CLayoutBox* box = ColumnBox(s.Score(), *events[script.openEvent]);
        ASSERT_NE(box, nullptr);
        editor.OpenLyricEditor(box, script.openKind);
        ASSERT_NE(editor.GetTextEditor(), nullptr);
        script.keys(editor);

        // Only the events listed in the row are compared; later ones are covered by the byte
        // comparisons alone.
        for (std::size_t i = 0; i < script.expected.size(); ++i)
            EXPECT_EQ(LinesOf(*events[i]), script.expected[i]) << "event " << i;
        if (script.openAfter < 0) {
            EXPECT_EQ(editor.GetTextEditor(), nullptr);
        } else {
            ASSERT_NE(editor.GetTextEditor(), nullptr);
            EXPECT_EQ(editor.GetTextEntrySymbol(), events[script.openAfter]);
            EXPECT_EQ(editor.GetTextEntryKind(), script.kindAfter);
            EXPECT_EQ(editor.GetTextEditor()->GetCaretColumn(), script.caretAfter);
        }
        EXPECT_EQ(history.GetUndoCount(), script.undoSteps);
        // A depth of 0 means that no recording is still open, even while a syllable is being
        // edited.
        EXPECT_EQ(s.Document().m_recorder.GetDepth(), 0);

        // Leaving the open syllable unchanged records nothing more.
        editor.CommitTextEdit(false);
        EXPECT_EQ(history.GetUndoCount(), script.undoSteps);
        // Taken after the last commit, so it is the state that redoing has to reach.
        const std::vector<std::uint8_t> after = SavedBytes(s.Score());
        for (int i = 0; i < script.undoSteps; ++i)
            ASSERT_TRUE(history.Undo());
        // In a row with no steps nothing was undone, so this shows that the keys left the saved
        // score as it was.
        EXPECT_EQ(SavedBytes(s.Score()), before);
        for (int i = 0; i < script.undoSteps; ++i)
            ASSERT_TRUE(history.Redo());
        EXPECT_EQ(SavedBytes(s.Score()), after);
    }
}

// A text left open when another is opened is stored first, not lost; an unchanged one records nothing.
TEST(TextEntry, OpeningATextWhileOneIsOpenStoresTheOpenOne) {
    CEditorScore s(1, 1, 2, 1);
    CScoreEditor& editor = s.Editor();
    const CStaffLayout& entry = *editor.GetCurrentStaff();
    // The two points lie in different bars, so each call opens a text at a place of its own.
    const CPoint first = s.OnStaff(0, entry, CEditorScore::BarX(entry, 0) + 300, entry.GetTopStep() + 6);
    const CPoint second = s.OnStaff(0, entry, CEditorScore::BarX(entry, 1) + 300, entry.GetTopStep() + 6);
    COperationHistory& history = s.Document().m_history;

    editor.OpenNewTextEditor(first, CScoreEditor::kTextEntryNew);
    editor.OpenNewTextEditor(second, CScoreEditor::kTextEntryNew);
    EXPECT_EQ(history.GetUndoCount(), 0);
    for (char c : std::string("Allegro"))
        editor.OnChar(static_cast<unsigned char>(c));
    // The second text now holds "Allegro", so opening at the first point again must store it as
    // exactly one step. The earlier switch left an empty text behind and recorded none.
    editor.OpenNewTextEditor(first, CScoreEditor::kTextEntryNew);
    ASSERT_EQ(history.GetUndoCount(), 1);
    EXPECT_EQ(history.GetCurrent()->GetUndoNameId(), CScoreEditor::kUndoInsertText);
    ASSERT_NE(editor.GetTextEditor(), nullptr);
    // The new editor starts empty: the typed text went into the score and was not carried over.
    EXPECT_TRUE(editor.GetTextEditor()->GetTextData().IsEmpty());
    EXPECT_EQ(s.Document().m_recorder.GetDepth(), 0);
}

}  // namespace
}  // namespace corv::test
