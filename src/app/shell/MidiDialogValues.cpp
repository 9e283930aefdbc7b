/*
 * Turns what a user types, scrolls or clicks in the MIDI dialogs into values within the model's
 * limits. Counts and percentages go through CommitCountText and ScrollStepValue; positions are
 * parsed from text, kept raw while typing and snapped when the box is left. The selection ties its
 * range to its tracks: a change to one goes through AfterRangeChange or AfterTracksChange, which
 * adjusts the other, before Apply hands both to the tracks. Play range measures count from 1 here
 * and from 0 in the model.
 */
#include "app/shell/MidiDialogValues.h"

#include <algorithm>
#include <cctype>
#include <cstdint>

#include "app/shell/MidiViewGeometry.h"
#include "midi/CMidi.h"
#include "midi/CMidiMetaEvent.h"
#include "midi/CMidiPart.h"
#include "midi/CMidiSystem.h"
#include "midi/CMidiTempo.h"
#include "midi/CMidiTrack.h"

namespace corv {

int ScrollStepValue(EScrollStep step, int value, int min, int max, int thumb) {
    switch (step) {
        case EScrollStep::LineUp:
            value -= 1;
            break;
        case EScrollStep::LineDown:
            value += 1;
            break;
        case EScrollStep::PageUp:
            value -= 10;
            break;
        case EScrollStep::PageDown:
            value += 10;
            break;
        case EScrollStep::Top:
            value = min;
            break;
        case EScrollStep::Bottom:
            value = max;
            break;
        case EScrollStep::Thumb:
            value = thumb;
            break;
    }
    // The inner max keeps std::clamp's bounds in order when max is below min; the result is then
    // min. Paging down from 95 with a maximum of 100 gives 100.
    return std::clamp(value, min, std::max(min, max));
}

// Empty text passes, which lets the box be cleared before typing; digits that are all zeros do
// not, so "00" is refused and "05" accepted.
bool IsAcceptableCountText(const std::string& text) {
    if (!std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c) != 0; }))
        return false;
    return text.empty() || text.find_first_not_of('0') != std::string::npos;
}

// Reads the leading digits only, so "12a" gives 12, and "0" is raised to 1. Text that doesn't
// start with a digit gives no value. The cap inside the loop keeps long input from overflowing.
std::optional<int> CommitCountText(const std::string& text) {
    if (text.empty() || !std::isdigit(static_cast<unsigned char>(text.front())))
        return std::nullopt;
    long long value = 0;
    for (const char c : text) {
        if (!std::isdigit(static_cast<unsigned char>(c)))
            break;
        value = std::min<long long>(value * 10 + (c - '0'), 1000000);
    }
    return std::max<int>(1, static_cast<int>(value));
}

// Play range.

TMidiPlayRange TMidiPlayRange::FromModel(const CMidi& midi) {
    TMidiPlayRange range;
    range.maximum = std::max<int>(1, midi.GetMeasureCount());
    if (midi.IsWholePiece()) {
        range.from = 1;
        range.to = range.maximum;
    } else {
        // Model measures 4 to 30 in a piece of 20 become 5 to 20; the lower bound of the second
        // clamp keeps `to` from falling below `from`.
        range.from = std::clamp<int>(midi.GetPlayRangeFirst() + 1, 1, range.maximum);
        range.to = std::clamp<int>(midi.GetPlayRangeLast() + 1, range.from, range.maximum);
    }
    range.loop = midi.IsLoop();
    return range;
}

bool TMidiPlayRange::IsValid() const {
    return from >= minimum && from <= maximum && to >= from && to <= maximum;
}

bool TMidiPlayRange::Apply(CMidi& midi) const {
    if (!IsValid())
        return false;
    // The third argument tells whether the range spans the whole piece: 1 to 20 of 20 goes out as
    // 0, 19 and true.
    midi.SetPlayRange(from - 1, to - 1, from == 1 && to == maximum, loop);
    return true;
}

// Selection.

CMidiSelectionValues::CMidiSelectionValues(CMidi& midi, std::int32_t snapStep)
    : m_midi(midi), m_step(std::max<std::int32_t>(1, snapStep)) {
    m_max = std::max<std::int32_t>(0, midi.GetLength());
    // m_tracks and m_selected share their indices, and Apply uses the track pointers again, so the
    // piece must keep these tracks until then.
    for (CMidiTrack* track = midi.GetNextTrack(nullptr); track; track = midi.GetNextTrack(track)) {
        m_tracks.push_back(track);
        m_selected.push_back(track->HasSelection());
    }
    m_channels.assign(16, false);
}

