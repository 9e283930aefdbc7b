// The score clipboard: copies of marked material (spanning markings pulled inside, clef-only edge systems
// dropped with their clef changes carried on, empty staves and lonely ties dropped, fresh ids from the
// clipboard's own counter) and pastes at a barline (merge, replace, insert, at the end) and at a note position,
// with the templates and text styles they bring; each paste undone gives the target's bytes back.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "base/CDizWriteStream.h"
#include "base/ScoreKinds.h"
#include "doctables/CETextStyleMgr.h"
#include "doctables/CInstrumentTemplateTable.h"
#include "model/CKindFactory.h"
#include "model/CLongChunkEnd.h"
#include "model/CMeasure.h"
#include "model/CPart.h"
#include "model/CScore.h"
#include "model/CScoreClipboard.h"
#include "model/CStaff.h"
#include "model/CSystem.h"
#include "model/CSystemManager.h"
#include "spans/CAnchoredSpanData.h"
#include "spans/CTieChunkData.h"
#include "support/CTestEditDocument.h"
#include "support/ScoreGridInvariants.h"
#include "symbols/CClefChunk.h"
#include "symbols/CNoteChunk.h"
#include "symbols/CRestChunk.h"
#include "symbols/CStemChunk.h"
#include "symbols/CTextChunk.h"
#include "symbols/CVerticalEventChunk.h"

namespace corv::test {
namespace {

constexpr std::int32_t kEditStep = 44164;

// One document with one part of a grid of staves and systems, and the symbols the cases put in.
struct TScoreDoc {
    // Declared before part, because members are initialised in this order and part is made inside
    // doc.
    CTestEditDocument doc;
    CPart* part;

    TScoreDoc(int staves, int systems) : part(&AddGridPart(doc, staves, systems)) {}

    CSystemManager& Manager() const { return *part->GetSystemManager(); }
    CMeasure& Bar(int staff, int system) const { return *Manager().GetStaff(staff)->GetMeasure(system); }

