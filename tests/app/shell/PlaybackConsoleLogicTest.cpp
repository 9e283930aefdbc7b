// The playback console's window-free rules against a fake of playback and the device manager: the hint table, the
// general volume, the skip counter of the position, the tempo shown, and the rows' labels, order and steps.

#include "app/shell/PlaybackConsoleLogic.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "midi/CMidi.h"

namespace corv {
namespace {

// Stands in for playback in two ways: the queries answer from public members that a test sets
// beforehand, and the calls that would reach a device are noted in records, sentVolumes and words
// for checking afterwards.
class CFakePlayback : public IConsolePlayback {
public:
    std::vector<int> SelectedOutputPorts() const override { return selected; }
    void SetPortRecordVolumes(int port, std::uint32_t left, std::uint32_t right) override {
        // A later call for the same port replaces the earlier pair. A port that was never set has
        // no entry, which lets a test prove that it was left alone.
        records[port] = {left, right};
    }
    bool IsSynthWithVolume(int port) const override { return std::count(synths.begin(), synths.end(), port) != 0; }
    // Ports are appended and not merged, so a repeated or misplaced send would show in the
    // comparison.
    void SendPortVolume(int port) override { sentVolumes.push_back(port); }
    void SendWord(std::uint32_t word) override { words.push_back(word); }
    bool HasController() const override { return controller; }
    std::int64_t ControllerTempo() const override { return controllerTempo; }
    // The position and the setters below are needed only to complete the interface; no test here
    // looks at them.
    std::int32_t CurrentTick() const override { return 0; }
    void SetTempo(int) override {}
    void SetPlayPosition(std::int32_t) override {}