std::string CMidiSelectionValues::FormatPosition(std::int32_t tick) const {
    return tick < 0 || m_midi.GetPartCount() == 0 ? std::string() : m_midi.FormatTime(tick);
}

std::int32_t CMidiSelectionValues::Parse(const std::string& text) const {
    return m_midi.GetPartCount() == 0 ? 0 : m_midi.ParseTime(text);
}

std::int32_t CMidiSelectionValues::Snap(std::int32_t tick, std::int32_t alternative) const {
    return SnapToGrid(tick, alternative, m_step);
}

std::int32_t CMidiSelectionValues::Clamp(std::int32_t tick) const {
    return std::clamp(tick, m_min, m_max);
}

// Takes the tick as parsed, without snapping or clamping, so a half-typed position isn't altered;
// LeaveFrom does that once the box is left. A `from` at or beyond `to` counts as an empty range
// and deselects the tracks.
bool CMidiSelectionValues::TypeFrom(const std::string& text) {
    const std::int32_t tick = Parse(text);
    if (tick < 0)
        return false;
    m_from = tick;
    AfterRangeChange();
    return true;
}

bool CMidiSelectionValues::TypeTo(const std::string& text) {
    const std::int32_t tick = Parse(text);
    if (tick < 0)
        return false;
    m_to = tick;
    AfterRangeChange();
    return true;
}

void CMidiSelectionValues::LeaveFrom(const std::string& text) {
    const std::int32_t tick = Parse(text);
    if (tick < 0)
        return;
    m_from = Clamp(Snap(tick, 0));
    // The end moved last wins: with 480 to 960, a `from` that lands on 1920 takes `to` along to
    // 1920, and the empty range then clears the tracks.
    if (m_from > m_to)
        m_to = m_from;
    AfterRangeChange();
}

void CMidiSelectionValues::LeaveTo(const std::string& text) {
    const std::int32_t tick = Parse(text);
    if (tick < 0)
        return;
    m_to = Clamp(Snap(tick, 0));
    if (m_to < m_from)
        m_from = m_to;
    AfterRangeChange();
}

void CMidiSelectionValues::StepFrom(bool up) {
    const std::int32_t old = std::max<std::int32_t>(0, m_from);
    const std::int32_t stepped = std::max<std::int32_t>(0, old + (up ? m_step : -m_step));
    m_from = Clamp(Snap(stepped, old));
    if (m_from > m_to)
        m_to = m_from;
    AfterRangeChange();
}

void CMidiSelectionValues::StepTo(bool up) {
    const std::int32_t old = std::max<std::int32_t>(0, m_to);
    const std::int32_t stepped = std::max<std::int32_t>(0, old + (up ? m_step : -m_step));
    m_to = Clamp(Snap(stepped, old));
    if (m_to < m_from)
        m_from = m_to;
    AfterRangeChange();
}

// Adjusts the tracks to the range and leaves the range alone. A range with some length and no
// selected track selects them all, an empty range deselects them, and otherwise a partial choice
// of tracks stays.
void CMidiSelectionValues::AfterRangeChange() {
    m_whole = m_from == m_min && m_to == m_max;
    const bool anySelected = std::find(m_selected.begin(), m_selected.end(), true) != m_selected.end();
    const bool empty = m_from >= m_to;
    if (!empty && !anySelected)
        std::fill(m_selected.begin(), m_selected.end(), true);
    else if (empty && anySelected)
        std::fill(m_selected.begin(), m_selected.end(), false);
    m_allTracks = !m_selected.empty() && std::find(m_selected.begin(), m_selected.end(), false) == m_selected.end();
}

void CMidiSelectionValues::ClickWholeRange(bool checked) {
    m_from = m_min;
    m_to = checked ? m_max : m_min;
    AfterRangeChange();
}

// The counterpart of AfterRangeChange: here the tracks stay and the range gives way. Selecting a
// track over an empty range brings the whole piece, and deselecting the last one pulls `to` back
// to `from`.
void CMidiSelectionValues::AfterTracksChange() {
    const bool anySelected = std::find(m_selected.begin(), m_selected.end(), true) != m_selected.end();
    const bool empty = m_from >= m_to;
    if (anySelected && empty) {
        m_from = m_min;
        m_to = m_max;
        m_whole = true;
    } else if (!anySelected && !empty) {
        m_to = m_from;
        m_whole = false;
    }
    m_allTracks = !m_selected.empty() && std::find(m_selected.begin(), m_selected.end(), false) == m_selected.end();
}