    // Makes a new event at each call, even where one stands at that position. The sort has to
    // follow the attach, as EventPositions and the expected lists depend on the chunks lying in
    // order of position.
    CVerticalEventChunk& Event(CMeasure& measure, std::int32_t position) {
        auto* event = new CVerticalEventChunk(doc.Next());
        event->SetPosition(position);
        event->AttachToMeasure(measure);
        measure.SortChunks();
        return *event;
    }
    // The unique_ptr owns the chord until AddDurationChunk has linked it to the event, and is then
    // released. The new note is returned because Tie joins notes, not chords.
    CNoteChunk* Chord(int staff, int system, std::int32_t position, std::int32_t pitch = 0x88000) {
        CVerticalEventChunk& event = Event(Bar(staff, system), position);
        auto chord = std::make_unique<CStemChunk>(doc.Next(), CDurationChunk::kQuarter, 0);
        int slot = -1;
        EXPECT_TRUE(event.AddDurationChunk(*chord, slot));
        return chord.release()->AddNewNote(doc.Next(), pitch, 0);
    }
    void Rest(int staff, int system, std::int32_t position) {
        CVerticalEventChunk& event = Event(Bar(staff, system), position);
        (new CRestChunk(doc.Next(), CDurationChunk::kQuarter, 0))->SetVerticalEvent(&event);
    }
    // No position is set, so the clef keeps the one it was made with, and FindStartClefChunk finds
    // it as the bar's opening clef.
    void Clef(int staff, int system, std::int32_t kind) {
        auto* clef = new CClefChunk(doc.Next());
        clef->SetClefKind(kind);
        clef->AttachToMeasure(Bar(staff, system));
        Bar(staff, system).SortChunks();
    }
    // CreateWithUndo works through a recorder, so the slur gets a step of its own here. The
    // anchors may lie in different systems, and their positions need not be those of notes: 0x1F00
    // and 0x2100 stand on either side of a chord at 0x2000.
    CAnchoredSpanData* Slur(int staff, int fromSystem, std::int32_t from, int toSystem, std::int32_t to) {
        doc.m_recorder.Begin(kEditStep);
        CAnchoredSpanData* slur = CAnchoredSpanData::CreateWithUndo(
            doc.m_recorder, kSlurDataKind, 0, Bar(staff, fromSystem), from, Bar(staff, toSystem), to);
        EXPECT_TRUE(doc.m_recorder.End());
        return slur;
    }
    // The tie is put on the first staff, so both notes have to come from there. The pieces are
    // rebuilt last, once both ends are known.
    void Tie(CNoteChunk& start, CNoteChunk& end) {
        auto* tie = new CTieChunkData(doc.Next());
        tie->SetStaff(Manager().GetStaff(0));
        tie->AddNote(start);
        tie->AddNote(end);
        tie->RebuildPieces();
    }
    void Text(int staff, int system, std::int32_t position, int style) {
        auto* text = new CTextChunk(doc.Next());
        text->SetTextData(CTextData({"dolce"}, style));
        text->SetPosition(position);
        text->AttachToMeasure(Bar(staff, system));
        Bar(staff, system).SortChunks();
    }
    void Select(int staff, int fromSystem, int toSystem) {
        for (int system = fromSystem; system <= toSystem; ++system)
            Bar(staff, system).SelectMeasure();
    }
    // The whole score as it would be saved. Comparing two of these finds any leftover of an undone
    // paste that a save would write, not only those a test thinks to ask about.
    std::vector<std::uint8_t> Bytes() {
        CDizWriteStream out;
        doc.m_score.Save(out, false);
        return {out.Bytes().begin(), out.Bytes().end()};
    }
};

// What the score editor's Copy does: copy only when exactly one part holds marked objects.
void CopyCommand(CScoreClipboard& clipboard, CScore& score) {
    // With no marked part, or with two, the clipboard is left as it was, and a copy made earlier
    // would stay in it.
    if (CScoreClipboard::CountMarkedParts(score) == 1)
        clipboard.CopySelection(dynamic_cast<CPart&>(score.GetFirstMarkedPart()->GetPartObject()), true, true);
}

// Takes vertical events only, so clefs and texts do not show up in the expected lists. The order
// is that of the chunks in the measure.
std::vector<std::int32_t> EventPositions(const CMeasure& measure) {
    std::vector<std::int32_t> positions;
    for (const CMeasureChunk* chunk : measure.GetChunks()) {
        if (chunk->GetKind() == kVerticalEventKind)
            positions.push_back(chunk->GetPosition());
    }
    return positions;
}

// Follows the clipboard's part without a check, so it may be called only when the clipboard has
// one.
CSystemManager& ClipboardGrid(const CScoreClipboard& clipboard) {
    return *clipboard.GetPart()->GetSystemManager();
}

// One copy to try: run gets a fresh grid and an empty clipboard, and does the preparing, the
// copying and the checks.
struct TCopyCase {
    const char* name;
    std::function<void(TScoreDoc&, CScoreClipboard&)> run;
};

TEST(CScoreClipboardTest, CopyCases) {
    const std::vector<TCopyCase> cases = {
        {"a slur partly selected has its outside anchor pulled next to the copied notes",
         [](TScoreDoc& source, CScoreClipboard& clipboard) {
             for (int system = 0; system < 3; ++system)
                 source.Chord(0, system, 0x2000);
             // The slur starts in system 0 and ends in system 2, but only systems 0 and 1 are
             // marked, so its end lies outside the copy.
             source.Slur(0, 0, 0x1F00, 2, 0x2100);
             source.Select(0, 0, 1);
             CopyCommand(clipboard, source.doc.m_score);
             ASSERT_TRUE(clipboard.HasContent());
             CStaff& staff = *ClipboardGrid(clipboard).GetStaff(0);
             ASSERT_EQ(staff.GetSpanningData().size(), 1U);
             const CLongChunkEnd* end = staff.GetSpanningData()[0]->GetEndAnchor();
             ASSERT_NE(end, nullptr);
             // The last copied chord lies at 0x2000, and the end anchor is put one step after it,
             // at 0x2001 instead of its old 0x2100.
             EXPECT_EQ(end->GetPosition(), 0x2001);
             EXPECT_EQ(ClipboardGrid(clipboard).GetSystemCount(), 2);
         }},
        {"a slur wholly outside the copied notes is absent",
         [](TScoreDoc& source, CScoreClipboard& clipboard) {
             for (int system = 0; system < 3; ++system)
                 source.Chord(0, system, 0x2000);
             // Both anchors lie in system 2 and the marking stops at system 1, so there is nothing
             // of the slur to pull inside.
             source.Slur(0, 2, 0x1F00, 2, 0x2100);
             source.Select(0, 0, 1);
             CopyCommand(clipboard, source.doc.m_score);
             ASSERT_TRUE(clipboard.HasContent());
             EXPECT_TRUE(ClipboardGrid(clipboard).GetStaff(0)->GetSpanningData().empty());
         }},
        {"leading clef-only systems are dropped and their clef change is carried",
         [](TScoreDoc& source, CScoreClipboard& clipboard) {
             source.Clef(0, 0, CClefChunk::kTreble);
             // The later clef wins: bass replaces the treble of system 0, so bass is the one in
             // force where the chord stands and the one the kept bar must begin with.
             source.Clef(0, 1, CClefChunk::kBass);
             source.Chord(0, 2, 0x2000);
             source.Select(0, 0, 2);
             CopyCommand(clipboard, source.doc.m_score);
             ASSERT_TRUE(clipboard.HasContent());
             ASSERT_EQ(ClipboardGrid(clipboard).GetSystemCount(), 1);
             const CMeasure& kept = *ClipboardGrid(clipboard).GetStaff(0)->GetMeasure(0);
             const CClefChunk* clef = kept.FindStartClefChunk();
             ASSERT_NE(clef, nullptr);
             EXPECT_EQ(clef->GetClefKind(), CClefChunk::kBass);
             EXPECT_EQ(EventPositions(kept), std::vector<std::int32_t>{0x2000});
         }},
        {"a tie missing its second note is dropped",
         [](TScoreDoc& source, CScoreClipboard& clipboard) {
             CNoteChunk* first = source.Chord(0, 0, 0x2000);
             CNoteChunk* second = source.Chord(0, 1, 0x2000);
             source.Tie(*first, *second);
             // Only the first note's bar is marked. The chord is still copied; the tie alone goes,
             // since it would have one end.
             source.Select(0, 0, 0);
             CopyCommand(clipboard, source.doc.m_score);
             ASSERT_TRUE(clipboard.HasContent());
             EXPECT_TRUE(ClipboardGrid(clipboard).GetStaff(0)->GetSpanningData().empty());
             EXPECT_EQ(EventPositions(*ClipboardGrid(clipboard).GetStaff(0)->GetMeasure(0)),
                       std::vector<std::int32_t>{0x2000});
         }},
        {"a second copy replaces the first in the same clipboard score and document",
         [](TScoreDoc& source, CScoreClipboard& clipboard) {
             source.Chord(0, 0, 0x1000);
             source.Chord(0, 1, 0x3000);
             source.Select(0, 0, 0);
             CopyCommand(clipboard, source.doc.m_score);
             const CScore* score = clipboard.GetScore();
             const IDizDocument* document = score ? score->GetDocument() : nullptr;
             // Without this both bars would be marked, and the second copy would hold them both.
             source.Bar(0, 0).DeselectMeasure();
             source.Select(0, 1, 1);
             CopyCommand(clipboard, source.doc.m_score);
             ASSERT_TRUE(clipboard.HasContent());
             EXPECT_EQ(clipboard.GetScore(), score);
             EXPECT_EQ(clipboard.GetScore()->GetDocument(), document);
             EXPECT_EQ(clipboard.GetScore()->GetPartCount(), 1);
             EXPECT_EQ(EventPositions(*ClipboardGrid(clipboard).GetStaff(0)->GetMeasure(0)),
                       std::vector<std::int32_t>{0x3000});
         }},
        {"two marked parts copy nothing",
         [](TScoreDoc& source, CScoreClipboard& clipboard) {
             source.Chord(0, 0, 0x1000);
             CPart& second = AddGridPart(source.doc, 1, 2);
             second.GetSystemManager()->GetStaff(0)->GetMeasure(0)->SelectMeasure();
             source.Select(0, 0, 0);
             CopyCommand(clipboard, source.doc.m_score);
             EXPECT_EQ(CScoreClipboard::CountMarkedParts(source.doc.m_score), 2);
             EXPECT_FALSE(clipboard.HasContent());
         }},
        {"a selection in one staff of three keeps that staff",
         [](TScoreDoc& source, CScoreClipboard& clipboard) {
             source.Chord(1, 0, 0x1000, 0x88002);
             source.Select(1, 0, 0);
             CopyCommand(clipboard, source.doc.m_score);
             ASSERT_TRUE(clipboard.HasContent());
             ASSERT_EQ(ClipboardGrid(clipboard).GetStaffCount(), 1);
             EXPECT_EQ(EventPositions(*ClipboardGrid(clipboard).GetStaff(0)->GetMeasure(0)),
                       std::vector<std::int32_t>{0x1000});
         }},
        {"copying for a resync with index 2 of four staves keeps the third",
         [](TScoreDoc& source, CScoreClipboard& clipboard) {
             for (int staff = 0; staff < 4; ++staff) {
                 // Each staff gets a chord at a place of its own, 0x1000 to 0x4000, so the
                 // position found in the copy tells which staff it came from: 0x3000 is index 2.
                 source.Chord(staff, 0, 0x1000 * (staff + 1));
                 source.Select(staff, 0, 0);
             }
             CScoreClipboard::CountMarkedParts(source.doc.m_score);
             clipboard.CopyForResync(*source.part, true, 2);
             ASSERT_TRUE(clipboard.HasContent());
             ASSERT_EQ(ClipboardGrid(clipboard).GetStaffCount(), 1);
             EXPECT_EQ(EventPositions(*ClipboardGrid(clipboard).GetStaff(0)->GetMeasure(0)),
                       std::vector<std::int32_t>{0x3000});
         }},
        {"every clipboard id is new, from the clipboard's counter",
         [](TScoreDoc& source, CScoreClipboard& clipboard) {
             source.Chord(0, 0, 0x1000);
             source.Chord(0, 1, 0x2000);
             source.Select(0, 0, 1);
             const std::int32_t sourceCounter = source.doc.m_counter;
             CopyCommand(clipboard, source.doc.m_score);
             ASSERT_TRUE(clipboard.HasContent());
             std::vector<CScoreObject*> objects;
             ClipboardGrid(clipboard).CollectLeafObjects(objects);
             // The part is added by hand to the objects the grid collects. An object listed twice
             // would make the set of ids smaller than the list, just as a shared id would.
             objects.push_back(clipboard.GetPart());
             const std::int32_t clipboardCounter = *clipboard.GetScore()->GetIdCounter();
             std::set<TObjectId> ids;
             for (const CScoreObject* object : objects) {
                 EXPECT_GT(object->GetId(), 0U);
                 EXPECT_LE(object->GetId(), static_cast<TObjectId>(clipboardCounter));
                 ids.insert(object->GetId());
             }
             EXPECT_EQ(ids.size(), objects.size());
             EXPECT_EQ(source.doc.m_counter, sourceCounter);
         }},
    };
    for (const TCopyCase& copyCase : cases) {
        SCOPED_TRACE(copyCase.name);
        // The grid's size hangs on the case's name: one with "four" in it gets four staves, any
        // other three. Renaming a case can thus change what it runs on.
        const int staves = std::string(copyCase.name).find("four") != std::string::npos ? 4 : 3;
        TScoreDoc source(staves, 3);
        // New for each case, so a case that expects no content cannot find that of the one before
        // it.
        CScoreClipboard clipboard;
        copyCase.run(source, clipboard);
    }
}

// A dialog the tests answer: it counts its runs and answers OK or Cancel.
class CScriptedPasteDialog : public IPasteOptionsDialog {
public:
    bool Run(CScoreClipboard&) override {
        ++m_runs;
        return m_answer;
    }
    bool m_answer = true;
    int m_runs = 0;
};

// A clipboard holding two bars of one staff, a chord at 0x2000 in each (pitches E4 and G4).
void CopyTwoBars(CScoreClipboard& clipboard) {
    // The source is gone when this returns, so the pastes that follow also show that the clipboard
    // holds copies and does not lean on the document it took them from.
    TScoreDoc source(1, 3);
    source.Chord(0, 0, 0x2000, 0x88000);
    source.Chord(0, 1, 0x2000, 0x88002);
    source.Select(0, 0, 1);
    CopyCommand(clipboard, source.doc.m_score);
    ASSERT_TRUE(clipboard.HasContent());
}

// The set-up is kept apart from run because the target's bytes are taken between the two. Undo has
// to lead back to the state after set-up, not to an empty grid.
struct TPasteCase {
    const char* name;
    // What the target holds before the paste (in no undo step), and the paste with its checks.
    std::function<void(TScoreDoc&)> setUp;
    std::function<void(TScoreDoc&, CScoreClipboard&)> run;
};

void NoSetUp(TScoreDoc&) {}

TEST(CScoreClipboardTest, PasteCases) {
    const std::vector<TPasteCase> cases = {
        {"merge at the barline before bar 5 adds into bars 5 and 6",
         [](TScoreDoc& target) { target.Chord(0, 4, 0x6000); },
         [](TScoreDoc& target, CScoreClipboard& clipboard) {
             // Barlines are counted from 0, so 4 is the one before bar 5. A last argument of 1
             // asks for replace; 0 leaves the mode in the options as it is, here merge.
             ASSERT_TRUE(clipboard.PasteAtBarline(target.Manager(), 4, target.doc.m_recorder, 0));
             EXPECT_EQ(target.Manager().GetSystemCount(), 8);
             // The pasted chord at 0x2000 sorts in before the bar's own at 0x6000, which a merge
             // keeps.
             EXPECT_EQ(EventPositions(target.Bar(0, 4)), (std::vector<std::int32_t>{0x2000, 0x6000}));
             EXPECT_EQ(EventPositions(target.Bar(0, 5)), std::vector<std::int32_t>{0x2000});
         }},
        {"replace empties bars 5 and 6 first",
         [](TScoreDoc& target) {
             target.Chord(0, 4, 0x6000);
             target.Chord(0, 5, 0x6000);
         },
         [](TScoreDoc& target, CScoreClipboard& clipboard) {
             ASSERT_TRUE(clipboard.PasteAtBarline(target.Manager(), 4, target.doc.m_recorder, 1));
             EXPECT_EQ(EventPositions(target.Bar(0, 4)), std::vector<std::int32_t>{0x2000});
             EXPECT_EQ(EventPositions(target.Bar(0, 5)), std::vector<std::int32_t>{0x2000});
         }},
        {"insert makes two new bars and bar 5 becomes bar 7", [](TScoreDoc& target) { target.Chord(0, 4, 0x6000); },
         [](TScoreDoc& target, CScoreClipboard& clipboard) {
             // Two new bars take 8 to 10, and the bar at index 4 moves to 6 along with its chord
             // at 0x6000.
             clipboard.GetOptions().insertNewBars = 1;
             ASSERT_TRUE(clipboard.PasteAtBarline(target.Manager(), 4, target.doc.m_recorder, 0));
             EXPECT_EQ(target.Manager().GetSystemCount(), 10);
             EXPECT_EQ(EventPositions(target.Bar(0, 4)), std::vector<std::int32_t>{0x2000});
             EXPECT_EQ(EventPositions(target.Bar(0, 6)), std::vector<std::int32_t>{0x6000});
         }},
        {"the final barline appends in every mode", NoSetUp,
         [](TScoreDoc& target, CScoreClipboard& clipboard) {
             // Merge, insert and replace in turn, set through the options while the last argument
             // stays 0. All three use the same target, which grows from 8 to 10, 12 and 14 bars.
             for (const auto& [insert, replace] : {std::pair{0, 0}, {1, 0}, {0, 1}}) {
                 const int before = target.Manager().GetSystemCount();
                 clipboard.GetOptions().insertNewBars = static_cast<std::uint8_t>(insert);
                 clipboard.GetOptions().replace = static_cast<std::uint8_t>(replace);
                 // An index equal to the number of systems means the final barline. No bar follows
                 // it to merge into or to empty, so each mode must append.
                 ASSERT_TRUE(clipboard.PasteAtBarline(target.Manager(), before, target.doc.m_recorder, 0));
                 EXPECT_EQ(target.Manager().GetSystemCount(), before + 2);
                 EXPECT_EQ(EventPositions(target.Bar(0, before + 1)), std::vector<std::int32_t>{0x2000});
             }
         }},
        {"Paste Replace persists, a note-position paste clears it",
         [](TScoreDoc& target) { target.Chord(0, 2, 0x6000); },
         [](TScoreDoc& target, CScoreClipboard& clipboard) {
             ASSERT_TRUE(clipboard.PasteAtBarline(target.Manager(), 0, target.doc.m_recorder, 1));
             ASSERT_TRUE(clipboard.PasteAtBarline(target.Manager(), 2, target.doc.m_recorder, 0));
             EXPECT_EQ(clipboard.GetOptions().replace, 1);
             ASSERT_TRUE(clipboard.PasteAtBarline(target.Manager(), 2, target.doc.m_recorder, 0));
             EXPECT_EQ(EventPositions(target.Bar(0, 2)), std::vector<std::int32_t>{0x2000});
             ASSERT_TRUE(clipboard.PasteAtVerticalEvent(target.Bar(0, 5), 0x1000, target.doc.m_recorder, 0));
             EXPECT_EQ(clipboard.GetOptions().replace, 0);
         }},
        {"a dialog that is cancelled pastes nothing and records no step", NoSetUp,
         [](TScoreDoc& target, CScoreClipboard& clipboard) {
             CScriptedPasteDialog dialog;
             dialog.m_answer = false;
             clipboard.SetPasteDialog(&dialog);
             const auto before = target.Bytes();
             EXPECT_FALSE(clipboard.PasteAtBarline(target.Manager(), 4, target.doc.m_recorder, 0));
             EXPECT_EQ(dialog.m_runs, 1);
             EXPECT_EQ(target.Bytes(), before);
             EXPECT_FALSE(target.doc.m_history.CanUndo());
             // Set to 0, the paste goes ahead without asking: the dialog is still attached, yet
             // its count stays at 1.
             clipboard.SetShowPasteDialog(0);
             EXPECT_TRUE(clipboard.PasteAtBarline(target.Manager(), 4, target.doc.m_recorder, 0));
             EXPECT_EQ(dialog.m_runs, 1);
             // The dialog is a local of this case and the clipboard lives longer, so the pointer
             // has to be taken away before it dangles.
             clipboard.SetPasteDialog(nullptr);
         }},
        {"a note-position paste lands the clipboard's first symbol on the position", NoSetUp,
         [](TScoreDoc& target, CScoreClipboard& clipboard) {
             ASSERT_TRUE(clipboard.PasteAtVerticalEvent(target.Bar(0, 3), 0x1000, target.doc.m_recorder, 0));
             // The first symbol moves from 0x2000 to 0x1000, and the same shift of -0x1000 is
             // applied to the second bar.
             EXPECT_EQ(EventPositions(target.Bar(0, 3)), std::vector<std::int32_t>{0x1000});
             EXPECT_EQ(EventPositions(target.Bar(0, 4)), std::vector<std::int32_t>{0x1000});
         }},
    };
    for (const TPasteCase& pasteCase : cases) {
        SCOPED_TRACE(pasteCase.name);
        CScoreClipboard clipboard;
        // Copied afresh for each case, since cases change the clipboard's options and those
        // persist from paste to paste.
        CopyTwoBars(clipboard);
        TScoreDoc target(1, 8);
        pasteCase.setUp(target);
        // Taken after set-up, whose chords are in no undo step and therefore stay when all the
        // pastes are undone.
        const auto before = target.Bytes();
        pasteCase.run(target, clipboard);
        // Every paste is one step of its own, and undoing them all gives the target back.
        while (target.doc.m_history.CanUndo())
            target.doc.m_history.Undo();
        EXPECT_EQ(target.Bytes(), before);
        EXPECT_TRUE(CheckScoreGrid(*target.part).empty());
    }
}

TEST(CScoreClipboardTest, ARestAt0x2000PastedAt0x1000LandsAt0x1000) {
    CScoreClipboard clipboard;
    TScoreDoc source(1, 2);
    // A rest counts as the first symbol just as a note does. It moves by -0x1000 to the place
    // asked for, and the chord follows from 0x5000 to 0x4000.
    source.Rest(0, 0, 0x2000);
    source.Chord(0, 0, 0x5000);
    source.Select(0, 0, 0);
    CopyCommand(clipboard, source.doc.m_score);
    TScoreDoc target(1, 3);
    ASSERT_TRUE(clipboard.PasteAtVerticalEvent(target.Bar(0, 1), 0x1000, target.doc.m_recorder, 0));
    EXPECT_EQ(EventPositions(target.Bar(0, 1)), (std::vector<std::int32_t>{0x1000, 0x4000}));
}

TEST(CScoreClipboardTest, ThreeStavesPastedIntoTheSecondToLastStaffPasteTwo) {
    CScoreClipboard clipboard;
    TScoreDoc source(3, 2);
    for (int staff = 0; staff < 3; ++staff) {
        source.Chord(staff, 0, 0x2000);
        source.Select(staff, 0, 0);
    }
    CopyCommand(clipboard, source.doc.m_score);
    TScoreDoc target(4, 2);
    // The paste starts at staff 2, so clipboard staves 0 and 1 go to staves 2 and 3; the third
    // finds no staff, and none is added for it.
    ASSERT_TRUE(clipboard.PasteAtVerticalEvent(target.Bar(2, 0), 0x2000, target.doc.m_recorder, 0));
    EXPECT_EQ(target.Manager().GetStaffCount(), 4);
    for (int staff = 0; staff < 4; ++staff) {
        SCOPED_TRACE(staff);
        EXPECT_EQ(EventPositions(target.Bar(staff, 0)).size(), staff >= 2 ? 1U : 0U);
    }
}

TEST(CScoreClipboardTest, AClefOnlyFirstSystemPastedAtTheFirstSystemPastesNothing) {
    CScoreClipboard clipboard;
    TScoreDoc source(1, 3);
    source.Clef(0, 0, CClefChunk::kBass);
    source.Chord(0, 1, 0x2000);
    source.Select(0, 0, 1);
    CScoreClipboard::CountMarkedParts(source.doc.m_score);
    // Without the trim the clef-only system stays in the clipboard.
    clipboard.CopySelection(*source.part, false, true);
    ASSERT_GE(ClipboardGrid(clipboard).GetSystemCount(), 2);
    ASSERT_TRUE(ClipboardGrid(clipboard).GetSystem(0)->IsEmpty());
    TScoreDoc target(1, 3);
    const auto before = target.Bytes();
    // The bar asked for takes the system with the first note, so the clef-only one would fall
    // before the start of the score. The paste then changes nothing but still answers true.
    ASSERT_TRUE(clipboard.PasteAtVerticalEvent(target.Bar(0, 0), 0x1000, target.doc.m_recorder, 0));
    EXPECT_EQ(target.Bytes(), before);
    // At the second system the clef-only system lands on the first.
    ASSERT_TRUE(clipboard.PasteAtVerticalEvent(target.Bar(0, 1), 0x1000, target.doc.m_recorder, 0));
    EXPECT_EQ(EventPositions(target.Bar(0, 1)), std::vector<std::int32_t>{0x1000});
}

TEST(CScoreClipboardTest, TextStylesComeAlongOnlyWhenNew) {
    CScoreClipboard clipboard;
    TScoreDoc source(1, 2);
    tagETextStyle own = source.doc.m_score.GetTextStyles().GetAt(0);
    own.lfHeight += 7;
    const int ownIndex = source.doc.m_score.GetTextStyles().Add(own);
    source.Text(0, 0, 0x1000, 0);
    source.Text(0, 0, 0x2000, ownIndex);
    source.Chord(0, 0, 0x3000);
    source.Select(0, 0, 0);
    CopyCommand(clipboard, source.doc.m_score);
    TScoreDoc target(1, 2);
    // Also the index the new style will get, since it is added at the end.
    const int stylesBefore = target.doc.m_score.GetTextStyles().GetSize();
    ASSERT_TRUE(clipboard.PasteAtBarline(target.Manager(), 0, target.doc.m_recorder, 0));
    const CETextStyleMgr& styles = target.doc.m_score.GetTextStyles();
    ASSERT_EQ(styles.GetSize(), stylesBefore + 1);
    EXPECT_EQ(styles.GetAt(stylesBefore), own);
    std::multiset<int> used;
    for (const CMeasureChunk* chunk : target.Bar(0, 0).GetChunks()) {
        if (const auto* text = dynamic_cast<const CTextChunk*>(chunk))
            used.insert(text->GetTextData().StyleIndex());
    }
    // The text with style 0 keeps its index; the other, which carried ownIndex in the source, now
    // points at the style added to the target.
    EXPECT_EQ(used, (std::multiset<int>{0, stylesBefore}));
}

// A step of a paste that the target refuses (here: its kind table cannot make a text) takes the whole paste
// back; the paste answers false, leaves the target's bytes and no undo step, and touches none of the copies
// that were taken back.
TEST(CScoreClipboardTest, APasteWithARefusedStepIsTakenBackWhole) {
    // Made once and kept to the end of the program, so it outlives the target whether the score
    // holds a reference or a copy.
    static const CKindFactory withoutTexts = [] {
        // A copy of the common table is changed, so other scores can still make texts. The maker
        // registered for texts gives back null, which is how the kind refuses.
        CKindFactory kinds = ScoreKindFactory();
        kinds.Register(kTextKind, [](TKindCode, TObjectId) { return std::unique_ptr<CScoreObject>(); });
        return kinds;
    }();
    CScoreClipboard clipboard;
    TScoreDoc source(1, 3);
    // Chords that the target can make stand beside the text that it cannot, so a paste stopped
    // halfway would show in the bytes.
    source.Chord(0, 0, 0x1000);
    source.Text(0, 0, 0x2000, 0);
    source.Chord(0, 1, 0x1000);
    source.Select(0, 0, 1);
    CopyCommand(clipboard, source.doc.m_score);
    ASSERT_TRUE(clipboard.HasContent());

    TScoreDoc target(1, 4);
    // Only the target gets the changed table, and only after the copy, so the text does reach the
    // clipboard.
    target.doc.m_score.SetKindFactory(withoutTexts);
    const auto before = target.Bytes();
    EXPECT_FALSE(clipboard.PasteAtBarline(target.Manager(), 1, target.doc.m_recorder, 0));
    EXPECT_FALSE(clipboard.PasteAtVerticalEvent(target.Bar(0, 2), 0x1000, target.doc.m_recorder, 0));
    EXPECT_EQ(target.Bytes(), before);
    EXPECT_FALSE(target.doc.m_history.CanUndo());
    EXPECT_TRUE(CheckScoreGrid(*target.part).empty());
}

// Inserted bars join the clefs on either side: a clef the pasted bars start with that is in force before them
// already goes, and the bars after them go on in the clef they had. A merge leaves the clefs as pasted.
TEST(CScoreClipboardTest, InsertedBarsJoinTheClefsAroundThem) {
    const struct {
        const char* name;
        std::int32_t pastedClef;  // the clef the clipboard's first bar starts with
        std::uint8_t insert;
        bool pastedClefStays;    // the first pasted bar still starts with a clef of its own
        std::int32_t clefAfter;  // the kind of the clef the bar after the pasted ones starts with, 0: none
    } cases[] = {
        {"an inserted treble clef after treble bars goes", CClefChunk::kTreble, 1, false, 0},
        {"an inserted bass clef stays and the bars after it go back to treble", CClefChunk::kBass, 1, true,
         CClefChunk::kTreble},
        {"a merged treble clef stays", CClefChunk::kTreble, 0, true, 0},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.name);
        CScoreClipboard clipboard;
        TScoreDoc source(1, 3);
        // The clef shares its bar with a chord, so the bar is not clef-only and survives the trim
        // of the copy; the check below makes sure of it.
        source.Clef(0, 0, each.pastedClef);
        source.Chord(0, 0, 0x2000);
        source.Chord(0, 1, 0x2000);
        source.Select(0, 0, 1);
        CopyCommand(clipboard, source.doc.m_score);
        ASSERT_TRUE(clipboard.HasContent());
        ASSERT_NE(ClipboardGrid(clipboard).GetStaff(0)->GetMeasure(0)->FindStartClefChunk(), nullptr);

        TScoreDoc target(1, 8);
        // With treble set in the first bar and no other clef, treble is in force at barline 4.
        target.Clef(0, 0, CClefChunk::kTreble);
        const auto before = target.Bytes();
        clipboard.GetOptions().insertNewBars = each.insert;
        ASSERT_TRUE(clipboard.PasteAtBarline(target.Manager(), 4, target.doc.m_recorder, 0));
        const CMeasure& first = target.Bar(0, 4);
        EXPECT_EQ(first.FindStartClefChunk() != nullptr, each.pastedClefStays);
        ASSERT_NE(first.GetClefAt(0), nullptr);
        // The clef in force is the pasted kind either way: the bar's own clef or, where that was
        // dropped, the treble running on from the first bar.
        EXPECT_EQ(first.GetClefAt(0)->GetClefKind(), each.pastedClef);
        // Two bars were pasted at index 4, so 6 is the first one after them. Only after the
        // inserted bass clef does it need a clef of its own, to return to treble.
        const CClefChunk* after = target.Bar(0, 6).FindStartClefChunk();
        EXPECT_EQ(after ? after->GetClefKind() : 0, each.clefAfter);

        // One undo is enough: the clefs that were dropped or added belong to the paste's own step.
        ASSERT_TRUE(target.doc.m_history.Undo());
        EXPECT_EQ(target.Bytes(), before);
        EXPECT_TRUE(CheckScoreGrid(*target.part).empty());
    }
}

// A pasted bar keeps its own spacing (parameters 0 and 3) and multi-measure-rest count; the spacing of its
// line (parameters 1 and 2) comes from its new neighbour, or from the source with a plain copy.
TEST(CScoreClipboardTest, APastedBarTakesItsOwnSpacingAndItsLinesFromItsNeighbour) {
    CScoreClipboard clipboard;
    TScoreDoc source(1, 2);
    CSystem& copied = *source.Manager().GetSystem(0);
    for (const auto& [index, value] : {std::pair{0, 120}, {1, 7000}, {2, 800}, {3, -340}})
        copied.SetSpacingParam(index, value);
    copied.SetMultiRestCount(4);
    source.Rest(0, 0, 0x2000);
    source.Select(0, 0, 0);
    CopyCommand(clipboard, source.doc.m_score);
    ASSERT_TRUE(clipboard.HasContent());
    ASSERT_EQ(ClipboardGrid(clipboard).GetSystem(0)->GetMultiRestCount(), 4);

    const struct {
        const char* name;
        std::uint8_t insert;
        std::uint8_t plainCopy;
        std::int32_t line1;
        std::int32_t line2;
    } cases[] = {
        {"merged into a bar", 0, 0, 6705, 900},
        {"inserted before a bar", 1, 0, 6705, 900},
        {"a plain copy", 0, 1, 7000, 800},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.name);
        TScoreDoc target(1, 4);
        // Every bar of the target has the same line values, so whichever bar is taken as the
        // neighbour gives 6705 and 900.
        for (CSystem* system : target.Manager().GetSystems()) {
            system->SetSpacingParam(1, 6705);
            system->SetSpacingParam(2, 900);
        }
        const auto before = target.Bytes();
        // All cases share one clipboard and its options persist, so both are set anew each time.
        clipboard.GetOptions().insertNewBars = each.insert;
        clipboard.GetOptions().plainCopy = each.plainCopy;
        ASSERT_TRUE(clipboard.PasteAtBarline(target.Manager(), 2, target.doc.m_recorder, 0));
        // Index 2 is the pasted bar in every case: merging fills the bar there, inserting puts a
        // new one before it.
        const CSystem& pasted = *target.Manager().GetSystem(2);
        EXPECT_EQ(pasted.GetSpacingParam(0), 120);
        EXPECT_EQ(pasted.GetSpacingParam(3), -340);
        EXPECT_EQ(pasted.GetSpacingParam(1), each.line1);
        EXPECT_EQ(pasted.GetSpacingParam(2), each.line2);
        EXPECT_EQ(pasted.GetMultiRestCount(), 4);

        ASSERT_TRUE(target.doc.m_history.Undo());
        EXPECT_EQ(target.Bytes(), before);
    }
    clipboard.GetOptions().plainCopy = 0;
}

