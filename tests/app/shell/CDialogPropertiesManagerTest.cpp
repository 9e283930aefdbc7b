/*
 * Drives the preferences dialog manager with no real windows: a fake control set stores window
 * state as records, and a services stub notes the manager's requests. The fixture declares the
 * program's preferences over a settings file in a temporary folder, and a manager opened on them
 * builds its windows in the fake. A test then changes a control record, calls the handler a window
 * message would have reached, and compares three layers: control contents, the items' edit copies,
 * and their applied values. Setting a control in the fake raises no notification, so handlers must
 * be called by hand after the change.
 */
#include "app/shell/CDialogPropertiesManager.h"

#include "base/StringTable.h"
#include "properties/AppPropertyDeclarations.h"
#include "properties/CIniSettingsStore.h"
#include "properties/IPropertiesOwner.h"
#include "properties/IPropertyDialogControls.h"
#include "properties/TLogFont.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <map>

namespace corv {
namespace {

// The dialog's windows as plain records: what a window holds and whether it is shown and enabled.
class CFakeControls : public IPropertyDialogControls {
public:
    // `made` keeps the creation request as it was, while the other fields hold the state that
    // later calls change. `shown` starts false, so a window counts as visible only after
    // ShowWindow.
    struct TWindow {
        TDialogWindow made;
        bool shown = false;
        bool enabled = true;
        bool checked = false;
        int selection = -1;
        int position = 0;
        std::string text;
        std::vector<std::string> entries;
    };

    // The category list must be there before the manager creates anything, and it has to survive
    // DestroyWindows, so it is kept apart from the created windows.
    CFakeControls() { m_fixed[CDialogPropertiesManager::kIdCategoryList] = TWindow{}; }

    // The returned handle is the window's index in `windows`. It stays good until DestroyWindows
    // empties the vector, after which numbering starts at 0 again.
    int CreateWindow(const TDialogWindow& window) override {
        TWindow made;
        made.made = window;
        made.text = window.text;
        made.entries = window.entries;
        windows.push_back(made);
        return static_cast<int>(windows.size()) - 1;
    }
    // `at` throws for a handle outside the vector, so use of a handle from before DestroyWindows
    // can show up as a test failure.
    void ShowWindow(int handle, bool show) override { windows.at(static_cast<std::size_t>(handle)).shown = show; }
    void DestroyWindows() override { windows.clear(); }
    bool HasControl(int id) const override { return Find(id) != nullptr; }
    std::string GetText(int id) const override { return Find(id) ? Find(id)->text : std::string(); }
    void SetText(int id, const std::string& text) override {
        if (TWindow* window = Find(id))
            window->text = text;
    }
    bool GetCheck(int id) const override { return Find(id) && Find(id)->checked; }
    void SetCheck(int id, bool checked) override {
        if (TWindow* window = Find(id))
            window->checked = checked;
    }
    int GetSelection(int id) const override { return Find(id) ? Find(id)->selection : -1; }
    // An index outside the entries becomes -1, no selection. With entries a, b and c, index 2 is
    // kept and 3 gives -1, so entries have to be added before one is selected.
    void SetSelection(int id, int index) override {
        if (TWindow* window = Find(id))
            window->selection = index >= 0 && index < static_cast<int>(window->entries.size()) ? index : -1;
    }
    std::vector<std::string> GetEntries(int id) const override {
        return Find(id) ? Find(id)->entries : std::vector<std::string>{};
    }
    void AddEntry(int id, const std::string& text) override {
        if (TWindow* window = Find(id))
            window->entries.push_back(text);
    }
    int GetPosition(int id) const override { return Find(id) ? Find(id)->position : 0; }
    void SetPosition(int id, int position) override {
        if (TWindow* window = Find(id))
            window->position = position;
    }
    // For an unknown id both outputs keep the caller's values, so the caller has to initialise
    // them.
    void GetRange(int id, int& minimum, int& maximum) const override {
        if (const TWindow* window = Find(id)) {
            minimum = window->made.rangeMinimum;
            maximum = window->made.rangeMaximum;
        }
    }
    void Enable(int id, bool enable) override {
        if (TWindow* window = Find(id))
            window->enabled = enable;
    }
    bool IsEnabled(int id) const override { return Find(id) && Find(id)->enabled; }
    void SetFocus(int id) override { focus = id; }
    void PaintValueDisplay(int id, const TValueDisplay& display) override { displays[id] = display; }

