// The cells of the MIDI event list: texts and parsing of every kind of parameter, pick lists, percent
// display, times and durations in bars, beats and ticks, and edits applied back to events as undo steps.

#include "midi/CMidiParam.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/COperationHistory.h"
#include "base/COperationRecorder.h"
#include "base/IEditDocument.h"
#include "midi/CMidiControlEvent.h"
#include "midi/CMidiMetaEvent.h"
#include "midi/CMidiMetaText.h"
#include "midi/CMidiPitchBend.h"
#include "midi/CMidiSysExEvent.h"
#include "midi/CMidiTempo.h"
#include "midi/CMidiTimeParam.h"
#include "midi/CMidiTimeSignature.h"
#include "midi/MidiTestModel.h"
#include "midi/NoteNames.h"

namespace corv {
namespace {

using TBytes = std::vector<std::uint8_t>;

// A two-bar 4/4 model at division 120 with a pitch bend on beat 2 of bar 1, and an undo history.
class CMidiParamTest : public testing::Test, public IEditDocument {
protected:
    // The bend gets its offset before it joins the measure. The fixture is itself the document
    // given to the history and the recorder, and it hands out the model as the path root.
    CMidiParamTest() {
        m_bend = new CMidiPitchBend(m_model.Midi().NewObjectId());
        m_bend->SetOffsets(120, 120);
        m_model.Measure(0).AddEvent(m_bend);
        m_history.SetDocument(this);
    }
    IMidiPathRoot* GetMidiPathRoot() override { return &m_model.Midi(); }

    // The extra arguments follow the new id into the event's constructor. The measure takes the
    // event over, so tests keep plain pointers. Key, tempo and time signature go into slot 0
    // below, the other events into slot 1.
    template <typename TEvent, typename... TArgs>
    TEvent* Add(int system, int slot, std::int32_t offset, TArgs... args) {
        auto* event = new TEvent(m_model.Midi().NewObjectId(), args...);
        event->SetOffsets(offset, offset);
        m_model.Measure(system, slot).AddEvent(event);
        return event;
    }

