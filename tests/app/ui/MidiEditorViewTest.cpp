// The MIDI window on documents opened from Standard MIDI Files: the conductor track of format 0 and format 1
// files, the edit commands' update rules, paging through the parts, the frame closing with its last part,
// synchronised scrolling, zoom clicks and the header divider; the dialogs' number edits; and the in-place
// parameter editors with their colour swatches.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>

#include "app/shell/CCorvanelle4Doc.h"
#include "app/shell/CMidiConsoleViewProxy.h"
#include "app/shell/CMidiFileInterchange.h"
#include "app/ui/CMidiBaseFrame.h"
#include "app/ui/MidiEditorDialogs.h"
#include "app/ui/MidiParamEditors.h"
#include "base/COperationHistory.h"
#include "base/COperationRecorder.h"
#include "doctables/CMidiInstrument.h"
#include "midi/CMidi.h"
#include "midi/CMidiMetaEvent.h"
#include "midi/CMidiNote.h"
#include "midi/CMidiParam.h"
#include "midi/CMidiPart.h"
#include "midi/CMidiTrack.h"
#include "midi/MidiTestModel.h"
#include "midi/MidiUndoTestSupport.h"
#include "midi/MidiViewHints.h"
#include "midi/SmfBytes.h"
#include "playback/PlayHints.h"
#include "support/TempFolder.h"
#include "support/WindowlessDocumentHost.h"

namespace corv {
namespace {

namespace fs = std::filesystem;
using test::TBytes;

// A conductor track with the tempo and two tracks of eight quarter notes each (two 4/4 bars), at division 120.
TBytes TwoTrackFile(int format) {
    const TBytes conductor = {0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20, 0x00, 0xFF, 0x2F, 0x00};
    // Each pair is a note-on at delta 0 and its note-off 0x78 = 120 ticks later, one quarter at
    // division 120. The next note-on therefore falls on the previous note-off: note i starts at
    // tick i * 120, so the fifth starts at 480, the first tick of the second bar. Keys climb by
    // one from `key`, which makes each note of a track findable by its key.
    auto notes = [](int channel, int key) {
        TBytes events;
        for (int i = 0; i < 8; ++i) {
            const TBytes note = {
                0x00, static_cast<std::uint8_t>(0x90 | channel), static_cast<std::uint8_t>(key + i), 80,
                0x78, static_cast<std::uint8_t>(0x80 | channel), static_cast<std::uint8_t>(key + i), 0};
            events.insert(events.end(), note.begin(), note.end());
        }
        // The end-of-track event is added here, so a caller that puts something before the notes
        // must not close the track itself.
        const TBytes end = {0x00, 0xFF, 0x2F, 0x00};
        events.insert(events.end(), end.begin(), end.end());
        return events;
    };
    // Format 0 has a single track chunk, so the tempo and the notes share it; the second note
    // track is left out.
    if (format == 0) {
        // The same tempo event as the conductor's but without its end of track, which the notes
        // appended below bring along. An end at this point would cut the notes off.
        TBytes one = {0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20};
        const TBytes rest = notes(0, 60);
        one.insert(one.end(), rest.begin(), rest.end());
        return test::Smf(0, 120, {one});
    }
    return test::Smf(1, 120, {conductor, notes(0, 60), notes(1, 48)});
}

// An empty clipboard for views under test. Copy, Cut and Delete report success without touching
// the part, the recorder or the measure list, so a test must not look for a changed model after
// them; Paste reports failure.
class CNoClipboard : public IMidiEditClipboard {
public:
    bool IsEmpty() const override { return true; }
    int FirstTrackIndex() const override { return -1; }
    bool Copy(CMidiPart&) override { return true; }
    bool Cut(CMidiPart&, COperationRecorder*, std::vector<CMidiMeasure*>&) override { return true; }
    bool Delete(CMidiPart&, COperationRecorder*, std::vector<CMidiMeasure*>&) override { return true; }
    bool Paste(CMidiPart&, int, std::int32_t, int, int, bool, bool, COperationRecorder*,
               std::vector<CMidiMeasure*>&) override {
        return false;
    }
};

// Holds one document and the state its windows share. Open writes a file, loads it into a new
// document and hands over to NewFrame, which wires the view's services to the members below.
// Calling NewFrame again gives a further window on the same document. The services capture the
// fixture, so sync, position and answer are common to all windows of a test.
class MidiEditorViewTest : public testing::Test {
protected:
    // Opens the file in a document and a MIDI frame (deleted when closed).
    CMidiBaseFrame* Open(int format) {
        const fs::path path = folder / ("piece" + std::to_string(format) + ".mid");
        const TBytes bytes = TwoTrackFile(format);
        // The stream is a temporary that is closed at the end of this statement, so the bytes are
        // on disk before the document opens the path.
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        document = std::make_unique<CCorvanelle4Doc>(host, interchange);
        // EXPECT rather than ASSERT, because ASSERT returns without a value and cannot be used in
        // a function that returns a pointer. After a failed load the frame is still made.
        EXPECT_TRUE(document->OnOpenDocument(path.string()));
        return NewFrame();
    }
    CMidiBaseFrame* NewFrame() {
        CMidiOverView::TServices services;
        services.syncViews = [this] { return sync; };
        services.setSyncViews = [this](bool on) { sync = on; };
        // No dialog is shown modally: the view's request goes to `answer`, which works the
        // dialog's controls directly and returns 1 to accept or 2 to cancel. It is looked up at
        // each call, so a test can set it after the frame is made.
        services.runDialog = [this](CDialog& dialog) { return answer ? answer(dialog) : 2; };
        services.setPositionText = [this](const std::string& text) { position = text; };
        auto* frame = new CMidiBaseFrame(*document, services);
        // Closing the frame deletes it, which is why nothing here owns the pointer and the tests
        // hold it in a QPointer, which turns null when the frame goes.
        frame->setAttribute(Qt::WA_DeleteOnClose);
        frame->View().SetClipboard(&clipboard);
        frame->resize(800, 500);
        frame->show();
        frame->View().OnInitialUpdate();
        return frame;
    }
    // Asks the view's own update handler, the way a menu would before it shows the command.
    bool Enabled(CMidiOverView& view, int id) {
        CCmdUI state(id);
        view.OnUpdateCommand(state);
        return state.IsEnabled();
    }