    // Port 1 is left out so that the volume test has an unselected port between selected ones.
    std::vector<int> selected{0, 2, 3};
    std::vector<int> synths{0};
    std::map<int, std::pair<std::uint32_t, std::uint32_t>> records;
    std::vector<int> sentVolumes;
    std::vector<std::uint32_t> words;
    bool controller = false;
    std::int64_t controllerTempo = 0;
};

TEST(PlaybackConsoleLogicTest, HintsRefreshTheirItemsRebuildTheRowsOrDoNothing) {
    using TRanges = std::vector<TConsoleItemRange>;
    struct TCase {
        int hint;
        bool lock;
        bool all;
        bool transport;
        bool tempo;
        TRanges rows;
    };
    // Hints 5, 6, 8, 9 and 19 refresh everything and therefore name no row ranges, while hint 0
    // locks from the model and names the full range.
    const TCase cases[] = {
        {0, true, false, false, false, {{0, 15}}},
        {5, false, true, false, false, {}},
        {6, false, true, false, false, {}},
        {8, false, true, false, false, {}},
        {9, false, true, false, false, {}},
        {19, false, true, false, false, {}},
        {13, false, false, true, false, {{11, 15}, {5, 8}}},
        {14, false, false, false, true, {}},
        {15, false, false, false, false, {{11, 12}}},
        {16, false, false, false, false, {{13, 14}}},
        {17, false, false, false, false, {{15, 15}}},
        {18, false, false, false, false, {{5, 8}}},
    };
    for (const TCase& c : cases) {
        const TConsoleHintAction action = ConsoleHintAction(c.hint);
        EXPECT_EQ(action.lockFromModel, c.lock) << "hint " << c.hint;
        EXPECT_EQ(action.refreshAll, c.all) << "hint " << c.hint;
        EXPECT_EQ(action.transport, c.transport) << "hint " << c.hint;
        EXPECT_EQ(action.tempo, c.tempo) << "hint " << c.hint;
        // The vectors are compared in order, so for hint 13 the range {11, 15} must come before
        // {5, 8}.
        EXPECT_EQ(action.rows, c.rows) << "hint " << c.hint;
    }
    // These fill the gaps between the known hints and go beyond both ends, including a negative
    // one.
    for (int hint : {1, 2, 3, 4, 7, 10, 11, 12, 20, 21, 1000, -1})
        EXPECT_FALSE(ConsoleHintAction(hint).DoesSomething()) << "hint " << hint;
}

TEST(PlaybackConsoleLogicTest, AllDevicesShowsTheLoudestSelectedSideAndFiftyPercentGivesEveryPort0x7FFF) {
    CMidi model;
    CFakePlayback playback;
    // The volume is the first argument and the port the second.
    model.SetPortVolumeLeft(0x4000, 0);
    model.SetPortVolumeRight(0x2000, 0);
    model.SetPortVolumeLeft(0x1000, 2);
    model.SetPortVolumeRight(0xC000, 2);
    model.SetPortVolumeLeft(0x8000, 3);
    model.SetPortVolumeRight(0x8000, 3);
    // Port 1 is louder still but not selected.
    model.SetPortVolumeLeft(0xFFFF, 1);

    // The expected value is the maximum over both sides of ports 0, 2 and 3, not an average. Here
    // it is the right side of port 2: 0xC000 is 49152, and 49152 * 100 / 65535 is about 75.001.
    EXPECT_DOUBLE_EQ(CConsoleVolume::ShownPercent(model, playback, CConsoleVolume::kAllDevices),
                     0xC000 * 100.0 / 0xFFFF);
    // Asking for the shown percentage also has an effect: it copies the volumes of the selected
    // ports into the playback records.
    EXPECT_EQ(playback.records[2], std::make_pair(0x1000u, 0xC000u)) << "the records take the model's volumes";
    // count is used because operator[] would itself create an entry for port 1.
    EXPECT_EQ(playback.records.count(1), 0u);
    EXPECT_DOUBLE_EQ(CConsoleVolume::ShownPercent(model, playback, 0), 0x4000 * 100.0 / 0xFFFF);

    // 50 * 65535 / 100 is 32767.5, which is cut down to 32767, or 0x7FFF. Both sides get this
    // value, so an earlier difference between left and right is lost.
    CConsoleVolume::Apply(model, playback, CConsoleVolume::kAllDevices, 50);
    for (int port : {0, 2, 3}) {
        EXPECT_EQ(model.GetPortVolumeLeft(port), 0x7FFFu) << "port " << port;
        EXPECT_EQ(model.GetPortVolumeRight(port), 0x7FFFu) << "port " << port;
        EXPECT_EQ(playback.records[port], std::make_pair(0x7FFFu, 0x7FFFu)) << "port " << port;
    }
    EXPECT_EQ(model.GetPortVolumeLeft(1), 0xFFFFu);
    EXPECT_EQ(playback.sentVolumes, std::vector<int>{0}) << "only the synthesizer with volume is sent its own";
    // Setting all devices sends no percentage word, unlike setting one port below.
    EXPECT_TRUE(playback.words.empty());

    // One port: both sides, and the percentage word for that port.
    CConsoleVolume::Apply(model, playback, 3, 25);
    // The division is between integers: 25 * 65535 / 100 is 16383.75 and gives 16383.
    EXPECT_EQ(model.GetPortVolumeLeft(3), 25u * 0xFFFF / 100);
    EXPECT_EQ(model.GetPortVolumeRight(3), 25u * 0xFFFF / 100);
    // The word holds 0x85 in its top byte, the port in the next and the percentage in the lowest:
    // port 3 at 25 percent is 0x85030019. The unsigned suffix matters, as 0x85 shifted by 24 does
    // not fit a signed 32-bit int.
    EXPECT_EQ(playback.words, std::vector<std::uint32_t>{0x85u << 24 | 3u << 16 | 25u});
    EXPECT_EQ(model.GetPortVolumeLeft(2), 0x7FFFu);
}

TEST(PlaybackConsoleLogicTest, AfterTheThumbIsLetGoTheNextTwoReportsAreSkipped) {
    CConsolePositionFollower follower;
    EXPECT_TRUE(follower.OnPlaybackReport());
    follower.SetTracking(true);
    // Reports that arrive while the thumb is held are refused without using up the skip count. It
    // is still 2 after both, so the full two reports are skipped after the release.
    EXPECT_FALSE(follower.OnPlaybackReport());
    EXPECT_FALSE(follower.OnPlaybackReport());
    EXPECT_EQ(follower.SkipCount(), 2);
    follower.SetTracking(false);
    EXPECT_FALSE(follower.OnPlaybackReport());
    EXPECT_FALSE(follower.OnPlaybackReport());
    EXPECT_TRUE(follower.OnPlaybackReport());
    EXPECT_TRUE(follower.OnPlaybackReport());
}

TEST(PlaybackConsoleLogicTest, TheTempoComesFromTheControllerWhenThereIsOne) {
    struct TCase {
        std::int64_t micros;
        double bpm;
    };
    // The tempo is 60 000 000 divided by the microseconds of a quarter: 500000 gives 120. Zero and
    // negative lengths give 0 instead of a division by zero or a negative tempo.
    for (const TCase& c : {TCase{500000, 120.0}, TCase{1000000, 60.0}, TCase{0, 0.0}, TCase{-5, 0.0}})
        EXPECT_DOUBLE_EQ(TempoBeatsPerMinute(c.micros), c.bpm) << c.micros;

    CMidi model;
    CFakePlayback playback;
    EXPECT_DOUBLE_EQ(ConsoleTempo(model, playback), 120.0) << "no tempo event: the default quarter of 500 000 us";
    playback.controller = true;
    playback.controllerTempo = 400000;
    // 60 000 000 / 400 000 is 150, so the controller's tempo wins over the default that the model
    // gave above.
    EXPECT_DOUBLE_EQ(ConsoleTempo(model, playback), 150.0);
}

TEST(PlaybackConsoleLogicTest, RowsAreLabelledAndOrderedAndStepped) {
    // With 1 or 2 as the first argument the label is the last argument alone. With 3 or more it
    // starts with the second argument plus one, so (3, 2, 1) gives "3:1".
    EXPECT_EQ(TrackRowLabel(1, 0, 3), "3");
    EXPECT_EQ(TrackRowLabel(2, 1, 2), "2");
    EXPECT_EQ(TrackRowLabel(3, 2, 1), "3:1");
    EXPECT_EQ(TrackRowLabel(5, 0, 4), "1:4");

    // Shuffled keys come out: linked by part, staff and voice, then unlinked by port and channel.
    std::vector<TRowOrderKey> keys = {
        {false, 0, 0, 0, 1, 2}, {true, 1, 0, 0, 0, 0}, {true, 0, 1, 2, 0, 0},  {false, 0, 0, 0, 0, 9},
        {true, 0, 1, 0, 0, 0},  {true, 0, 0, 3, 0, 0}, {false, 0, 0, 0, 1, 0},
    };
    // RowComesBefore must be a strict ordering, false for equal keys, as the standard sort
    // requires.
    std::stable_sort(keys.begin(), keys.end(), RowComesBefore);
    auto flat = [](const TRowOrderKey& k) {
        // Turning a key into plain numbers lets the test framework compare and print it; linked
        // becomes 1 or 0.
        return std::vector<int>{k.linked, k.partOrder, k.staffPosition, k.voice, k.port, k.channel};
    };
    const std::vector<std::vector<int>> expected = {
        {1, 0, 0, 3, 0, 0}, {1, 0, 1, 0, 0, 0}, {1, 0, 1, 2, 0, 0}, {1, 1, 0, 0, 0, 0},
        {0, 0, 0, 0, 0, 9}, {0, 0, 0, 0, 1, 0}, {0, 0, 0, 0, 1, 2},
    };
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(flat(keys[i]), expected[i]) << "row " << i;

    struct TStep {
        int value;
        int code;
        int thumb;
        int result;
    };
    // Results stay within 0 to 127. Code 2 takes off ten (64 to 54) and code 3 adds ten, so 120
    // stops at 127. Codes 4 and 5 take the thumb's value, 6 and 7 go to the two ends, and 8
    // changes nothing.
    for (const TStep& s :
         {TStep{0, 0, 0, 0}, TStep{127, 1, 0, 127}, TStep{64, 2, 0, 54}, TStep{120, 3, 0, 127}, TStep{5, 5, 90, 90},
          TStep{5, 4, 91, 91}, TStep{50, 6, 0, 0}, TStep{50, 7, 0, 127}, TStep{50, 8, 0, 50}})
        EXPECT_EQ(StepControllerValue(s.value, s.code, s.thumb), s.result) << s.value << " code " << s.code;

    // Each colour part is shifted and limited on its own: 240 + 60 stops at 255 while 100 and 10
    // become 160 and 70. Downwards, 10 - 60 stops at 0.
    EXPECT_EQ(ShiftColor({240, 100, 10}, 60), (TRgbColour{255, 160, 70}));
    EXPECT_EQ(ShiftColor({240, 100, 10}, -60), (TRgbColour{180, 40, 0}));
}

}  // namespace
}  // namespace corv
