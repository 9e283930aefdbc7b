// The in-place text editor on its own: keys, characters, the clipboard and the box, measured by a drawer of fixed
// character widths and exchanging text with a fake clipboard.

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "editor/CRecordingEditorHost.h"
#include "editor/CTextEditor.h"
#include "editor/ITextClipboard.h"
#include "layout/CTextDataDrawer.h"
#include "platform/gdi/CRecordingDeviceContext.h"

namespace corv::test {
namespace {

// A fixed width makes every expected position plain arithmetic: column n starts n * 10 to the
// right of the text's left edge.
constexpr int kCharWidth = 10;

// Every character is kCharWidth wide.
class CFixedWidthDrawer : public CTextDataDrawer {
public:
    using CTextDataDrawer::CTextDataDrawer;
    // Counts past the line's end are held to its length, so asking for 5 characters of "ab" gives
    // 20.
    int GetPrefixWidth(int line, int n) override {
        return std::min<int>(n, static_cast<int>(Text().GetLine(line).size())) * kCharWidth;
    }
    // Integer division drops the remainder, so x = 21 falls in character 2. The font height is
    // negated to give a positive line height. Neither result is held to the text's lines or
    // lengths.
    void HitTest(int x, int y, int& character, int& line) override {
        line = y / -FontHeight();
        character = x / kCharWidth;
    }
    const CTextData& Text() const { return *m_textData; }
    // Borrowed, and null until CreateDrawer sets it just after construction, so nothing may
    // measure before that.
    const CTextData* m_textData = nullptr;
};

class CFakeClipboard : public ITextClipboard {
public:
    std::optional<std::string> GetText() override { return text; }
    void SetText(const std::string& value) override { text = value; }
    // No value stands for a clipboard without text, which differs from one holding an empty
    // string.
    std::optional<std::string> text;
};

// Owns the clipboard it hands out, so a test can fill it beforehand and read it afterwards. The
// host must outlive any editor built on it.
class CTextHost : public CRecordingEditorHost {
public:
    ITextClipboard* GetTextClipboard() override { return &clipboard; }
    CFakeClipboard clipboard;
};

class CTestTextEditor : public CTextEditor {
public:
    using CTextEditor::CTextEditor;
    // Replaces the editor's drawer with the fixed-width one, so the results don't hang on real
    // font metrics. The drawer keeps the address of the text and must not outlive it.
    std::unique_ptr<CTextDataDrawer> CreateDrawer(CDeviceContext& device, const CTextData& text,
                                                  const std::vector<tagETextStyle>& styles, double zoom,
                                                  bool centred) override {
        auto drawer = std::make_unique<CFixedWidthDrawer>(device, text, styles, zoom, centred);
        drawer->m_textData = &text;
        return drawer;
    }
};

const std::vector<tagETextStyle> kNoStyles;

// One row: the text, the caret and the clipboard before, the edit, and all of them afterwards.
// Lines and columns count from 0.
struct TEditCase {
    const char* name;
    std::vector<std::string> lines;
    int caretLine;
    int caretColumn;
    std::optional<std::string> clipboard;
    std::function<void(CTextEditor&)> edit;
    std::vector<std::string> expectedLines;
    int expectedLine;
    int expectedColumn;
    std::optional<std::string> expectedClipboard;
    // Not the same as "the text differs": a backspace, delete or paste that finds nothing to do
    // still expects true, while moving, copying and cutting without a selection expect false.
    bool expectedModified;
};

// Moves the caret to (line, column) by keys, as a user would.
void PlaceCaret(CTextEditor& editor, int line, int column) {
    editor.OnKey(CTextEditor::kKeyPageUp, false);
    editor.OnKey(CTextEditor::kKeyHome, false);
    for (int i = 0; i < line; ++i)
        editor.OnKey(CTextEditor::kKeyDown, false);
    for (int i = 0; i < column; ++i)
        editor.OnKey(CTextEditor::kKeyRight, false);
}

TEST(TextEditor, KeysCharactersAndTheClipboard) {
    using E = CTextEditor;
    const std::vector<TEditCase> cases = {
        {"backspace at the start does nothing",
         {"ab", "cd"},
         0,
         0,
         {},
         [](E& e) { e.OnKey(E::kKeyBackspace, false); },
         {"ab", "cd"},
         0,
         0,
         {},
         true},
        {"backspace at a later line's start joins it",
         {"ab", "cd"},
         1,
         0,
         {},
         [](E& e) { e.OnKey(E::kKeyBackspace, false); },
         {"abcd"},
         0,
         2,
         {},
         true},
        {"delete at the very end does nothing",
         {"ab", "cd"},
         1,
         2,
         {},
         [](E& e) { e.OnKey(E::kKeyDelete, false); },
         {"ab", "cd"},
         1,
         2,
         {},
         true},
        {"delete at an earlier line's end joins the next",
         {"ab", "cd"},
         0,
         2,
         {},
         [](E& e) { e.OnKey(E::kKeyDelete, false); },
         {"abcd"},
         0,
         2,
         {},
         true},
        {"three shift+right then a character replaces three",
         {"abcdef"},
         0,
         0,
         {},
         [](E& e) {
             // The selection covers "abc" from column 0 to 3. The character takes its place,
             // leaving "Xdef" with the caret behind the X.
             for (int i = 0; i < 3; ++i)
                 e.OnKey(E::kKeyRight, true);
             e.OnChar('X', false);
         },
         {"Xdef"},
         0,
         1,
         {},
         true},
        {"a CR LF clipboard gives two lines, a tab is skipped",
         {""},
         0,
         0,
         std::string("one\r\nt\two"),
         [](E& e) { e.Paste(); },
         {"one", "two"},
         1,
         3,
         std::string("one\r\nt\two"),
         true},
        {"copy from (3, 1) back to (1, 0)",
         {"abcdef", "ghijkl"},
         1,
         3,
         {},
         [](E& e) {
             e.OnKey(E::kKeyUp, true);
             for (int i = 0; i < 2; ++i)
                 e.OnKey(E::kKeyLeft, true);
             e.Copy();
         },
         {"abcdef", "ghijkl"},
         0,
         1,
         std::string("bcdef\r\nghi"),
         false},
        {"cut without a selection changes nothing",
         {"abc"},
         0,
         1,
         std::string("keep"),
         [](E& e) { e.Cut(); },
         {"abc"},
         0,
         1,
         std::string("keep"),
         false},
        {"cut across lines keeps the caret at the start",
         {"abc", "def"},
         0,
         1,
         {},
         [](E& e) {
             e.OnKey(E::kKeyDown, true);
             e.Cut();
         },
         {"aef"},
         0,
         1,
         std::string("bc\r\nd"),
         true},
        {"control characters are refused, enter splits",
         {"ab"},
         0,
         1,
         {},
         [](E& e) {
             // 9 is the tab and 127 the delete character; a refusal returns false and leaves the
             // text alone. Enter comes as a key, not as a character, and splits "ab" at the caret.
             EXPECT_FALSE(e.OnChar(9, false));
             EXPECT_FALSE(e.OnChar(127, false));
             e.OnKey(E::kKeyEnter, false);
         },
         {"a", "b"},
         1,
         0,
         {},
         true},
        {"left at a line start goes to the previous line's end",
         {"ab", "cd"},
         1,
         0,
         {},
         [](E& e) { e.OnKey(E::kKeyLeft, false); },
         {"ab", "cd"},
         0,
         2,
         {},
         false},
        {"page down, end and an empty clipboard",
         {"ab", "cdef"},
         0,
         0,
         {},
         [](E& e) {
             // Page down reaches the last line and End its column 4. The clipboard holds nothing,
             // so the paste adds no text, yet the editor counts as modified.
             e.OnKey(E::kKeyPageDown, false);
             e.OnKey(E::kKeyEnd, false);
             e.Paste();
         },
         {"ab", "cdef"},
         1,
         4,
         {},
         true},
        {"typed text in two-byte characters",
         {"ab"},
         0,
         1,
         {},
         [](E& e) {
             // This character takes two bytes in UTF-8. One shift+Left must select both, or the
             // copy would hold half a character and the backspace would leave the other half in
             // the line.
             e.OnChar(U'\u00e9', false);
             e.OnKey(E::kKeyLeft, true);
             e.Copy();
             e.OnKey(E::kKeyBackspace, false);
         },
         {"ab"},
         0,
         1,
         std::string("\u00e9"),
         true},
    };
    for (const TEditCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Declared before the editor, so it is destroyed after it; the editor works with this host
        // and its clipboard.
        CTextHost host;
        host.clipboard.text = c.clipboard;
        CTestTextEditor editor(0, 0, 100, host, kNoStyles);
        editor.SetTextData(CTextData(c.lines, 0));
        PlaceCaret(editor, c.caretLine, c.caretColumn);
        // Stops if the keys did not reach the wanted place, so a fault in moving the caret isn't
        // taken for one in the edit.
        ASSERT_EQ(editor.GetCaretLine(), c.caretLine);
        ASSERT_EQ(editor.GetCaretColumn(), c.caretColumn);
        c.edit(editor);
        EXPECT_EQ(editor.GetTextData().GetLines(), c.expectedLines);
        EXPECT_EQ(editor.GetCaretLine(), c.expectedLine);
        EXPECT_EQ(editor.GetCaretColumn(), c.expectedColumn);
        EXPECT_EQ(host.clipboard.text, c.expectedClipboard);
        EXPECT_EQ(editor.IsModified(), c.expectedModified);
    }
}

TEST(TextEditor, ACentredTextStaysCentredOnItsAnchorAsItGrows) {
    CTextHost host;
    CRecordingDeviceContext dc;
    // By the positions expected below, style 0 keeps the left edge on the anchor and style 1
    // centres the text on it.
    for (int style : {0, 1}) {
        SCOPED_TRACE(style);
        CTestTextEditor editor(500, 300, 100, host, kNoStyles);
        editor.SetStyleIndex(style);
        for (const char* typed : {"a", "abc", "abcdefgh"}) {
            // The line's length is also the index of the next character to type. Each string
            // begins with the one before it, so the same editor grows from 1 to 3 to 8 characters.
            while (editor.GetTextData().GetLine(0).size() < std::string(typed).size())
                editor.OnChar(typed[editor.GetTextData().GetLine(0).size()], false);
            // Drawn again before the box is read, so that it fits the text as it now stands.
            editor.Draw(dc, true);
            const CRect box = editor.GetBox();
            const int width = static_cast<int>(std::string(typed).size()) * kCharWidth;
            // The box is 5 wider than the text, and centring leaves that extra out: "abc" is 30
            // wide, so the box is 35 wide and starts at 500 - 15 = 485.
            EXPECT_EQ(box.Width(), width + 5) << typed;
            EXPECT_EQ(box.left, style == 1 ? 500 - width / 2 : 500) << typed;
            EXPECT_EQ(box.top, 300);
        }
    }
}

TEST(TextEditor, APressPlacesTheCaretAndADragSelectsOnlyInsideTheBox) {
    CTextHost host;
    CRecordingDeviceContext dc;
    CTestTextEditor editor(100, 200, 100, host, kNoStyles);
    editor.SetTextData(CTextData({"abcdef", "ghijkl"}, 0));
    editor.Draw(dc, true);
    // The text has two lines, so half the box's height is one line.
    const int lineHeight = editor.GetBox().Height() / 2;
    // One unit left of the box misses, and so does the first y below its two lines, as the lower
    // edge is outside. Neither press moves the caret.
    EXPECT_FALSE(editor.HitTest({99, 201}, true));
    EXPECT_FALSE(editor.HitTest({100, 200 + 2 * lineHeight}, true));
    EXPECT_EQ(editor.GetCaretColumn(), 0);
    // x = 121 is 21 from the left edge, which falls in character 2. The press only sets the point
    // a drag selects from.
    ASSERT_TRUE(editor.HitTest({100 + 2 * kCharWidth + 1, 201}, true));
    EXPECT_EQ(editor.GetCaretColumn(), 2);
    EXPECT_FALSE(editor.HasSelection());
    editor.OnMouseMove({100 + 4 * kCharWidth + 1, 200 + lineHeight + 1}, 1);
    EXPECT_EQ(editor.GetCaretLine(), 1);
    EXPECT_EQ(editor.GetSelectedText(), "cdef\r\nghij");
    // Moving without the button changes nothing.
    editor.OnMouseMove({100, 201}, 0);
    EXPECT_EQ(editor.GetCaretLine(), 1);
    // The caret timer runs from creation, and every key starts it again.
    EXPECT_TRUE(host.TimerRunning(IScoreEditorHost::kTimerCaret));
}

}  // namespace
}  // namespace corv::test