    test::CTempFolder folder;
    // Members are built in the order declared: the folder must exist before the host names its
    // settings file in it, and `others` before the interchange that refers to it. The document
    // comes after all of these and so is destroyed before them.
    test::CWindowlessDocumentHost host{(folder / "settings.ini").string()};
    test::CNoOtherFormats others;
    CMidiFileInterchange interchange{others};
    std::unique_ptr<CCorvanelle4Doc> document;
    CNoClipboard clipboard;
    bool sync = false;
    std::string position;                 // the status bar's position pane
    std::function<int(CDialog&)> answer;  // none: Cancel
};

// Row 0 is the conductor track. In format 0 it is shown and the command to hide it is disabled; in
// format 1 it starts hidden, the first row is 1, and the command may bring it in.
TEST_F(MidiEditorViewTest, TheConductorTrackIsShownAsTheFileFormatNeeds) {
    const struct {
        int format;
        bool shown;
        bool toggle;
    } cases[] = {{0, true, false}, {1, false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        QPointer<CMidiBaseFrame> frame = Open(c.format);
        CMidiOverView& view = frame->View();
        ASSERT_NE(view.GetPart(), nullptr);
        EXPECT_EQ(view.IsConductorShown(), c.shown);
        EXPECT_EQ(view.Rows().FirstRow(), c.shown ? 0 : 1);
        EXPECT_EQ(Enabled(view, CMidiOverView::kCmdShowConductor), c.toggle);
        EXPECT_GT(view.Rows().NoteRectCount(), 0);
        view.OnCommand(CMidiOverView::kCmdShowConductor);
        // True in both cases, for different reasons: in format 0 the disabled command must change
        // nothing, in format 1 it has just shown the track.
        EXPECT_EQ(view.IsConductorShown(), c.shown || c.toggle);
        // Closed before the next turn, because Open replaces the document this frame was made on.
        frame->close();
        QApplication::processEvents();
    }
}

TEST_F(MidiEditorViewTest, EditCommandsAreEnabledByTheSelection) {
    QPointer<CMidiBaseFrame> frame = Open(1);
    CMidiOverView& view = frame->View();
    EXPECT_FALSE(Enabled(view, CMidiOverView::kCmdCut));
    EXPECT_FALSE(Enabled(view, CMidiOverView::kCmdVelocityDuration));
    EXPECT_FALSE(Enabled(view, CMidiOverView::kCmdShowActualPlayback)) << "a plain MIDI document plays as notated";
    EXPECT_EQ(view.GetMode(), 1);
    // Selects both note tracks of the format 1 file. That is enough for the commands on notes, but
    // deleting a track needs exactly one selected, which SelectTrack(2) provides below.
    view.OnCommand(CMidiOverView::kCmdSelectAll);
    EXPECT_TRUE(Enabled(view, CMidiOverView::kCmdCut));
    EXPECT_TRUE(Enabled(view, CMidiOverView::kCmdVelocityDuration));
    EXPECT_FALSE(Enabled(view, CMidiOverView::kCmdDeleteTrack)) << "two tracks are selected";
    view.SelectTrack(2);
    EXPECT_TRUE(Enabled(view, CMidiOverView::kCmdDeleteTrack));
    ASSERT_TRUE(view.DeleteSelectedTrack());
    // The count includes the conductor track: 3 at first, 2 after the deletion, 3 again after
    // undo.
    EXPECT_EQ(view.GetPart()->GetTrackCount(false), 2);
    ASSERT_TRUE(view.OnCommand(CMidiOverView::kCmdUndo));
    EXPECT_EQ(view.GetPart()->GetTrackCount(false), 3);
    // The snap commands show the model's grid as a radio mark.
    CCmdUI eighth(22404);
    // Nothing in this test sets the grid, so the mark shows the one the model starts with,
    // eighths.
    view.OnUpdateCommand(eighth);
    EXPECT_TRUE(eighth.IsRadio());
    EXPECT_EQ(eighth.Check(), 1);
    frame->close();
}

TEST_F(MidiEditorViewTest, SetPlayRangeStoresTheMeasuresTyped) {
    QPointer<CMidiBaseFrame> frame = Open(1);
    CMidi& midi = *document->GetMidi();
    // With a single measure, "1 to 1" would be the whole piece and the second case could not tell
    // the two apart.
    ASSERT_GE(midi.GetMeasureCount(), 2);
    // A null `to` stands for the last measure. "2 to 1" is reversed and refused, so the whole
    // piece set beforehand stays; "1 to 1" is one bar of several; "1 to the end" covers everything
    // and counts as the whole piece again.
    const struct {
        const char* from;
        const char* to;
        bool whole;
    } cases[] = {{"2", "1", true}, {"1", "1", false}, {"1", nullptr, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.from) + " to " + (c.to ? c.to : "the end"));
        answer = [&](CDialog& dialog) {
            // The cast to a reference throws if the command opens some other dialog, which fails
            // the test.
            auto& range = dynamic_cast<CMidiPlayRangeDialog&>(dialog);
            // Fills the controls from the dialog's values. It must come before the texts are set,
            // or it would overwrite them; UpdateData(true) then reads the controls back and checks
            // them.
            range.UpdateData(false);
            range.FromEdit()->setText(QString::fromUtf8(c.from));
            range.ToEdit()->setText(c.to ? QString::fromUtf8(c.to) : QString::number(midi.GetMeasureCount()));
            return range.UpdateData(true) ? 1 : 2;  // a reversed range is refused and nothing changes
        };
        // Back to the whole piece before each case, so that a refused range has a known state to
        // leave alone and no case sees the result of the one before.
        midi.SetPlayRange(0, 0, true, false);
        frame->View().OnCommand(CMidiOverView::kCmdSetPlayRange);
        EXPECT_EQ(midi.IsWholePiece(), c.whole);
    }
    frame->close();
}

TEST_F(MidiEditorViewTest, PagingShowsNoPartPastEitherEndAndTheFrameClosesWithItsLastPart) {
    QPointer<CMidiBaseFrame> frame = Open(1);
    CMidiOverView& view = frame->View();
    CMidiPart* part = view.GetPart();
    // With one part, paging alternates between that part and an empty page, in either direction:
    // next gives none, next again the part, previous none, previous the part.
    view.OnCommand(CMidiOverView::kCmdNextPage);
    EXPECT_EQ(view.GetPart(), nullptr);
    EXPECT_EQ(view.Rows().NoteRectCount(), 0);
    view.OnCommand(CMidiOverView::kCmdNextPage);
    EXPECT_EQ(view.GetPart(), part);
    view.OnCommand(CMidiOverView::kCmdPreviousPage);
    EXPECT_EQ(view.GetPart(), nullptr);
    view.OnCommand(CMidiOverView::kCmdPreviousPage);
    EXPECT_EQ(view.GetPart(), part);
    // The shown part leaves the model, which has no other: told through the document, the window closes.
    document->GetMidi()->RemovePart(part);
    QApplication::processEvents();
    // processEvents called outside a running event loop does not deliver deferred deletions, so
    // the frame's delete-on-close is sent by hand. Without this the QPointer would still be set.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(frame.isNull());
}

TEST_F(MidiEditorViewTest, ViewsOfOnePartScrollTogetherWhileThePreferenceIsSet) {
    QPointer<CMidiBaseFrame> first = Open(1);
    // NewFrame, not Open: the second window must be on the same document and part for the
    // scrolling to be shared.
    QPointer<CMidiBaseFrame> second = NewFrame();
    QPointer<CMidiBaseFrame> other = NewFrame();
    other->View().OnCommand(CMidiOverView::kCmdNextPage);  // shows no part
    ASSERT_EQ(other->View().GetPart(), nullptr);
    for (CMidiBaseFrame* frame : {first.data(), second.data(), other.data()}) {
        // The small window and the zoom give the horizontal scroll bar a range; with the piece
        // fitting the window, setting its value would move nothing.
        frame->resize(200, 300);
        frame->View().OnCommand(CMidiOverView::kCmdZoomMode);
        frame->View().MouseUp({100, 100});  // zoom in: the piece is wider than the window
        frame->View().MouseUp({100, 100});
        // The command toggles, so this leaves zoom mode. Each of the two clicks scaled by 1.5,
        // 2.25 in all.
        frame->View().OnCommand(CMidiOverView::kCmdZoomMode);
    }
    QApplication::processEvents();
    // Moves the first view through its scroll bar, as a user would, and lets pending events run
    // before the other views are looked at.
    auto scrollFirstTo = [&](int value) {
        first->View().horizontalScrollBar()->setValue(value);
        QApplication::processEvents();
    };
    const int secondBefore = second->View().Scales().Scroll().x;
    const int otherBefore = other->View().Scales().Scroll().x;
    scrollFirstTo(40);
    EXPECT_EQ(second->View().Scales().Scroll().x, secondBefore) << "the preference is off";
    // Sets the preference through the setSyncViews service, so the fixture's `sync` turns true for
    // all three windows at once.
    first->View().OnCommand(CMidiOverView::kCmdSyncViews);
    ASSERT_TRUE(sync);
    scrollFirstTo(80);
    // The tick at the grid's left edge, just right of the label column. The views are compared by
    // this tick, which is what has to agree, and it must be above 0 to prove that the first view
    // really scrolled.
    const int left = first->View().Scales().XToTick(first->View().Scales().LabelWidth());
    EXPECT_GT(left, 0);
    EXPECT_EQ(second->View().Scales().XToTick(second->View().Scales().LabelWidth()), left);
    // A window without a part has nothing in common with the first view and stays where it was,
    // although the preference is on.
    EXPECT_EQ(other->View().Scales().Scroll().x, otherBefore);
    for (CMidiBaseFrame* frame : {first.data(), second.data(), other.data()})
        frame->close();
}

TEST_F(MidiEditorViewTest, ZoomClicksAndDividersChangeTheScales) {
    QPointer<CMidiBaseFrame> frame = Open(1);
    CMidiOverView& view = frame->View();
    const double sx = view.Scales().Sx();
    const double sy = view.Scales().Sy();
    view.OnCommand(CMidiOverView::kCmdZoomMode);
    // A release with no press before it counts as a click. Where it falls chooses the scale: the
    // header band the horizontal one, the label column the vertical one, the grid both.
    view.MouseUp({300, 10});  // header band: only sx
    EXPECT_DOUBLE_EQ(view.Scales().Sx(), sx * 1.5);
    EXPECT_DOUBLE_EQ(view.Scales().Sy(), sy);
    view.MouseUp({10, 300});  // label column: only sy
    EXPECT_DOUBLE_EQ(view.Scales().Sx(), sx * 1.5);
    EXPECT_DOUBLE_EQ(view.Scales().Sy(), sy * 1.5);
    // A band of 5 x 5 pixels in the grid is a click: both scales by 1.5.
    view.MouseDown({300, 200});
    view.MouseUp({305, 205});
    EXPECT_DOUBLE_EQ(view.Scales().Sx(), sx * 1.5 * 1.5);
    EXPECT_DOUBLE_EQ(view.Scales().Sy(), sy * 1.5 * 1.5);
    // The right button zooms out by the same factor, from 2.25 back to 1.5 times the start.
    // Multiplying and then dividing may leave a rounding error, hence the tolerance.
    view.RightButtonUp({300, 200});
    EXPECT_NEAR(view.Scales().Sx(), sx * 1.5, 1e-12);
    // Leaves zoom mode; otherwise the presses below would zoom instead of dragging the divider and
    // setting the marker.
    view.OnCommand(CMidiOverView::kCmdZoomMode);
    // The header's lower edge dragged to 3 pixels: 5 is kept.
    const int T = view.Scales().HeaderHeight();
    view.MouseDown({300, T});
    view.MouseUp({300, 3});
    EXPECT_EQ(view.Scales().HeaderHeight(), 5);
    // A click in the grid sets the position marker on the snap grid (eighths of 60 ticks).
    const int x = view.Scales().TickToX(95);
    view.MouseDown({x, 100});
    view.MouseUp({x, 100});
    EXPECT_EQ(document->GetMidi()->GetPlayStartTick(), 120);
    frame->close();
}

// The status bar shows the tick under the pointer as bar:beat:tick counted from 1 (4/4 at 120 ticks a quarter),
// and the piece's start while the pointer is left of the grid.
TEST_F(MidiEditorViewTest, ThePointerShowsItsBarBeatAndTickInTheStatusBar) {
    QPointer<CMidiBaseFrame> frame = Open(1);
    CMidiOverView& view = frame->View();
    // A bar is 4 * 120 = 480 ticks. For 548, one full bar leaves 68, less than a beat: second bar,
    // first beat, tick 68. For 600, the 120 left over are one whole beat, giving 2:2:0000. The
    // tick part counts from 0, bar and beat from 1.
    const struct {
        const char* name;
        std::int32_t tick;
        const char* text;
    } cases[] = {
        {"the first tick", 0, "1:1:0000"},
        {"the second bar's second beat", 600, "2:2:0000"},
        {"inside the second bar's first beat", 548, "2:1:0068"},
        {"the fourth beat", 360, "1:4:0000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int x = view.Scales().TickToX(c.tick);
        // The pointer has only whole pixels, so a tick might not survive the way to x and back.
        // This makes sure each chosen tick does; otherwise the text could differ through rounding
        // alone.
        ASSERT_EQ(view.Scales().XToTick(x), c.tick);
        view.MouseMove({x, 100});
        EXPECT_EQ(position, c.text);
    }
    // Half the label width is inside the label column, where there is no tick to show.
    view.MouseMove({view.Scales().LabelWidth() / 2, 100});
    EXPECT_EQ(position, "1:1:0000") << "left of the grid";
    frame->close();
}

// Playback's hints: the play line follows the shown part's position, a played note lights its whole tie chain,
// and the line goes when playback stops.
TEST_F(MidiEditorViewTest, ThePlayLineAndTheLitNotesFollowPlayback) {
    QPointer<CMidiBaseFrame> frame = Open(1);
    CMidiOverView& view = frame->View();
    CPlayTimeHint time;
    time.model = document->GetMidi();
    // One position for each part; the document has a single part, the one shown.
    time.partPositions = {240};
    time.playing = 1;
    document->UpdateAllViews(nullptr, CMidiOverView::kHintPlayTime, &time);
    EXPECT_EQ(view.PlayLine(), 240);
    // The same hint for a model that is not this document's. Were it not ignored, the line would
    // jump to 480.
    CPlayTimeHint other = time;
    other.model = nullptr;  // another model's playback
    other.partPositions = {480};
    document->UpdateAllViews(nullptr, CMidiOverView::kHintPlayTime, &other);
    EXPECT_EQ(view.PlayLine(), 240);
    // The first note of the first note track; row 0 belongs to the conductor. The hint names the
    // model's note, and the view has to find the rectangle that shows it.
    const CMidiRect* box = view.Rows().Row(1).front()->Notes().front().get();
    CPlayHighlight lit;
    lit.note = box->GetNote();
    lit.on = true;
    document->UpdateAllViews(nullptr, CMidiOverView::kHintHighlight, &lit);
    EXPECT_EQ(box->GetHighlight(), 1);
    lit.on = false;
    document->UpdateAllViews(nullptr, CMidiOverView::kHintHighlight, &lit);
    EXPECT_EQ(box->GetHighlight(), 0);
    // Sent without an object: the hint number alone takes the line away, and -1 means no line.
    document->UpdateAllViews(nullptr, CMidiOverView::kHintPlayStopped);
    EXPECT_EQ(view.PlayLine(), -1);
    frame->close();
}

TEST_F(MidiEditorViewTest, TheHintListenerHearsItsDocumentUntilItLeaves) {
    QPointer<CMidiBaseFrame> frame = Open(1);
    std::vector<int> hints;
    {
        // The list is captured by reference and declared outside the block, so it can be read
        // after the listener is destroyed.
        CMidiConsoleViewProxy listener([&](CCorvanelle4Doc* from, int hint, const void*) {
            EXPECT_EQ(from, document.get());
            hints.push_back(hint);
        });
        listener.Attach(document.get());
        document->UpdateAllViews(nullptr, 12);
        // Attaching to null leaves the document, so hint 4 must be missing from the list.
        listener.Attach(nullptr);
        document->UpdateAllViews(nullptr, 4);
        // Attached again and left so at the end of the block: the destructor has to take the
        // listener off the document's list, or the hint sent afterwards would reach a destroyed
        // object.
        listener.Attach(document.get());
        document->UpdateAllViews(nullptr, 5);
    }
    document->UpdateAllViews(nullptr, 10);  // the listener has gone and left the list
    EXPECT_EQ(hints, (std::vector<int>{12, 5}));
    frame->close();
}

// The model's own structure changes reach the document's MIDI views and the console's listener, the hint as
// the object: a part coming in is heard; the shown part leaving moves the view to the other part; a track
// added and taken back by undo gets its row and loses it again.
TEST_F(MidiEditorViewTest, TheModelsPartAndTrackChangesReachTheViewsAndTheListener) {
    QPointer<CMidiBaseFrame> frame = Open(1);
    CMidiOverView& view = frame->View();
    CMidi& midi = *document->GetMidi();
    CMidiPart* first = view.GetPart();
    ASSERT_NE(first, nullptr);
    std::vector<std::pair<int, std::int32_t>> heard;  // the part hints: (hint, id of the part named)
    CMidiConsoleViewProxy listener([&](CCorvanelle4Doc*, int hint, const void* object) {
        const auto* named = static_cast<const CHint*>(object);
        // Takes in the removing, removed and inserted hints, and so relies on their values lying
        // together with removing lowest and inserted highest. The object is read as a CHint only
        // for these; other hints may carry something else or nothing, and a missing object is
        // noted as -1.
        if (hint >= kMidiHintPartRemoving && hint <= kMidiHintPartInserted)
            heard.emplace_back(hint, named ? named->objectId : -1);
    });
    listener.Attach(document.get());

    CMidiPart* second = midi.AddPart(1);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(view.GetPart(), first);
    // Read before the removal, because the part must not be asked for its id after it has left the
    // model.
    const std::int32_t firstId = first->GetId();
    midi.RemovePart(first);
    EXPECT_EQ(view.GetPart(), second) << "the view shows the part that is left";
    EXPECT_FALSE(frame.isNull());
    // Removing comes before removed, and both name the part by the same id. The addition is heard
    // too, though it did not change which part the view shows.
    EXPECT_EQ(heard, (std::vector<std::pair<int, std::int32_t>>{{kMidiHintPartInserted, second->GetId()},
                                                                {kMidiHintPartRemoving, firstId},
                                                                {kMidiHintPartRemoved, firstId}}));

    // Counted now, when the view has already moved to the second part, so that the two comparisons
    // below concern that part's rows.
    const int rows = view.Rows().RowCount();
    COperationRecorder* recorder = document->GetOperationRecorder();
    // The current track count as the index puts the new track after the last one. Going through
    // the recorder is what gives Undo a step to take back.
    CMidiTrack* added = second->InsertTrackWithUndo(recorder, second->GetTrackCount(false), "Added");
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(view.Rows().RowCount(), rows + 1);
    ASSERT_TRUE(document->Undo());
    EXPECT_EQ(view.Rows().RowCount(), rows) << "no row is left for the track that went";
    view.Grab();
    listener.Attach(nullptr);
    frame->close();
}

// A double click in the header band over a bar opens the system dialog there. The first track changes its
// program at the second bar; 3/4 for the bar brings the second bar's start, and its program change, to tick 360,
// where the first bar's last quarter starts: that note now plays the instrument in force there. Undo gives back
// 4/4 and the note its old instrument.
TEST_F(MidiEditorViewTest, TheSystemDialogsBarLengthReLinksEachNoteToTheInstrumentWhereItNowLies) {
    const TBytes conductor = {0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20, 0x00, 0xFF, 0x2F, 0x00};
    // A program change at the very start, so the first four notes have an instrument of their own
    // to be compared with the later one.
    TBytes first = {0x00, 0xC0, 0x00};
    for (int i = 0; i < 8; ++i) {
        if (i == 4)
            first.insert(first.end(), {0x00, 0xC0, 40});  // a violin from the second bar
        // Keys 60 to 67 name the notes: 63 is the fourth, at tick 360, and 64 the fifth, at 480,
        // right after the second program change.
        const auto key = static_cast<std::uint8_t>(60 + i);
        first.insert(first.end(), {0x00, 0x90, key, 80, 0x78, 0x80, key, 0});
    }
    first.insert(first.end(), {0x00, 0xFF, 0x2F, 0x00});
    const TBytes bytes = test::Smf(1, 120, {conductor, first});
    const fs::path path = folder / "programs.mid";
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    document = std::make_unique<CCorvanelle4Doc>(host, interchange);
    ASSERT_TRUE(document->OnOpenDocument(path.string()));
    QPointer<CMidiBaseFrame> frame = NewFrame();
    CMidiOverView& view = frame->View();
    CMidiTrack& track = *view.GetPart()->GetTrack(1);
    // Searches all measures by key on each call instead of keeping pointers, because the new bar
    // length may move a note to another measure. Null if no note has the key.
    auto note = [&](int key) -> const CMidiNote* {
        for (int m = 0; m < track.GetMeasureCount(); ++m)
            for (CMidiTrackEvent* event : track.GetMeasure(m)->GetEvents())
                if (auto* found = dynamic_cast<const CMidiNote*>(event); found && found->GetKey() == key)
                    return found;
        return nullptr;
    };
    ASSERT_NE(note(63), nullptr);
    ASSERT_NE(note(64), nullptr);
    const CMidiInstrument* piano = note(63)->GetInstrument();
    const CMidiInstrument* violin = note(64)->GetInstrument();
    // If both were the same instrument, the checks after the dialog would pass without any
    // re-linking.
    ASSERT_NE(piano, violin) << "the program change at the second bar gives another instrument";

    int dialogs = 0;
    answer = [&](CDialog& dialog) {
        auto& system = dynamic_cast<CMidiSystemDialog&>(dialog);
        ++dialogs;
        system.UpdateData(false);
        // The list starts at 1, so index 2 is a numerator of 3.
        system.NumeratorCombo()->setCurrentIndex(2);
        return system.UpdateData(true) ? 1 : 2;
    };
    // Half the header's height puts the double click within the header band; tick 100 is in the
    // first bar, so the dialog opens for that bar.
    const int y = view.Scales().HeaderHeight() / 2;
    QTest::mouseDClick(view.viewport(), Qt::LeftButton, {}, QPoint(view.Scales().TickToX(100), y));
    ASSERT_EQ(dialogs, 1);
    // The second bar now starts after 3 * 120 = 360 ticks. Its first note, 64, moves there from
    // 480, while 63 keeps its time and meets the program change. Note 62, at 240, is before it and
    // keeps the piano.
    EXPECT_EQ(note(64)->GetTime(), 360);
    EXPECT_EQ(note(63)->GetTime(), 360);
    EXPECT_EQ(note(63)->GetInstrument(), violin) << "the note lies where the violin plays";
    EXPECT_EQ(note(62)->GetInstrument(), piano);
    EXPECT_TRUE(document->IsModified());

    ASSERT_TRUE(view.OnCommand(CMidiOverView::kCmdUndo));
    EXPECT_EQ(note(64)->GetTime(), 480);
    EXPECT_EQ(note(63)->GetInstrument(), piano) << "one undo takes the bar length and the re-link back";
    frame->close();
}

// Typing into a number edit: the last accepted text stays, with a beep.
void Type(QLineEdit* edit, const QString& text) {
    // keyClicks sends the characters one by one, so the edit checks each intermediate text and not
    // just the final one.
    edit->setFocus();
    QTest::keyClicks(edit, text);
}

TEST(MidiEditorDialogsTest, WrongTypingIsTakenBackWithABeep) {
    test::CMidiTestModel model(4, 2);
    CMidiSelectionDialog selection(model.Midi(), 60, false);
    selection.show();
    // The letter is refused and the edit returns to its last accepted text, here empty.
    Type(selection.FromEdit(), QStringLiteral("x"));
    EXPECT_EQ(selection.FromEdit()->text(), QString());
    EXPECT_EQ(selection.FromCheck().Beeps(), 1);
    // Ticking the box takes the range from 0 to the model's end; unticking it collapses the range
    // and leaves no track selected.
    selection.WholeRangeBox()->click();
    EXPECT_EQ(selection.Values().From(), 0);
    EXPECT_EQ(selection.Values().To(), model.Midi().GetEndTime());
    selection.WholeRangeBox()->click();
    EXPECT_EQ(selection.Values().To(), selection.Values().From());
    EXPECT_TRUE(selection.TrackList()->selectedItems().isEmpty());
    // The from bar's arrow steps one eighth on the grid.
    selection.FromBar()->triggerAction(QAbstractSlider::SliderSingleStepSub);
    // On this bar the Sub step moves the time forward, from 0 to 60. The percentage bar further
    // down runs the other way: Add raises the number and Sub lowers it.
    EXPECT_EQ(selection.Values().From(), 60);

    TMidiSystemValues values;
    CMidiSystemDialog system(values);
    system.UpdateData(false);
    system.show();
    system.TempoEdit()->setFocus();
    // With the text selected, the typed 0 would replace it and leave a tempo of zero; the refusal
    // brings 120 back.
    system.TempoEdit()->selectAll();
    QTest::keyClicks(system.TempoEdit(), QStringLiteral("0"));
    EXPECT_EQ(system.TempoEdit()->text(), QStringLiteral("120")) << "a tempo of zeros is refused while typing";
    system.TempoEdit()->selectAll();
    // The positions map to values by list: numerators start at 1, so 5 is 6; denominators are
    // powers of two, so 3 is 8; keys start at seven flats, so 4 is 4 - 7 = -3.
    system.NumeratorCombo()->setCurrentIndex(5);
    system.DenominatorCombo()->setCurrentIndex(3);
    system.KeyCombo()->setCurrentIndex(4);
    Type(system.TempoEdit(), QStringLiteral("400"));
    ASSERT_TRUE(system.UpdateData(true));
    EXPECT_EQ(system.Values().Numerator(), 6);
    EXPECT_EQ(system.Values().Denominator(), 8);
    EXPECT_EQ(system.Values().Key(), -3);
    EXPECT_EQ(system.Values().tempoMax, 400);

    CMidiVelocityDurationDialog percentages;
    percentages.UpdateData(false);
    percentages.VelocityBar()->triggerAction(QAbstractSlider::SliderPageStepAdd);
    // A page step moves by ten and an arrow step by one, so 110 is followed by 109, and the edit
    // and the stored value follow the bar.
    EXPECT_EQ(percentages.VelocityEdit()->text(), QStringLiteral("110"));
    percentages.VelocityBar()->triggerAction(QAbstractSlider::SliderSingleStepSub);
    EXPECT_EQ(percentages.Values().velocityPercent, 109);

    CMidiTrackDialog conductor(*model.Part().GetConductorTrack());
    EXPECT_FALSE(conductor.PianoRollButton()->isEnabled());
    CMidiTrackDialog track(model.Track(1));
    EXPECT_TRUE(track.PianoRollButton()->isEnabled());

    TMidiPlayRange range;
    range.maximum = 12;
    range.to = 12;
    CMidiPlayRangeDialog playRange(range);
    playRange.UpdateData(false);
    EXPECT_EQ(playRange.FromEdit()->text(), QStringLiteral("1"));
    EXPECT_EQ(playRange.ToEdit()->text(), QStringLiteral("12"));
    // Both numbers are within 1 to 12, so it is their order alone that makes UpdateData refuse.
    playRange.FromEdit()->setText(QStringLiteral("3"));
    playRange.ToEdit()->setText(QStringLiteral("2"));
    EXPECT_FALSE(playRange.UpdateData(true));
}

// A parameter taking digits only, for the edit.
class CDigitsParam : public CMidiParam {
public:
    CDigitsParam() : CMidiParam(nullptr, 0, "test") {}
    // The edit takes its permitted characters from here. IsValidText accepts everything, so a
    // refused key can be put down to this set.
    std::string GetValidChars() const override { return "0123456789"; }
    std::string GetText() const override { return m_text; }
    bool IsValidText(const std::string&) const override { return true; }
    bool SetText(const std::string& text) override {
        m_text = text;
        return true;
    }
    // Restores the fixed value, which gives Escape a text to return to after the typing.
    void Refresh() override { m_text = "42"; }
    std::string m_text = "42";
};

TEST(MidiParamEditorsTest, TheEditTakesItsKeysBeforeTheWindowsShortcuts) {
    CDigitsParam param;  // outlives its editor
    QWidget window;
    int shortcuts = 0;
    for (const char* key : {"5", "Del"}) {
        auto* action = new QAction(&window);
        // Both keys are also window shortcuts. The edit must claim them while it has the focus;
        // otherwise the action would run and the character would never reach the text.
        action->setShortcut(QKeySequence(QString::fromUtf8(key)));
        QObject::connect(action, &QAction::triggered, [&] { ++shortcuts; });
        window.addAction(action);
    }
    auto* edit = new CMidiParamEdit(&param, nullptr, &window);
    window.show();
    edit->setFocus();
    // Shortcuts work in the active window. Without this the count could stay 0 even if the edit
    // failed to claim its keys.
    QApplication::setActiveWindow(&window);
    // At the end of "42", so that the 5 typed later gives "425". The A before it is refused with
    // one beep and leaves the text as it was.
    edit->setCursorPosition(2);
    QTest::keyClick(edit, Qt::Key_A, Qt::NoModifier);
    EXPECT_EQ(edit->text(), QStringLiteral("42"));
    EXPECT_EQ(edit->Link().Beeps(), 1);
    QTest::keyClick(edit, Qt::Key_5, Qt::NoModifier);
    EXPECT_EQ(edit->text(), QStringLiteral("425"));
    // Delete takes the character after the cursor, so from the start "425" becomes "25".
    edit->setCursorPosition(0);
    QTest::keyClick(edit, Qt::Key_Delete, Qt::NoModifier);
    EXPECT_EQ(edit->text(), QStringLiteral("25"));
    EXPECT_EQ(shortcuts, 0);
    QTest::keyClick(edit, Qt::Key_Escape, Qt::NoModifier);
    EXPECT_EQ(edit->text(), QStringLiteral("42"));
}

TEST(MidiParamEditorsTest, AComboCommitsAChoiceAndEscapeRestores) {
    test::CMidiTestModel model(1);
    auto* key = new CMidiMetaKeySignature(model.Midi().NewObjectId());
    model.Measure(0).AddEvent(key);
    test::CMidiEditDocument editDocument(model.Midi());
    COperationHistory history;
    history.SetDocument(&editDocument);
    COperationRecorder recorder(&editDocument, &history, model.Document().GetIdCounter());
    // Declared before the combo, which works on it through a plain pointer, so it is destroyed
    // after the combo.
    std::unique_ptr<CMidiParam> param = key->CreateParam(CMidiTrackEvent::kColumnValue);
    ASSERT_NE(param, nullptr);
    CMidiParamCombo combo(param.get(), &recorder);
    int commits = 0;
    combo.Link().SetCommitted([&](CMidiParam* committed) {
        EXPECT_EQ(committed, param.get());
        ++commits;
    });
    // The entries run from seven flats, so the index is the key plus 7: 7 is no accidentals, and
    // 10 is the three sharps checked below.
    ASSERT_EQ(combo.currentIndex(), 7);  // no accidentals
    combo.setCurrentIndex(10);
    // Changing the index from code does not emit this signal, which Qt keeps for choices by the
    // user, so it is emitted by hand. It triggers the commit: one callback, one undo step and the
    // new key in the event.
    emit combo.activated(10);  // the user's pick
    EXPECT_EQ(commits, 1);
    EXPECT_EQ(key->GetKey(), 3);
    EXPECT_EQ(history.GetUndoCount(), 1);
    // Moved without the signal, so nothing is committed. Escape puts the combo back on the event's
    // value, index 10, and adds neither a commit nor a change to the key.
    combo.setCurrentIndex(2);
    QTest::keyClick(&combo, Qt::Key_Escape);
    EXPECT_EQ(combo.currentIndex(), 10) << "Escape shows the value again";
    EXPECT_EQ(key->GetKey(), 3);
    EXPECT_EQ(commits, 1);
}

TEST(MidiParamEditorsTest, ColourSwatchesAreSquare) {
    // The swatch is inset by 2 pixels and its side is the item's height less both insets, 16 - 4 =
    // 12, however wide the item is: 2 + 12 = 14. The second case shows that it moves with the
    // item's origin.
    EXPECT_EQ(ColorSwatchRect({0, 0, 100, 16}), (CRect{2, 2, 14, 14}));
    EXPECT_EQ(ColorSwatchRect({10, 32, 110, 48}), (CRect{12, 34, 24, 46}));
    CColorListBox list;
    EXPECT_EQ(list.AddItem(MakeRgb(1, 2, 3), " 1"), 0);
    EXPECT_EQ(list.AddItem(MakeRgb(4, 5, 6), " 2"), 1);
    EXPECT_EQ(list.ItemColor(1), MakeRgb(4, 5, 6));
    // A 16-pixel item drawn: the swatch's pixels carry the colour, the inset does not.
    QImage image(60, 16, QImage::Format_RGB32);
    // A new QImage has undefined pixels, and the check that the inset is not coloured needs a
    // known background.
    image.fill(Qt::white);
    {
        // The block ends the painter before the pixels are read.
        QPainter painter(&image);
        QStyleOptionViewItem option;
        option.rect = QRect(0, 0, 60, 16);
        option.palette = list.palette();
        CColorSwatchDelegate().paint(&painter, option, list.model()->index(1, 0));
    }
    // The right and bottom edges of the rectangle are exclusive: with 2 to 14 the last coloured
    // pixel is 13, and 1 and 14 are just outside.
    EXPECT_EQ(image.pixelColor(2, 2), QColor(4, 5, 6));
    EXPECT_EQ(image.pixelColor(13, 13), QColor(4, 5, 6));
    EXPECT_NE(image.pixelColor(1, 1), QColor(4, 5, 6));
    EXPECT_NE(image.pixelColor(14, 14), QColor(4, 5, 6));
}

}  // namespace
}  // namespace corv
