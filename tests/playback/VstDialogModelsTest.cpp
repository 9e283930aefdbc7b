// The VST set-up dialog and the parameter dialog without their windows: the set-up's buttons and captions, Apply
// restarting an open player, the parameter rows' column arithmetic, labels and slider, the rows a height shows and
// the paging; and the player's editor and parameter windows through a stand-in window factory.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "playback/CNativePlaybackSetupModel.h"
#include "playback/CNativeSoundsPlayer.h"
#include "playback/PlayerRig.h"
#include "playback/VstParameterRows.h"

namespace corv {
namespace {

using test::TestPluginPath;

// A window that only remembers whether it is shown; the log says what the factory and the windows were asked.
class CStandInWindow : public IVstWindow {
public:
    CStandInWindow(std::vector<std::string>& log, std::string name) : m_log(log), m_name(std::move(name)) {}
    ~CStandInWindow() override { m_log.push_back(m_name + " deleted"); }
    void Show() override { m_visible = true; }
    void Hide() override { m_visible = false; }
    bool IsVisible() const override { return m_visible; }
    void SetParameterValue(int index, float value) override {
        m_log.push_back(m_name + " parameter " + std::to_string(index) + " " + std::to_string(value).substr(0, 4));
    }

private:
    std::vector<std::string>& m_log;
    std::string m_name;
    bool m_visible = false;
};

class CStandInFactory : public IVstWindowFactory {
public:
    std::unique_ptr<IVstWindow> OpenEditor(CVstEffect& effect, CVstWndListener& listener) override {
        m_listener = &listener;
        int left = 0, top = 0, right = 0, bottom = 0;
        if (!effect.HasEditor() || !effect.EditGetRect(left, top, right, bottom) || !effect.EditOpen(&m_handle)) {
            log.push_back("editor refused");
            return nullptr;
        }
        log.push_back("editor made");
        return std::make_unique<CStandInWindow>(log, "editor");
    }
    std::unique_ptr<IVstWindow> CreateParameters(CVstPlugin* plugin, CVstWndListener& listener) override {
        m_listener = &listener;
        log.push_back(plugin ? "parameters made" : "parameters made for none");
        return std::make_unique<CStandInWindow>(log, "parameters");
    }
    CVstWndListener* Listener() const { return m_listener; }

    std::vector<std::string> log;

private:
    CVstWndListener* m_listener = nullptr;
    int m_handle = 0;
};

class CRefreshCounter : public CVstWndListener {
public:
    void OnVstWindowClosed() override { ++refreshes; }
    int refreshes = 0;
};

// A player over the plug-ins of a list, opened as the device is; the window factory and the set-up dialog are
// forgotten after each test.
class VstDialogModelsTest : public ::testing::Test {
protected:
    void TearDown() override {
        SetVstWindowFactory(nullptr);
        SetOpenVstSetupDialog(nullptr);
    }
    CNativeSoundsPlayer* OpenPlayer(const std::string& list) { return m_rig.Open(list); }