    // The user checks one radio button of a group: the others of its run go off.
    void ClickRadio(int id) {
        // Three ids on either side cover a run of up to four buttons, wherever in it the clicked
        // one stands. Clicking 0x73 visits 0x70 to 0x76, and the kind check passes over the edits
        // and spins there. Buttons of a second group within that distance would be cleared too.
        for (int other = id - 3; other <= id + 3; ++other)
            if (TWindow* window = Find(other); window && window->made.kind == EDialogWindowKind::RadioButton)
                window->checked = other == id;
    }
    // Hands out a writable record from a const method, because the const getters and the setters
    // share it. Fixed controls are looked up first, and group boxes are skipped, so an id leads to
    // a control that holds a value. A pointer into `windows` is lost when another window is
    // created or all are destroyed.
    TWindow* Find(int id) const {
        if (auto fixed = m_fixed.find(id); fixed != m_fixed.end())
            return &fixed->second;
        for (TWindow& window : windows)
            if (window.made.id == id && window.made.kind != EDialogWindowKind::GroupBox)
                return &window;
        return nullptr;
    }

    // Mutable because Find is const yet returns a pointer through which the setters write.
    mutable std::vector<TWindow> windows;
    std::map<int, TValueDisplay> displays;
    int focus = 0;

private:
    mutable std::map<int, TWindow> m_fixed;
};

// Stands in for message boxes, choosers and the command handler. Font and plug-in choices act as
// cancelled, the colour choice succeeds with a fixed value, and the printer choice returns
// whatever the test put in `printer`.
class CRecordingServices : public IPreferencesDialogServices {
public:
    // Keeps the flag, not just a count, so a test can tell a rejected whole number (true) from a
    // rejected decimal one (false).
    void ShowNumberError(bool integer) override { errors.push_back(integer); }
    bool ChooseFont(TLogFont&) override { return false; }
    bool ChooseColour(std::uint32_t& colour) override {
        colour = 0x123456;
        return true;
    }
    std::optional<std::string> ChoosePdfPrinter() override { return printer; }
    std::optional<std::string> ChoosePlugInFile(const std::string&) override { return std::nullopt; }
    // The command is noted before the callback runs. The callback takes the place of the program's
    // own handler and may change preferences while the manager is still inside its button
    // handling.
    void SendCommand(int commandId) override {
        commands.push_back(commandId);
        if (onCommand)
            onCommand(commandId);
    }
    void AfterApply() override { ++applied; }
    void EndDialog(int result) override { ended = result; }

    std::vector<bool> errors;
    std::vector<int> commands;
    std::function<void(int)> onCommand;
    std::optional<std::string> printer;
    int applied = 0;
    // Stays 0 until EndDialog passes a button id, so 0 in a test means that the dialog is still
    // open.
    int ended = 0;
};

// The program's preferences as start-up declares them, over a settings file of the test's own.
class CDialogPropertiesManagerTest : public testing::Test {
protected:
    // The edit copies are what the dialog displays, so SyncAll(false) runs after the declarations
    // to fill them from the current values.
    CDialogPropertiesManagerTest() : store(folder / "settings.ini"), app(&store) {
        DeclarePreferencesPages(app, TAppDeclarationInputs{});
        app.PreferenceSet()->SyncAll(false);
    }