    // The recorder's initializer uses the document of m_model and the address of m_history, so
    // m_model has to stay declared before it; members are initialized in the order of declaration.
    test::CMidiTestModel m_model{2, 1};
    CMidiPitchBend* m_bend = nullptr;
    COperationHistory m_history;
    COperationRecorder m_recorder{this, &m_history, m_model.Document().GetIdCounter()};
};

TEST_F(CMidiParamTest, NumbersTakeTheirLeadingNumberAndRefuseTextsThatStartWithoutOne) {
    const struct {
        const char* text;
        bool valid;
        bool taken;
        std::int32_t value;
    } rows[] = {
        {"42", true, true, 42},
        {"-7", true, true, -7},
        {"12abc", true, true, 12},
        {"", true, true, 0},
        {"0", true, true, 0},
        {"0 ", false, true, 0},
        {"x1", false, false, 5},
        {"0x", false, false, 5},
        {"+", false, false, 5},
        {" 9", true, true, 9},
        {"99999999999", true, true, 2147483647},
    };
    // Each cell starts at 5, so a refused text shows as an unchanged 5. Validity and acceptance
    // are separate answers: "0 " is not valid, yet SetText takes it as 0. A number too large for
    // 32 bits stops at 2147483647.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        CMidiNumericParam param(m_bend, 5, {}, 5);
        EXPECT_EQ(param.IsValidText(row.text), row.valid);
        EXPECT_EQ(param.SetText(row.text), row.taken);
        EXPECT_EQ(param.GetValue(), row.value);
    }
    EXPECT_EQ(CMidiNumericParam(m_bend, 5, {}, 0).GetValidChars(), "+-0123456789");
    // With 12 as the last argument the digits of base 12 are allowed, a and b in either case.
    EXPECT_EQ(CMidiNumericParam(m_bend, 5, {}, 0, 12).GetValidChars(), "+-0123456789aAbB");
}

TEST_F(CMidiParamTest, BoundedNumbersClampAndShowPercentWhileTheDisplayPropertyIsZero) {
    // The limits hold for the starting value as well as for typed text: 200 becomes 127 and -4
    // becomes 0.
    CMidiNumericBoundParam plain(m_bend, 5, {}, 200, 0, 127);
    EXPECT_EQ(plain.GetValue(), 127);
    EXPECT_TRUE(plain.SetText("-4"));
    EXPECT_EQ(plain.GetValue(), 0);

    CMidiNumericBoundParam velocity(m_bend, 5, {}, 64, 0, 127, kPropertyVelocityDisplay);
    EXPECT_EQ(velocity.GetText(), "64");
    // The cell looks the property up when it is asked for its text, so the same object changes
    // from "64" to a percentage.
    m_model.Document().m_properties[kPropertyVelocityDisplay] = 0;
    // 64 * 100 / 127 = 50.39.
    EXPECT_EQ(velocity.GetText(), "50 %");
    // Typed numbers are now percentages too: 100 means the full 127, where a plain cell would have
    // kept 100. 250 percent is cut to 127.
    EXPECT_TRUE(velocity.SetText("100"));
    EXPECT_EQ(velocity.GetValue(), 127);
    EXPECT_TRUE(velocity.SetText("0"));
    EXPECT_EQ(velocity.GetValue(), 0);
    EXPECT_TRUE(velocity.SetText("250"));
    EXPECT_EQ(velocity.GetValue(), 127);
}

TEST_F(CMidiParamTest, PickListsMapTheirItemsToValues) {
    CMidiKeySignatureParam key(nullptr, 5, {}, -3);
    // The 15 items run from 7 flats to 7 sharps, so the index is the key plus 7: -3 gives 4, and
    // item 8 gives 1. Index 15 lies past the end and is refused.
    EXPECT_EQ(key.GetText(), "3 b");
    EXPECT_EQ(key.GetListSelection(), 4);
    ASSERT_EQ(key.GetListItems().size(), 15u);
    EXPECT_EQ(key.GetListItems()[7], "C");
    EXPECT_TRUE(key.ReadListSelection(8));
    EXPECT_EQ(key.GetValue(), 1);
    EXPECT_EQ(key.GetText(), "1 #");
    EXPECT_FALSE(key.ReadListSelection(15));

    CMidiMetrumDenominator denominator(nullptr, 6, {}, 8);
    // The index is the power of two: 8 is item 3, and item 2 is 4.
    EXPECT_EQ(denominator.GetListSelection(), 3);
    EXPECT_TRUE(denominator.ReadListSelection(2));
    EXPECT_EQ(denominator.GetValue(), 4);
    EXPECT_EQ(denominator.GetListItems(), (std::vector<std::string>{"1", "2", "4", "8", "16", "32", "64"}));

    CMidiPitchParam pitch(nullptr, 4, {}, 60);
    const std::vector<std::string> names = pitch.GetListItems();
    ASSERT_EQ(names.size(), 128u);
    EXPECT_EQ(names.front(), "G-10");
    EXPECT_EQ(names.back(), "C-0");
    // The list runs from the highest key down, so the index is 127 minus the key: 60 stands at 67,
    // and item 0 is key 127.
    EXPECT_EQ(pitch.GetListSelection(), 67);
    EXPECT_TRUE(pitch.ReadListSelection(0));
    EXPECT_EQ(pitch.GetValue(), 127);

    CMidiTonalityParam tonality(nullptr, 6, {}, 1);
    EXPECT_EQ(tonality.GetText(), "minor");
    EXPECT_EQ(tonality.GetListItems(), (std::vector<std::string>{"major", "minor"}));

    CMidiMetrumNumerator numerator(nullptr, 5, {}, 40);
    // The numerator is limited to 32, and its items start at 1, so the value 32 has index 31.
    EXPECT_EQ(numerator.GetValue(), 32);
    EXPECT_EQ(numerator.GetListSelection(), 31);

    // A channel event on a track without staff picks one of 16 channels, shown from 1.
    CMidiChannelParam channel(m_bend, 1, {}, 2);
    EXPECT_FALSE(channel.ShowsVoices());
    ASSERT_EQ(channel.GetListItems().size(), 16u);
    // Numbers are padded to a width of three characters.
    EXPECT_EQ(channel.GetListItems()[0], "  1");
    EXPECT_EQ(channel.GetListItems()[15], " 16");
}

TEST_F(CMidiParamTest, KeysAreNamedWithSharpsAndOctavesFromZero) {
    // The octave is the key divided by 12 and the rest picks the name: 127 = 10 * 12 + 7 gives
    // G-10, and 70 = 5 * 12 + 10 gives A#-5. A negative key is named like key 0.
    const std::pair<int, const char*> rows[] = {{60, "C-5"}, {63, "D#-5"},  {65, "F-5"}, {71, "B-5"},
                                                {0, "C-0"},  {127, "G-10"}, {-3, "C-0"}, {70, "A#-5"}};
    for (const auto& [key, name] : rows)
        EXPECT_EQ(FormatNoteName(key), name) << key;
}

TEST_F(CMidiParamTest, TimesAndDurationsReadBarsBeatsAndTicks) {
    CMidiTimeParam time(m_bend, 2, {});
    EXPECT_EQ(time.GetValue(), 120);
    EXPECT_EQ(time.GetText(), "1:2:0000");
    EXPECT_EQ(time.GetValidChars(), "0123456789:");
    const struct {
        const char* text;
        bool valid;
        std::int32_t ticks;
    } rows[] = {
        {"2:3:0010", true, 730}, {"0:1:0", false, 120},  {"1:0:0", false, 120},
        {"2", true, 480},        {"1:1:-1", false, 120}, {"1:4:119", true, 479},
    };
    // Bars and beats count from 1, with 480 ticks to a bar and 120 to a beat: "2:3:0010" is 480 +
    // 2 * 120 + 10 = 730. Parts left out mean the start, so "2" is 480. A refused text leaves the
    // bend's own time of 120.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        CMidiTimeParam param(m_bend, 2, {});
        EXPECT_EQ(param.IsValidText(row.text), row.valid);
        EXPECT_EQ(param.SetText(row.text), row.valid);
        EXPECT_EQ(param.GetValue(), row.ticks);
    }

