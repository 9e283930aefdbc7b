// The editable cells of the MIDI event list: numbers, bounded numbers and their pick-list kinds, texts and
// hexadecimal data.

#include "midi/CMidiParam.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "base/StringTable.h"
#include "doctables/CInstrumentList.h"
#include "doctables/CMidiInstrument.h"
#include "doctables/InstrumentNames.h"
#include "midi/CMidi.h"
#include "midi/CMidiEvent.h"
#include "midi/CMidiMetaEvent.h"
#include "midi/CMidiNote.h"
#include "midi/CMidiProgramChange.h"
#include "midi/CMidiSystem.h"
#include "midi/CMidiTimeSignature.h"
#include "midi/CMidiTrack.h"
#include "midi/CMidiTrackEvent.h"
#include "midi/IMidiDocument.h"
#include "midi/NoteNames.h"

namespace corv {

namespace {

constexpr int kStrMajor = 44141;
constexpr int kStrMinor = 44142;

// The end index lets callers tell a typed 0 from text without a number, since both give the value
// 0.
struct TNumberRead {
    std::int32_t value = 0;
    std::size_t end = 0;  // index of the first character not read
};

// The leading number as strtol reads it (white space, sign, digits of the radix), kept to 32 bits.
TNumberRead ReadLeadingNumber(const std::string& text, int radix) {
    const char* begin = text.c_str();
    char* end = nullptr;
    errno = 0;
    const long long value = std::strtoll(begin, &end, radix);
    TNumberRead read;
    // Saturates instead of wrapping: "99999999999" gives 2147483647. Text without a leading number
    // gives value 0 and end 0.
    read.value = static_cast<std::int32_t>(std::clamp<long long>(value, std::numeric_limits<std::int32_t>::min(),
                                                                 std::numeric_limits<std::int32_t>::max()));
    read.end = static_cast<std::size_t>(end - begin);
    return read;
}

std::string FormatNumber(std::int32_t value) {
    return std::to_string(value);
}

// " 1" .. "16": the item texts of a list of values from 0.
std::string FormatListNumber(std::int32_t value) {
    char text[16];
    // One space, then the number padded to two places, so one-digit and two-digit items line up.
    // The longest unsigned value takes 12 characters with the terminator and fits the buffer.
    std::snprintf(text, sizeof text, " %2u", static_cast<unsigned>(value));
    return text;
}

}  // namespace

CMidiParam::CMidiParam(CMidiTrackEvent* event, int column, std::string label)
    : m_event(event), m_column(column), m_label(std::move(label)) {}

bool CMidiParam::Apply(COperationRecorder* recorder) {
    if (!m_event || !IsModified())
        return false;
    // The event gets the whole cell and decides whether the edit holds. Refresh follows either
    // answer, so a refused edit does not simply stay in the cell.
    const bool applied = m_event->ApplyParam(recorder, *this);
    Refresh();
    return applied;
}

void CMidiParam::Refresh() {
    // Goes through the virtual SetText, so the column text has to be in a form that the cell's own
    // kind can read. Kinds whose text does not lead back to the value override Refresh and ask the
    // event directly.
    if (m_event)
        SetText(m_event->GetColumnText(m_column, m_mode));
}

// The radix is held to 2 to 36, the range that digits and letters can write; this also keeps out
// 0, which strtoll takes as "detect the base from the prefix".
CMidiNumericParam::CMidiNumericParam(CMidiTrackEvent* event, int column, std::string label, std::int32_t value,
                                     int radix)
    : CMidiParam(event, column, std::move(label)),
      m_value(value),
      m_initial(value),
      m_radix(std::clamp(radix, 2, 36)) {}

std::string CMidiNumericParam::GetValidChars() const {
    std::string chars = "+-0123456789";
    // Radix 16 appends aAbBcCdDeEfF; radix 10 and below append nothing.
    for (int digit = 10; digit < m_radix; ++digit) {
        chars += static_cast<char>('a' + digit - 10);
        chars += static_cast<char>('A' + digit - 10);
    }
    return chars;
}

std::string CMidiNumericParam::GetText() const {
    return FormatNumber(m_value);
}

bool CMidiNumericParam::IsValidText(const std::string& text) const {
    const TNumberRead read = ReadLeadingNumber(text, m_radix);
    // A number other than 0 may have text after it ("12 x" passes), but a 0 counts only when the
    // whole text was read: "0" passes and "abc" does not. Empty text passes as well, and SetText
    // stores it as 0.
    return read.value != 0 || read.end == text.size();
}

bool CMidiNumericParam::SetText(const std::string& text) {
    const TNumberRead read = ReadLeadingNumber(text, m_radix);
    // Refuses text whose value is 0 and whose reading stopped at something other than white space,
    // such as "abc". The cast is needed because isspace is undefined for a negative char.
    if (read.value == 0 && read.end < text.size() && !std::isspace(static_cast<unsigned char>(text[read.end])))
        return false;
    SetValue(read.value);
    return true;
}

bool CMidiNumericParam::ReadListSelection(int index) {
    if (GetListItems().empty() || index < 0)
        return false;
    // Here the index is the value itself; kinds whose lists start elsewhere or run in another
    // order override this.
    SetValue(index);
    return true;
}

void CMidiNumericParam::Refresh() {
    CMidiParam::Refresh();
    // The value just read back becomes the new initial value, so later edits are compared with
    // what the event holds now.
    TakeAsInitial();
}

// A maximum below the minimum is raised to it (5 and 3 give 5 to 5), because std::clamp requires
// ordered bounds. The value is set again in the body, since the base constructor stored it before
// the bounds existed.
CMidiNumericBoundParam::CMidiNumericBoundParam(CMidiTrackEvent* event, int column, std::string label,
                                               std::int32_t value, std::int32_t minimum, std::int32_t maximum,
                                               std::int32_t displayProperty)
    : CMidiNumericParam(event, column, std::move(label), value),
      m_minimum(minimum),
      m_maximum(std::max(minimum, maximum)),
      m_displayProperty(displayProperty) {
    SetValueAndInitial(value);
}

void CMidiNumericBoundParam::SetValue(std::int32_t value) {
    CMidiNumericParam::SetValue(std::clamp(value, m_minimum, m_maximum));
}

bool CMidiNumericBoundParam::ShowsPercent() const {
    // An empty range has to stay out of percent display, because GetText divides by the range.
    // Property 0 also means plain numbers, and so does a cell that reaches no document.
    if (m_displayProperty == 0 || m_maximum == m_minimum)
        return false;
    const CMidiTrackEvent* event = GetEvent();
    const CMidi* midi = event ? event->GetMidi() : nullptr;
    IMidiDocument* document = midi ? midi->GetDocument() : nullptr;
    return document && document->GetProgramProperty(m_displayProperty, 1) == 0;
}

std::string CMidiNumericBoundParam::GetText() const {
    if (!ShowsPercent())
        return CMidiNumericParam::GetText();
    // Rounded to the nearest whole percent, halves up.
    const std::int64_t range = static_cast<std::int64_t>(m_maximum) - m_minimum;
    // 64 bits, since the distance between two 32-bit values times 100 can exceed 32 bits.
    const std::int64_t scaled = (static_cast<std::int64_t>(GetValue()) - m_minimum) * 100;
    // Adding half the divisor before the division does the rounding. In the range 0 to 127 the
    // value 64 gives (12800 + 127) / 254 = 50; in 0 to 200 the value 1, exactly half a percent,
    // gives (200 + 200) / 400 = 1.
    const std::int64_t percent = (2 * scaled + range) / (2 * range);
    return std::to_string(percent) + " %";
}

bool CMidiNumericBoundParam::SetText(const std::string& text) {
    if (!ShowsPercent())
        return CMidiNumericParam::SetText(text);
    // The reading stops at the first character that is no digit, so the " %" that GetText appends
    // does no harm.
    const std::int64_t percent = ReadLeadingNumber(text, GetRadix()).value;
    const std::int64_t range = static_cast<std::int64_t>(m_maximum) - m_minimum;
    // The division drops the fraction: 50 % of 0 to 127 is 6350 / 100 = 63. The clamp works on 64
    // bits before the value is narrowed, so 300 % (381) ends at 127.
    const std::int64_t value = m_minimum + range * percent / 100;
    SetValue(static_cast<std::int32_t>(std::clamp<std::int64_t>(value, m_minimum, m_maximum)));
    return true;
}

bool CMidiNumericBoundParam::ReadListSelection(int index) {
    const int count = static_cast<int>(GetListItems().size());
    if (index < 0 || index >= count)
        return false;
    // Items count up from the minimum: in a range of -7 to 7, index 9 is the value 2. A kind that
    // inherits this must list its items in rising order without gaps.
    SetValue(m_minimum + index);
    return true;
}

CMidiPitchParam::CMidiPitchParam(CMidiTrackEvent* event, int column, std::string label, std::int32_t key)
    : CMidiNumericBoundParam(event, column, std::move(label), key, 0, 127) {}

std::vector<std::string> CMidiPitchParam::GetListItems() const {
    std::vector<std::string> items;
    // The highest note comes first, so an item's index is 127 minus its key. ReadListSelection
    // undoes exactly this (index 67 is key 60), and the two have to change together.
    for (int key = 127; key >= 0; --key)
        items.push_back(FormatNoteName(key));
    return items;
}

bool CMidiPitchParam::ReadListSelection(int index) {
    if (index < 0 || index > 127)
        return false;
    SetValue(127 - index);
    return true;
}

void CMidiPitchParam::Refresh() {
    // For an event that is not a note the cell drops the edit and returns to its initial value.
    if (auto* note = dynamic_cast<CMidiNote*>(GetEvent()))
        SetValue(note->GetKey());
    else
        SetValue(GetInitialValue());
    TakeAsInitial();
}

namespace {

bool IsOnStaffTrack(const CMidiTrackEvent* event) {
    const CMidiTrack* track = event ? event->GetTrack() : nullptr;
    return track && track->GetStaff();
}

}  // namespace

// A cell on a staff's track has the values 0 to 3, any other 0 to 15. The track is asked twice
// because the base is constructed before m_voices, which therefore cannot supply the upper bound.
CMidiChannelParam::CMidiChannelParam(CMidiTrackEvent* event, int column, std::string label, std::int32_t channel)
    : CMidiNumericBoundParam(event, column, std::move(label), channel, 0, IsOnStaffTrack(event) ? 3 : 15),
      m_voices(IsOnStaffTrack(event)) {}

std::vector<std::string> CMidiChannelParam::GetListItems() const {
    std::vector<std::string> items;
    for (std::int32_t value = GetMinimum(); value <= GetMaximum(); ++value)
        items.push_back(FormatListNumber(value + 1));
    return items;
}

void CMidiChannelParam::Refresh() {
    // An event of another class leaves the value as it is, and that value then becomes the initial
    // one.
    if (const auto* event = dynamic_cast<const CMidiEvent*>(GetEvent()))
        SetValue(event->GetChannelIndex());
    TakeAsInitial();
}

CMidiInstrumentParam::CMidiInstrumentParam(CMidiTrackEvent* event, int column, std::string label, std::int32_t program)
    : CMidiNumericBoundParam(event, column, std::move(label), program, 0, 127) {}

std::vector<std::string> CMidiInstrumentParam::GetListItems() const {
    const CMidi* midi = GetEvent() ? GetEvent()->GetMidi() : nullptr;
    const CInstrumentList* list = midi ? midi->GetInstrumentList() : nullptr;
    // Without an instrument list the names follow the General MIDI scheme. The scheme changes only
    // the wording; the index stays the program number.
    const int scheme = list ? list->GetNamingScheme() : kSchemeGeneralMidi;
    std::vector<std::string> items;
    for (int program = GetMinimum(); program <= GetMaximum(); ++program)
        items.push_back(GetInstrumentName(program, scheme));
    return items;
}

void CMidiInstrumentParam::Refresh() {
    // A program change shows the program it carries itself. Other channel events show that of the
    // instrument they play with, and without an instrument the value stays.
    if (const auto* change = dynamic_cast<const CMidiProgramChange*>(GetEvent())) {
        SetValue(change->GetProgram());
    } else if (const auto* event = dynamic_cast<const CMidiEvent*>(GetEvent())) {
        if (const CMidiInstrument* instrument = event->GetInstrument())
            SetValue(instrument->GetProgram());
    }
    TakeAsInitial();
}

CMidiKeySignatureParam::CMidiKeySignatureParam(CMidiTrackEvent* event, int column, std::string label, std::int32_t key)
    : CMidiNumericBoundParam(event, column, std::move(label), key, -7, 7) {}

namespace {

// The sign becomes the accidental: -3 gives "3 b", 2 gives "2 #", and 0 gives "C".
std::string FormatKeySignature(std::int32_t key) {
    if (key == 0)
        return "C";
    return key < 0 ? std::to_string(-key) + " b" : std::to_string(key) + " #";
}

}  // namespace

std::string CMidiKeySignatureParam::GetText() const {
    return FormatKeySignature(GetValue());
}

std::vector<std::string> CMidiKeySignatureParam::GetListItems() const {
    std::vector<std::string> items;
    // Fifteen items from seven flats to seven sharps, with "C" at index 7. The inherited
    // ReadListSelection adds the index to the minimum of -7 and so finds the same key.
    for (std::int32_t key = -7; key <= 7; ++key)
        items.push_back(FormatKeySignature(key));
    return items;
}

void CMidiKeySignatureParam::Refresh() {
    // Takes the key from the event, not from its text: "3 b" stands for -3 but would be read back
    // as 3.
    if (const auto* signature = dynamic_cast<const CMidiMetaKeySignature*>(GetEvent()))
        SetValue(signature->GetKey());
    TakeAsInitial();
}

CMidiTonalityParam::CMidiTonalityParam(CMidiTrackEvent* event, int column, std::string label, std::int32_t mode)
    : CMidiNumericBoundParam(event, column, std::move(label), mode, 0, 1) {}

std::string CMidiTonalityParam::GetText() const {
    return std::string(GetString(GetValue() == 0 ? kStrMajor : kStrMinor));
}

std::vector<std::string> CMidiTonalityParam::GetListItems() const {
    // The order has to match the values: index 0 is major and index 1 is minor, as in GetText.
    return {std::string(GetString(kStrMajor)), std::string(GetString(kStrMinor))};
}

void CMidiTonalityParam::Refresh() {
    if (const auto* signature = dynamic_cast<const CMidiMetaKeySignature*>(GetEvent()))
        SetValue(signature->GetMode());
    TakeAsInitial();
}

CMidiMetrumNumerator::CMidiMetrumNumerator(CMidiTrackEvent* event, int column, std::string label,
                                           std::int32_t numerator)
    : CMidiNumericBoundParam(event, column, std::move(label), numerator, 1, 32) {}

std::vector<std::string> CMidiMetrumNumerator::GetListItems() const {
    std::vector<std::string> items;
    // Starts at 1 like the lower bound, so index 3 picks 4.
    for (std::int32_t numerator = 1; numerator <= 32; ++numerator)
        items.push_back(FormatNumber(numerator));
    return items;
}

void CMidiMetrumNumerator::Refresh() {
    if (const auto* signature = dynamic_cast<const CMidiTimeSignature*>(GetEvent()))
        SetValue(signature->GetValues().numerator);
    TakeAsInitial();
}

// The bounds alone admit any value from 1 to 64; only the pick list is limited to powers of two.
CMidiMetrumDenominator::CMidiMetrumDenominator(CMidiTrackEvent* event, int column, std::string label,
                                               std::int32_t denominator)
    : CMidiNumericBoundParam(event, column, std::move(label), denominator, 1, 64) {}

std::vector<std::string> CMidiMetrumDenominator::GetListItems() const {
    std::vector<std::string> items;
    for (int power = 0; power <= 6; ++power)
        items.push_back(FormatNumber(1 << power));
    return items;
}

// Looks for the power of two that equals the value: 8 gives index 3. A value such as 6 matches no
// item and gives -1, no selection.
int CMidiMetrumDenominator::GetListSelection() const {
    for (int power = 0; power <= 6; ++power) {
        if (GetValue() == 1 << power)
            return power;
    }
    return -1;
}

bool CMidiMetrumDenominator::ReadListSelection(int index) {
    if (index < 0 || index > 6)
        return false;
    // The index is the exponent, so index 3 sets 8; the inherited mapping, minimum plus index,
    // would set 4.
    SetValue(1 << index);
    return true;
}

void CMidiMetrumDenominator::Refresh() {
    if (const auto* signature = dynamic_cast<const CMidiTimeSignature*>(GetEvent()))
        SetValue(signature->GetValues().denominator);
    TakeAsInitial();
}

CMidiStringParam::CMidiStringParam(CMidiTrackEvent* event, int column, std::string label, std::string text,
                                   int maximumLength)
    : CMidiParam(event, column, std::move(label)), m_maximumLength(maximumLength) {
    SetText(text);
    // Taken from m_text after SetText has cut it, so that shortening an overlong text does not
    // count as an edit.
    m_initial = m_text;
}

bool CMidiStringParam::SetText(const std::string& text) {
    // A negative maximum means no limit. The length counts chars, so a character encoded in
    // several bytes uses up several.
    m_text = m_maximumLength >= 0 ? text.substr(0, static_cast<std::size_t>(m_maximumLength)) : text;
    return true;
}

void CMidiStringParam::Refresh() {
    CMidiParam::Refresh();
    m_initial = m_text;
}

// The initial bytes are copied from m_bytes because the parameter has been moved from by then.
// Members are initialised in the order of their declaration, so m_bytes has to be declared before
// m_initial.
CMidiHexDataParam::CMidiHexDataParam(CMidiTrackEvent* event, int column, std::string label,
                                     std::vector<std::uint8_t> bytes)
    : CMidiParam(event, column, std::move(label)), m_bytes(std::move(bytes)), m_initial(m_bytes) {}

std::string CMidiHexDataParam::GetText() const {
    static const char kDigits[] = "0123456789ABCDEF";
    std::string text;
    for (const std::uint8_t byte : m_bytes) {
        // High digit first, and a space after every byte including the last: the bytes F0 and 7F
        // give "F0 7F ".
        text += kDigits[byte >> 4];
        text += kDigits[byte & 0x0F];
        text += ' ';
    }
    return text;
}

bool CMidiHexDataParam::IsValidText(const std::string& text) const {
    const std::string valid = GetValidChars();
    // Checks the characters only, not their grouping; empty text passes and stands for no bytes.
    return std::all_of(text.begin(), text.end(), [&](char c) { return valid.find(c) != std::string::npos; });
}

bool CMidiHexDataParam::SetText(const std::string& text) {
    // Refused before anything is cleared, so the bytes survive invalid text.
    if (!IsValidText(text))
        return false;
    m_bytes.clear();
    std::size_t at = 0;
    while (at < text.size()) {
        while (at < text.size() && text[at] == ' ')
            ++at;
        const std::size_t start = at;
        while (at < text.size() && text[at] != ' ')
            ++at;
        // Only spaces were left, so there is no further token.
        if (at == start)
            break;
        // A token of more digits than a byte holds keeps its low byte: its last two digits.
        const std::string digits =
            text.substr(at - std::min<std::size_t>(2, at - start), std::min<std::size_t>(2, at - start));
        // "7" gives 07 and "1F0" gives F0. At most two digits reach strtoul, so the value fits a
        // byte.
        m_bytes.push_back(static_cast<std::uint8_t>(std::strtoul(digits.c_str(), nullptr, 16)));
    }
    return true;
}

void CMidiHexDataParam::Refresh() {
    CMidiParam::Refresh();
    // Follows the reload, so the bytes just read count as unmodified.
    m_initial = m_bytes;
}

}  // namespace corv
