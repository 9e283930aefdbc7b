// The plug-in host over the test sine instrument and its broken variants: the start-up call order, the entries
// a library may export, the effect record's magic, output and input pointers, the host callback's answers and the
// bypass parameter found by name in any case.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "playback/CVstHost.h"

namespace corv {
namespace {

// The folder behind the macro has to be absolute, because `Load` refuses a bare name such as
// "sine.so".
std::string PluginPath(const std::string& name) {
    return std::string(CORV_TEST_PLUGINS) + "/" + name + ".so";
}

// Keeps a test plug-in mapped while the host loads and unloads it, to read its log and call it.
class CPluginProbe {
public:
    // The dynamic loader counts references per library, so this handle and the host's name one
    // mapping and share its globals: what the plug-in logs under the host can be read through the
    // probe. A failed open leaves a null handle, which the destructor must not close.
    explicit CPluginProbe(const std::string& name) : m_handle(::dlopen(PluginPath(name).c_str(), RTLD_NOW)) {}
    ~CPluginProbe() {
        if (m_handle)
            ::dlclose(m_handle);
    }
    // A copy would close the same handle a second time and drop a reference it never took.
    CPluginProbe(const CPluginProbe&) = delete;
    CPluginProbe& operator=(const CPluginProbe&) = delete;

    // Looks the export up on each call and copies the text, so the result stays valid whatever the
    // library does next. A plug-in without the export yields an empty string.
    std::string Log() const {
        const auto log = reinterpret_cast<const char* (*)()>(::dlsym(m_handle, "SineLog"));
        return log ? log() : "";
    }
    // Makes the plug-in itself call the host callback, so a test sees the answer a real plug-in
    // would get. The cast is unchecked: the alias must match the export's signature exactly. The
    // callback's integer value is fixed at 0, and a missing export gives -1.
    vst::TIntPtr AskHost(std::int32_t opcode, std::int32_t index = 0, void* ptr = nullptr, float opt = 0.0f) const {
        using TAsk = vst::TIntPtr (*)(std::int32_t, std::int32_t, vst::TIntPtr, void*, float);
        const auto ask = reinterpret_cast<TAsk>(::dlsym(m_handle, "SineAskHost"));
        return ask ? ask(opcode, index, 0, ptr, opt) : -1;
    }

private:
    void* m_handle;
};

// A host of the plug-ins at the given paths, at 44100 Hz in blocks of 4410 frames.
class CTestHost : public CVstHost {
public:
    explicit CTestHost(std::vector<std::string> paths) : m_paths(std::move(paths)) {}
    // Closing has to happen here: once the base destructor runs, virtual calls no longer reach the
    // overrides of this class.
    ~CTestHost() override { Close(); }