    // The manager works on the fixture's controls and services, so it must not outlive the test. A
    // caption id of -1 asks for no particular page.
    std::unique_ptr<CDialogPropertiesManager> Open(int captionId = -1, bool reload = false) {
        auto manager = std::make_unique<CDialogPropertiesManager>(*app.PreferenceSet(), controls, services, &store,
                                                                  reload, captionId);
        manager->OnInitDialog(183, 45);
        return manager;
    }
    // Takes the expected captions from the declared set itself, in its order, so a renamed or
    // added page needs no change here.
    std::vector<std::string> CategoryCaptions() const {
        std::vector<std::string> captions;
        for (const auto& [index, category] : app.PreferenceSet()->Categories())
            captions.emplace_back(GetString(category->GetCaptionId()));
        return captions;
    }
    // A caption that is not found gives the number of pages, one past the last index, which the
    // fake list turns into -1 when it is selected. The captions are held in one local vector
    // because both iterators must come from the same container.
    int CategoryIndex(const std::string& caption) const {
        const auto captions = CategoryCaptions();
        return static_cast<int>(std::find(captions.begin(), captions.end(), caption) - captions.begin());
    }
    // Setting the selection alone tells the manager nothing; the second call plays the list's
    // change notification.
    void Select(int index, CDialogPropertiesManager& manager) {
        controls.SetSelection(CDialogPropertiesManager::kIdCategoryList, index);
        manager.OnCategoryChanged();
    }

