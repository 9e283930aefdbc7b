#pragma once
// The rules of the two automatic drum track dialogs without their windows. The Automatic Drum Track dialog lists
// the drum styles found on disk and edits a score's drum track list (the measures each style plays over); the
// Generate dialog turns the percussion notes of some bars of a MIDI model into a new drum style.

#include <cstdint>
#include <string>
#include <vector>

namespace corv {

class CDataFolders;
class CDrumData;
class CDrumTrackList;
class CMidi;
class CMidiTrack;

// One style file as the style list shows it.
struct TDrumStyleRow {
    std::string name;
    int beats = 0;
    int measures = 0;
    int kind = 0;

    bool operator==(const TDrumStyleRow&) const = default;
};

// The ".cvd" files of the "Style" folder of the user's data folder, then of the program's, each read header only
// (a damaged file shows with the header values read so far).
std::vector<TDrumStyleRow> ListDrumStyleFiles(const CDataFolders& folders);
// The rows the list shows: most beats per measure first, then names in descending order; of two rows with one
// name only the first in that order stays.
std::vector<TDrumStyleRow> SortedDrumStyleRows(std::vector<TDrumStyleRow> rows);
// A column-header sort: columns 0 (name) and 1 (kind name) compare upper-cased texts, 2 (beats) and 3 (measures)
// numbers. Negative, 0 or positive.
int CompareDrumStyleColumns(const TDrumStyleRow& a, const TDrumStyleRow& b, int column);
// The texts of a row's four columns.
std::vector<std::string> DrumStyleColumnTexts(const TDrumStyleRow& row);

// "%u" for a part without name, else "%u: %s", numbered from 1.
std::vector<std::string> DrumTrackPartLabels(const std::vector<std::string>& partNames);

// What the range controls show for the list's selection. Begin and End are 1-based.
struct TDrumRangeControls {
    bool beginEnabled = false;  // false also hides the Begin edit
    bool endEnabled = false;    // false also hides the End edit
    int beginLowest = 1;
    int beginHighest = 1;
    int endLowest = 1;
    int endHighest = 1;
    int begin = 1;
    int end = 1;
    bool swapPreviousEnabled = false;
    bool swapNextEnabled = false;
};
TDrumRangeControls DrumRangeControlsOf(const CDrumTrackList& list);

// Begin of the selected entry changed to `begin` (1-based): the entry starts there (its end moves along when it
// would end before), a next entry it now reaches starts after it; the list is normalised without silent entries
// and the entry starting there is selected.
void ChangeDrumEntryBegin(CDrumTrackList& list, int begin);
// End of the selected entry changed to `end` (1-based): the entry ends there; when it grew, the next entry
// starts after it. Normalised without silent entries; the selection stays on its row.
void ChangeDrumEntryEnd(CDrumTrackList& list, int end);
// Selects the entry that starts at the measure (0-based); false when none does.
bool SelectDrumEntryStartingAt(CDrumTrackList& list, std::int32_t measure);

// The Generate dialog's bars: the source's bar count (the model's measures for all tracks, else the bars of the
// track's part), and the beginning and length (1-based) kept inside it.
int DrumSourceBarCount(const CMidi& midi, const CMidiTrack* track);
struct TDrumGenerateRange {
    int beginning = 1;
    int length = 1;
};
TDrumGenerateRange ClampDrumGenerateRange(int barCount, TDrumGenerateRange range);

// Walks the bars of the range of the track (all tracks merged by time when null) and adds every percussion
// note that does not continue a tie to `style` as a drum event, timed in beats of its bar; the style takes the
// first bar's beats and is at least `length` bars long. False when there is no such note (the style then has no
// events).
bool GenerateDrumStyle(CMidi& midi, CMidiTrack* track, TDrumGenerateRange range, CDrumData& style);

// The Generate dialog's messages.
constexpr const char* kDrumStyleNameMissing = "Please enter name for new style.";
constexpr const char* kDrumStyleExists = "Style exist!\nOverwrite previous style definition?";
constexpr const char* kDrumStyleNoEvents =
    "There aren't drum events in selected region. Please correct your selection.";
constexpr const char* kDrumStyleUnsafeName =
    "A style name cannot hold a path separator or \"..\". Please enter another name.";

}  // namespace corv