void CMidiSelectionValues::SetTrackSelected(int index, bool selected) {
    if (index < 0 || index >= static_cast<int>(m_selected.size()))
        return;
    m_selected[static_cast<std::size_t>(index)] = selected;
    AfterTracksChange();
}

void CMidiSelectionValues::ClickAllTracks(bool checked) {
    std::fill(m_selected.begin(), m_selected.end(), checked);
    AfterTracksChange();
}

void CMidiSelectionValues::ClickAllChannels(bool checked) {
    m_allChannels = checked;
    std::fill(m_channels.begin(), m_channels.end(), false);
    // Channel 1 goes on so that unchecking the box doesn't leave an empty choice, which Apply
    // would take as all channels again.
    if (!checked)
        m_channels[0] = true;
}

void CMidiSelectionValues::SetChannelSelected(int index, bool selected) {
    if (index < 0 || index >= static_cast<int>(m_channels.size()))
        return;
    m_channels[static_cast<std::size_t>(index)] = selected;
    if (std::find(m_channels.begin(), m_channels.end(), true) == m_channels.end())
        m_allChannels = true;
}

void CMidiSelectionValues::Apply() {
    m_midi.DeselectAll(true);
    if (m_whole) {
        m_from = m_min;
        m_to = m_max;
    }
    // Bit i stands for channel i + 1: channels 1 and 10 give 0x0201. No channel chosen means the
    // same as all, a mask of ones.
    std::uint32_t mask = 0;
    for (std::size_t i = 0; i < m_channels.size(); ++i)
        if (m_channels[i])
            mask |= 1u << i;
    if (m_allChannels || mask == 0)
        mask = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < m_tracks.size(); ++i) {
        if (!m_allTracks && !m_selected[i])
            continue;
        if (m_whole)
            m_tracks[i]->SelectWholeRange();
        else
            m_tracks[i]->SelectRange(m_from, m_to, mask);
    }
}

// System.

TMidiSystemValues TMidiSystemValues::FromSystem(const CMidiSystem& system) {
    TMidiSystemValues values;
    values.numeratorIndex = std::clamp<int>(system.GetNumerator(), 1, 32) - 1;
    values.denominatorIndex = 0;
    // The exponent of the denominator is its index: 8 gives 3. A denominator that is not a power
    // of two from 1 to 64 leaves index 0.
    for (int i = 0; i <= 6; ++i)
        if ((1 << i) == system.GetDenominator())
            values.denominatorIndex = i;
    if (const CMidiMetaKeySignature* key = system.GetKeySignature(0)) {
        values.keyIndex = std::clamp(key->GetKey() + 7, 0, 14);
        values.mode = key->GetMode() != 0 ? 1 : 0;
    }
    const CMidi* midi = system.GetMidi();
    const CMidiTempo* tempo = midi ? midi->FindTempoAt(system.GetStartTick()) : nullptr;
    if (!tempo && midi)
        tempo = midi->GetDefaultTempo();
    values.tempo = tempo ? tempo->GetBpm() : 0;
    // The limits are 20 and 300 unless the tempo lies outside them: 12 lowers the minimum to 12,
    // 400 raises the maximum to 400.
    values.tempoMin = std::min(20, std::max(values.tempo, 0));
    values.tempoMax = std::max(300, values.tempo);
    return values;
}

bool TMidiSystemValues::LeaveTempo(const std::string& text) {
    const std::optional<int> value = CommitCountText(text);
    if (!value)
        return false;
    tempo = *value;
    tempoMin = std::min(tempoMin, tempo);
    tempoMax = std::max(tempoMax, tempo);
    return true;
}

TMidiTrackButtons MidiTrackDialogButtons(const CMidiTrack& track) {
    TMidiTrackButtons buttons;
    const CMidi* midi = track.GetMidi();
    // A format 0 MIDI file holds a single track, so no new one is offered there.
    buttons.newTrack = midi && midi->GetFileFormat() != 0;
    buttons.pianoRoll = !track.IsConductor();
    return buttons;
}

// Velocity and duration.