    // Only loads the libraries; `Open` brings them to life afterwards. On the first failure the
    // plug-in at hand is destroyed with its pointer, while those loaded before it stay in the
    // list.
    bool LoadPlugins() override {
        for (const std::string& path : m_paths) {
            auto plugin = std::make_unique<CVstPlugin>();
            if (!plugin->Load(path))
                return false;
            Plugins().push_back(std::move(plugin));
        }
        return true;
    }
    vst::TIntPtr OnGetSampleRate() override { return 44100; }
    // 4410 frames at 44100 Hz are 100 ms; the start-up log shows this number as its last block
    // size.
    vst::TIntPtr OnGetBlockSize() override { return 4410; }

private:
    std::vector<std::string> m_paths;
};

TEST(CVstHostTest, OpeningStartsThePluginInOrderAndClosingStopsIt) {
    // Declared before the host, so it is destroyed after it and the library stays mapped
    // throughout the host's shutdown.
    CPluginProbe probe("sine");
    CTestHost host({PluginPath("sine")});
    // Start-up resumes the plug-in once with blocks of 11025 frames, then suspends it before
    // switching to the host's 4410 and resumes it again. The log pins that the size changes only
    // while the plug-in is not running.
    ASSERT_TRUE(host.Open());
    // The entry point's question is answered although the host does not know the effect yet.
    EXPECT_EQ(probe.Log(), "version 0\nopen\nrate 44100\nblock 11025\nresume\nsuspend\nblock 4410\nresume\n");
    EXPECT_TRUE(host.Close());
    // The log accumulates, so the whole start-up text comes back with the two shutdown lines
    // added. It is still readable because the probe holds its own reference.
    EXPECT_EQ(probe.Log(),
              "version 0\nopen\nrate 44100\nblock 11025\nresume\nsuspend\nblock 4410\nresume\n"
              "suspend\nclose\n");
    EXPECT_TRUE(host.Plugins().empty());
}

TEST(CVstHostTest, OnlyLibrariesAtAbsolutePathsWithAnEntryAndTheMagicAttach) {
    // Loading and instantiating are separate stages: a wrong magic shows only once the entry point
    // has returned a record, so that library loads and then fails to instantiate.
    struct TCase {
        std::string path;
        bool loads;
        bool instantiates;
    };
    const TCase cases[] = {
        {PluginPath("sine"), true, true},
        {PluginPath("sine-only-main"), true, true},
        {PluginPath("sine-no-entry"), false, false},
        {PluginPath("sine-bad-magic"), true, false},
        {"sine.so", false, false},          // relative: never looked up
        {CORV_TEST_PLUGINS, false, false},  // a folder
        {PluginPath("no-such-plugin"), false, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.path);
        CVstPlugin plugin;
        EXPECT_EQ(plugin.Load(c.path), c.loads);
        EXPECT_EQ(plugin.IsLoaded(), c.loads);
        if (!c.loads)
            continue;
        EXPECT_EQ(plugin.Instantiate(), c.instantiates);
        // The outer `Effect()` is the wrapper, present even after a failure; the inner one is the
        // plug-in's record, which must stay null then, as must the buffers.
        EXPECT_EQ(plugin.Effect().Effect() != nullptr, c.instantiates);
        EXPECT_EQ(plugin.Effect().Buffers() != nullptr, c.instantiates);
        EXPECT_TRUE(plugin.Unload());
    }
}

TEST(CVstHostTest, AMonoPluginFeedsBothChannelsAndInputsMatchThePlugin) {
    CVstPlugin mono;
    ASSERT_TRUE(mono.Load(PluginPath("sine-one-output")));
    ASSERT_TRUE(mono.Instantiate());
    CVstBuffers& buffers = *mono.Effect().Buffers();
    EXPECT_EQ(buffers.OutputCount(), 1);
    EXPECT_NE(buffers.Outputs()[0], nullptr);
    // The second channel aliases the first, so a stereo reader needs no special case for mono.
    // `GetOutput` goes by the plug-in's real count instead, and index 1 of 1 output is null.
    EXPECT_EQ(buffers.Outputs()[1], buffers.Outputs()[0]);
    EXPECT_EQ(buffers.GetOutput(1), nullptr);
    EXPECT_EQ(buffers.Inputs(), nullptr);
    EXPECT_FALSE(buffers.SetInput(0, nullptr));

    CVstPlugin fourInputs;
    ASSERT_TRUE(fourInputs.Load(PluginPath("sine-four-inputs")));
    ASSERT_TRUE(fourInputs.Instantiate());
    CVstBuffers& inputs = *fourInputs.Effect().Buffers();
    EXPECT_EQ(inputs.InputCount(), 4);
    float silence[4] = {};
    EXPECT_TRUE(inputs.SetInput(3, silence));
    // With 4 inputs the valid indices are 0 to 3.
    EXPECT_FALSE(inputs.SetInput(4, silence));
    EXPECT_NE(inputs.Outputs()[0], inputs.Outputs()[1]);
}

TEST(CVstHostTest, TheHostCallbackAnswersByOpcodeAndCapability) {
    CPluginProbe probe("sine");
    CTestHost host({PluginPath("sine")});
    ASSERT_TRUE(host.Open());
    struct TCase {
        std::int32_t opcode;
        const char* capability;
        vst::TIntPtr answer;
    };
    char sendTime[] = "sendVstTimeInfo";
    // The capability question is answered 1 although the resize request itself is answered 0 in
    // the table below.
    char sizeWindow[] = "sizeWindow";
    char sendEvents[] = "sendVstEvents";
    char unknown[] = "fly";
    const TCase cases[] = {
        {vst::kHostVersion, nullptr, 0},
        {vst::kHostIdle, nullptr, 1},
        {vst::kHostCurrentId, nullptr, 0},
        {vst::kHostGetSampleRate, nullptr, 44100},
        {vst::kHostGetBlockSize, nullptr, 4410},
        {vst::kHostSizeWindow, nullptr, 0},
        {vst::kHostGetLanguage, nullptr, 1},
        {vst::kHostGetInputSpeakerArrangement, nullptr, 0},
        {99, nullptr, 1},
        {vst::kHostCanDo, sendTime, 1},
        {vst::kHostCanDo, sizeWindow, 1},
        {vst::kHostCanDo, sendEvents, 0},
        {vst::kHostCanDo, unknown, 0},
    };
    // The capability text travels in the callback's untyped pointer argument, hence the cast; rows
    // without one pass null.
    for (const TCase& c : cases)
        EXPECT_EQ(probe.AskHost(c.opcode, 0, const_cast<char*>(c.capability)), c.answer)
            << c.opcode << " " << (c.capability ? c.capability : "");
    // No plug-in may remain marked as current once the callbacks have returned.
    EXPECT_EQ(CVstHost::CurrentPlugin(), nullptr);
}

TEST(CVstHostTest, TheBypassParameterIsFoundByNameInAnyCase) {
    CPluginProbe probe("sine-bypass");
    CTestHost host({PluginPath("sine-bypass")});
    ASSERT_TRUE(host.Open());
    CVstEffect& effect = host.Plugins()[0]->Effect();
    probe.AskHost(vst::kHostAutomate, 0, nullptr, 1.0f);  // "Volume": not the bypass
    // -1 means no bypass parameter has been found so far; the search goes on with the next
    // automated parameter.
    EXPECT_EQ(effect.BypassParameter(), -1);
    probe.AskHost(vst::kHostAutomate, 1, nullptr, 1.0f);  // "ByPass"
    EXPECT_EQ(effect.BypassParameter(), 1);
    probe.AskHost(vst::kHostAutomate, 1, nullptr, 0.0f);
    probe.AskHost(vst::kHostAutomate, 0, nullptr, 1.0f);  // once found, other parameters do nothing
    const std::string log = probe.Log();
    EXPECT_NE(log.find("bypass on\nbypass off\n"), std::string::npos) << log;
    // After the 1.0 and 0.0 on parameter 1 the log ends its bypass lines with "bypass off". A
    // further bypass line straight after it would mean that the last change, on parameter 0, had
    // been taken for the bypass.
    EXPECT_EQ(log.find("bypass off\nbypass"), std::string::npos) << log;

    CPluginProbe plain("sine");
    CTestHost other({PluginPath("sine")});
    ASSERT_TRUE(other.Open());
    plain.AskHost(vst::kHostAutomate, 1, nullptr, 1.0f);  // "Tone"
    EXPECT_EQ(other.Plugins()[0]->Effect().BypassParameter(), -1);
    EXPECT_FALSE(other.Plugins()[0]->Effect().HostBypass());
}

TEST(CVstHostTest, OverlongNamesAreCutAtTheBuffer) {
    CVstPlugin plugin;
    ASSERT_TRUE(plugin.Load(PluginPath("sine-long-names")));
    ASSERT_TRUE(plugin.Instantiate());
    CVstEffect& effect = plugin.Effect();
    // 255 characters and the terminating null fill 256 bytes.
    EXPECT_EQ(effect.GetParamName(0), std::string(255, 'x'));
    EXPECT_EQ(effect.GetParamLabel(0).size(), 255u);
    EXPECT_EQ(effect.GetParamDisplay(0).size(), 255u);
    EXPECT_EQ(effect.GetVendorString().size(), 255u);
    EXPECT_EQ(effect.GetProductString().size(), 255u);
    EXPECT_FALSE(effect.CanBypass());
}

}  // namespace
}  // namespace corv

