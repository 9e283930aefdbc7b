// The playback console on a MIDI document opened from a file, on the offscreen platform: what it shows for a pure
// MIDI document, its rows and their labels, mute while another row is solo, a channel moved onto the drum channel,
// the thumb of the position held during playback reports, and how it closes (the conversion offered only by its own
// Close button; the document's closing takes the console with it).

#include "app/ui/CMidiConsole.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>

#include "app/shell/CCorvanelle4Doc.h"
#include "app/shell/CMidiFileInterchange.h"
#include "app/shell/CommandIds.h"
#include "app/ui/CChanBox.h"
#include "app/ui/CMCButton.h"
#include "app/ui/CMCComboBox.h"
#include "app/ui/CMCScrollBar.h"
#include "app/ui/CTrPlDlg.h"
#include "doctables/CInstrumentList.h"
#include "doctables/CInstrumentTemplateTable.h"
#include "doctables/CMidiInstrument.h"
#include "midi/CMidi.h"
#include "midi/CMidiControlEvent.h"
#include "midi/CMidiMeasure.h"
#include "midi/CMidiPart.h"
#include "midi/CMidiTrack.h"
#include "midi/SmfBytes.h"
#include "model/CScore.h"
#include "model/CStaff.h"
#include "playback/CMidiDeviceManager.h"
#include "playback/CMidiPlayback.h"
#include "playback/CTimerLibrary.h"
#include "support/TempFolder.h"
#include "support/WindowlessDocumentHost.h"