namespace {

bool LeavePercent(const std::string& text, int& value, int& max) {
    const std::optional<int> typed = CommitCountText(text);
    if (!typed)
        return false;
    value = *typed;
    // Typing past the limit raises it instead of cutting the value: 250 with a limit of 200 makes
    // both 250. A smaller value later doesn't lower it again.
    max = std::max(max, value);
    return true;
}

}  // namespace

bool TMidiVelocityDurationValues::LeaveVelocity(const std::string& text) {
    return LeavePercent(text, velocityPercent, velocityMax);
}

bool TMidiVelocityDurationValues::LeaveDuration(const std::string& text) {
    return LeavePercent(text, durationPercent, durationMax);
}

void TMidiVelocityDurationValues::ScrollVelocity(EScrollStep step, int thumb) {
    // The scroll range begins at 0, but a percentage stays at least 1, so jumping to the top gives
    // 1.
    velocityPercent = std::max(1, ScrollStepValue(step, velocityPercent, 0, velocityMax, thumb));
}

void TMidiVelocityDurationValues::ScrollDuration(EScrollStep step, int thumb) {
    durationPercent = std::max(1, ScrollStepValue(step, durationPercent, 0, durationMax, thumb));
}

// Paste Special.

CMidiPasteValues::CMidiPasteValues(const CMidiPart& part, std::int32_t position, int track, std::int32_t snapStep)
    : m_part(part),
      m_initial(std::max<std::int32_t>(0, position)),
      m_position(m_initial),
      m_snapStep(std::max<std::int32_t>(0, snapStep)) {
    // Each slot gets a caption, an empty one when it has no track, so an index into m_captions is
    // also a slot number.
    const int count = part.GetTrackCount(false);
    for (int slot = 0; slot < count; ++slot) {
        const CMidiTrack* each = part.GetTrack(slot);
        m_captions.push_back(each ? each->GetCaption(true) : std::string());
    }
    m_track = std::clamp(track, 0, std::max(0, count - 1));
}

std::string CMidiPasteValues::FormatPosition(std::int32_t tick) const {
    return m_part.FormatTime(std::max<std::int32_t>(0, tick));
}

bool CMidiPasteValues::IsAcceptableCount(const std::string& text) {
    return !text.empty() && IsAcceptableCountText(text);
}

bool CMidiPasteValues::LeaveCount(const std::string& text) {
    if (!IsAcceptableCount(text))
        return false;
    m_count = std::clamp(CommitCountText(text).value_or(1), 1, kMaxCount);
    return true;
}

void CMidiPasteValues::StepCount(bool up) {
    m_count = std::clamp(m_count + (up ? 1 : -1), 1, kMaxCount);
}

std::int32_t CMidiPasteValues::Snap(std::int32_t tick) const {
    return m_snapStep > 0 ? SnapToGrid(tick, m_initial, m_snapStep) : tick;
}

bool CMidiPasteValues::TypePosition(const std::string& text) {
    const std::int32_t tick = m_part.ParseTime(text);
    if (tick < 0)
        return false;
    m_position = tick;
    return true;
}

bool CMidiPasteValues::LeavePosition(const std::string& text) {
    const std::int32_t tick = m_part.ParseTime(text);
    if (tick < 0)
        return false;
    m_position = Snap(tick);
    return true;
}

void CMidiPasteValues::StepPosition(bool up) {
    const CMidi* midi = m_part.GetMidi();
    // Without a snap step the piece's division is the step, or 1 when there is no piece.
    const std::int32_t step = m_snapStep > 0 ? m_snapStep : std::max<std::int32_t>(1, midi ? midi->GetDivision() : 1);
    // The sum is made in 64 bits, so stepping up near the top of the 32-bit range can't overflow
    // before the clamp; 480 down from 100 gives 0.
    const std::int64_t moved = static_cast<std::int64_t>(m_position) + (up ? step : -step);
    m_position = Snap(static_cast<std::int32_t>(std::clamp<std::int64_t>(moved, 0, INT32_MAX)));
}

void CMidiPasteValues::SetMode(int mode) {
    m_mode = std::clamp(mode, kModeMerge, kModeNewTracks);
}

void CMidiPasteValues::SetOption(int option) {
    m_option = option != 0 ? 1 : 0;
}

void CMidiPasteValues::SetTrack(int track) {
    // An index outside the list leaves the earlier choice in place.
    if (track >= 0 && track < static_cast<int>(m_captions.size()))
        m_track = track;
}

}  // namespace corv
