/*
 * Builds a document's preference pages and its settings set by issuing declarations to an
 * IPropertiesOwner. The calls work like a cursor: a set is opened, then a page, a group and an
 * item, and the controls that follow attach to that item, so their order is part of the meaning.
 * The preferences are put together from text symbols, the shared default pages and playback, in
 * the order the dialog lists them. Items on the shared pages are declared with the registry flag
 * on; the text, playback and settings items have it off and start from the defaults given here.
 */
#include "properties/DocumentPropertyDeclarations.h"

#include "base/StringTable.h"
#include "properties/IPropertiesOwner.h"
#include "properties/PropertyIds.h"

namespace corv {
namespace {

// Ids for GetString. Page and group captions are kept as ids and looked up when the dialog is
// filled, while check box and button captions are looked up at the moment of declaration.
constexpr int kStrScoreSymbols = 53001;
constexpr int kStrSystems = 53002;
constexpr int kStrPlayback = 53017;
constexpr int kStrTextSymbols = 54005;
constexpr int kStrPageNumbers = 54019;
constexpr int kStrGraceNotes = 90760;
constexpr int kStrTimeSignature = 90761;
constexpr int kStrSwing = 90762;
constexpr int kStrRandomizer = 90763;
constexpr int kStrPartNames = 90764;
constexpr int kStrMeasureNumbers = 90765;
constexpr int kStrClefs = 90766;
constexpr int kStrLyric = 90767;
constexpr int kStrCrossStaffVoicing = 90768;
constexpr int kStrEditing = 90769;
constexpr int kStrTriplet = 90770;
constexpr int kStrOctavas = 90771;
constexpr int kStrOverlapMode = 90772;
constexpr int kStrRehearsalMarks = 90773;
constexpr int kStrSwingPairs = 90774;
constexpr int kStrRandomize = 90775;
constexpr int kStrNumberFirstMeasure = 90776;
constexpr int kStrMinimizeReformatting = 90777;
constexpr int kStrRhythmicErrors = 90778;
constexpr int kStrAutoTuplets = 90779;
constexpr int kStrInsideBracket = 90780;
constexpr int kStrOverlapNotes = 90781;
constexpr int kStrTextStyles = 90782;
constexpr int kStrDocumentPreferences = 54016;

constexpr int kCmdTextStyles = 33212;

// One row of the "Text symbols" page: a text kind's font face, bold, italic, underline and size.
struct TTextSymbolRow {
    // The bottom of the row's ordinary controls is `bottom`; `listBottom` is used for the face's
    // combo box alone, since Windows counts the opened list in a combo box's height.
    const char* name;
    std::int32_t top, bottom, listBottom;
    // Also the base for the row's other ids: the three style flags and the size are found by
    // adding the kPropTextGroup offsets to it.
    std::int32_t faceId;
    const char* face;
    bool bold, italic;
};

// Rows are 30 apart and start at 30, clear of the headers that end at 29. The last ends at 230, or
// 250 with the group's inset of 20, inside the box of height 260. An eighth row would reach 280,
// so the box and the button below it would have to move.
constexpr TTextSymbolRow kTextSymbolRows[] = {
    {"Multimeasure rests", 30, 50, 230, kPropFontMultimeasureRests, "Times New Roman", true, true},
    {"Tuplets", 60, 80, 260, kPropFontTuplets, "Times New Roman", true, true},
    {"Dynamics", 90, 110, 290, kPropFontDynamics, "Times New Roman", true, true},
    {"Coda markings", 120, 140, 320, kPropFontCodaMarkings, "Times New Roman", true, true},
    {"Tempo", 150, 170, 350, kPropFontTempo, "Times New Roman", true, true},
    {"Expression", 180, 200, 350, kPropFontExpression, "Times New Roman", false, true},
    {"Measure numbers", 210, 230, 320, kPropFontMeasureNumbers, "Arial", false, false},
};

// Each table row becomes five items: the face, three style flags and the size. Every item is
// followed directly by its own control, because a control attaches to the item declared last.
void DeclareTextSymbols(IPropertiesOwner& doc, const std::vector<std::string>& fontFaces) {
    doc.BeginPage(kStrTextSymbols);
    doc.BeginGroup(kStrTextSymbols, 0, 0, 500, 260);
    bool headersDone = false;
    for (const auto& row : kTextSymbolRows) {
        // Has to come before the header labels: with no current item, AddControl would discard
        // them.
        doc.AddString(row.faceId, false, row.face);
        if (!headersDone) {
            // The column headers hang on the first item; they show no value.
            doc.AddLabelText("Font name:", {120, 0, 280, 29}, kBindNone);
            doc.AddLabelText("Bold", {280, 0, 330, 29}, kBindNone);
            doc.AddLabelText("Italic", {330, 0, 370, 29}, kBindNone);
            doc.AddLabelText("Underline", {370, 0, 430, 29}, kBindNone);
            doc.AddLabelText("Size (in %)", {430, 0, 487, 29}, kBindNone);
            headersDone = true;
        }
        doc.AddLabelText(row.name, {0, row.top, 120, row.bottom}, kBindNone);
        doc.AddComboStrings(fontFaces, {120, row.top, 280, row.listBottom}, kBindMain, true);
        // The third flag is underline, which has no column in the table and starts off for every
        // row.
        const bool flags[] = {row.bold, row.italic, false};
        const std::int32_t lefts[] = {290, 340, 390};
        for (int i = 0; i < 3; ++i) {
            // Bold, italic and underline must have consecutive ids in this order, since i is
            // simply added to the bold offset.
            doc.AddBool(row.faceId + kPropTextGroupBold + i, false, flags[i]);
            doc.AddCheckBox(0, {lefts[i], row.top, lefts[i] + 40, row.bottom}, kBindMain);
        }
        // The size is a percentage, 100 by default. The limits 10 and 300 are handed to the
        // up-down control beside the edit.
        doc.AddInt(row.faceId + kPropTextGroupSize, false, 100);
        doc.AddEdit({430, row.top, 490, row.bottom}, kBindMain, EPropertyAuxKind::Spin, 10, 300);
    }
    // A command item exists to carry the button. In the document's stream its record is the id
    // alone, with no value.
    doc.AddCommand(0x2064, kCmdTextStyles);
    // Control positions may lie outside the group's rectangle: 280 plus the inset of 20 puts this
    // button 300 below the group's top, under the box of height 260.
    doc.AddButton(kStrTextStyles, {330, 280, 490, 300}, kBindMain);
}

void DeclarePlayback(IPropertiesOwner& doc) {
    doc.BeginPage(kStrPlayback);
    doc.BeginGroup(kStrGraceNotes, 0, 0, 500, 50);
    doc.AddInt(0x2080, false, 1);
    doc.AddLabelText("Sound grace notes:", {0, 0, 200, 20}, kBindNone);
    doc.AddComboStrings({"On the Beat (Accaciatura)", "Before the Beat"}, {200, 0, 450, 300}, kBindMain, false);

    // Group rectangles are measured on the page, but control rectangles start again from each
    // group's inner origin. The combo box declared at top 0 here therefore stands 55 lower than
    // the one at top 0 in the group above.
    doc.BeginGroup(kStrTimeSignature, 0, 55, 500, 105);
    doc.AddInt(kPropPlayAsWritten, false, 0);
    doc.AddLabelText("Lock to Time Signature:", {0, 0, 200, 20}, kBindNone);
    doc.AddComboStrings({"Lock to Time Signature", "Play all measures as written"}, {200, 0, 450, 300}, kBindMain,
                        false);

    doc.BeginGroup(kStrSwing, 0, 110, 500, 160);
    doc.AddBool(0x2082, false, false);
    doc.AddCheckBox(kStrSwingPairs, {0, 0, 400, 20}, kBindMain);

    doc.BeginGroup(kStrRandomizer, 0, 165, 500, 260);
    doc.AddBool(0x2083, false, false);
    doc.AddCheckBox(kStrRandomize, {0, 0, 300, 20}, kBindMain);
    // AddSlider takes the rectangle by pointer because it is optional, and copies it into the
    // control, so a local is enough.
    const TPropertyRect startLabel{455, 25, 480, 45};
    doc.AddInt(0x2084, false, 5);
    doc.AddLabelText("Start time:", {0, 25, 200, 45}, kBindNone);
    doc.AddSlider({200, 25, 450, 45}, 1, 50, kBindMain, true, &startLabel, "%d%%");
    const TPropertyRect velocityLabel{455, 50, 480, 70};
    // The id 0x2085 is skipped on purpose of the layout: the value label of slider 0x2084 takes it
    // as its window id. The label of this slider takes 0x2087 in the same way.
    doc.AddInt(0x2086, false, 15);
    doc.AddLabelText("Velocity:", {0, 50, 200, 70}, kBindNone);
    doc.AddSlider({200, 50, 450, 70}, 1, 50, kBindMain, true, &velocityLabel, "%d%%");
}

// A labelled drop-down bound to a registry int.
void AddChoice(IPropertiesOwner& store, std::int32_t id, std::int32_t defaultValue, const char* label,
               const TPropertyRect& labelRect, std::vector<std::string> choices, const TPropertyRect& listRect) {
    // The item comes first so that the label and the list attach to it. If the id is already in
    // the set, the item is refused and both controls are dropped with it.
    store.AddInt(id, true, defaultValue);
    store.AddLabelText(label, labelRect, kBindNone);
    store.AddComboStrings(std::move(choices), listRect, kBindMain, false);
}

}  // namespace

// Adds to whichever set the store is currently building, so the caller must have opened one;
// otherwise the calls have no effect. A changed id or default here applies to every store that
// runs this function.
void DeclareDocumentDefaults(IPropertiesOwner& store, const std::vector<std::string>& fontFaces) {
    store.BeginPage(kStrSystems);
    store.BeginGroup(kStrPartNames, 0, 0, 500, 50);
    AddChoice(store, kPropShowPartNames, 3, "Show part names:", {0, 0, 175, 20},
              {"Names and abbreviations", "Names only", "Abbreviations only", "Abbreviate only 1st system",
               "Part numbers", "Don't show"},
              {180, 0, 480, 270});
    store.BeginGroup(kStrMeasureNumbers, 0, 55, 250, 155);
    store.AddBool(0x2031, true, true);
    store.AddCheckBox(kStrNumberFirstMeasure, {0, 0, 230, 20}, kBindMain);
    store.AddInt(kPropStartingBarNumber, true, 1);
    store.AddLabelText("Starting number", {0, 25, 85, 40}, kBindNone);
    // Without an auxiliary kind no up-down control is made, so the limits of 0 and 0 are not used
    // for a window.
    store.AddEdit({90, 20, 130, 40}, kBindMain, EPropertyAuxKind::None, 0, 0);
    AddChoice(store, 0x2033, 2, "Appearance", {0, 45, 85, 60}, {"None", "Every staff", "Every measure"},
              {90, 45, 230, 270});
    // Groups can stand side by side: this one starts at 255, leaving 5 after the group that ends
    // at 250, and shares its top of 55.
    store.BeginGroup(kStrClefs, 255, 55, 500, 105);
    AddChoice(store, 0x203E, 0, "Show clefs", {0, 0, 85, 15}, {"in all systems.", "in first system only."},
              {90, 0, 230, 270});
    store.BeginGroup(kStrLyric, 0, 160, 250, 210);
    AddChoice(store, 0x2037, 0, "Lyric Appearance", {0, 0, 85, 15}, {"Show and Print", "Don't show or print"},
              {90, 0, 230, 270});
    store.BeginGroup(kStrCrossStaffVoicing, 255, 160, 500, 210);
    AddChoice(store, kPropCrossStaffLineStyle, 0, "Line style:", {0, 0, 85, 15}, {"Solid", "Dotted"},
              {90, 0, 230, 270});
    store.BeginGroup(kStrEditing, 0, 270, 500, 365);
    store.AddBool(0x203B, true, true);
    store.AddCheckBox(kStrMinimizeReformatting, {0, 0, 300, 20}, kBindMain);
    store.AddBool(0x203C, true, true);
    store.AddCheckBox(kStrRhythmicErrors, {0, 25, 300, 45}, kBindMain);
    store.AddBool(0x203D, true, true);
    store.AddCheckBox(kStrAutoTuplets, {0, 50, 300, 65}, kBindMain);

    // Positions start over on a new page, since the windows of different categories are shown one
    // category at a time.
    store.BeginPage(kStrScoreSymbols);
    store.BeginGroup(kStrTriplet, 0, 0, 250, 80);
    AddChoice(store, 0x2010, 0, "Triplet Angle", {0, 0, 100, 20}, {"Flat", "Beamed", "Round", "None"},
              {110, 0, 230, 270});
    store.AddBool(0x2011, true, false);
    store.AddCheckBox(kStrInsideBracket, {0, 30, 200, 50}, kBindMain);
    store.BeginGroup(kStrOctavas, 0, 90, 250, 160);
    store.AddString(kPropTripletFontFace, true, "Times New Roman");
    store.AddLabelText("Font name:", {0, 0, 90, 20}, kBindNone);
    store.AddComboStrings(fontFaces, {100, 0, 230, 260}, kBindMain, true);
    store.AddInt(kPropTripletFontSize, true, 100);
    store.AddLabelText("Size (in %)", {0, 25, 90, 45}, kBindNone);
    store.AddEdit({100, 25, 200, 45}, kBindMain, EPropertyAuxKind::Spin, 10, 300);
    store.BeginGroup(kStrOverlapMode, 260, 0, 500, 50);
    store.AddBool(kPropOverlapNotes, true, true);
    store.AddCheckBox(kStrOverlapNotes, {0, 0, 200, 20}, kBindMain);
    store.BeginGroup(kStrRehearsalMarks, 260, 60, 500, 110);
    AddChoice(store, 0x2020, 0, "Symbol type:", {0, 0, 100, 20}, {"Numbers", "Letters"}, {110, 0, 220, 270});

    store.BeginPage(kStrPageNumbers);
    store.BeginGroup(kStrPageNumbers, 0, 0, 350, 140);
    AddChoice(store, kPropPageNumbersShown, 2, "Show:", {0, 0, 150, 20}, {"All pages", "Without first page", "None"},
              {160, 0, 330, 270});
    AddChoice(store, kPropPageNumbersAcross, 2, "Horizontal position:", {0, 30, 150, 50},
              {"Left", "Right", "Middle", "Inside", "Outside"}, {160, 30, 330, 300});
    AddChoice(store, kPropPageNumbersAtBottom, 1, "Vertical position:", {0, 60, 150, 80}, {"Top", "Bottom"},
              {160, 60, 330, 300});
    // The beginning page number goes from 1 to 10000 in the up-down control and starts at 1 when
    // nothing else is stored.
    store.AddInt(kPropFirstPageNumber, true, 1);
    store.AddLabelText("Set beginning page number:", {0, 90, 150, 110}, kBindNone);
    store.AddEdit({160, 90, 330, 110}, kBindMain, EPropertyAuxKind::Spin, 1, 10000);
}

void DeclareDocumentPreferences(IPropertiesOwner& document, const std::vector<std::string>& fontFaces) {
    // The set must exist before the caption and the pages, which are ignored without one.
    // Auto-save is off, so a setter changes this document's value and leaves the stored defaults
    // for other documents alone.
    document.NewPreferenceSet(false);
    document.SetPreferencesCaption(std::string(GetString(kStrDocumentPreferences)));
    DeclareTextSymbols(document, fontFaces);
    DeclareDocumentDefaults(document, fontFaces);
    DeclarePlayback(document);
}

void DeclareDocumentSettings(IPropertiesOwner& document) {
    // Moves the declarer to the settings set, so any item declared after this lands there and not
    // in the preferences. No page or group is opened, because the setting has no controls. Its
    // default of 2 is the same as that of the appearance item 0x2033.
    document.NewSettingsSet(false);
    document.AddInt(0x206B, false, 2);
}

}  // namespace corv
