#pragma once
// Property ids that code outside their declaration reads: one name per id, used by the declaration and by every
// reader. The values are the ids stored in settings and in a document's property block, so they never change.

#include <cstdint>

namespace corv {

using TPropertyId = std::int32_t;

// Application preference, page "Tabulature": whether the rhythm (stems, beams, tuplets) of tablature staves is
// printed; off, it shows only on screen as hidden symbols.
constexpr TPropertyId kPropPrintNoteValues = 0x48;

// Application preferences, page "Units & Zoom": the display units (0 inches, 1 cm) and the length the user
// measured on screen for the calibration line, which together turn a zoom factor into the percentage shown.
constexpr TPropertyId kPrefDisplayUnits = 0x30;
constexpr TPropertyId kPrefZoomCalibration = 0x31;
// Application preference: the overlay view mode is the default view mode of a score window.
constexpr TPropertyId kPrefOverlayDefault = 0x49;
// Application setting: ask about the overlay view mode when the user closes it.
constexpr TPropertyId kSettingAskOverlay = 0x711;
// The software-instrument player's plug-in paths, one a line, each ended by a line feed; the first is the instrument.
constexpr TPropertyId kSettingVstPluginList = 0x720;
// Application preference: show the paste options dialog before a paste at a barline.
constexpr TPropertyId kPrefShowPasteDialog = 0x50;

// Application preferences, page "Score colors": the colours the score is painted with.
constexpr TPropertyId kPropColorDefault = 0x610;
constexpr TPropertyId kPropColorError = 0x611;
constexpr TPropertyId kPropColorVoice1 = 0x612;
constexpr TPropertyId kPropColorVoice2 = 0x613;
constexpr TPropertyId kPropColorVoice3 = 0x614;
constexpr TPropertyId kPropColorVoice4 = 0x615;
constexpr TPropertyId kPropColorHiddenSymbol = 0x616;
constexpr TPropertyId kPropColorHiddenVoice1 = 0x617;
constexpr TPropertyId kPropColorHiddenVoice2 = 0x618;
constexpr TPropertyId kPropColorImagePageBackground = 0x619;
constexpr TPropertyId kPropColorHiddenVoice3 = 0x61A;
constexpr TPropertyId kPropColorHiddenVoice4 = 0x61B;
constexpr TPropertyId kPropColorSelected = 0x61C;
constexpr TPropertyId kPropColorHighlighted = 0x61D;
constexpr TPropertyId kPropColorDizPageBackground = 0x61E;
constexpr TPropertyId kPropColorHighlightedVerticalEvent = 0x61F;
constexpr TPropertyId kPropColorSelectedMeasure = 0x620;
constexpr TPropertyId kPropColorMargins = 0x621;

// Document preferences: the fonts of the text symbols. Each text group keeps its face at the group's id, then
// bold (+1), italic (+2), underline (+3) and size (+4).
constexpr TPropertyId kPropTextGroupBold = 1;
constexpr TPropertyId kPropTextGroupItalic = 2;
constexpr TPropertyId kPropTextGroupUnderline = 3;
constexpr TPropertyId kPropTextGroupSize = 4;
constexpr TPropertyId kPropFontMultimeasureRests = 0x2040;
constexpr TPropertyId kPropFontTuplets = 0x2046;
constexpr TPropertyId kPropFontDynamics = 0x204C;
constexpr TPropertyId kPropFontCodaMarkings = 0x2052;
constexpr TPropertyId kPropFontTempo = 0x2058;
constexpr TPropertyId kPropFontExpression = 0x205E;
constexpr TPropertyId kPropFontMeasureNumbers = 0x2065;
// The face and size of the triplet numbers ("Score symbols").
constexpr TPropertyId kPropTripletFontFace = 0x2015;
constexpr TPropertyId kPropTripletFontSize = 0x2016;
// The guitar chord names' font: face, italic, bold and size in percent. No page declares them yet; a document
// without them reads the defaults.
constexpr TPropertyId kPropChordFontFace = 0x2005;
constexpr TPropertyId kPropChordFontItalic = 0x2006;
constexpr TPropertyId kPropChordFontBold = 0x2008;
constexpr TPropertyId kPropChordFontSize = 0x2009;
// The guitar chords' colour, the document's display mode (0 name and diagram, 1 diagram, 2 name), long kind
// names ("maj", "min") and the diagram's scale in percent.
constexpr TPropertyId kPropChordColor = 0x2001;
constexpr TPropertyId kPropChordDisplayMode = 0x2002;
constexpr TPropertyId kPropChordLongKindNames = 0x2004;
constexpr TPropertyId kPropChordDiagramScale = 0x200B;
// Document preferences, page "Systems": whether the first bar is numbered, and where bar numbers appear (0 none,
// 1 at line starts, 2 at every barline).
constexpr TPropertyId kPropNumberFirstBar = 0x2031;
constexpr TPropertyId kPropBarNumberAppearance = 0x2033;

// Document preferences, page "Score symbols": voices of one time may share a note head ("Overlap notes").
constexpr TPropertyId kPropOverlapNotes = 0x2021;
// Document preferences, page "Layout": the line joining a voice's chords across staves, 0 solid, 1 dotted.
constexpr TPropertyId kPropCrossStaffLineStyle = 0x2038;
// Document preferences, page "Layout": whether a bar whose rhythm does not add up is drawn in the error look, and
// whether clefs are repeated at every line start (0) or shown in the first system only (1).
constexpr TPropertyId kPropShowRhythmErrors = 0x203C;
constexpr TPropertyId kPropClefsFirstSystemOnly = 0x203E;

// Document preferences, page "Systems": the number of the first measure.
constexpr TPropertyId kPropStartingBarNumber = 0x2032;
// Document preferences, page "Playback": 1 plays the score as written (repeats not followed).
constexpr TPropertyId kPropPlayAsWritten = 0x2081;

// Document settings, page "Layout": how staff names and page numbers are shown.
constexpr TPropertyId kPropShowPartNames = 0x2030;        // 0 names and abbreviations .. 5 none
constexpr TPropertyId kPropPageNumbersShown = 0x2034;     // 0 all pages, 1 without the first, 2 none
constexpr TPropertyId kPropPageNumbersAcross = 0x2035;    // 0 left, 1 right, 2 middle, 3 inside, 4 outside
constexpr TPropertyId kPropPageNumbersAtBottom = 0x2036;  // 0 top, 1 bottom
constexpr TPropertyId kPropLyricAppearance = 0x2037;      // 0 show and print, 1 don't show or print
constexpr TPropertyId kPropFirstPageNumber = 0x206C;      // 1 to 10000

}  // namespace corv
