/*
 * Declares the program's preferences and settings to an IPropertiesOwner, each with its id and
 * default value. DeclarePreferencesPages opens a preference set and goes through the pages in
 * order; there CPageWriter adds a property and then its controls, keeping track of group and row
 * positions. DeclareAppProperties opens a settings set and adds values without controls, many of
 * them from the TSetting tables. Controls are added without a property id, so a property has to be
 * added before the controls that belong to it and after those of the property before.
 */
#include "properties/AppPropertyDeclarations.h"

#include <cstdio>

#include "base/StringTable.h"
#include "properties/DocumentPropertyDeclarations.h"
#include "properties/IPropertiesOwner.h"
#include "properties/PropertyIds.h"

namespace corv {
namespace {

// String-table ids. 90730 to 90746 and 90752 to 90754 are in use as well: the check box and
// installer captions are written as plain numbers in the calls below, so a new caption must not
// take one of them.
constexpr int kStrProgramPreferences = 54017;
constexpr int kStrZoomCalibrationText = 52003;
constexpr int kStrUserInterface = 90700;
constexpr int kStrPageTypePrinting = 90701;
constexpr int kStrUnitsZoom = 90702;
constexpr int kStrTabulature = 90703;
constexpr int kStrColorSettings = 90704;
constexpr int kStrMidi = 90705;
constexpr int kStrAutosave = 90706;
constexpr int kStrNotifications = 90707;
constexpr int kStrDizPdf = 90708;
constexpr int kStrPalettesOptions = 90710;
constexpr int kStrScoreEditingGroup = 90711;
constexpr int kStrStartingProgram = 90712;
constexpr int kStrRecognition = 90713;
constexpr int kStrPageTypeDefaults = 90714;
constexpr int kStrPrintingMusicXml = 90715;
constexpr int kStrDisplayUnits = 90716;
constexpr int kStrZoomCalibration = 90717;
constexpr int kStrScoreColors = 90718;
constexpr int kStrPrinting = 90719;
constexpr int kStrMidiInstrumentDefaults = 90720;
constexpr int kStrChannelColors = 90721;
constexpr int kStrSaveRule = 90722;
constexpr int kStrPartLinking = 90723;
constexpr int kStrScoreEditing = 90724;
constexpr int kStrMidiWriting = 90725;
constexpr int kStrScoreStructure = 90726;
constexpr int kStrDizToPdf = 90727;
constexpr int kStrEvery = 90747;
constexpr int kStrWhatIsFirst = 90748;
constexpr int kStrNever = 90749;
constexpr int kStrChange = 90750;
constexpr int kStrChoose = 90751;

// Red sits in the lowest byte: Rgb(255, 128, 0) is 0x0080FF. The parts are not masked, so a value
// above 255 would spill into the next colour.
constexpr std::uint32_t Rgb(std::uint32_t red, std::uint32_t green, std::uint32_t blue) {
    return red | (green << 8) | (blue << 16);
}

// Lays the program's pages out top to bottom: groups full width one under the other, one control row per
// item, label on the left and the control after it.
class CPageWriter {
public:
    static constexpr std::int32_t kRowHeight = 25;

    explicit CPageWriter(IPropertiesOwner& app) : m_app(app) {}

    // Only the group position restarts here; the row counter is reset by Group, so a page has to
    // open a group before it places rows.
    void Page(int captionId) {
        m_app.BeginPage(captionId);
        m_groupTop = 0;
    }
    // The height is fixed before the items are added, so `rows` must match the rows that follow.
    // Each group gets 25 units on top of its rows and a gap of 5 below: two rows on a new page
    // span 0 to 75, and the next group starts at 80.
    void Group(int captionId, int rows) {
        const std::int32_t bottom = m_groupTop + rows * kRowHeight + 25;
        m_app.BeginGroup(captionId, 0, m_groupTop, 500, bottom);
        m_groupTop = bottom + 5;
        m_row = 0;
    }
    // Positions count from the top of the current group, since m_groupTop is not added: row 1
    // spans 25 to 45. An explicit `row` leaves m_row out of it, for grids and for controls placed
    // beside each other; a negative one means the current row.
    TPropertyRect Row(std::int32_t left, std::int32_t right, int row = -1) const {
        const std::int32_t top = (row < 0 ? m_row : row) * kRowHeight;
        return {left, top, right, top + 20};
    }
    void NextRow() { ++m_row; }