    // Members are constructed in this order and destroyed in reverse. The store needs the folder
    // for its file, and `app` is given a pointer to the store, so these three must keep their
    // places.
    test::CTempFolder folder;
    CIniSettingsStore store;
    IPropertiesOwner app;
    CFakeControls controls;
    CRecordingServices services;
};

TEST_F(CDialogPropertiesManagerTest, BuildsEveryDeclaredPageAndControlAndShowsOnePageAtATime) {
    const auto manager = Open();
    EXPECT_EQ(controls.GetEntries(CDialogPropertiesManager::kIdCategoryList), CategoryCaptions());
    // A lower bound, so that pages can be added without touching the test.
    EXPECT_GE(CategoryCaptions().size(), 9u);
    EXPECT_EQ(controls.GetSelection(CDialogPropertiesManager::kIdCategoryList), 0);
    EXPECT_EQ(manager->BannerText(), CategoryCaptions().front());
    // Every item with a main control has its window; edits with spins have the spin at id + 1.
    for (const auto& [id, item] : app.PreferenceSet()->Items()) {
        if (item->GetMainControlType() == EPropertyControlType::None)
            continue;
        EXPECT_TRUE(controls.HasControl(id)) << std::hex << id;
        for (const CPropertyControl& control : item->Controls()) {
            if (control.auxKind == EPropertyAuxKind::Spin) {
                EXPECT_EQ(controls.Find(id + 1)->made.kind, EDialogWindowKind::Spin) << std::hex << id;
            }
        }
    }
    // The zoom calibration's reference line is a value display at id + 0x4000, painted filled.
    ASSERT_TRUE(controls.displays.count(0x31 + 0x4000));
    EXPECT_TRUE(controls.displays[0x31 + 0x4000].fill);
    // Only the first page's windows are shown; another page replaces them.
    const auto shownIds = [&] {
        // Walks the records directly instead of going through Find, so that visible group boxes
        // are counted as well.
        std::vector<int> ids;
        for (const auto& window : controls.windows)
            if (window.shown)
                ids.push_back(window.made.id);
        return ids;
    };
    EXPECT_FALSE(shownIds().empty());
    // Find must return a record here, so windows of pages not on view have to exist already and
    // merely be hidden.
    EXPECT_FALSE(controls.Find(0x70)->shown);
    Select(CategoryIndex("Autosave"), *manager);
    EXPECT_TRUE(controls.Find(0x70)->shown);
    EXPECT_TRUE(controls.Find(0x75)->shown);
    EXPECT_FALSE(controls.Find(0x43)->shown);
}

TEST_F(CDialogPropertiesManagerTest, InitialCaptionSelectsItsPageAndAnUnknownOneTheFirst) {
    // Should the PDF page's caption be missing, its expected index would be the page count, which
    // the fake list cannot hold as a selection, so that row would fail instead of passing by
    // accident.
    const struct {
        const char* name;
        int captionId;
        int expected;
    } cases[] = {
        {"none", -1, 0},
        {"the PDF page", 90708, CategoryIndex("DIZ-PDF")},
        {"a caption of no page", 57344, 0},
    };
    for (const auto& row : cases) {
        // New controls for each row, so a selection left by the row before cannot satisfy the next
        // one.
        CFakeControls fresh;
        CDialogPropertiesManager manager(*app.PreferenceSet(), fresh, services, &store, false, row.captionId);
        manager.OnInitDialog(0, 0);
        EXPECT_EQ(fresh.GetSelection(CDialogPropertiesManager::kIdCategoryList), row.expected) << row.name;
    }
}

TEST_F(CDialogPropertiesManagerTest, ExchangeMovesEveryControlTypeBothWays) {
    // One item per row of the exchange table, declared as the program declares its pages.
    IPropertiesOwner owner;
    owner.NewPreferenceSet(false);
    owner.BeginPage(90700);
    owner.BeginGroup(90700, 0, 0, 400, 400);
    owner.AddBool(0x10, false, true);
    owner.AddCheckBox(90700, {0, 0, 100, 20}, kBindMain);
    owner.AddInt(0x20, false, 2);
    // Three buttons share one integer item, each standing for one value. Their ids run on from the
    // item's: 0x20 is value 0, 0x21 is 1 and 0x22 is 2, so the declared value 2 checks 0x22.
    for (int value = 0; value < 3; ++value)
        owner.AddRadioButton(90700, {0, 20 * value, 100, 20 * value + 20}, kBindMain, value);
    owner.AddDouble(0x30, false, 4.25);
    owner.AddEdit({0, 0, 60, 20}, kBindMain, EPropertyAuxKind::None, 0, 100);
    owner.AddInt(0x40, false, 7);
    // The spin takes the id after its edit, 0x41. Its range of 1 to 10 limits stepping, not what
    // may be typed, as the -3 below shows.
    owner.AddEdit({0, 0, 60, 20}, kBindMain, EPropertyAuxKind::Spin, 1, 10);
    owner.AddString(0x50, false, "words");
    owner.AddEdit({0, 0, 60, 20}, kBindMain, EPropertyAuxKind::None, 0, 0);
    owner.AddInt(0x60, false, 1);
    owner.AddComboStrings({"a", "b", "c"}, {0, 0, 60, 20}, kBindMain, false);
    // A drop-down bound to a string exchanges the entry's text, where the integer one above
    // exchanges its index. The text "b" therefore selects index 1.
    owner.AddString(0x70, false, "b");
    owner.AddComboStrings({"a", "b", "c"}, {0, 0, 60, 20}, kBindMain, false);
    owner.AddInt(0x80, false, 30);
    const TPropertyRect labelRect{0, 0, 40, 20};
    owner.AddSlider({0, 0, 100, 20}, 1, 50, kBindMain, true, &labelRect, "%d%%");
    CPropertySet& set = *owner.PreferenceSet();
    set.SyncAll(false);
    // No settings store is passed: this test stops at the edit copies and does not press Apply.
    CDialogPropertiesManager manager(set, controls, services, nullptr, false, -1);
    manager.OnInitDialog(0, 0);

    EXPECT_TRUE(controls.GetCheck(0x10));
    EXPECT_TRUE(controls.GetCheck(0x22));
    EXPECT_FALSE(controls.GetCheck(0x20));
    EXPECT_EQ(controls.GetText(0x30), "4.25");
    EXPECT_EQ(controls.GetText(0x40), "7");
    EXPECT_EQ(controls.GetPosition(0x41), 7) << "the spin follows its edit";
    EXPECT_EQ(controls.GetText(0x50), "words");
    EXPECT_EQ(controls.GetSelection(0x60), 1);
    EXPECT_EQ(controls.GetSelection(0x70), 1);
    EXPECT_EQ(controls.GetPosition(0x80), 30);
    EXPECT_EQ(controls.GetText(0x81), "30%") << "the slider's value label";

    controls.SetCheck(0x10, false);
    controls.ClickRadio(0x21);
    // The blanks around the number must be accepted, giving 2.5.
    controls.SetText(0x30, " 2.5 ");
    controls.SetText(0x40, "-3");
    controls.SetText(0x50, "other words");
    controls.SetSelection(0x60, 2);
    controls.SetSelection(0x70, 0);
    controls.SetPosition(0x80, 12);
    // A moved slider does not refresh its label by itself in the fake, so the update is called as
    // the scroll message would do it.
    EXPECT_TRUE(manager.UpdateSliderLabel(0x80));
    EXPECT_EQ(controls.GetText(0x81), "12%");
    ASSERT_TRUE(manager.DoDataExchange(true));
    // Find returns the base item, and each cast below must name the type the id was declared with,
    // since static_cast checks nothing at run time.
    const auto edit = [&](std::int32_t id) { return set.Find(id); };
    EXPECT_FALSE(static_cast<CPropertyItem_bool*>(edit(0x10))->GetEdit());
    EXPECT_EQ(static_cast<CPropertyItem_int*>(edit(0x20))->GetEdit(), 1);
    EXPECT_DOUBLE_EQ(static_cast<CPropertyItem_double*>(edit(0x30))->GetEdit(), 2.5);
    EXPECT_EQ(static_cast<CPropertyItem_int*>(edit(0x40))->GetEdit(), -3);
    EXPECT_EQ(static_cast<CPropertyItem_string*>(edit(0x50))->GetEdit(), "other words");
    EXPECT_EQ(static_cast<CPropertyItem_int*>(edit(0x60))->GetEdit(), 2);
    EXPECT_EQ(static_cast<CPropertyItem_string*>(edit(0x70))->GetEdit(), "a");
    EXPECT_EQ(static_cast<CPropertyItem_int*>(edit(0x80))->GetEdit(), 12);
    EXPECT_TRUE(static_cast<CPropertyItem_bool*>(edit(0x10))->GetValue()) << "values wait for Apply";

    // A drop-down string that matches no entry selects none.
    static_cast<CPropertyItem_string*>(edit(0x70))->SetEdit("z");
    // The false direction copies edit copies to controls, the reverse of the exchange above.
    manager.DoDataExchange(false);
    EXPECT_EQ(controls.GetSelection(0x70), -1);
}

TEST_F(CDialogPropertiesManagerTest, ApplyWritesTheSettingsFileAndABadNumberAppliesNothing) {
    const auto manager = Open();
    // Two fields changed before the bad one (ids below it) and one after.
    controls.SetCheck(0x41, !controls.GetCheck(0x41));
    // Item 0x30 comes before the bad 0x31. If fields were stored while being read, this change
    // would already have reached its edit copy when the error is found.
    controls.SetSelection(0x30, 1);
    controls.SetText(0x31, "4,3x");
    controls.SetText(0x74, "12");
    const bool before41 = app.GetPrefBool(0x41);
    // The numbers have to be checked before anything is stored: one bad field stops the whole
    // apply, and the focus goes to that field.
    manager->OnButton(CDialogPropertiesManager::kIdOk);
    EXPECT_EQ(services.ended, 0) << "OK stays open";
    EXPECT_EQ(services.errors, std::vector<bool>{false});
    EXPECT_EQ(controls.focus, 0x31);
    EXPECT_EQ(app.GetPrefBool(0x41), before41);
    EXPECT_EQ(app.GetPrefInt(0x30), 0);
    EXPECT_EQ(app.GetPrefInt(0x74), 10);
    EXPECT_EQ(static_cast<CPropertyItem_int*>(app.PreferenceSet()->Find(0x30))->GetEdit(), 0)
        << "nor are the edit copies changed";
    // Settings are named by the item's id in hexadecimal without a prefix, so item 0x30 is stored
    // as "30".
    EXPECT_FALSE(store.ReadNumber(kSettingsSection, "30").has_value());

    // Only the bad text is corrected. The other three changes are still in the controls, and this
    // Apply has to pick them up.
    controls.SetText(0x31, "10.92");
    manager->OnButton(CDialogPropertiesManager::kIdApply);
    EXPECT_EQ(app.GetPrefBool(0x41), !before41);
    EXPECT_EQ(app.GetPrefInt(0x30), 1);
    EXPECT_DOUBLE_EQ(app.GetPrefDouble(0x31), 10.92);
    EXPECT_EQ(app.GetPrefInt(0x74), 12);
    EXPECT_EQ(services.applied, 1);
    // A second store opened on the same file shows that the values reached the disk and not just
    // the first store's memory.
    CIniSettingsStore reread(folder / "settings.ini");
    EXPECT_EQ(reread.ReadNumber(kSettingsSection, "30"), 1u);
    EXPECT_EQ(reread.ReadNumber(kSettingsSection, "74"), 12u);
}

TEST_F(CDialogPropertiesManagerTest, RestoreDefaultThenCancelChangesNothing) {
    // 45 differs from the declared default of 10, so the text shows which of the two the dialog
    // displays. The sync brings 45 into the edit copies before the dialog opens.
    app.SetPrefInt(0x74, 45);
    app.PreferenceSet()->SyncAll(false);
    const auto manager = Open();
    EXPECT_EQ(controls.GetText(0x74), "45");
    manager->OnButton(CDialogPropertiesManager::kIdRestoreDefault);
    EXPECT_EQ(controls.GetText(0x74), "10") << "the declared default";
    manager->OnButton(CDialogPropertiesManager::kIdCancel);
    EXPECT_EQ(services.ended, CDialogPropertiesManager::kIdCancel);
    EXPECT_EQ(app.GetPrefInt(0x74), 45);
}

TEST_F(CDialogPropertiesManagerTest, RestoreDefaultOfDocumentPreferencesShowsTheStoredValues) {
    // A document's set does not save itself; its "Restore default" reads what the program keeps under the ids.
    store.WriteNumber(kSettingsSection, "2032", 5);
    IPropertiesOwner document(&store);
    document.NewPreferenceSet(false);
    document.BeginPage(90700);
    document.BeginGroup(90700, 0, 0, 300, 100);
    // Three different numbers for one id tell the sources apart: 1 is the default, 5 is in the
    // settings file and 3 is the document's own value.
    document.AddInt(0x2032, false, 1);
    document.AddEdit({0, 0, 60, 20}, kBindMain, EPropertyAuxKind::None, 0, 0);
    document.AddInt(0x2033, false, 8);
    document.AddEdit({0, 30, 60, 50}, kBindMain, EPropertyAuxKind::None, 0, 0);
    document.SetPrefInt(0x2032, 3);
    document.PreferenceSet()->SyncAll(false);
    // Reload is true here, unlike in Open, and the manager is given the program's store, from
    // which Restore default takes the 5.
    CDialogPropertiesManager manager(*document.PreferenceSet(), controls, services, &store, true, -1);
    manager.OnInitDialog(0, 0);
    EXPECT_EQ(controls.GetText(0x2032), "3");
    manager.OnButton(CDialogPropertiesManager::kIdRestoreDefault);
    EXPECT_EQ(controls.GetText(0x2032), "5") << "stored under the same id";
    EXPECT_EQ(controls.GetText(0x2033), "8") << "nothing stored: the default";
    manager.OnButton(CDialogPropertiesManager::kIdCancel);
    EXPECT_EQ(document.GetPrefInt(0x2032), 3);
}

TEST_F(CDialogPropertiesManagerTest, UnitsChangeConvertsTheCalibrationBothWays) {
    const auto manager = Open();
    EXPECT_EQ(controls.GetText(0x31), "4.3");
    controls.SetSelection(0x30, 1);
    // Going one way 4.3 x 2.54 = 10.922 is shown as 10.92; coming back 10.92 / 2.54 = 4.299 is
    // shown as 4.30. The text therefore gains a second decimal on the round trip.
    manager->OnSpecialControlChanged();
    EXPECT_EQ(controls.GetText(0x31), "10.92");
    controls.SetSelection(0x30, 0);
    manager->OnSpecialControlChanged();
    EXPECT_EQ(controls.GetText(0x31), "4.30");
}

TEST_F(CDialogPropertiesManagerTest, AutosaveRuleEnablesTheCountsItUses) {
    const auto manager = Open();
    // Reads the counts together with their spins: 0x74 with 0x75, then 0x76 with 0x77. A pair has
    // to be enabled or disabled as one.
    const auto enabled = [&] {
        return std::vector<bool>{controls.IsEnabled(0x74), controls.IsEnabled(0x75), controls.IsEnabled(0x76),
                                 controls.IsEnabled(0x77)};
    };
    EXPECT_EQ(enabled(), (std::vector<bool>{true, true, true, true})) << "declared rule: what is first";
    controls.ClickRadio(0x73);
    manager->OnSpecialControlChanged();
    EXPECT_EQ(enabled(), (std::vector<bool>{false, false, false, false})) << "never";
    controls.ClickRadio(0x70);
    manager->OnSpecialControlChanged();
    EXPECT_EQ(enabled(), (std::vector<bool>{true, true, false, false})) << "every n minutes";
    controls.ClickRadio(0x72);
    manager->OnSpecialControlChanged();
    EXPECT_EQ(enabled(), (std::vector<bool>{true, true, true, true})) << "what is first";
}

TEST_F(CDialogPropertiesManagerTest, SpinStopsAtItsRange) {
    const auto manager = Open();
    // Points into the window vector, so it holds only while no further window is created.
    const CFakeControls::TWindow* spin = controls.Find(0x75);
    ASSERT_NE(spin, nullptr);
    EXPECT_EQ(spin->made.rangeMaximum, 100);
    controls.SetText(0x74, "99");
    // The fake does not link a spin to its edit, so text and position are both set to 99 to start
    // from a consistent state.
    controls.SetPosition(0x75, 99);
    manager->OnSpinDelta(0x75, 1);
    EXPECT_EQ(controls.GetText(0x74), "100");
    // One step from 99 reaches the maximum of 100. This second step would make 101 and must be
    // held at 100 in both the text and the position.
    manager->OnSpinDelta(0x75, 1);
    EXPECT_EQ(controls.GetText(0x74), "100");
    EXPECT_EQ(controls.GetPosition(0x75), 100);
}

TEST_F(CDialogPropertiesManagerTest, ChoosingAPdfPrinterSelectsOtherAndTheInstallerButtonsTheirDriver) {
    const auto manager = Open();
    services.printer = "Office PDF";
    manager->OnButton(0x2091);
    EXPECT_EQ(controls.GetSelection(0x2090), 4);
    // The chosen name appears in the value display at the button's id plus 0x4000, and becomes a
    // preference value only with Apply.
    EXPECT_EQ(controls.displays[0x2091 + 0x4000].text, "Office PDF");
    EXPECT_EQ(app.GetPrefInt(0x2090), 0) << "until Apply";
    manager->OnButton(CDialogPropertiesManager::kIdApply);
    EXPECT_EQ(app.GetPrefString(0x2091), "Office PDF");
    EXPECT_EQ(app.GetPrefInt(0x2090), 4);

    // The second driver's button: its command sets the driver, and the page shows it.
    services.onCommand = [&](int) { app.SetPrefInt(0x2090, 2); };
    // The callback sets the value to 2 while SendCommand runs, so the manager must refresh the
    // drop-down after the command returns for the selection to leave 4.
    manager->OnButton(0x2094);
    EXPECT_EQ(services.commands, std::vector<int>{33222});
    EXPECT_EQ(controls.GetSelection(0x2090), 2);
    // A click of no item's id nor aux id is ignored.
    manager->OnButton(0x7FFF);
    EXPECT_EQ(services.ended, 0);
}

}  // namespace
}  // namespace corv