TEST(CScoreClipboardTest, TemplatesThePastedStavesUseStayAndTheOthersArePruned) {
    const auto named = [](CInstrumentTemplateTable& table, const char* name) {
        const int index = table.AddTemplate();
        table.SetName(index, name);
        return index;
    };
    CScoreClipboard clipboard;
    TScoreDoc source(2, 2);
    CInstrumentTemplateTable& sourceTable = source.doc.m_score.GetInstrumentTemplates();
    named(sourceTable, "Piano");
    named(sourceTable, "Unused");
    // Added third, so flute is index 2 here; the target will give it another number.
    const int flute = named(sourceTable, "Flute");
    source.Manager().GetStaff(1)->SetTemplate(flute);
    for (int staff = 0; staff < 2; ++staff) {
        source.Chord(staff, 0, 0x2000);
        source.Chord(staff, 1, 0x2000);
        source.Select(staff, 0, 1);
    }
    // The flute's measure in the last copied system is hidden: its staff still refers to the template.
    source.Bar(1, 1).SetShown(false);
    CopyCommand(clipboard, source.doc.m_score);
    ASSERT_TRUE(clipboard.HasContent());

    TScoreDoc target(1, 2);
    named(target.doc.m_score.GetInstrumentTemplates(), "Piano");
    ASSERT_TRUE(clipboard.PasteAtBarline(target.Manager(), 0, target.doc.m_recorder, 0));
    const CInstrumentTemplateTable& table = target.doc.m_score.GetInstrumentTemplates();
    // Piano was there under that name and is not doubled, Unused is referred to by no pasted staff
    // and is left out, and Flute is added.
    ASSERT_EQ(table.GetCount(), 2);
    EXPECT_EQ(table.GetName(0), "Piano");
    EXPECT_EQ(table.GetName(1), "Flute");
    // Pasting at a barline adds the staff the target lacks, unlike the paste at a note position
    // above, which drops staves that do not fit.
    ASSERT_EQ(target.Manager().GetStaffCount(), 2);
    // Index 2 in the source has become 1, the place of Flute in the target's table.
    EXPECT_EQ(target.Manager().GetStaff(1)->GetTemplate(), 1);
    for (const CStaff* staff : target.Manager().GetStaves())
        EXPECT_LT(staff->GetTemplate(), table.GetCount());
}

}  // namespace
}  // namespace corv::test