    CMidiDurationParam duration(m_bend, 3, {}, 0);
    // Durations count bars and beats from 0, unlike times: "0:2:0" is 2 * 120 = 240, and "1:0:5"
    // is 480 + 5 = 485.
    EXPECT_TRUE(duration.SetText("0:2:0"));
    EXPECT_EQ(duration.GetValue(), 240);
    EXPECT_EQ(duration.GetText(), "0:2:0000");
    EXPECT_TRUE(duration.SetText("1:0:5"));
    EXPECT_EQ(duration.GetValue(), 485);
    EXPECT_FALSE(duration.IsValidText("0:-1:0"));

    // With ticks shown, both read and show plain numbers.
    m_model.Midi().SetTimeDisplay(MidiTimeDisplay::Ticks);
    // Cells that already exist follow the change of display, and the colon is no longer a valid
    // character. The stored duration of 485 stays the same; its text changes.
    EXPECT_EQ(time.GetValidChars(), "0123456789");
    EXPECT_TRUE(time.SetText("731"));
    EXPECT_EQ(time.GetText(), "731");
    EXPECT_EQ(duration.GetText(), "485");

    // Without a model a time cannot be read.
    CMidiPitchBend loose(99);
    // This bend was not added to a measure, so it has no bars to count in.
    EXPECT_FALSE(CMidiTimeParam(&loose, 2, {}).SetText("1:1:0"));
}

TEST_F(CMidiParamTest, TextsAndHexDataRoundTrip) {
    CMidiHexDataParam hex(nullptr, 5, {}, {});
    EXPECT_TRUE(hex.SetText("F0 7E 7F"));
    EXPECT_EQ(hex.GetBytes(), (TBytes{0xF0, 0x7E, 0x7F}));
    // Each byte is followed by a space, the last one included, and the text still reads back.
    EXPECT_EQ(hex.GetText(), "F0 7E 7F ");
    EXPECT_TRUE(hex.IsModified());
    // Lower-case hex digits are refused, and the bytes read before stay in place.
    EXPECT_FALSE(hex.IsValidText("f0"));
    EXPECT_FALSE(hex.SetText("f0"));
    EXPECT_EQ(hex.GetBytes(), (TBytes{0xF0, 0x7E, 0x7F}));
    // Runs of spaces separate the bytes. A single digit makes a byte of its own, and of three
    // digits the last two count, so "ABC" gives 0xBC.
    EXPECT_TRUE(hex.SetText("  1  ABC "));
    EXPECT_EQ(hex.GetBytes(), (TBytes{0x01, 0xBC}));

    CMidiStringParam text(nullptr, 5, {}, {}, 4);
    // A text over the limit of 4 characters is cut, not refused.
    EXPECT_TRUE(text.SetText("abcdef"));
    EXPECT_EQ(text.GetText(), "abcd");
    EXPECT_TRUE(text.IsValidText("anything"));
}

