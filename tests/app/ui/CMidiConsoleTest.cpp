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
#include "doctables/IInstrumentDevices.h"
#include "midi/CMidi.h"
#include "midi/CMidiControlEvent.h"
#include "midi/CMidiMeasure.h"
#include "midi/CMidiPart.h"
#include "midi/CMidiTrack.h"
#include "midi/IMidiPlayControl.h"
#include "midi/SmfBytes.h"
#include "model/CScore.h"
#include "model/CStaff.h"
#include "playback/CMidiDeviceManager.h"
#include "playback/CMidiDeviceRecord.h"
#include "playback/CMidiPlayController.h"
#include "playback/CMidiPlayback.h"
#include "playback/CTimerLibrary.h"
#include "properties/IPropertiesOwner.h"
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

// A colour of the document (0x00BBGGRR) as a box shows it.
QColor Shown(std::uint32_t colour) {
    return QColor(static_cast<int>(colour & 0xFF), static_cast<int>((colour >> 8) & 0xFF),
                  static_cast<int>((colour >> 16) & 0xFF));
}

// The model's play state as its controller would report it.
class CFakePlayControl : public IMidiPlayControl {
public:
    bool IsPlaying() const override { return playing; }
    bool IsRecording() const override { return recording; }
    bool IsAtRest() const override { return atRest; }
    void StopOwnPlayback() override {
        playing = false;
        ++stops;
    }
    void Reset() override {}
    bool IsWaitingForSync() const override { return false; }
    void SetWaitForSync(bool) override {}
    std::int32_t ScorePosition() const override { return -1; }
    bool playing = false;
    bool recording = false;
    bool atRest = true;
    int stops = 0;
};

// The outputs of the instruments: what is sent to which channel, in order.
class CSentToOutputs : public IInstrumentDevices {
public:
    bool IsInUse(const CMidiInstrument&) const override { return true; }
    bool AssignChannels() override { return true; }
    void SendSetup(const CMidiInstrument& instrument) override { Log("setup", instrument); }
    void SendSustainOff(const CMidiInstrument& instrument) override { Log("sustain off", instrument); }
    void SendAllNotesOff(const CMidiInstrument& instrument) override { Log("notes off", instrument); }
    void SendChannelState(const CMidiInstrument& instrument) override {
        Log(instrument.IsSilenced() ? "state silenced" : "state sounding", instrument);
    }
    void SetChannelPan(CMidiInstrument&, int) override {}
    void SetChannelVolume(CMidiInstrument&, int) override {}
    TInstrumentTrackState TrackStateAt(const CMidiInstrument&, std::int32_t) const override { return {}; }

    std::vector<std::string> sent;

private:
    void Log(const char* what, const CMidiInstrument& instrument) {
        sent.push_back(std::string(what) + " " + std::to_string(instrument.GetChannel() + 1));
    }
};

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
    EXPECT_FALSE(playback.DeviceManager()->AssignInstrument(&row.Instrument(), 0, 16));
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
    // The voice boxes follow the application's colour mode: black, the voice colours, or the part's colour.
    IPropertiesOwner& app = host.AppProperties();
    const int colourMode = 160;
    for (int mode = 0; mode < 3; ++mode) {
        app.SetSettingDword(colourMode, static_cast<std::uint32_t>(mode));
        NotifyPlaybackConsole(document.get(), 0, nullptr);
        for (int voice = 0; voice < 4; ++voice) {
            const std::uint32_t part = choir->GetTemplate() >= 0 ? templates.GetAt(choir->GetTemplate()).colour : 0;
            const std::uint32_t expected = mode == 1 ? app.GetPrefDword(0x612 + voice) : mode == 2 ? part : 0;
            EXPECT_EQ(strips[static_cast<std::size_t>(voice)]->VoiceBox()->Color(), Shown(expected)) << mode << voice;
        }
    }
    EXPECT_NE(app.GetPrefDword(0x612 + 1), app.GetPrefDword(0x612 + 2)) << "voices have colours of their own";
    app.SetSettingDword(colourMode, 0);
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
                 EXPECT_TRUE(program == 19 || (program == 255 && choir->HasTemplateProgram(voice))) << voice;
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

