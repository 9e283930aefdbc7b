// Beam groups by metre.

#include "model/BeamGrouping.h"

#include <map>
#include <utility>

namespace corv {
namespace {

constexpr std::int32_t kWholeNote = 0x2A000;

// (denominator) -> (numerator -> beat units), and the value for numerators without their own entry.
struct TDenominatorRow {
    std::map<std::int32_t, std::int32_t> numerators;
    std::int32_t otherwise;
};

const std::map<std::int32_t, TDenominatorRow>& GroupTable() {
    static const std::map<std::int32_t, TDenominatorRow> table = {
        {2, {{}, 1}},
        {4, {{{2, 1}, {3, 1}, {4, 1}, {6, 3}}, 2}},
        {8, {{{3, 3}, {4, 2}, {6, 3}, {8, 2}, {9, 3}, {12, 3}}, 3}},
    };
    return table;
}

constexpr std::int32_t kOtherDenominators = 2;

// Appends the run as a beam when it holds two chords or more, and empties it.
void CloseRun(std::vector<std::size_t>& run, std::vector<std::vector<std::size_t>>& beams) {
    if (run.size() >= 2)
        beams.push_back(std::move(run));
    run.clear();
}

// Splits one beat group into runs of beamable chords.
void SplitGroup(std::span<const TBeamChord> chords, const std::vector<std::size_t>& group,
                std::vector<std::vector<std::size_t>>& beams) {
    std::vector<std::size_t> run;
    for (std::size_t index : group) {
        const TBeamChord& chord = chords[index];
        if (chord.durationCode < kFirstBeamableCode)
            CloseRun(run, beams);
        else if (!chord.inBeam)
            run.push_back(index);
    }
    CloseRun(run, beams);
}

}  // namespace

std::int32_t BeamGroupBeatUnits(std::int32_t numerator, std::int32_t denominator) {
    if (denominator == 0)
        denominator = numerator;
    const auto row = GroupTable().find(denominator);
    if (row == GroupTable().end())
        return kOtherDenominators;
    const auto entry = row->second.numerators.find(numerator);
    return entry == row->second.numerators.end() ? row->second.otherwise : entry->second;
}

std::int32_t BeamGroupLength(std::int32_t numerator, std::int32_t denominator) {
    const std::int32_t unit = denominator != 0 ? denominator : numerator;
    // A signature no file may hold (0/0, negative values) beams by quarters rather than dividing by nothing.
    if (unit <= 0)
        return BeamGroupLengthWithoutSignature();
    return BeamGroupBeatUnits(numerator, denominator) * (kWholeNote / unit);
}

std::int32_t BeamGroupLengthWithoutSignature() {
    return BeamGroupBeatUnits(4, 4) * (kWholeNote / 4);
}

std::vector<std::vector<std::size_t>> GroupChordsForBeams(std::span<const TBeamChord> chords,
                                                          std::int32_t groupLength) {
    std::vector<std::vector<std::size_t>> beams;
    if (chords.size() < 2 || groupLength <= 0)
        return beams;
    const auto length = static_cast<std::uint32_t>(groupLength);
    std::uint32_t current = 0;
    std::vector<std::size_t> group;
    for (std::size_t index = 0; index < chords.size(); ++index) {
        const std::uint32_t beat = static_cast<std::uint32_t>(chords[index].time) / length;
        if (beat != current) {
            current = beat;
            SplitGroup(chords, group, beams);
            group.clear();
        }
        group.push_back(index);
    }
    SplitGroup(chords, group, beams);
    return beams;
}

}  // namespace corv
