// The software instruments' render engine on a manual clock: 882-frame blocks every 20 ms from a 2 ms timer, the
// message queue's limit, event offsets inside the block, the chain's gain and inputs, non-finite samples, and no
// burst of blocks when the clock wraps at 2^32 ms.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "playback/CNullWaveOut.h"
#include "playback/CPlayerEngine.h"
#include "playback/CVstHost.h"

namespace corv {
namespace {

// The folder comes from the build as a macro; "sine" becomes that folder, a slash and sine.so.
std::string PluginPath(const std::string& name) {
    return std::string(CORV_TEST_PLUGINS) + "/" + name + ".so";
}

// Time stands still at 1000 until a test sets it, so periods and message stamps are exact and do
// not depend on the machine's speed.
class CManualClock : public IEngineClock {
public:
    std::uint32_t NowMs() const override { return m_now; }
    void Set(std::uint32_t now) { m_now = now; }

private:
    std::uint32_t m_now = 1000;
};

// A host whose chain is the given names in order; the last one is the member that is heard.
class CChainHost : public CVstHost {
public:
    explicit CChainHost(std::vector<std::string> names) : m_names(std::move(names)) {}
    // Closed here, while this class's overrides and names still exist; once the base destructor
    // runs, virtual calls no longer reach them.
    ~CChainHost() override { Close(); }
    // Stops at the first plug-in that does not load and reports failure; a plug-in joins the chain
    // only after its load succeeded.
    bool LoadPlugins() override {
        for (const std::string& name : m_names) {
            auto plugin = std::make_unique<CVstPlugin>();
            if (!plugin->Load(PluginPath(name)))
                return false;
            Plugins().push_back(std::move(plugin));
        }
        return true;
    }
    // The rate and block size told to plug-ins match those the rig passes to the engine's Init.
    vst::TIntPtr OnGetSampleRate() override { return 44100; }
    vst::TIntPtr OnGetBlockSize() override { return 4410; }

private:
    std::vector<std::string> m_names;
};

// Looks up the copy already in the process and does not load a new one, so with no sine running
// the result is empty and not a fresh log.
std::string SineLog() {
    void* handle = ::dlopen(PluginPath("sine").c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (!handle)
        return {};
    const auto log = reinterpret_cast<const char* (*)()>(::dlsym(handle, "SineLog"));
    // Copied into a string before the handle is released, since the text belongs to the library.
    std::string text = log ? log() : "";
    ::dlclose(handle);
    return text;
}

// Status in the low byte, key in the second, velocity 100 in the third: key 60 gives 0x643C90.
constexpr std::uint32_t NoteOn(int key) {
    return 0x90u | static_cast<std::uint32_t>(key) << 8 | 100u << 16;
}

// A host with its chain opened, and the engine initialised and running on the manual clock.
struct TRig {
    explicit TRig(std::vector<std::string> names) : host(std::move(names)), engine(output, clock, true) {}
    // The order matters: the chain is opened before the engine is initialised with it, and the
    // timer starts last. A failing step stops the rest.
    bool Start() { return host.Open() && engine.Init(host, 44100, 4410) && engine.StartTimer(); }

    // The engine is declared last because it is built from the output and clock and works on the
    // host; members are destroyed in reverse, so it goes first.
    CManualClock clock;
    CNullWaveOut output;
    CChainHost host;
    CPlayerEngine engine;
};

TEST(CPlayerEngineTest, TheTimerAsksForA20MillisecondBlockOncePerPeriod) {
    TRig rig({"sine"});
    ASSERT_TRUE(rig.Start());
    CPlayerEngineTimer& timer = rig.engine.Timer();
    EXPECT_EQ(timer.Period(), 20u);
    EXPECT_EQ(timer.Delay(), 2u);
    EXPECT_EQ(timer.Resolution(), 1u);
    EXPECT_EQ(rig.engine.FramesFor(20), 882u);

    struct TStep {
        std::uint32_t now;
        double samplePos;  // after the tick
    };
    // A block when more than a period has passed, the excess carried over: a late tick is caught up one block
    // per tick, never in a burst.
    const TStep steps[] = {
        {1002, 0}, {1020, 0}, {1021, 882}, {1030, 882}, {1041, 1764}, {1042, 1764}, {1100, 2646}, {1101, 3528},
    };
    // Traced from the start at 1000: 1020 is exactly one period and gives nothing, 1021 gives a
    // block and carries 1 ms, so the count goes on from 1020. At 1100 three periods are due after
    // 1040, yet the tick gives one block; the tick at 1101 gives the next.
    for (const TStep& step : steps) {
        rig.clock.Set(step.now);
        timer.OnTick();
        // The tick only asks for the block, so the position is read after the engine has finished
        // with it.
        rig.engine.WaitIdle();
        EXPECT_EQ(rig.engine.TimeInfo().samplePos, step.samplePos) << "at " << step.now;
    }
}

TEST(CPlayerEngineTest, TheClockWrappingMakesNoBurstOfBlocks) {
    TRig rig({"sine"});
    // Set before the start, so the timer begins counting 16 ms short of the wrap.
    rig.clock.Set(0xFFFFFFF0u);
    ASSERT_TRUE(rig.Start());
    CPlayerEngineTimer& timer = rig.engine.Timer();
    rig.clock.Set(5);  // wrapped: 21 ms have passed, counted from the wrapped clock
    timer.OnTick();
    rig.engine.WaitIdle();
    // Although 16 ms before the wrap and 5 after it make 21, this tick gives no block. The next,
    // 21 ms later, gives exactly one, so the wrap costs at most a late block.
    EXPECT_EQ(rig.engine.TimeInfo().samplePos, 0.0);
    rig.clock.Set(26);
    timer.OnTick();
    rig.engine.WaitIdle();
    EXPECT_EQ(rig.engine.TimeInfo().samplePos, 882.0);
}

TEST(CPlayerEngineTest, TheQueueHoldsAThousandMessagesUntilABlockTakesThem) {
    TRig rig({"sine"});
    ASSERT_TRUE(rig.Start());
    for (int i = 0; i < 1000; ++i)
        ASSERT_TRUE(rig.engine.QueueMessage(NoteOn(60))) << i;
    EXPECT_FALSE(rig.engine.QueueMessage(NoteOn(60)));
    // One block takes the whole queue, not just part of it, and the freed room is usable at once.
    rig.engine.RenderBlock(882, 1000);
    EXPECT_EQ(rig.engine.QueuedEntries(), 0);
    EXPECT_TRUE(rig.engine.QueueMessage(NoteOn(60)));
}

TEST(CPlayerEngineTest, EventsLandOnTheirFrameInsideTheBlock) {
    TRig rig({"sine"});
    ASSERT_TRUE(rig.Start());
    // A stamp becomes a frame at 44 whole frames per millisecond from the block's start at 1000:
    // 1005 gives 220 and 1020 gives 880. 1021 would give 924, past the end, and is held at the
    // last frame, 881. A stamp before the start, 990, also lands on 881 and not on 0.
    const std::pair<std::uint32_t, int> stamped[] = {{1005, 61}, {1020, 62}, {1021, 63}, {990, 64}};
    for (const auto& [at, key] : stamped) {
        rig.clock.Set(at);
        ASSERT_TRUE(rig.engine.QueueMessage(NoteOn(key)));
    }
    rig.engine.RenderBlock(882, 1000);
    const std::string log = SineLog();
    // A log line holds the frame, the status in decimal (144 is 0x90) and the key.
    for (const char* line : {"event 220 144 61\n", "event 880 144 62\n", "event 881 144 63\n", "event 881 144 64\n"})
        EXPECT_NE(log.find(line), std::string::npos) << line << log;
}

TEST(CPlayerEngineTest, TheLastMemberIsHeardAtTheChainsGain) {
    struct TCase {
        std::vector<std::string> chain;
        float gain;
    };
    const TCase cases[] = {
        {{"sine"}, 1.0f},
        {{"sine", "sine-one-output"}, 0.70710678f},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.chain.size());
        TRig rig(c.chain);
        ASSERT_TRUE(rig.Start());
        ASSERT_TRUE(rig.engine.QueueMessage(NoteOn(69)));
        rig.engine.RenderBlock(882, 1000);
        // The engine's output is compared sample by sample with what the last member left in its
        // own buffers; for two members the factor is 1 divided by the square root of 2.
        CVstBuffers& last = *rig.host.Plugins().back()->Effect().Buffers();
        double loudest = 0.0;
        for (std::size_t i = 0; i < 882; ++i) {
            EXPECT_FLOAT_EQ(rig.engine.Left()[i], c.gain * last.Outputs()[0][i]);
            EXPECT_FLOAT_EQ(rig.engine.Right()[i], c.gain * last.Outputs()[1][i]);
            loudest = std::max(loudest, std::fabs(static_cast<double>(rig.engine.Left()[i])));
        }
        // Without this, a silent chain would pass the comparisons above, zero being equal to zero
        // at any gain. One member peaks near 0.5, two near 0.354.
        EXPECT_NEAR(loudest, 0.5 * c.gain, 0.01);
    }
}

TEST(CPlayerEngineTest, InputsPastTwoReadSilenceAndNonFiniteSamplesBecomeZero) {
    {
        TRig rig({"sine-four-inputs"});
        ASSERT_TRUE(rig.Start());
        rig.engine.RenderBlock(882, 1000);
        // The first two inputs have separate buffers, while the third and fourth share a single
        // silent one.
        float** inputs = rig.host.Plugins()[0]->Effect().Buffers()->Inputs();
        ASSERT_NE(inputs, nullptr);
        EXPECT_NE(inputs[0], nullptr);
        EXPECT_NE(inputs[1], nullptr);
        EXPECT_NE(inputs[0], inputs[1]);
        EXPECT_NE(inputs[2], nullptr);
        EXPECT_EQ(inputs[2], inputs[3]);
        EXPECT_EQ(inputs[2][0], 0.0f);
    }
    // The plug-in's bad samples must reach the output as plain zeros.
    TRig rig({"sine-nan"});
    ASSERT_TRUE(rig.Start());
    rig.engine.RenderBlock(882, 1000);
    for (std::size_t i = 0; i < 882; ++i)
        ASSERT_EQ(rig.engine.Left()[i], 0.0f) << i;
}

}  // namespace
}  // namespace corv