// While the model plays, the rows act on the outputs at once: a solo silences every other used output (all notes
// off, then its channel state), a new instrument stops the old one's notes before its set-up, a transposition
// likewise. The transport buttons follow the model's play state on the play-state hint.
TEST_F(CMidiConsoleTest, WhileThePieceIsPlayingRowsSilenceTheOutputsTheyMuteAndTheTransportShowsThePlayState) {
    playback.OpenDevices({});
    auto document = Open(3);
    CMidi& midi = *document->GetMidi();
    CInstrumentList& list = *midi.GetInstrumentList();
    CFakePlayControl player;
    CSentToOutputs outputs;
    midi.SetPlayControl(&player);
    list.SetDevices(&outputs);
    CMidiConsole* console = ShowPlaybackConsole(*document, Services());
    const auto& strips = console->TrackPane()->Strips();
    ASSERT_EQ(strips.size(), 3u);

    struct TState {
        bool playing;
        bool atRest;
        bool recording;
        int play, stop, record;
    };
    const TState states[] = {
        {false, true, false, 0, 0, 0},   // never played
        {true, false, false, 2, 1, 0},   // playing
        {false, false, false, 1, 1, 0},  // paused: it can go on
        {true, false, true, 2, 1, 1},    // recording
    };
    for (const TState& state : states) {
        player.playing = state.playing;
        player.atRest = state.atRest;
        player.recording = state.recording;
        NotifyPlaybackConsole(document.get(), 13, nullptr);
        EXPECT_EQ(console->PlayButton()->GetLook(), state.play) << state.playing << state.atRest;
        EXPECT_EQ(console->StopButton()->GetLook(), state.stop) << state.playing << state.atRest;
        EXPECT_EQ(console->RecordButton()->GetLook(), state.record) << state.recording;
    }

    player.playing = true;
    player.recording = false;
    QTest::mouseClick(strips[0]->Solo(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(outputs.sent, (std::vector<std::string>{"notes off 2", "state silenced 2", "notes off 3",
                                                      "state silenced 3", "setup 1"}));
    EXPECT_TRUE(strips[1]->Mute()->IsChecked());

    outputs.sent.clear();
    strips[0]->Program()->SetCurSel(40);
    strips[0]->OnItemAction(CTrackStrip::kProgram, CMCComboBox::kSelEndOk, 0);
    EXPECT_EQ(outputs.sent, (std::vector<std::string>{"notes off 1", "setup 1"}));
    EXPECT_EQ(strips[0]->Instrument().GetCurrentProgram(), 40) << "the program plays at once";

    outputs.sent.clear();
    strips[2]->Transposition()->SetCurSel(24 - 5);
    strips[2]->OnItemAction(CTrackStrip::kTransposition, CMCComboBox::kSelEndOk, 0);
    EXPECT_EQ(outputs.sent, (std::vector<std::string>{"notes off 3", "setup 3"}));

    // Clearing the solo: the others sound again with their set-up.
    outputs.sent.clear();
    QTest::mouseClick(strips[0]->Solo(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(outputs.sent, (std::vector<std::string>{"setup 2", "setup 3", "setup 1"}));

    // Pause from the model: only its own playback stops.
    midi.StopIfOwnPlayback();
    EXPECT_EQ(player.stops, 1);
    midi.StopIfOwnPlayback();
    EXPECT_EQ(player.stops, 1) << "nothing plays any more";

    console->CloseQuietly();
    list.SetDevices(nullptr);
    midi.SetPlayControl(nullptr);
}

// Default puts the outputs back as the piece has them: the tempo the user held goes back to the file's, a volume
// changed while playing goes back to the track's, and the rows show it.
TEST_F(CMidiConsoleTest, DefaultPutsTheTempoAndTheInstrumentsBackAsThePieceHasThem) {
    playback.OpenDevices({});
    auto document = Open(2);
    CMidi& midi = *document->GetMidi();
    CMidiPlayController* controller = playback.GetPlayController(midi);
    ASSERT_EQ(midi.GetPlayControl(), controller) << "the model knows the controller that plays it";
    EXPECT_FALSE(midi.IsPlaying());
    EXPECT_FALSE(midi.CanStartPlayback()) << "at rest at the start";
    CMidiConsole* console = ShowPlaybackConsole(*document, Services());
    CTrackStrip& row = *console->TrackPane()->Strips()[0];

    controller->SetTempo(200);
    EXPECT_TRUE(controller->IsTempoOverridden());
    row.Instrument().SetVolume(30);  // as a change made while the piece played
    row.Refresh(CTrackStrip::kVolume, CTrackStrip::kVolumeText);
    EXPECT_EQ(row.Volume()->GetScrollPos(), 30);
    const int steps = document->GetHistory().GetUndoCount();

    QTest::mouseClick(console->DefaultButton(), Qt::LeftButton);
    EXPECT_FALSE(controller->IsTempoOverridden());
    EXPECT_EQ(controller->Tempo(), 500000) << "the file's tempo";
    EXPECT_EQ(console->TempoText()->text(), "120");
    EXPECT_EQ(row.Instrument().GetVolume(), 100) << "the track has no volume of its own";
    EXPECT_FALSE(row.Instrument().IsVolumeSetByUser());
    EXPECT_EQ(row.Volume()->GetScrollPos(), 100);
    EXPECT_EQ(row.VoiceBox()->Color(), Shown(host.AppProperties().GetPrefDword(0x504 + row.Instrument().GetChannel())))
        << "a track's box shows its channel's colour";
    EXPECT_EQ(document->GetHistory().GetUndoCount(), steps) << "Default is no edit of the document";

    // A channel picked in a row goes through the device manager; Default gives the used instruments their
    // channels again.
    row.Channel()->SetCurSel(5);
    row.OnItemAction(CTrackStrip::kChannel, CMCComboBox::kSelEndOk, 0);
    EXPECT_EQ(row.Instrument().GetChannel(), 5);
    EXPECT_FALSE(playback.DeviceManager()->AssignInstrument(&row.Instrument(), 1, 0)) << "no second port";
    QTest::mouseClick(console->DefaultButton(), Qt::LeftButton);
    EXPECT_EQ(row.Channel()->GetCurSel(), row.Instrument().GetChannel());

    console->CloseQuietly();
    playback.OnModelDestroyed(midi);
    EXPECT_EQ(midi.GetPlayControl(), nullptr);
}

// "Set Instrument ..." runs the instrument settings on a copy of the output ports: Cancel leaves the ports as they
// were, OK gives them the edited sound sets, and the console shows everything anew.
TEST_F(CMidiConsoleTest, SetInstrumentTakesTheEditedSoundSetsOnlyOnOk) {
    playback.OpenDevices({});
    auto document = Open(2);
    bool answer = false;
    int runs = 0;
    CMidiConsole::TServices services = Services();
    services.instrumentSettings = [&](std::vector<CMidiDeviceRecord>& ports) {
        ++runs;
        EXPECT_FALSE(ports.empty());
        for (CMidiDeviceRecord& port : ports)
            port.SoundSets().assign(1, TSoundSet{3, 7, 0x201});
        return answer;
    };
    CMidiConsole* console = ShowPlaybackConsole(*document, services);
    ASSERT_TRUE(console->SetInstrumentButton()->isVisibleTo(console));
    const std::vector<TSoundSet> before = playback.DeviceManager()->Port(0)->SoundSets();

    QTest::mouseClick(console->SetInstrumentButton(), Qt::LeftButton);
    EXPECT_EQ(runs, 1);
    const std::vector<TSoundSet>& now = playback.DeviceManager()->Port(0)->SoundSets();
    ASSERT_EQ(now.size(), before.size()) << "Cancel changes nothing";
    for (std::size_t i = 0; i < now.size(); ++i)
        EXPECT_EQ(now[i].drumMask, before[i].drumMask);

    answer = true;
    QPointer<CTrPlDlg> pane = console->TrackPane();
    QTest::mouseClick(console->SetInstrumentButton(), Qt::LeftButton);
    EXPECT_EQ(runs, 2);
    ASSERT_EQ(playback.DeviceManager()->Port(0)->SoundSets().size(), 1u);
    EXPECT_EQ(playback.DeviceManager()->Port(0)->SoundSets()[0].drumMask, 0x201);
    EXPECT_EQ(playback.DeviceManager()->Port(0)->SoundSets()[0].first, 3u);
    EXPECT_FALSE(pane) << "the rows are made anew";
    EXPECT_EQ(console->TrackPane()->Strips().size(), 2u);

    // Without the dialog the console offers no button for it.
    console->CloseQuietly();
    CMidiConsole* plain = ShowPlaybackConsole(*document, Services());
    EXPECT_FALSE(plain->SetInstrumentButton()->isVisibleTo(plain));
}

}  // namespace
}  // namespace corv