namespace corv {
namespace {

namespace fs = std::filesystem;
using test::TBytes;

// A conductor track and `tracks` tracks of four quarter notes, track t on channel t (format 1, division 120).
TBytes File(int tracks) {
    std::vector<TBytes> all = {{0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20, 0x00, 0xFF, 0x2F, 0x00}};
    for (int t = 0; t < tracks; ++t) {
        TBytes events;
        const auto status = static_cast<std::uint8_t>(t);
        for (int i = 0; i < 4; ++i) {
            const TBytes note = {0x00, static_cast<std::uint8_t>(0x90 | status), static_cast<std::uint8_t>(60 + i), 80,
                                 0x78, static_cast<std::uint8_t>(0x80 | status), static_cast<std::uint8_t>(60 + i), 0};
            events.insert(events.end(), note.begin(), note.end());
        }
        const TBytes end = {0x00, 0xFF, 0x2F, 0x00};
        events.insert(events.end(), end.begin(), end.end());
        all.push_back(events);
    }
    if (tracks == 2)
        return test::Smf(1, 120, {all[0], all[1], all[2]});
    return test::Smf(1, 120, {all[0], all[1], all[2], all[3]});
}

// A MusicXML score of four staves: the first, "Choir", holds four voices in its one bar; the others, "Flute",
// "Horn" and "Bass", a whole note each.
std::string FourStaffScore() {
    const char* names[4] = {"Choir", "Flute", "Horn", "Bass"};
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<score-partwise version=\"3.1\">\n<part-list>\n";
    for (int p = 0; p < 4; ++p)
        xml +=
            "<score-part id=\"P" + std::to_string(p + 1) + "\"><part-name>" + names[p] + "</part-name></score-part>\n";
    xml += "</part-list>\n";
    auto note = [](const char* step, int octave, int voice) {
        return std::string("<note><pitch><step>") + step + "</step><octave>" + std::to_string(octave) +
               "</octave></pitch><duration>4</duration><voice>" + std::to_string(voice) +
               "</voice><type>whole</type></note>\n";
    };
    const std::string attributes =
        "<attributes><divisions>1</divisions><key><fifths>0</fifths></key><time><beats>4</beats><beat-type>4</"
        "beat-type>"
        "</time><clef><sign>G</sign><line>2</line></clef></attributes>\n";
    for (int p = 0; p < 4; ++p) {
        xml += "<part id=\"P" + std::to_string(p + 1) + "\"><measure number=\"1\">\n" + attributes;
        if (p == 0) {
            const char* steps[4] = {"E", "C", "G", "C"};
            const int octaves[4] = {5, 5, 4, 4};
            for (int v = 0; v < 4; ++v) {
                if (v > 0)
                    xml += "<backup><duration>4</duration></backup>\n";
                xml += note(steps[v], octaves[v], v + 1);
            }
        } else {
            xml += note("A", 3 + p / 2, 1);
        }
        xml += "</measure></part>\n";
    }
    return xml + "</score-partwise>\n";
}

TBytes ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return TBytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class CMidiConsoleTest : public testing::Test {
protected:
    // The document's file as saved now, under a new name each time.
    TBytes Saved(CCorvanelle4Doc& document, const std::string& extension) {
        const fs::path path = folder / ("saved" + std::to_string(++m_saves) + extension);
        EXPECT_TRUE(document.OnSaveDocument(path.string()));
        return ReadBytes(path);
    }
    int m_saves = 0;

    std::unique_ptr<CCorvanelle4Doc> Open(int tracks) {
        const fs::path path = folder / ("piece" + std::to_string(tracks) + ".mid");
        const TBytes bytes = File(tracks);
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        auto document = std::make_unique<CCorvanelle4Doc>(host, interchange);
        EXPECT_TRUE(document->OnOpenDocument(path.string()));
        return document;
    }
    CMidiConsole::TServices Services() {
        CMidiConsole::TServices services;
        services.playback = [this] { return &playback; };
        services.documentCommand = [this](CCorvanelle4Doc& document, int command) {
            commands.emplace_back(&document, command);
        };
        return services;
    }
    void TearDown() override {
        if (CMidiConsole* console = CMidiConsole::Instance())
            console->CloseQuietly();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    test::CTempFolder folder;
    test::CWindowlessDocumentHost host{(folder / "settings.ini").string()};
    test::CNoOtherFormats others;
    CMidiFileInterchange interchange{others};
    CTimerLibrary library;  // not loaded: the internal synthesizer is the one port
    CMidiPlayback playback{library};
    std::vector<std::pair<CCorvanelle4Doc*, int>> commands;
};

TEST_F(CMidiConsoleTest, APureMidiDocumentShowsTheTempoBarAndItsRowsAndClosingByButtonOffersTheConversion) {
    playback.OpenDevices({});
    auto document = Open(2);
    QPointer<CMidiConsole> console = ShowPlaybackConsole(*document, Services());
    ASSERT_TRUE(console);
    EXPECT_EQ(CMidiConsole::Instance(), console.data());
    EXPECT_TRUE(console->TempoBar()->isVisible());
    EXPECT_FALSE(console->DefaultTempoButton()->isVisible()) << "Default Tempo is for score documents";
    EXPECT_EQ(console->TempoText()->text(), "120");
    EXPECT_EQ(console->PositionText()->text(), "1:1");
    EXPECT_EQ(console->VolumeText()->text(), "100%");

    const auto& strips = console->TrackPane()->Strips();
    ASSERT_EQ(strips.size(), 2u);
    EXPECT_EQ(strips[0]->Label()->text(), "1");
    EXPECT_EQ(strips[1]->Label()->text(), "2");
    EXPECT_EQ(strips[1]->VoiceBox()->text(), " 2") << "the channel of an unlinked instrument";

    // Hints: a rebuild keeps the rows, a hint the console does not know changes nothing.
    EXPECT_EQ(NotifyPlaybackConsole(document.get(), 5, nullptr), 1);
    EXPECT_EQ(console->TrackPane()->Strips().size(), 2u);
    EXPECT_EQ(NotifyPlaybackConsole(document.get(), 99, nullptr), 1);

    console->OnCloseButton();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(console) << "the console is gone";
    EXPECT_EQ(CMidiConsole::Instance(), nullptr);
    EXPECT_EQ(NotifyPlaybackConsole(document.get(), 0, nullptr), 0);
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0], std::make_pair(document.get(), kCmdConvertMidiToScore));
}

TEST_F(CMidiConsoleTest, MovingToAnotherDocumentDoesNotOfferTheConversionAndClosingTheDocumentClosesTheConsole) {
    playback.OpenDevices({});
    auto first = Open(2);
    auto second = Open(3);
    QPointer<CMidiConsole> console = ShowPlaybackConsole(*first, Services());
    // Another MIDI window became active: the console closes without the offer and opens again there.
    console->CloseQuietly();
    QPointer<CMidiConsole> again = ShowPlaybackConsole(*second, Services());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(commands.empty());
    ASSERT_TRUE(again);
    EXPECT_EQ(again->Document(), second.get());
    EXPECT_EQ(again->TrackPane()->Strips().size(), 3u);

    // The command toggles: the same document's command closes it, offering the conversion.
    EXPECT_EQ(CMidiConsole::Toggle(*second, Services()), nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(again);
    EXPECT_EQ(commands.size(), 1u);

    // The document closes under an open console: the console goes with it rather than keep its model.
    commands.clear();
    QPointer<CMidiConsole> third = ShowPlaybackConsole(*first, Services());
    first.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(third);
    EXPECT_EQ(CMidiConsole::Instance(), nullptr);
    EXPECT_TRUE(commands.empty());
}

TEST_F(CMidiConsoleTest, MuteWhileAnotherIsSoloMutesAllButTheSolosOutputAndTakesTheClickedState) {
    playback.OpenDevices({});
    auto document = Open(3);
    CMidiConsole* console = ShowPlaybackConsole(*document, Services());
    const auto& strips = console->TrackPane()->Strips();
    ASSERT_EQ(strips.size(), 3u);
    CMidiInstrument& solo = strips[0]->Instrument();
    CMidiInstrument& clicked = strips[2]->Instrument();
    QTest::mouseClick(strips[0]->Solo(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_TRUE(solo.IsSolo());
    EXPECT_TRUE(strips[1]->Mute()->IsChecked()) << "silenced by the solo";

    // The user unmutes the third row: solo turns into mutes, and the clicked row takes its box's state.
    QTest::mouseClick(strips[2]->Mute(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(solo.GetOwner()->GetSoloInstrument(), nullptr);
    EXPECT_FALSE(solo.IsMuted());
    EXPECT_TRUE(strips[1]->Instrument().IsMuted());
    EXPECT_FALSE(clicked.IsMuted()) << "the box was cleared by the click";
    EXPECT_FALSE(strips[0]->Mute()->IsChecked());
    EXPECT_TRUE(strips[1]->Mute()->IsChecked());
    EXPECT_FALSE(strips[2]->Mute()->IsChecked());
    EXPECT_FALSE(strips[0]->Solo()->IsChecked());
}

TEST_F(CMidiConsoleTest, AChannelMovedOntoTheDrumChannelListsDrumNames) {
    playback.OpenDevices({});
    auto document = Open(2);
    CMidiConsole* console = ShowPlaybackConsole(*document, Services());
    CTrackStrip& row = *console->TrackPane()->Strips()[0];
    const QString program0 = row.Program()->Popup().List().item(35)->text();
    row.Channel()->SetCurSel(9);
    row.OnItemAction(CTrackStrip::kChannel, CMCComboBox::kSelEndOk, 0);
    EXPECT_EQ(row.Instrument().GetChannel(), 9);
    EXPECT_TRUE(row.Instrument().IsPercussion());
    EXPECT_NE(row.Program()->Popup().List().item(35)->text(), program0);
    EXPECT_EQ(row.VoiceBox()->text(), "10");
    // A channel above the sixteen is refused by the device manager: nothing changes.
    EXPECT_FALSE(playback.DeviceManager()->AssignChannel(&row.Instrument(), 0, 16));
    EXPECT_EQ(row.Instrument().GetChannel(), 9);
}

TEST_F(CMidiConsoleTest, AVolumeDragWhileStoppedChangesTheInstrumentOnlyOnRelease) {
    playback.OpenDevices({});
    auto document = Open(2);
    CMidiConsole* console = ShowPlaybackConsole(*document, Services());
    CTrackStrip& row = *console->TrackPane()->Strips()[0];
    const int before = row.Instrument().GetVolume();
    const int steps = document->GetHistory().GetUndoCount();
    const std::string saved = document->GetMidi()->GetPart(0)->GetTrack(1)->GetCaption(false);
    row.OnItemAction(CTrackStrip::kVolume, CMCScrollBar::kThumbTrack, 30);
    row.OnItemAction(CTrackStrip::kVolume, CMCScrollBar::kThumbTrack, 40);
    EXPECT_EQ(row.Volume()->GetScrollPos(), 40);
    EXPECT_EQ(row.Instrument().GetVolume(), before) << "dragging moves only the bar and its label";
    EXPECT_EQ(document->GetHistory().GetUndoCount(), steps);
    row.OnItemAction(CTrackStrip::kVolume, CMCScrollBar::kThumbPosition, 40);
    EXPECT_EQ(row.Instrument().GetVolume(), 40);
    EXPECT_EQ(document->GetHistory().GetUndoCount(), steps + 1) << "the release is one step";
    EXPECT_EQ(document->GetUndoName(), "Change controller value");
    auto volumeEvents = [&] {
        int count = 0;
        const CMidiTrack& track = row.Track();
        for (int m = 0; m < track.GetMeasureCount(); ++m)
            for (CMidiTrackEvent* event : track.GetMeasure(m)->GetEvents())
                if (auto* control = dynamic_cast<CMidiControlEvent*>(event))
                    count += control->GetController() == 7 && control->GetValue() == (40 << 7) ? 1 : 0;
        return count;
    };
    EXPECT_EQ(volumeEvents(), 1) << "the track holds the new volume";
    ASSERT_TRUE(document->Undo());
    EXPECT_EQ(volumeEvents(), 0) << "undo takes the change back";
    EXPECT_EQ(document->GetHistory().GetUndoCount(), steps);
    EXPECT_EQ(document->GetMidi()->GetPart(0)->GetTrack(1)->GetCaption(false), saved);

    // Another instrument is one step "Change instrument"; undo takes it back.
    row.Program()->SetCurSel(40);
    row.OnItemAction(CTrackStrip::kProgram, CMCComboBox::kSelEndOk, 0);
    EXPECT_EQ(document->GetUndoName(), "Change instrument");
    EXPECT_EQ(document->GetHistory().GetUndoCount(), steps + 1);
    ASSERT_TRUE(document->Undo());
    EXPECT_EQ(document->GetHistory().GetUndoCount(), steps);

    // The console's position: the held thumb is not moved by playback, and two reports after release are skipped.
    CConsolePositionFollower& follower = console->PositionFollower();
    console->PositionBar()->SetScrollPos(240);
    follower.SetTracking(true);
    console->RefreshPosition();
    EXPECT_EQ(console->PositionBar()->GetScrollPos(), 240);
    follower.SetTracking(false);
    console->RefreshPosition();
    console->RefreshPosition();
    EXPECT_EQ(console->PositionBar()->GetScrollPos(), 240);
    console->RefreshPosition();
    EXPECT_EQ(console->PositionBar()->GetScrollPos(), 0) << "the third report moves it to the player's tick";
}

// A track name typed into a row is one step "Change staff name" that the saved file carries; undo gives the file of
// before, and a second name changes the same text rather than adding one.
TEST_F(CMidiConsoleTest, ATrackNameTypedInARowIsOneUndoableStepThatTheFileCarries) {
    playback.OpenDevices({});
    auto document = Open(2);
    CMidiConsole* console = ShowPlaybackConsole(*document, Services());
    CTrackStrip& row = *console->TrackPane()->Strips()[1];
    ASSERT_NE(row.NameEdit(), nullptr);
    const TBytes before = Saved(*document, ".mid");
    const int steps = document->GetHistory().GetUndoCount();
    auto countText = [](const TBytes& bytes, const std::string& text) {
        int count = 0;
        for (auto at = bytes.begin(); (at = std::search(at, bytes.end(), text.begin(), text.end())) != bytes.end();
             ++at)
            ++count;
        return count;
    };

    row.NameEdit()->setText("Lead");
    row.OnItemAction(CTrackStrip::kNameEdit, 0, 0);
    EXPECT_EQ(row.Track().GetName(), "Lead");
    EXPECT_EQ(document->GetUndoName(), "Change staff name");
    EXPECT_EQ(document->GetHistory().GetUndoCount(), steps + 1);
    row.OnItemAction(CTrackStrip::kNameEdit, 0, 0);
    EXPECT_EQ(document->GetHistory().GetUndoCount(), steps + 1) << "the same name again is no step";
    EXPECT_EQ(countText(Saved(*document, ".mid"), "Lead"), 1);

    row.NameEdit()->setText("Melody");
    row.OnItemAction(CTrackStrip::kNameEdit, 0, 0);
    const TBytes renamed = Saved(*document, ".mid");
    EXPECT_EQ(countText(renamed, "Melody"), 1);
    EXPECT_EQ(countText(renamed, "Lead"), 0) << "the track's name text is changed, not added to";

    ASSERT_TRUE(document->Undo());
    EXPECT_EQ(row.Track().GetName(), "Lead");
    ASSERT_TRUE(document->Undo());
    EXPECT_EQ(row.Track().GetName(), "");
    document->UpdateAllViews(nullptr, 0);  // as the Undo command does
    EXPECT_EQ(row.NameEdit()->text(), "") << "the row shows the name undo gave back";
    EXPECT_EQ(Saved(*document, ".mid"), before);
}

// Four voices of one staff are four consecutive rows; the part name, the volume and the instrument of a row are each
// one undoable step, and undo gives the saved document of before.
TEST_F(CMidiConsoleTest, AStaffOfFourVoicesGivesFourRowsAndEachRowStepUndoesToTheSavedDocument) {
    playback.OpenDevices({});
    const fs::path source = folder / "quartet.xml";
    std::ofstream(source) << FourStaffScore();
    auto document = std::make_unique<CCorvanelle4Doc>(host, interchange);
    ASSERT_TRUE(document->OnOpenDocument(source.string()));
    ASSERT_NE(document->GetScore(), nullptr);
    ASSERT_NE(document->GetMidi(), nullptr);
    CScore& score = *document->GetScore();
    CInstrumentTemplateTable& templates = score.GetInstrumentTemplates();
    const int organ = templates.AddTemplate();
    ASSERT_GE(organ, 0);
    templates.SetName(organ, "Church Organ");
    templates.GetAt(organ).program = 19;

    QPointer<CMidiConsole> console = ShowPlaybackConsole(*document, Services());
    if (const char* shot = std::getenv("CORV_CONSOLE_FOUR_STAVES_SCREENSHOT"))
        console->grab().save(QString::fromUtf8(shot));
    const auto& strips = console->TrackPane()->Strips();
    ASSERT_EQ(strips.size(), 7u) << "four voices of the first staff, one of each other";
    CStaff* choir = strips[0]->Track().GetStaff();
    ASSERT_NE(choir, nullptr);
    for (int voice = 0; voice < 4; ++voice) {
        const CTrackStrip& row = *strips[static_cast<std::size_t>(voice)];
        EXPECT_TRUE(choir->IsVoiceUsed(voice)) << voice;
        EXPECT_EQ(&row.Track(), &strips[0]->Track()) << "one staff's voices are consecutive";
        EXPECT_EQ(row.VoiceIndex(), voice);
        EXPECT_EQ(row.VoiceBox()->Number(), voice);
        EXPECT_EQ(row.Label()->text(), strips[0]->Label()->text());
        EXPECT_EQ(row.NameEdit(), nullptr) << "a score's rows name their part in the combo";
        ASSERT_NE(row.PartName(), nullptr);
    }
    EXPECT_NE(&strips[4]->Track(), &strips[0]->Track());
    EXPECT_EQ(strips[0]->PartName()->Text(), "Choir");
    EXPECT_GE(strips[0]->PartName()->FindStringExact("Horn"), 0);
    EXPECT_GE(strips[0]->PartName()->FindStringExact("Church Organ"), 0);

    CStaff* flute = strips[4]->Track().GetStaff();
    ASSERT_NE(flute, nullptr);
    ASSERT_TRUE(flute->SetVoiceInstrumentWithUndo(nullptr, 0, 73));
    struct TStep {
        const char* undoName;
        std::function<void()> run;
        std::function<void()> check;
    };
    CTrackStrip& first = *strips[0];
    const std::vector<TStep> steps = {
        {"Change staff name",
         [&] {
             first.PartName()->SetText("church organ");
             first.OnItemAction(CTrackStrip::kPartName, CMCComboBox::kSelEndOk, 0);
         },
         [&] {
             EXPECT_EQ(choir->GetName(), "Church Organ") << "spelled as the template";
             EXPECT_EQ(choir->GetTemplate(), organ);
             for (int voice = 0; voice < 4; ++voice) {
                 const int program = choir->GetVoiceProgram(voice);
                 EXPECT_TRUE(program == 19 || (program == 255 && choir->VoiceFollowsTemplate(voice))) << voice;
             }
         }},
        {"Change staff name",
         [&] {
             first.PartName()->SetText("FLUTE");
             first.OnItemAction(CTrackStrip::kPartName, CMCComboBox::kKillFocus, 0);
         },
         [&] { EXPECT_EQ(choir->GetVoiceProgram(0), flute->GetVoiceProgram(0)); }},
        {"Change controller value",
         [&] { strips[2]->OnItemAction(CTrackStrip::kVolume, CMCScrollBar::kThumbPosition, 33); },
         [&] { EXPECT_EQ(strips[2]->Instrument().GetVolume(), 33); }},
        {"Change instrument",
         [&] {
             strips[1]->Program()->SetCurSel(40);
             strips[1]->OnItemAction(CTrackStrip::kProgram, CMCComboBox::kSelEndOk, 0);
         },
         [] {}},
    };
    for (const TStep& step : steps) {
        SCOPED_TRACE(step.undoName);
        const TBytes before = Saved(*document, ".diz");
        const int count = document->GetHistory().GetUndoCount();
        step.run();
        EXPECT_EQ(document->GetHistory().GetUndoCount(), count + 1);
        EXPECT_EQ(document->GetUndoName(), step.undoName);
        step.check();
        ASSERT_TRUE(document->Undo());
        document->UpdateAllViews(nullptr, 0);  // as the Undo command does
        EXPECT_EQ(Saved(*document, ".diz"), before) << "undo gives the saved document of before";
    }
    EXPECT_EQ(strips[0]->PartName()->Text(), "Choir") << "the row shows the name undo gave back";
}

TEST_F(CMidiConsoleTest, AScoreDocumentOffersDefaultTempoShowsItsStaffVoicesAndIsNotOfferedTheConversion) {
    playback.OpenDevices({});
    auto document = std::make_unique<CCorvanelle4Doc>(host, interchange);
    ASSERT_TRUE(document->OnOpenDocument((fs::path(CORV_TEST_DATA_DIR) / "app" / "song.diz").string()));
    ASSERT_NE(document->GetScore(), nullptr);
    ASSERT_NE(document->GetMidi(), nullptr);
    QPointer<CMidiConsole> console = ShowPlaybackConsole(*document, Services());
    EXPECT_FALSE(console->TempoBar()->isVisible());
    EXPECT_TRUE(console->DefaultTempoButton()->isVisible());
    if (const char* shot = std::getenv("CORV_CONSOLE_SCORE_SCREENSHOT"))
        console->grab().save(QString::fromUtf8(shot));
    // A staff's rows are its voices in use, consecutive and in voice order, each box showing its voice number.
    const auto& strips = console->TrackPane()->Strips();
    ASSERT_FALSE(strips.empty());
    for (std::size_t i = 0; i < strips.size(); ++i) {
        EXPECT_GE(strips[i]->VoiceIndex(), 0);
        EXPECT_EQ(strips[i]->VoiceBox()->Number(), strips[i]->VoiceIndex());
        if (i > 0 && &strips[i]->Track() == &strips[i - 1]->Track()) {
            EXPECT_LT(strips[i - 1]->VoiceIndex(), strips[i]->VoiceIndex());
        }
    }
    console->OnCloseButton();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(commands.empty()) << "a score document is not offered the conversion";
}

}  // namespace
}  // namespace corv