namespace corv {
namespace {

TEST(CVstHostTest, AnEditorOpensInAWindowAndClosesWithTheEffect) {
    // No host is opened in this test, so the expected log has the entry point's version question
    // but none of the open, rate, block or close lines.
    CPluginProbe probe("sine-editor");
    CVstPlugin plugin;
    ASSERT_TRUE(plugin.Load(PluginPath("sine-editor")));
    ASSERT_TRUE(plugin.Instantiate());
    CVstEffect& effect = plugin.Effect();
    EXPECT_TRUE(effect.HasEditor());
    // Starting from -1 proves that the zeros for left and top were really written.
    int left = -1, top = -1, right = -1, bottom = -1;
    ASSERT_TRUE(effect.EditGetRect(left, top, right, bottom));
    EXPECT_EQ(left, 0);
    EXPECT_EQ(top, 0);
    EXPECT_EQ(right, 300);
    EXPECT_EQ(bottom, 200);
    // Its address merely serves as a non-null window handle.
    int window = 0;
    EXPECT_TRUE(effect.EditOpen(&window));
    // The refused second call must not reach the plug-in: the log holds a single "edit open".
    EXPECT_FALSE(effect.EditOpen(&window));  // already open
    EXPECT_TRUE(effect.IsEditorOpen());
    effect.EditIdle();
    EXPECT_TRUE(plugin.Unload());  // closes the editor first
    EXPECT_EQ(probe.Log(), "version 0\nedit open\nedit idle\nedit close\n");

    // Without an editor there is no rectangle and nothing opens.
    CVstPlugin plain;
    ASSERT_TRUE(plain.Load(PluginPath("sine")));
    ASSERT_TRUE(plain.Instantiate());
    EXPECT_FALSE(plain.Effect().HasEditor());
    EXPECT_FALSE(plain.Effect().EditGetRect(left, top, right, bottom));
    EXPECT_FALSE(plain.Effect().EditOpen(&window));
    EXPECT_FALSE(plain.Effect().EditClose());
    vst::TParameterProperties record;
    EXPECT_FALSE(plain.Effect().GetParameterProperties(0, record));
}

}  // namespace
}  // namespace corv