TEST_F(CMidiParamTest, AnAppliedCellIsOneUndoStepAndTheCellReadsTheEventAgain) {
    std::unique_ptr<CMidiParam> bend = m_bend->CreateParam(5);
    ASSERT_NE(bend, nullptr);
    EXPECT_FALSE(bend->Apply(&m_recorder));  // nothing changed yet
    ASSERT_TRUE(bend->SetText("-9000"));
    // The limit of -8192 applies when the text is set, before the event is touched.
    EXPECT_EQ(bend->GetText(), "-8192");
    ASSERT_TRUE(bend->Apply(&m_recorder));
    EXPECT_EQ(m_bend->GetBend(), -8192);
    EXPECT_FALSE(bend->IsModified());
    ASSERT_TRUE(m_history.Undo());
    EXPECT_EQ(m_bend->GetBend(), 0);

    // The time cell moves the event, into the next bar here.
    std::unique_ptr<CMidiParam> time = m_bend->CreateParam(2);
    ASSERT_NE(time, nullptr);
    ASSERT_TRUE(time->SetText("2:1:0005"));
    // Tick 485 lies 5 ticks into the second bar, so the event has to change its measure, and one
    // undo must bring back both the measure and the offset.
    ASSERT_TRUE(time->Apply(&m_recorder));
    EXPECT_EQ(m_bend->GetMidiMeasure(), &m_model.Measure(1));
    EXPECT_EQ(m_bend->GetColumnText(2, 0), "2:1:0005");
    ASSERT_TRUE(m_history.Undo());
    EXPECT_EQ(m_bend->GetColumnText(2, 0), "1:2:0000");

    // A cell of another column is refused by the event.
    CMidiStringParam stranger(m_bend, 5, {}, "x");
    // A cell without a change is refused anyway, so the text is changed first. Column 5 is the one
    // accepted above; what differs here is that the cell holds a string.
    stranger.SetText("y");
    EXPECT_FALSE(stranger.Apply(&m_recorder));
}

TEST_F(CMidiParamTest, ACoarseControllerEditsItsTwoHalvesApart) {
    auto* volume = Add<CMidiControlEvent>(0, 1, 0);
    // The value has 14 bits, the coarse half in the upper 7 and the fine half in the lower 7.
    // Column 5 edits the one and column 6 the other, and each keeps its counterpart: 100 << 7 | 5
    // is 12805, then 90 << 7 | 5 is 11525.
    volume->SetControl(7, 100 << 7);
    EXPECT_EQ(volume->GetColumnCount(), 7);
    EXPECT_EQ(volume->GetColumnText(5, 0), "100");
    EXPECT_EQ(volume->GetColumnText(6, 0), "0");

    std::unique_ptr<CMidiParam> fine = volume->CreateParam(6);
    ASSERT_TRUE(fine->SetText("5"));
    ASSERT_TRUE(fine->Apply(&m_recorder));
    EXPECT_EQ(volume->GetValue(), 100 << 7 | 5);
    std::unique_ptr<CMidiParam> coarse = volume->CreateParam(5);
    ASSERT_TRUE(coarse->SetText("90"));
    ASSERT_TRUE(coarse->Apply(&m_recorder));
    EXPECT_EQ(volume->GetValue(), 90 << 7 | 5);

    auto* pan = Add<CMidiControlEvent>(0, 1, 0);
    pan->SetControl(64, 127);
    // Controller 64 has a single value, so there is no seventh column and CreateParam gives null
    // for it.
    EXPECT_EQ(pan->GetColumnCount(), 6);
    EXPECT_EQ(pan->CreateParam(6), nullptr);
}