    void CheckBox(std::int32_t id, bool defaultValue, int captionId) {
        m_app.AddBool(id, true, defaultValue);
        m_app.AddCheckBox(captionId, Row(0, 480), kBindMain);
        NextRow();
    }
    // Takes one row of the group however long the list is. The rectangle handed over includes the
    // room for the open list, so in row 0 it reaches from 0 to 170 and overlaps the rows below.
    void Choice(std::int32_t id, std::int32_t defaultValue, const char* label, std::vector<std::string> choices) {
        m_app.AddInt(id, true, defaultValue);
        m_app.AddLabelText(label, Row(0, 200), kBindNone);
        TPropertyRect list = Row(210, 480);
        list.bottom += 150;  // the open list
        m_app.AddComboStrings(std::move(choices), list, kBindMain, false);
        NextRow();
    }
    // The edit is 60 wide and the label starts 10 after it, always ending at 400. With `left` 80
    // the edit spans 80 to 140 and the label 150 to 400, which leaves space for another control at
    // the start of the row.
    void Number(std::int32_t id, std::int32_t defaultValue, std::int32_t minimum, std::int32_t maximum,
                const char* label, std::int32_t left = 0) {
        m_app.AddInt(id, true, defaultValue);
        m_app.AddEdit(Row(left, left + 60), kBindMain, EPropertyAuxKind::Spin, minimum, maximum);
        m_app.AddLabelText(label, Row(left + 70, 400), kBindNone);
        NextRow();
    }
    // A colour: its name, a "Change" button and a swatch painted with the value.
    void Colour(std::int32_t id, std::uint32_t defaultValue, const std::string& label) {
        m_app.AddDword(id, true, defaultValue);
        m_app.AddLabelText(label, Row(0, 200), kBindNone);
        m_app.AddButton(kStrChange, Row(210, 290), kBindMain);
        // The swatch has no caption of its own. It is bound for display to the property whose main
        // control is the button before it.
        m_app.AddLabel(0, Row(300, 360), kBindDisplay);
        NextRow();
    }

private:
    IPropertiesOwner& m_app;
    std::int32_t m_groupTop = 0;
    int m_row = 0;
};

struct TColour {
    std::int32_t id;
    const char* name;
    std::uint32_t rgb;
};

// In the order they are listed on the page.
constexpr TColour kScoreColours[] = {
    {kPropColorDefault, "Default color", Rgb(0, 0, 0)},
    {kPropColorError, "Error", Rgb(255, 170, 255)},
    {kPropColorVoice1, "1st voice", Rgb(0, 0, 0)},
    {kPropColorVoice2, "2nd voice", Rgb(204, 0, 0)},
    {kPropColorVoice3, "3rd voice", Rgb(0, 204, 0)},
    {kPropColorVoice4, "4th voice", Rgb(0, 0, 204)},
    {kPropColorHiddenSymbol, "Hidden symbol", Rgb(153, 153, 153)},
    {kPropColorMargins, "Margins", Rgb(128, 128, 128)},
    {kPropColorHiddenVoice1, "1st hidden voice", Rgb(153, 153, 153)},
    {kPropColorHiddenVoice2, "2nd hidden voice", Rgb(255, 153, 153)},
    {kPropColorHiddenVoice3, "3rd hidden voice", Rgb(153, 255, 153)},
    {kPropColorHiddenVoice4, "4th hidden voice", Rgb(153, 153, 255)},
    {kPropColorSelected, "Selected", Rgb(128, 128, 64)},
    {kPropColorSelectedMeasure, "Selected measure", Rgb(215, 237, 249)},
    {kPropColorHighlighted, "Highlighted", Rgb(255, 255, 0)},
    {kPropColorHighlightedVerticalEvent, "Highlighted Vert. Event", Rgb(57, 214, 255)},
    {kPropColorDizPageBackground, "DIZ page background", Rgb(255, 255, 255)},
    {kPropColorImagePageBackground, "Image page background", Rgb(255, 255, 192)},
};

// Indexed by channel counted from 0, while the labels count from 1: entry 7 is the default of
// "Channel 8", property 0x50b.
constexpr std::uint32_t kChannelColours[16] = {
    Rgb(0, 0, 0),     Rgb(255, 0, 0),   Rgb(0, 255, 0),     Rgb(0, 0, 255),     Rgb(0, 255, 255), Rgb(255, 0, 255),
    Rgb(255, 255, 0), Rgb(255, 128, 0), Rgb(128, 128, 128), Rgb(128, 0, 0),     Rgb(0, 128, 0),   Rgb(0, 0, 128),
    Rgb(0, 128, 128), Rgb(128, 0, 128), Rgb(128, 128, 0),   Rgb(192, 192, 192),
};

// Each row count equals the number of check boxes after it. With 2, 2, 1 and 3 rows the groups
// span 0 to 75, 80 to 155, 160 to 210 and 215 to 315.
void DeclareUserInterface(CPageWriter& page) {
    page.Page(kStrUserInterface);
    page.Group(kStrPalettesOptions, 2);
    page.CheckBox(0x40, true, 90730);
    page.CheckBox(0x44, true, 90731);
    page.Group(kStrScoreEditingGroup, 2);
    page.CheckBox(0x41, true, 90732);
    page.CheckBox(0x42, false, 90733);
    page.Group(kStrStartingProgram, 1);
    page.CheckBox(0x43, true, 90734);
    page.Group(kStrRecognition, 3);
    page.CheckBox(0x2039, true, 90735);
    page.CheckBox(0x203a, true, 90736);
    page.CheckBox(0x212, true, 90737);
}

void DeclarePageTypeAndUnits(CPageWriter& page, IPropertiesOwner& app) {
    page.Page(kStrPageTypePrinting);
    page.Group(kStrPageTypeDefaults, 2);
    page.Choice(0x32, 0, "Default page type", {"Letter (8.5 x 11 in.)", "A4 (210 x 297 mm)", "Legal (8.5 x 14 in.)"});
    page.Choice(0x33, 0, "Default page orientation", {"Portrait", "Landscape"});
    page.Group(kStrPrintingMusicXml, 1);
    page.CheckBox(0x34, true, 90738);

    page.Page(kStrUnitsZoom);
    page.Group(kStrDisplayUnits, 1);
    page.Choice(kPrefDisplayUnits, 0, "Page units", {"inches", "cm"});
    page.Group(kStrZoomCalibration, 4);
    // This group is laid out with fixed coordinates instead of rows. Its four rows only reserve
    // the height, 125 units, of which the edit at the bottom reaches 90.
    app.AddDouble(kPrefZoomCalibration, true, 4.3);
    // The reference line the user measures: a filled display one pixel row high.
    app.AddLabel(0, {50, 5, 450, 6}, kBindDisplay, true, Rgb(0, 0, 0));
    app.AddLabel(kStrZoomCalibrationText, {0, 15, 480, 60}, kBindNone);
    app.AddEdit({0, 70, 60, 90}, kBindMain, EPropertyAuxKind::None, 0, 100);

    page.Page(kStrTabulature);
    page.Group(kStrTabulature, 2);
    page.CheckBox(kPropPrintNoteValues, true, 90739);
    page.Number(0x46, 4, 0, 60, "TAB Number Timer (in sec.)");
}

void DeclareColours(CPageWriter& page) {
    page.Page(kStrColorSettings);
    // The row count comes from the table, so a new colour enlarges the group and moves the
    // printing group down by itself. The present 18 colours end the group at 475.
    page.Group(kStrScoreColors, static_cast<int>(std::size(kScoreColours)));
    for (const auto& colour : kScoreColours)
        page.Colour(colour.id, colour.rgb, colour.name);
    page.Group(kStrPrinting, 1);
    page.CheckBox(0x603, false, 90740);
}

// Lays out a grid whose row 0 holds the column headings and rows 1 to 4 the part counts, hence a
// group of five rows. All positions are given explicitly and the writer's row counter stays at 0
// until the channel colours, which have a group of their own.
void DeclareMidi(CPageWriter& page, IPropertiesOwner& app, const TAppDeclarationInputs& inputs) {
    page.Page(kStrMidi);
    page.Group(kStrMidiInstrumentDefaults, 5);
    // One row per number of parts in a system, one column per staff of that row.
    static constexpr std::int32_t kDefaults[4][4] = {{9}, {0, 1}, {21, 0, 1}, {66, 67, 0, 1}};
    static constexpr const char* kColumns[] = {"Top staff", "2nd staff", "3rd staff", "4th staff"};
    static constexpr const char* kRows[] = {"1 part / system", "2 parts / system", "3 parts / system",
                                            "4 parts / system"};
    // The ids run on through the triangle without gaps, 1 + 2 + 3 + 4 = 10 of them, 0x750 to
    // 0x759. Three parts, second staff is the fifth, 0x754, with default 0. Changing the loop
    // order would attach the ids to other cells.
    std::int32_t id = 0x750;
    for (int parts = 1; parts <= 4; ++parts) {
        for (int staff = 0; staff < parts; ++staff, ++id) {
            app.AddInt(id, true, kDefaults[parts - 1][staff]);
            // The headings are added once, in the first pass, after the first property and before
            // its list.
            if (id == 0x750) {
                app.AddLabelText("Staves per system", page.Row(0, 100, 0), kBindNone);
                for (int column = 0; column < 4; ++column)
                    app.AddLabelText(kColumns[column], page.Row(110 + column * 95, 200 + column * 95, 0), kBindNone);
            }
            if (staff == 0)
                app.AddLabelText(kRows[parts - 1], page.Row(0, 100, parts), kBindNone);
            // Columns are 95 apart and 90 wide, so the fourth ends at 485, inside the group's
            // width of 500. The bottom is then extended by 200 for the open list.
            TPropertyRect list = page.Row(110 + staff * 95, 200 + staff * 95, parts);
            list.bottom += 200;
            app.AddComboStrings(inputs.instrumentTemplateNames, list, kBindMain, false);
        }
    }
    page.Group(kStrChannelColors, 16);
    for (int channel = 0; channel < 16; ++channel) {
        char label[32];
        // The width of 2 pads channels 1 to 9 with a space, so those labels are as long as the
        // two-digit ones.
        std::snprintf(label, sizeof label, "Channel %2u", static_cast<unsigned>(channel + 1));
        page.Colour(0x504 + channel, kChannelColours[channel], label);
    }
}

void DeclareAutosave(CPageWriter& page, IPropertiesOwner& app) {
    page.Page(kStrAutosave);
    page.Group(kStrSaveRule, 4);
    app.AddInt(0x70, true, 2);
    // The first two choices share the caption "Every"; the number fields placed beside them,
    // minutes and actions, tell them apart.
    const int captions[] = {kStrEvery, kStrEvery, kStrWhatIsFirst, kStrNever};
    // The four buttons belong to the one property 0x70 and differ by the value each stands for;
    // its default 2 is the third button. Their rows are explicit, so the writer's row counter is
    // still 0 afterwards.
    for (int value = 0; value < 4; ++value)
        app.AddRadioButton(captions[value], page.Row(0, 70, value), kBindMain, value);
    // These two land in rows 0 and 1, to the right of the first two radio buttons, which end at
    // 70. Calling NextRow in the loop above would push them below the group.
    page.Number(0x74, 10, 1, 100, "mins", 80);
    page.Number(0x76, 30, 1, 100, "actions", 80);
}

void DeclareNotifications(CPageWriter& page) {
    page.Page(kStrNotifications);
    page.Group(kStrPartLinking, 2);
    page.Choice(0x301, 0, "When any 'prev' or 'next' button is selected",
                {"ask for applying changes", "apply changes", "discard changes"});
    page.CheckBox(0x302, true, 90741);
    page.Group(kStrScoreEditing, 3);
    page.CheckBox(kPrefShowPasteDialog, true, 90742);
    page.CheckBox(0x425, true, 90743);
    page.CheckBox(0x427, true, 90744);
    page.Group(kStrMidiWriting, 2);
    page.Choice(0x5a2, 1, "Write midi",
                {"without articulations (for notation programs)", "with articulations (for playback)"});
    page.CheckBox(0x5a3, true, 90745);
    page.Group(kStrScoreStructure, 1);
    page.CheckBox(0x51, true, 90746);
}

// Five rows: the driver choice, the printer name and three installer buttons. The default driver
// is supplied by the caller through `inputs`.
void DeclarePdf(CPageWriter& page, IPropertiesOwner& app, const TAppDeclarationInputs& inputs) {
    page.Page(kStrDizPdf);
    page.Group(kStrDizToPdf, 5);
    page.Choice(0x2090, inputs.pdfDriverDefault, "Driver for 'Save as PDF' option",
                {"None", "CutePDF", "PDF995", "PDFCreator", "Other"});
    app.AddString(0x2091, true, "");
    // Label, name display and button share one row, so the row advances once, after all three.
    app.AddLabelText("Printer name for 'other':", page.Row(0, 200), kBindNone);
    app.AddLabel(0, page.Row(210, 400), kBindDisplay);
    app.AddButton(kStrChoose, page.Row(410, 480), kBindMain);
    page.NextRow();
    static constexpr struct {
        std::int32_t id, command;
        int captionId;
    } kInstallers[] = {{0x2093, 33221, 90752}, {0x2094, 33222, 90753}, {0x2095, 33223, 90754}};
    for (const auto& installer : kInstallers) {
        // A command takes the place of a value here: the button that follows is tied to the
        // command number and nothing is stored through this call.
        app.AddCommand(installer.id, installer.command);
        app.AddButton(installer.captionId, page.Row(0, 300), kBindMain);
        page.NextRow();
    }
}

// Numeric settings in declaration order.
struct TSetting {
    std::int32_t id;
    // Selects the property type in Declare: 'b' is a bool, 'i' a signed 32-bit integer and '2' an
    // unsigned 32-bit value.
    char kind;  // 'b', 'i' or '2'
    // 64 bits wide so that one field holds negative integers such as -25 as well as the full
    // unsigned range; Declare narrows it to the type chosen by `kind`.
    std::int64_t value;
};

constexpr TSetting kSettingsCounters[] = {{0x90, 'i', 0}, {0x91, 'i', 0}, {0x92, 'i', 0}};

// The settings are split into several tables because DeclareAppProperties adds strings, unsaved
// switches and computed runs of ids between them. An entry moved to another table changes its
// place in the declaration order.
constexpr TSetting kSettingsBeforeSwitches[] = {
    {0xa0, '2', 0},   {0xb0, '2', 0x400100}, {0xb1, 'i', 0},  {0xb2, '2', 0},   {0x60, 'b', 1},        {0xe0, 'i', 0},
    {0xe1, 'i', 2},   {0xe2, 'i', 3},        {0xe6, 'i', 4},  {0xe3, 'i', 317}, {0xe4, 'i', 400},      {0xe5, 'i', 50},
    {0xc1, 'i', 0},   {0xc2, 'i', 1},        {0xc3, 'i', 1},  {0xc5, '2', 0},   {0xc4, '2', 0xCC0020}, {0xd0, '2', 406},
    {0xd1, 'i', 350}, {0xd2, 'i', -25},      {0xd5, 'i', 0},  {0xd6, 'b', 1},   {0xd7, 'b', 1},        {0xd8, 'i', 8},
    {0x201, 'i', 0},  {0x20d, 'i', 1},       {0x203, 'b', 0}, {0x205, 'b', 1},  {0x215, 'b', 1},       {0x20a, 'b', 1},
    {0x207, 'b', 0},
};

// Ids 0x407 to 0x416 are missing between 0x406 and 0x417 because the dynamics loop declares them.
constexpr TSetting kSettingsAfterSwitches[] = {
    {0x20b, 'b', 0},   {0x20c, 'i', 0},  {0x211, 'b', 0},   {0x401, 'i', 50},  {0x402, 'i', 105},
    {0x403, 'i', 25},  {0x404, 'i', 50}, {0x405, 'i', 105}, {0x417, 'i', 100}, {0x418, 'i', 150},
    {0x419, 'i', 100}, {0x41a, 'i', 35}, {0x406, 'i', 5},
};

// Tempo of the tempo words Lento to Prestissimo, ids 0x41d to 0x424.
constexpr std::int32_t kTempoWordTempos[8] = {30, 60, 90, 120, 150, 180, 210, 240};

// Ids 0x41d to 0x424 are left out here, as they come from the tempo loop.
constexpr TSetting kSettingsPlayback[] = {
    {0x41b, 'i', 100}, {0x41c, 'i', 50}, {0x42b, 'i', 0},   {0x426, 'i', 32},  {0x42c, 'i', 50}, {0x428, 'i', 30},
    {0x429, 'i', 25},  {0x42a, 'i', 50}, {0x500, 'i', 100}, {0x501, 'i', 100}, {0x502, 'i', 0},  {0x503, 'i', 1},
};

constexpr TSetting kSettingsEcho[] = {
    {0x595, 'b', 1},  {0x596, 'b', 0},   {0x597, 'b', 1},  {0x598, 'b', 1}, {0x599, 'b', 1}, {0x59a, 'i', 42},
    {0x59b, 'i', 42}, {0x59c, 'i', 120}, {0x59d, 'i', 90}, {0x59e, 'i', 0}, {0x59f, 'i', 9}, {0x5a0, 'b', 0},
    {0x5a1, 'i', 2},  {0x5a4, 'b', 0},   {0x310, 'i', 6},  {0x311, 'i', 1}, {0x312, 'i', 2}, {0x313, 'i', 0},
    {0x314, 'i', 0},  {0x315, 'i', 1},   {0x600, 'i', 0},  {0x601, 'i', 0},
};

// Any kind other than 'b' and 'i' is declared as a Dword, so a mistyped letter in a table is not
// reported.
void Declare(IPropertiesOwner& app, const TSetting& setting) {
    switch (setting.kind) {
        case 'b':
            app.AddBool(setting.id, true, setting.value != 0);
            break;
        case 'i':
            app.AddInt(setting.id, true, static_cast<std::int32_t>(setting.value));
            break;
        default:
            app.AddDword(setting.id, true, static_cast<std::uint32_t>(setting.value));
            break;
    }
}

// Takes the length from the array type, so a table can grow without a count to update. The call
// inside picks the overload for a single setting.
template <std::size_t N>
void Declare(IPropertiesOwner& app, const TSetting (&settings)[N]) {
    for (const auto& setting : settings)
        Declare(app, setting);
}

}  // namespace

// The set has to be opened before anything is added to it. One writer serves all pages, since Page
// and Group reset its positions.
void DeclarePreferencesPages(IPropertiesOwner& app, const TAppDeclarationInputs& inputs) {
    app.NewPreferenceSet(true);
    app.SetPreferencesCaption(std::string(GetString(kStrProgramPreferences)));
    CPageWriter page(app);
    DeclareUserInterface(page);
    DeclarePageTypeAndUnits(page, app);
    DeclareColours(page);
    DeclareMidi(page, app, inputs);
    DeclareAutosave(page, app);
    DeclareNotifications(page);
    DeclarePdf(page, app, inputs);
    // Chosen in the score window's overlay question, not on a page.
    app.AddBool(kPrefOverlayDefault, true, false);
    // Runs last and without opening another set here, so the document defaults follow the
    // program's own pages.
    DeclareDocumentDefaults(app, inputs.fontFaces);
}

// Opens the settings set and fills it in a fixed sequence of tables, loops and single calls.
// Defaults that depend on the machine or the user, such as folders and note keys, come from
// `inputs`.
void DeclareAppProperties(IPropertiesOwner& app, const TAppDeclarationInputs& inputs) {
    app.NewSettingsSet(true);
    Declare(app, kSettingsCounters);
    app.AddString(0x93, true, "");
    Declare(app, kSettingsBeforeSwitches);
    // Switches for the current recognition run only: back to off at every start, never written.
    app.AddBool(0x208, false, false);
    // The first false is what keeps a switch from being written; the settings around it pass true
    // there.
    app.AddBool(0x209, false, false);
    Declare(app, kSettingsAfterSwitches);
    // Sixteen ids, 0x407 to 0x416. An added kind would run into 0x417, which the table before
    // already declares.
    for (int kind = 0; kind < 16; ++kind)
        app.AddInt(0x407 + kind, true, DefaultDynamicVelocity(kind));
    // Eight ids, 0x41d to 0x424; the next one, 0x425, is a check box on the notifications page.
    for (int word = 0; word < 8; ++word)
        app.AddInt(0x41d + word, true, kTempoWordTempos[word]);
    Declare(app, kSettingsPlayback);
    // One key per note from 0 to 127, ids 0x515 to 0x594, ending just before the next table's
    // 0x595. `noteKeys` must therefore have 128 entries.
    for (int note = 0; note < 128; ++note)
        app.AddDword(0x515 + note, true, inputs.noteKeys[static_cast<std::size_t>(note)]);
    Declare(app, kSettingsEcho);
    app.AddString(0x109, true, "");
    // Three separate folder settings that start out with the same value.
    for (std::int32_t id : {0x10a, 0x10b, 0x10c})
        app.AddString(id, true, inputs.documentsFolder);
    // The folder name is appended as it is, so `documentsFolder` has to end with a path separator
    // for this to be a folder inside it.
    app.AddString(0x10d, true, inputs.documentsFolder + "Corvanelle Sample Files");
    app.AddBool(kSettingAskOverlay, true, true);
    app.AddString(kSettingVstPluginList, true, inputs.vstPluginPath);
    app.AddBool(0x721, true, false);
}

// Gives the default velocity of a dynamic by its kind number. The named dynamics start at kind 3,
// so 3 gives 45 and 7 gives 85; kinds 0 to 2 give 0.
std::int32_t DefaultDynamicVelocity(int kind) {
    // ppp 45, pp 55, p 65, mp 75, mf 85, f 95, ff 105, fff 115, sf 110, sfz 110, pppp 35, ffff 125, fp 80.
    static constexpr std::int32_t kVelocities[16] = {0, 0, 0, 45, 55, 65, 75, 85, 95, 105, 115, 110, 110, 35, 125, 80};
    // A kind outside the table gets 85, the same as mf, instead of reading past the array.
    return kind >= 0 && kind < 16 ? kVelocities[kind] : 85;
}

}  // namespace corv
