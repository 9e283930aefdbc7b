/*
 * Holds the value rules behind the drum style list, the measure-range edits and the making of a
 * style from existing notes. Style rows pass from header-only file reads to a sort that drops
 * repeated names, so the order in which the folders are read matters. Range edits act on the
 * list's current selection: they turn 1-based dialog numbers into 0-based measures, change entries
 * in place, normalise and then select again, so an index taken before an edit may no longer fit.
 * Generating goes from the source's bar count to a clamped range and then to events written into
 * the caller's style.
 */
#include "app/shell/DrumTrackDialogValues.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <system_error>

#include "doctables/CDrumData.h"
#include "doctables/CDrumTrackList.h"
#include "doctables/CMidiInstrument.h"
#include "midi/CMidi.h"
#include "midi/CMidiFlatIterator.h"
#include "midi/CMidiNote.h"
#include "midi/CMidiPart.h"
#include "midi/CMidiSystem.h"
#include "midi/CMidiTrack.h"
#include "midi/CMidiTrackIterator.h"
#include "platform/CDataFolders.h"

namespace corv {

namespace {

namespace fs = std::filesystem;

// The header is all the list needs; a style file is small, a larger file is read only this far.
constexpr std::streamsize kHeaderBytes = 64;
constexpr int kPercussionChannel = 9;

std::string Upper(std::string text) {
    // The unsigned char parameter matters: toupper is undefined for the negative values a plain
    // char can hold.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

bool HasStyleExtension(const fs::path& path) {
    return Upper(path.extension().string()) == Upper(CDrumData::kExtension);
}

void ListFolder(const fs::path& folder, std::vector<TDrumStyleRow>& rows) {
    // With the error-code overloads a missing folder adds no rows instead of throwing, and a scan
    // that fails midway keeps the files found up to then.
    std::error_code error;
    if (folder.empty() || !fs::is_directory(folder / CDrumData::kStyleFolder, error))
        return;
    std::vector<fs::path> files;
    for (fs::directory_iterator it(folder / CDrumData::kStyleFolder, error), end; !error && it != end;
         it.increment(error)) {
        if (it->is_regular_file(error) && HasStyleExtension(it->path()))
            files.push_back(it->path());
    }
    // Directory order is unspecified; sorting gives the rows the same order on each run.
    std::sort(files.begin(), files.end());
    for (const fs::path& file : files) {
        CDrumData style;
        style.SetNameFromFileName(file.filename().string());
        std::ifstream in(file, std::ios::binary);
        std::vector<std::uint8_t> bytes(static_cast<std::size_t>(kHeaderBytes));
        in.read(reinterpret_cast<char*>(bytes.data()), kHeaderBytes);
        // A file shorter than the header ends the read early, and the resize drops the zero
        // padding so that only bytes really read are parsed. A file that cannot be opened gives no
        // bytes but still gets a row.
        bytes.resize(static_cast<std::size_t>(std::max<std::streamsize>(in.gcount(), 0)));
        // A damaged header leaves the values as far as they were read.
        style.LoadFromBytes(bytes, false);
        rows.push_back({style.GetName(), style.GetBeatsPerMeasure(), style.GetMeasuresPerPattern(), style.GetKind()});
    }
}

// A note of a percussion instrument, or of MIDI channel 10 (an instrument gets its percussion flag only once a
// device manager placed it; a model read from a file has not been played yet).
bool IsPercussionNote(const CMidiNote& note) {
    // When the note has an instrument, that alone decides; the channel in the status byte counts
    // only without one.
    if (const CMidiInstrument* instrument = note.GetInstrument())
        return instrument->IsPercussion() || (instrument->GetChannel() & 0x0F) == kPercussionChannel;
    return (note.GetStatusByte() & 0x0F) == kPercussionChannel;
}

// The performed length of the note and every note tied on from it.
std::int32_t TieChainLength(const CMidiNote& note) {
    // The 64-bit sum cannot overflow before the clamp, which also lifts an empty length to 1. The
    // guard ends the walk if the tie links form a loop.
    std::int64_t length = 0;
    int guard = 0;
    for (const CMidiNote* n = &note; n != nullptr && guard < 100000; n = n->GetTieNext(), ++guard)
        length += n->GetDuration();
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(length, 1, INT32_MAX));
}

// The list hands out its entries read-only; the dialog's edits change one entry's range in place on the list it
// owns, and normalise the list right after.
CDrumData& EntryToEdit(CDrumTrackList& list, int index) {
    return const_cast<CDrumData&>(list.GetAt(index));
}

}  // namespace

std::vector<TDrumStyleRow> ListDrumStyleFiles(const CDataFolders& folders) {
    std::vector<TDrumStyleRow> rows;
    ListFolder(folders.UserFolder(), rows);
    ListFolder(folders.ProgramFolder(), rows);
    return rows;
}

std::vector<TDrumStyleRow> SortedDrumStyleRows(std::vector<TDrumStyleRow> rows) {
    // Given rows in ListDrumStyleFiles order, the stable sort keeps the user's file ahead of the
    // program's when name and beats agree, and the set below then keeps the user's row. When the
    // beats differ, the folder does not count: a 4-beat "Rock" hides a 3-beat "Rock".
    std::stable_sort(rows.begin(), rows.end(), [](const TDrumStyleRow& a, const TDrumStyleRow& b) {
        return a.beats != b.beats ? a.beats > b.beats : a.name > b.name;
    });
    std::vector<TDrumStyleRow> shown;
    std::set<std::string> names;
    for (TDrumStyleRow& row : rows)
        if (names.insert(row.name).second)
            shown.push_back(std::move(row));
    return shown;
}

int CompareDrumStyleColumns(const TDrumStyleRow& a, const TDrumStyleRow& b, int column) {
    switch (column) {
        case 0:
            return Upper(a.name).compare(Upper(b.name));
        case 1:
            return Upper(GetDrumStyleKindName(a.kind)).compare(Upper(GetDrumStyleKindName(b.kind)));
        case 2:
            // Gives 1, 0 or -1 without subtracting the values themselves, which could overflow.
            return (a.beats > b.beats) - (a.beats < b.beats);
        case 3:
            return (a.measures > b.measures) - (a.measures < b.measures);
        default:
            return 0;
    }
}

std::vector<std::string> DrumStyleColumnTexts(const TDrumStyleRow& row) {
    return {row.name, GetDrumStyleKindName(row.kind), std::to_string(row.beats), std::to_string(row.measures)};
}

std::vector<std::string> DrumTrackPartLabels(const std::vector<std::string>& partNames) {
    std::vector<std::string> labels;
    for (std::size_t i = 0; i < partNames.size(); ++i)
        labels.push_back(partNames[i].empty() ? std::to_string(i + 1) : std::to_string(i + 1) + ": " + partNames[i]);
    return labels;
}

TDrumRangeControls DrumRangeControlsOf(const CDrumTrackList& list) {
    TDrumRangeControls controls;
    const int selection = list.GetSelection();
    if (selection < 0 || selection >= list.GetCount())
        return controls;
    // Set before the name check, so an entry without a name can still be swapped while its range
    // edits stay disabled.
    controls.swapPreviousEnabled = !list.IsSelectionFirst();
    controls.swapNextEnabled = !list.IsSelectionLast();
    const CDrumData& entry = list.GetAt(selection);
    if (entry.GetName().empty())
        return controls;
    const int previousStart = list.GetPreviousNamedStart();
    const int limit = list.GetNextLimit();
    controls.beginEnabled = true;
    controls.beginLowest = previousStart + 1;
    controls.beginHighest = limit + 1;
    // Measures are 0-based in the list: an entry over measures 4 to 7 shows Begin 5 and End 8,
    // with End no lower than 5.
    controls.begin = entry.GetFirstMeasure() + 1;
    // An entry that runs to the end has no last measure to edit, so the End values keep their
    // disabled defaults.
    if (entry.GetLastMeasure() != CDrumData::kToTheEnd) {
        controls.endEnabled = true;
        controls.endLowest = entry.GetFirstMeasure() + 1;
        controls.endHighest = limit + 1;
        controls.end = entry.GetLastMeasure() + 1;
    }
    return controls;
}

bool SelectDrumEntryStartingAt(CDrumTrackList& list, std::int32_t measure) {
    for (int i = 0; i < list.GetCount(); ++i)
        if (list.GetAt(i).GetFirstMeasure() == measure) {
            list.Select(i);
            return true;
        }
    return false;
}

void ChangeDrumEntryBegin(CDrumTrackList& list, int begin) {
    const int selection = list.GetSelection();
    if (selection < 0 || selection >= list.GetCount() || begin < 1)
        return;
    CDrumData& entry = EntryToEdit(list, selection);
    const std::int32_t first = begin - 1;
    entry.SetFirstMeasure(first);
    // Begin 9 on an entry ending at 0-based measure 5 makes `first` 8 and moves the end to 8,
    // leaving one measure.
    if (entry.GetLastMeasure() < first)
        entry.SetLastMeasure(first);
    if (selection + 1 < list.GetCount()) {
        CDrumData& next = EntryToEdit(list, selection + 1);
        // Here `begin` serves as a 0-based number, the measure right after `first`, so the two
        // entries no longer start together.
        if (next.GetFirstMeasure() == first)
            next.SetFirstMeasure(begin);
    }
    list.Normalise(true);
    // Normalising can shift the rows, so the entry is found again by its start measure; if none
    // starts there, nothing stays selected.
    list.Select(-1);
    SelectDrumEntryStartingAt(list, first);
}

void ChangeDrumEntryEnd(CDrumTrackList& list, int end) {
    const int selection = list.GetSelection();
    if (selection < 0 || selection >= list.GetCount() || end < 1)
        return;
    CDrumData& entry = EntryToEdit(list, selection);
    const std::int32_t last = end - 1;
    // Must be compared before the end is overwritten. End 8 gives `last` 7, and a next entry is
    // then set to start at 0-based measure 8; when the entry shrinks, the next one is not touched
    // here.
    const bool grew = last > entry.GetLastMeasure();
    entry.SetLastMeasure(last);
    if (grew && selection + 1 < list.GetCount())
        EntryToEdit(list, selection + 1).SetFirstMeasure(end);
    list.Normalise(true);
    // Normalising may leave fewer rows, so the old row number is capped at the last one; an empty
    // list gives -1, no selection.
    list.Select(std::min(selection, list.GetCount() - 1));
}

int DrumSourceBarCount(const CMidi& midi, const CMidiTrack* track) {
    if (track == nullptr)
        return std::max(0, static_cast<int>(midi.GetMeasureCount()));
    const CMidiPart* part = track->GetPart();
    // A track without a part gives 0, which ClampDrumGenerateRange treats as one bar.
    return part != nullptr ? part->GetLastMeasureNumber() : 0;
}

TDrumGenerateRange ClampDrumGenerateRange(int barCount, TDrumGenerateRange range) {
    const int bars = std::max(barCount, 1);
    range.beginning = std::clamp(range.beginning, 1, bars);
    if (range.length < 1)
        range.length = 1;
    // With 10 bars, beginning 8 and length 5, the sum 13 passes 10 and the length becomes 3, which
    // covers bars 8 to 10. Length 3 enters here too, with sum 11, and comes out unchanged.
    if (range.beginning + range.length > bars)
        range.length = bars - range.beginning + 1;
    return range;
}

bool GenerateDrumStyle(CMidi& midi, CMidiTrack* track, TDrumGenerateRange range, CDrumData& style) {
    // With all tracks merged, part 0 supplies the bars, and notes of other parts are fitted to
    // them by time.
    CMidiPart* part = track != nullptr ? track->GetPart() : midi.GetPart(0);
    if (part == nullptr || part->GetSystemCount() == 0 || range.beginning < 1 || range.length < 1)
        return false;
    const int firstIndex = range.beginning - 1;
    if (firstIndex >= part->GetSystemCount())
        return false;
    // Beginning 3 and length 4 cover indexes 2 to 5, cut to the part's last bar.
    const int lastIndex = std::min(firstIndex + range.length - 1, part->GetSystemCount() - 1);
    const CMidiSystem* firstSystem = part->GetSystem(firstIndex);
    const CMidiSystem* lastSystem = part->GetSystem(lastIndex);
    const std::int32_t windowStart = firstSystem->GetStartTick();
    const std::int32_t windowEnd = lastSystem->GetEndTime();
    const int firstMeasure = part->GetFirstMeasureNumber(firstSystem);
    style.SetBeatsPerMeasure(std::max(1, static_cast<int>(firstSystem->GetNumerator())));

    std::unique_ptr<IMidiIterator> iterator;
    if (track != nullptr)
        iterator = std::make_unique<CMidiTrackIterator>(true, track, nullptr);
    else
        iterator = std::make_unique<CMidiFlatIterator>(true, midi, false);
    iterator->Seek(0, windowStart);
    std::set<const CMidiNote*> seen;
    bool any = false;
    while (iterator->Step()) {
        // The window's end is exclusive, and stopping here relies on the iterator going forward in
        // time.
        if (iterator->GetTime(0) >= windowEnd)
            break;
        // The casts repeat the choice of iterator made above, so both tests on `track` must stay
        // in step.
        const TMidiPosition& position = track != nullptr ? static_cast<CMidiTrackIterator&>(*iterator).GetPosition()
                                                         : static_cast<CMidiFlatIterator&>(*iterator).GetPosition();
        const auto* note = dynamic_cast<const CMidiNote*>(position.event);
        // Later notes of a tie are skipped because the first note's length already covers them; a
        // chain begun before the window therefore adds nothing. The set drops a note that the
        // iterator returns more than once.
        if (note == nullptr || note->GetTiePrevious() != nullptr || !IsPercussionNote(*note) ||
            !seen.insert(note).second)
            continue;
        const std::int32_t start = note->GetTime();
        if (start < windowStart || start >= windowEnd)
            continue;
        // The bar that holds the note in the source part (a note of another part is placed by its time).
        const CMidiTrack* noteTrack = note->GetTrack();
        const CMidiSystem* system = noteTrack != nullptr && noteTrack->GetPart() == part
                                        ? iterator->GetSystem()
                                        : part->FindSystemAt(start, false);
        if (system == nullptr || system->GetPart() != part)
            system = part->FindSystemAt(start, false);
        if (system == nullptr)
            continue;
        CDrumEvent event;
        event.SetFromTicks(start - system->GetStartTick(), TieChainLength(*note), system->GetLength(),
                           std::max(1, static_cast<int>(system->GetNumerator())));
        // Counted from the first bar of the range: measure number 7 with `firstMeasure` 5 gives 2.
        event.patternMeasure =
            static_cast<std::uint16_t>(std::max(0, part->GetFirstMeasureNumber(system) - firstMeasure));
        event.key = static_cast<std::uint8_t>(note->GetKey());
        event.velocity = static_cast<std::uint8_t>(note->GetVelocity());
        style.AddEvent(event);
        any = true;
    }
    // Uses the requested length, so bars without notes at the end of the range still count, and it
    // runs even when no note was found.
    style.EnsureMeasures(range.length);
    return any;
}

}  // namespace corv