TEST_F(CMidiParamTest, SystemAndMetaEventsShowAndEditTheirValues) {
    auto* sysEx = Add<CMidiSysExEvent>(0, 1, 0);
    EXPECT_EQ(sysEx->GetColumnText(5, 0), "");
    std::unique_ptr<CMidiParam> data = sysEx->CreateParam(5);
    ASSERT_TRUE(data->SetText("7E 7F 09 01"));
    ASSERT_TRUE(data->Apply(&m_recorder));
    EXPECT_EQ(sysEx->GetData(), (TBytes{0x7E, 0x7F, 0x09, 0x01}));

    // A song selection shows and edits its data without the type byte, which stays.
    auto* song = Add<CMidiSysCommon>(0, 1, 0, 0xF3);
    // The data starts with the type byte 0xF3, so the cell shows "05 " and an edit to 07 has to
    // put the type back in front.
    song->SetData({0xF3, 0x05});
    EXPECT_EQ(song->GetColumnText(5, 0), "05 ");
    std::unique_ptr<CMidiParam> songData = song->CreateParam(5);
    ASSERT_TRUE(songData->SetText("07"));
    ASSERT_TRUE(songData->Apply(&m_recorder));
    EXPECT_EQ(song->GetType(), 0xF3);
    EXPECT_EQ(song->GetData(), (TBytes{0xF3, 0x07}));

    auto* key = Add<CMidiMetaKeySignature>(0, 0, 0);
    key->SetKey(-3);
    EXPECT_EQ(key->GetColumnCount(), 7);
    EXPECT_EQ(key->GetColumnText(5, 0), "3 b");
    EXPECT_EQ(key->GetColumnText(6, 0), "major");
    std::unique_ptr<CMidiParam> mode = key->CreateParam(6);
    ASSERT_TRUE(mode->ReadListSelection(1));
    ASSERT_TRUE(mode->Apply(&m_recorder));
    EXPECT_EQ(key->GetMode(), 1);

    auto* tempo = Add<CMidiTempo>(0, 0, 0);
    EXPECT_EQ(tempo->GetColumnText(5, 0), "120");
    std::unique_ptr<CMidiParam> bpm = tempo->CreateParam(5);
    ASSERT_TRUE(bpm->SetText("100"));
    ASSERT_TRUE(bpm->Apply(&m_recorder));
    // The tempo is stored in microseconds per quarter note: 60000000 / 100 = 600000.
    EXPECT_EQ(tempo->GetTempo(), 600000);

    auto* smpte = Add<CMidiMetaSMPTE>(0, 1, 0);
    // Five value columns follow the five common ones, and column 6 edits the byte at index 1.
    // Minutes stop at 59, so 75 is cut.
    EXPECT_EQ(smpte->GetColumnCount(), 10);
    std::unique_ptr<CMidiParam> minutes = smpte->CreateParam(6);
    ASSERT_TRUE(minutes->SetText("75"));
    ASSERT_TRUE(minutes->Apply(&m_recorder));
    EXPECT_EQ(smpte->GetBytes()[1], 59);

    auto* marker = Add<CMidiMetaText>(0, 1, 0, 0x06);
    marker->SetText("A");
    std::unique_ptr<CMidiParam> text = marker->CreateParam(5);
    ASSERT_TRUE(text->SetText("Coda"));
    ASSERT_TRUE(text->Apply(&m_recorder));
    EXPECT_EQ(marker->GetText(), "Coda");
    EXPECT_EQ(marker->GetColumnText(5, 0), "Coda");

    // The time signature's values live in its system: an edit changes the bar.
    auto* signature = dynamic_cast<CMidiTimeSignature*>(m_model.System(1).GetTimeSignatureEvent());
    // The model's second system may have no time signature event, so one is added in that case.
    if (!signature)
        signature = Add<CMidiTimeSignature>(1, 0, 0);
    EXPECT_EQ(signature->GetColumnCount(), 9);
    std::unique_ptr<CMidiParam> numerator = signature->CreateParam(5);
    // Item 2 is the numerator 3, and three beats of 120 ticks shorten the bar from 480 to 360.
    // Undo has to restore the system's length, not just the event.
    ASSERT_TRUE(numerator->ReadListSelection(2));
    ASSERT_TRUE(numerator->Apply(&m_recorder));
    EXPECT_EQ(m_model.System(1).GetNumerator(), 3);
    EXPECT_EQ(m_model.System(1).GetLength(), 360);
    ASSERT_TRUE(m_history.Undo());
    EXPECT_EQ(m_model.System(1).GetLength(), 480);
}

}  // namespace
}  // namespace corv