    test::CPlayerRig m_rig;
};

TEST_F(VstDialogModelsTest, ButtonsFollowTheSelectionTheChangeAndThePlayer) {
    const std::string a = TestPluginPath("sine"), b = TestPluginPath("sine-one-output"),
                      last = TestPluginPath("sine-bypass");
    CNativeSoundsPlayer* player = OpenPlayer(a + "\n" + b + "\n" + last + "\n");
    ASSERT_NE(player, nullptr);
    struct TCase {
        const char* what;
        int selection;
        bool changed;
        bool withPlayer;
        TVstSetupButtons expected;
    };
    //                 change remove up    down   apply  editor params
    const TCase cases[] = {
        {"nothing selected", -1, false, true, {false, false, false, false, false, false, false}},
        {"the instrument", 0, false, true, {true, false, false, false, false, true, true}},
        {"the first effect", 1, false, true, {true, true, false, true, false, true, true}},
        {"the last effect", 2, false, true, {true, true, true, false, false, true, true}},
        {"changed, with a player", 1, true, true, {true, true, false, true, true, false, false}},
        {"changed, no player", 1, true, false, {true, true, false, true, false, false, false}},
        {"no player", 2, false, false, {true, true, true, false, false, false, false}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        CNativePlaybackSetupModel model(m_rig.List());
        if (c.changed) {
            model.Select(1);
            model.Change(b);
        }
        model.Select(c.selection);
        EXPECT_EQ(model.Buttons(c.withPlayer ? player : nullptr), c.expected);
    }
}

TEST_F(VstDialogModelsTest, EditsMarkTheListChangedButAReorderAloneDoesNot) {
    CNativePlaybackSetupModel model("a\nb\nc\nafter the last line feed");
    EXPECT_EQ(model.Entries(), (std::vector<std::string>{"a", "b", "c"}));
    model.Select(2);
    model.MoveUp();
    EXPECT_EQ(model.Entries(), (std::vector<std::string>{"a", "c", "b"}));
    EXPECT_EQ(model.Selection(), 1);
    model.MoveUp();  // the instrument stays first
    model.MoveDown();
    EXPECT_EQ(model.Entries(), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_FALSE(model.IsChanged());
    model.Select(0);
    model.Remove();  // the instrument cannot be removed
    EXPECT_EQ(model.Entries().size(), 3u);
    EXPECT_FALSE(model.IsChanged());
    model.Change("z");
    EXPECT_EQ(model.Entries()[0], "z");
    EXPECT_EQ(model.Selection(), 0);
    EXPECT_TRUE(model.IsChanged());

    // Without an open player a changed list cannot be applied, but OK stores it, leaving out empty entries.
    CNativePlaybackSetupModel added("");
    added.Add("/plugins/one.so");
    added.Add("");
    EXPECT_FALSE(added.Buttons(nullptr).apply);
    std::string stored = "untouched";
    EXPECT_TRUE(added.Ok([&stored](const std::string& text) { stored = text; }, nullptr));
    EXPECT_EQ(stored, "/plugins/one.so\n");
    EXPECT_FALSE(added.IsChanged());

    // The default list is empty: the program reads no other program's plug-in settings.
    model.DefaultPlugins();
    EXPECT_TRUE(model.Entries().empty());
    EXPECT_TRUE(model.IsChanged());
}

// Apply stores the list and re-opens the open player on it, so the new chain plays at once.
TEST_F(VstDialogModelsTest, ApplyRestartsTheOpenPlayerOnTheStoredList) {
    CNativeSoundsPlayer* player = OpenPlayer(TestPluginPath("sine") + "\n");
    ASSERT_NE(player, nullptr);
    ASSERT_EQ(player->Plugins().size(), 1u);
    CNativePlaybackSetupModel model(m_rig.List());
    model.Add(TestPluginPath("sine-one-output"));
    model.Apply([this](const std::string& text) { m_rig.List() = text; }, player);
    EXPECT_EQ(m_rig.List(), TestPluginPath("sine") + "\n" + TestPluginPath("sine-one-output") + "\n");
    EXPECT_EQ(CurrentNativeSoundsPlayer(), player) << "the same device, re-opened in place";
    EXPECT_EQ(player->Plugins().size(), 2u);
    EXPECT_TRUE(player->Engine().IsRunning());
    EXPECT_FALSE(model.IsChanged());
}

TEST(VstParameterRowsTest, ColumnsSplitTheRowWidth) {
    // 412 pixels: a unit of 4.
    const TParamColumns wide = ParamColumns(412, 24);
    EXPECT_EQ(wide.name, (TParamSpan{2, 142}));
    EXPECT_EQ(wide.minimum, (TParamSpan{147, 186}));
    EXPECT_EQ(wide.slider, (TParamSpan{191, 290}));
    EXPECT_EQ(wide.maximum, (TParamSpan{295, 334}));
    EXPECT_EQ(wide.value, (TParamSpan{339, 378}));
    EXPECT_EQ(wide.unit, (TParamSpan{383, 422}));
    EXPECT_EQ(wide.top, 4);
    EXPECT_EQ(wide.valueTop, 2);
    EXPECT_EQ(wide.bottom, 20);
    // 300 pixels: a unit of 2.88, each boundary truncated.
    const TParamColumns narrow = ParamColumns(300, 24);
    EXPECT_EQ(narrow.name, (TParamSpan{2, 2 + 100}));
    EXPECT_EQ(narrow.slider, (TParamSpan{129 + 11, 201 + 10}));
    EXPECT_EQ(narrow.unit, (TParamSpan{259 + 23, 288 + 22}));
}

TEST(VstParameterRowsTest, SliderNotificationsMoveWithinItsRange) {
    const struct {
        ESliderAction action;
        int notified;
        int current;
        int expected;
    } cases[] = {
        {ESliderAction::ThumbPosition, 37, 50, 37}, {ESliderAction::ThumbTrack, 140, 50, 100},
        {ESliderAction::LineUp, 0, 50, 49},         {ESliderAction::LineUp, 0, 0, 0},
        {ESliderAction::LineDown, 0, 100, 100},     {ESliderAction::PageUp, 0, 5, 0},
        {ESliderAction::PageDown, 0, 50, 60},       {ESliderAction::Top, 0, 50, 0},
        {ESliderAction::Bottom, 0, 50, 100},        {ESliderAction::EndTrack, 30, 50, -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SliderPositionAfter(c.action, c.notified, c.current), c.expected) << static_cast<int>(c.action);
}

TEST(VstParameterRowsTest, RowsFitTheHeightAndPagesMoveByTheRowsShown) {
    EXPECT_EQ(ParamRowsShown(100, 0, 10), 4);
    EXPECT_EQ(ParamRowsShown(100, 8, 10), 2) << "no rows past the last parameter";
    EXPECT_EQ(ParamRowsShown(23, 0, 10), 0) << "less than a row's height shows none";
    EXPECT_EQ(ParamRowsShown(100, 0, 0), 0);
    const struct {
        EParamScroll action;
        int first;
        int thumb;
        int expected;
    } cases[] = {
        {EParamScroll::LineDown, 0, 0, 1}, {EParamScroll::LineUp, 0, 0, 0}, {EParamScroll::PageDown, 1, 0, 5},
        {EParamScroll::PageDown, 5, 0, 6}, {EParamScroll::PageUp, 5, 0, 1}, {EParamScroll::Top, 4, 0, 0},
        {EParamScroll::Bottom, 0, 0, 6},   {EParamScroll::Thumb, 0, 3, 3},  {EParamScroll::Thumb, 0, 9, 6},
    };
    // Ten parameters, four rows shown: the last first index is 6.
    for (const auto& c : cases)
        EXPECT_EQ(ScrolledFirstParameter(c.action, c.first, 4, 10, c.thumb), c.expected) << static_cast<int>(c.action);
}

// Labels: an integer range the plug-in describes is shown as numbers; otherwise the plug-in's own texts for 0.0
// and 1.0, after which the parameter has its value back.
TEST(VstParameterRowsTest, LabelsComeFromTheIntegerRangeOrThePluginsOwnTexts) {
    CVstPlugin plugin;
    ASSERT_TRUE(plugin.Load(TestPluginPath("sine")));
    ASSERT_TRUE(plugin.Instantiate());
    CVstEffect& effect = plugin.Effect();
    effect.SetParameter(0, 0.25f);
    const TParamRowTexts volume = LoadParamRow(effect, 0);
    EXPECT_EQ(volume.name, "Volume");
    EXPECT_EQ(volume.minimum, "0.00");
    EXPECT_EQ(volume.maximum, "1.00");
    EXPECT_EQ(volume.value, "0.25");
    EXPECT_EQ(volume.unit, "dB");
    EXPECT_EQ(volume.slider, 25);
    EXPECT_EQ(effect.GetParameter(0), 0.25f) << "the value is given back";
    const TParamRowTexts tone = LoadParamRow(effect, 1);
    EXPECT_EQ(tone.name, "Tone");
    EXPECT_EQ(tone.minimum, "0");
    EXPECT_EQ(tone.maximum, "127");
    EXPECT_EQ(MoveParamSlider(effect, 0, 70), "0.70");
    EXPECT_FLOAT_EQ(effect.GetParameter(0), 0.7f);
}

// ShowEditor twice shows the one window; closing it by its close box hides it and refreshes the set-up dialog
// while that is open; a plug-in without an editor gets no window. The windows go when the player closes.
TEST_F(VstDialogModelsTest, TheEditorWindowIsMadeOnceAndClosingItRefreshesTheSetupDialog) {
    CStandInFactory factory;
    SetVstWindowFactory(&factory);
    CNativeSoundsPlayer* player = OpenPlayer(TestPluginPath("sine-editor") + "\n" + TestPluginPath("sine") + "\n");
    ASSERT_NE(player, nullptr);
    EXPECT_FALSE(player->IsEditorVisible(0));
    ASSERT_TRUE(player->ShowEditor(0));
    ASSERT_TRUE(player->ShowEditor(0));
    EXPECT_EQ(factory.log, std::vector<std::string>{"editor made"});
    EXPECT_TRUE(player->IsEditorVisible(0));
    EXPECT_FALSE(player->ShowEditor(1)) << "no editor declared";
    EXPECT_FALSE(player->ShowEditor(2)) << "past the list";
    EXPECT_FALSE(player->HideEditor(1));

    CRefreshCounter setupDialog;
    CNativePlaybackSetupModel model(m_rig.List());
    model.Select(0);
    EXPECT_EQ(model.Buttons(player).editorCaption, TVstSetupButtons::kStrHideEditor);
    ASSERT_TRUE(player->HideEditor(0));  // the close box hides it, then tells the player
    factory.Listener()->OnVstWindowClosed();
    EXPECT_EQ(setupDialog.refreshes, 0) << "no set-up dialog open";
    SetOpenVstSetupDialog(&setupDialog);
    factory.Listener()->OnVstWindowClosed();
    EXPECT_EQ(setupDialog.refreshes, 1);
    EXPECT_EQ(model.Buttons(player).editorCaption, TVstSetupButtons::kStrShowEditor);

    // Parameters: for an index past the list the dialog shows no plug-in.
    ASSERT_TRUE(player->ShowParameters(0));
    EXPECT_TRUE(player->AreParametersVisible(0));
    EXPECT_EQ(model.Buttons(player).parametersCaption, TVstSetupButtons::kStrHideParameters);
    ASSERT_TRUE(player->ShowParameters(5));
    EXPECT_EQ(factory.log.back(), "parameters made for none");
    EXPECT_TRUE(player->Close());
    EXPECT_FALSE(player->IsEditorVisible(0));
    EXPECT_FALSE(player->AreParametersVisible(0));
    EXPECT_EQ(std::count(factory.log.begin(), factory.log.end(), "parameters deleted"), 2);
}

// A plug-in automating a parameter from its open editor moves that parameter's row in its parameter dialog; one
// without an open editor window moves nothing.
TEST_F(VstDialogModelsTest, AutomationFromAnOpenEditorReachesTheParameterDialog) {
    void* probe = ::dlopen(TestPluginPath("sine-editor").c_str(), RTLD_NOW);
    ASSERT_NE(probe, nullptr);
    using TAsk = vst::TIntPtr (*)(std::int32_t, std::int32_t, vst::TIntPtr, void*, float);
    const auto ask = reinterpret_cast<TAsk>(::dlsym(probe, "SineAskHost"));
    ASSERT_NE(ask, nullptr);
    CStandInFactory factory;
    SetVstWindowFactory(&factory);
    CNativeSoundsPlayer* player = OpenPlayer(TestPluginPath("sine-editor") + "\n");
    ASSERT_NE(player, nullptr);
    ASSERT_TRUE(player->ShowParameters(0));
    EXPECT_EQ(ask(vst::kHostAutomate, 1, 0, nullptr, 0.75f), 1);
    EXPECT_EQ(factory.log.back(), "parameters made") << "no editor open: nothing moves";
    ASSERT_TRUE(player->ShowEditor(0));
    EXPECT_EQ(ask(vst::kHostAutomate, 1, 0, nullptr, 0.75f), 1);
    EXPECT_EQ(factory.log.back(), "parameters parameter 1 0.75");
    EXPECT_TRUE(player->Close());
    ::dlclose(probe);
}

}  // namespace
}  // namespace corv
