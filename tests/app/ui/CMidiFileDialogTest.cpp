// Global settings and the new-view choice of the MIDI editor on documents opened from Standard MIDI Files: the
// settings dialog starts from the shown part and the model, refuses texts the model cannot take, and its OK is one
// undoable step reached by the MIDI menu's command and by a double click on the corner cell, after which undo gives
// the file of before; the new-view dialog lists parts or tracks as the chosen kind needs.

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QScrollBar>
#include <QTest>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>

#include "app/shell/CCorvanelle4Doc.h"
#include "app/shell/CMidiFileInterchange.h"
#include "app/shell/MidiFileSettings.h"
#include "app/ui/CCommandRouter.h"
#include "app/ui/CMidiBaseFrame.h"
#include "app/ui/CMidiFileDialog.h"
#include "app/ui/CMidiNewView.h"
#include "midi/CMidi.h"
#include "midi/CMidiMetaEvent.h"
#include "midi/CMidiPart.h"
#include "midi/CMidiSystem.h"
#include "midi/CMidiTempo.h"
#include "midi/CMidiTrack.h"
#include "midi/SmfBytes.h"
#include "support/TempFolder.h"
#include "support/WindowlessDocumentHost.h"

namespace corv {
namespace {

namespace fs = std::filesystem;
using test::TBytes;

// Tempo 100 (600 000 us), 3/4, two flats minor, and two tracks of six quarter notes, at division 120; format 0
// holds it all in one track.
TBytes File(int format) {
    // 0xFF 0x51 holds the tempo in three bytes: 0x0927C0 is 600 000 us a quarter, so 100 a minute.
    // In the time signature, 0x02 is a power of two, so 3 and 2 mean 3/4. In the key signature,
    // 0xFE is -2 as a signed byte, and 0x01 means minor.
    const TBytes meta = {0x00, 0xFF, 0x51, 0x03, 0x09, 0x27, 0xC0, 0x00, 0xFF, 0x58, 0x04,
                         0x03, 0x02, 0x18, 0x08, 0x00, 0xFF, 0x59, 0x02, 0xFE, 0x01};
    auto notes = [](int channel, int key) {
        TBytes events;
        // Each note starts at delta 0 and ends 0x78 = 120 ticks later, one quarter at division
        // 120, so the notes follow without gaps. Six of them fill two bars of 3/4, on rising keys
        // such as 60 to 65.
        for (int i = 0; i < 6; ++i) {
            const TBytes note = {
                0x00, static_cast<std::uint8_t>(0x90 | channel), static_cast<std::uint8_t>(key + i), 80,
                0x78, static_cast<std::uint8_t>(0x80 | channel), static_cast<std::uint8_t>(key + i), 0};
            events.insert(events.end(), note.begin(), note.end());
        }
        return events;
    };
    const TBytes end = {0x00, 0xFF, 0x2F, 0x00};
    auto join = [](std::initializer_list<TBytes> parts) {
        TBytes all;
        for (const TBytes& part : parts)
            all.insert(all.end(), part.begin(), part.end());
        return all;
    };
    // Format 0 puts the meta events and the notes into the same track, so that track is conductor
    // and note track at once. Format 1 keeps the meta events in a first track of their own,
    // followed by two note tracks on channels 0 and 1.
    if (format == 0)
        return test::Smf(0, 120, {join({meta, notes(0, 60), end})});
    return test::Smf(1, 120, {join({meta, end}), join({notes(0, 60), end}), join({notes(1, 48), end})});
}

TBytes ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return TBytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class CMidiFileDialogTest : public testing::Test {
protected:
    CMidiBaseFrame* Open(int format) {
        const fs::path path = folder / ("piece" + std::to_string(format) + ".mid");
        const TBytes bytes = File(format);
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before the document opens the file.
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        // Opening again destroys the previous document. A frame is built on a reference to its
        // document, so each test must close its frame and have it deleted before the next call.
        document = std::make_unique<CCorvanelle4Doc>(host, interchange);
        EXPECT_TRUE(document->OnOpenDocument(path.string()));
        CMidiOverView::TServices services;
        // Stands in for the modal loop: fills the controls, lets the answer edit them, then reads
        // them back. The result is 1 (OK) only if the answer returns 1 and the dialog accepts its
        // texts; with no answer set, or with a refused text, it is 2, as for Cancel.
        services.runDialog = [this](CDialog& dialog) {
            ++dialogs;
            dialog.UpdateData(false);
            return answer && answer(dialog) == 1 && dialog.UpdateData(true) ? 1 : 2;
        };
        auto* frame = new CMidiBaseFrame(*document, services);
        frame->setAttribute(Qt::WA_DeleteOnClose);
        frame->resize(800, 500);
        frame->show();
        frame->View().OnInitialUpdate();
        return frame;
    }
    TBytes Saved() {
        // The counter gives each save a new name, so an earlier copy is never overwritten.
        const fs::path path = folder / ("saved" + std::to_string(++saves) + ".mid");
        EXPECT_TRUE(document->WriteMidiCopy(path.string(), 1));
        return ReadBytes(path);
    }
    bool Enabled(CMidiOverView& view, int id) {
        CCmdUI state(id);
        view.OnUpdateCommand(state);
        return state.IsEnabled();
    }

    // The order of the members matters: the host's initializer needs the folder and the
    // interchange's needs the other formats. The document comes after all of them, so it is
    // destroyed before the host and the interchange it was built with.
    test::CTempFolder folder;
    test::CWindowlessDocumentHost host{(folder / "settings.ini").string()};
    test::CNoOtherFormats others;
    CMidiFileInterchange interchange{others};
    std::unique_ptr<CCorvanelle4Doc> document;
    std::function<int(CDialog&)> answer;  // none: Cancel
    // Counts the dialogs run, cancelled ones included, so a test can tell that a command opened
    // one even when nothing changed.
    int dialogs = 0;
    int saves = 0;
};

TEST_F(CMidiFileDialogTest, TheDialogStartsFromThePartAndTheModelAndRefusesWhatTheModelCannotTake) {
    CMidiBaseFrame* frame = Open(1);
    CMidiPart& part = *document->GetMidi()->GetPart(0);
    const TMidiFileValues values = TMidiFileValues::FromPart(part, nullptr);
    EXPECT_EQ(values.system.Numerator(), 3);
    EXPECT_EQ(values.system.Denominator(), 4);
    EXPECT_EQ(values.system.Key(), -2);
    EXPECT_EQ(values.system.mode, 1);
    EXPECT_EQ(values.system.tempo, 100);
    EXPECT_EQ(values.division, 120);
    EXPECT_EQ(values.namingScheme, 0) << "a pure MIDI document has no score's scheme";

    // The accepted range is 1 to 32767, tested at both ends and one step beyond each. Text that is
    // empty, negative or not wholly digits is refused as well.
    const struct {
        const char* text;
        int value;  // 0: refused
    } divisions[] = {{"480", 480}, {"1", 1}, {"32767", 32767}, {"0", 0}, {"32768", 0}, {"", 0}, {"12a", 0}, {"-5", 0}};
    for (const auto& c : divisions) {
        SCOPED_TRACE(c.text);
        // A refusal is an empty optional, which value_or turns into the table's 0.
        EXPECT_EQ(TMidiFileValues::ParseDivision(c.text).value_or(0), c.value);
    }

    CMidiFileDialog dialog(values);
    dialog.UpdateData(false);
    EXPECT_EQ(dialog.TempoEdit()->text(), "100");
    EXPECT_EQ(dialog.DivisionCombo()->currentText(), "120");
    // The numerator list starts at 1, so index 2 is the 3 of 3/4. The key list is offset by 7: two
    // flats, -2, stand at index 5.
    EXPECT_EQ(dialog.NumeratorCombo()->currentIndex(), 2);
    EXPECT_EQ(dialog.KeyCombo()->currentIndex(), 5);
    EXPECT_TRUE(dialog.MinorButton()->isChecked());
    EXPECT_EQ(dialog.SchemeCombo()->count(), 6);
    // The tempo scroll bar rewrites the edit; a tempo typed beyond its range widens it.
    dialog.TempoBar()->setValue(150);
    EXPECT_EQ(dialog.TempoEdit()->text(), "150");
    dialog.TempoEdit()->setText("400");
    dialog.DivisionCombo()->setEditText("x1");
    // A refused text makes the whole read fail but leaves the controls as they are: the tempo 400
    // typed before is still there when the corrected division is read below.
    EXPECT_FALSE(dialog.UpdateData(true)) << "ticks per quarter must be a number";
    dialog.DivisionCombo()->setEditText("240");
    ASSERT_TRUE(dialog.UpdateData(true));
    EXPECT_EQ(dialog.Values().system.tempo, 400);
    EXPECT_EQ(dialog.Values().system.tempoMax, 400);
    EXPECT_EQ(dialog.Values().division, 240);
    frame->close();
    // Closing only posts the frame's deletion, as WA_DeleteOnClose uses a deferred delete. No
    // event loop runs here to deliver it, so it is sent by hand while the document still exists.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Through the MIDI menu's command and the corner cell: one step "Chagne file settings" changes the first bar's
// time signature, key and tempo and the division, and undo gives the saved file of before.
TEST_F(CMidiFileDialogTest, GlobalSettingsAreOneUndoableStepThatUndoTakesBackToTheFileOfBefore) {
    // Both formats are tried because the conductor data sits among the notes in format 0 and in
    // its own track in format 1.
    for (const int format : {0, 1}) {
        SCOPED_TRACE(format);
        CMidiBaseFrame* frame = Open(format);
        CMidiOverView& view = frame->View();
        CMidi& midi = *document->GetMidi();
        ASSERT_TRUE(Enabled(view, CMidiOverView::kCmdGlobalSettings));
        // The bytes and the step count are taken before the command, as the baseline for the undo
        // and for the cancelled dialog.
        const TBytes before = Saved();
        const int steps = document->GetHistory().GetUndoCount();

        answer = [](CDialog& dialog) {
            // The cast to a reference throws if the command opens some other dialog, so the test
            // cannot go on with the wrong one.
            auto& settings = dynamic_cast<CMidiFileDialog&>(dialog);
            // Each choice differs from the file's own value. Index 5 is numerator 6, index 3 is
            // denominator 8, and index 8 less the offset of 7 is key 1, one sharp.
            settings.NumeratorCombo()->setCurrentIndex(5);
            settings.DenominatorCombo()->setCurrentIndex(3);
            settings.KeyCombo()->setCurrentIndex(8);
            settings.MajorButton()->setChecked(true);
            settings.TempoEdit()->setText("90");
            settings.DivisionCombo()->setEditText("240");
            return 1;
        };
        ASSERT_TRUE(view.OnCommand(CMidiOverView::kCmdGlobalSettings));
        EXPECT_EQ(document->GetHistory().GetUndoCount(), steps + 1);
        EXPECT_EQ(document->GetUndoName(), "Chagne file settings");
        const CMidiSystem& first = *view.GetPart()->GetSystem(0);
        EXPECT_EQ(first.GetNumerator(), 6);
        EXPECT_EQ(first.GetDenominator(), 8);
        ASSERT_NE(first.GetKeySignature(0), nullptr);
        EXPECT_EQ(first.GetKeySignature(0)->GetKey(), 1);
        EXPECT_EQ(first.GetKeySignature(0)->GetMode(), 0);
        ASSERT_NE(midi.FindTempoAt(1), nullptr);
        EXPECT_EQ(midi.FindTempoAt(1)->GetBpm(), 90);
        EXPECT_EQ(midi.GetDivision(), 240);
        // Without this check the comparison after undo would also hold if the settings never
        // reached the saved file.
        EXPECT_NE(Saved(), before);
        ASSERT_TRUE(document->Undo());
        // Whole files are compared, so undo has to bring back the note times and the division
        // together with the tempo, time signature and key.
        EXPECT_EQ(Saved(), before) << "undo gives the file of before";

        // Cancel changes nothing; the corner cell's double click opens the same dialog.
        answer = nullptr;
        const int opened = dialogs;
        // The point (2, 2) lies in the viewport's top left corner cell. The click goes to the
        // viewport because that is the widget that receives mouse events in a scroll area.
        QTest::mouseDClick(view.viewport(), Qt::LeftButton, {}, QPoint(2, 2));
        EXPECT_EQ(dialogs, opened + 1);
        // Undo has already taken the count back to the baseline, so equality here means that the
        // cancelled dialog added no step.
        EXPECT_EQ(document->GetHistory().GetUndoCount(), steps);
        frame->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(CMidiFileDialogTest, TheNewViewDialogListsPartsForTheOverviewAndTracksForTheOtherKinds) {
    // A format 1 file has one part with three tracks: the overview lists the part, the event list
    // all three tracks, the piano roll only the two with notes. In format 0 the single track is
    // the conductor too, yet the piano roll must list it, as it holds the notes. Karaoke lists the
    // tracks but the list is disabled.
    const struct {
        int format;
        int kind;
        int entries;
        bool conductorListed;
        bool enabled;
    } cases[] = {
        {1, CMidiNewView::kOverview, 1, false, true},  {1, CMidiNewView::kEventList, 3, true, true},
        {1, CMidiNewView::kPianoRoll, 2, false, true}, {0, CMidiNewView::kPianoRoll, 1, true, true},
        {1, CMidiNewView::kKaraoke, 3, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.format) + " kind " + std::to_string(c.kind));
        CMidiBaseFrame* frame = Open(c.format);
        CMidi& midi = *document->GetMidi();
        CMidiNewView dialog(midi, c.kind);
        EXPECT_EQ(dialog.KindCombo()->currentIndex(), c.kind);
        EXPECT_EQ(dialog.List()->count(), c.entries);
        EXPECT_EQ(dialog.List()->isEnabled(), c.enabled);
        dialog.UpdateData(false);
        // An untouched dialog must be acceptable: the kind stays as given and a track is chosen,
        // even for the overview, which lists parts, and for the disabled karaoke list.
        ASSERT_TRUE(dialog.UpdateData(true));
        EXPECT_EQ(dialog.Kind(), c.kind);
        ASSERT_NE(dialog.Track(), nullptr);
        // The list shows captions only, so the conductor is recognised by comparing the first
        // entry's text with the caption of track 0.
        const bool conductorFirst =
            dialog.List()->count() > 0 && midi.GetPart(0)->GetTrack(0)->IsConductor() &&
            dialog.List()->item(0)->text() == QString::fromStdString(midi.GetPart(0)->GetTrack(0)->GetCaption(false));
        // The overview's entries are parts, so a comparison with a track caption says nothing
        // there.
        if (c.kind != CMidiNewView::kOverview) {
            EXPECT_EQ(conductorFirst, c.conductorListed);
        }
        if (c.kind == CMidiNewView::kPianoRoll) {
            // Format 0 is exempt because its only track is a conductor that also holds the notes.
            EXPECT_FALSE(dialog.Track()->IsConductor() && c.format == 1) << "the piano roll starts on a note track";
        }
        frame->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

}  // namespace
}  // namespace corv
