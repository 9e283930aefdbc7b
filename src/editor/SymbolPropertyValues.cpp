// The symbol property dialogs' values and rules (see SymbolPropertyValues.h).

#include "editor/SymbolPropertyValues.h"

#include "properties/IPropertiesOwner.h"
#include "symbols/CTempoMarkChunk.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <limits>

namespace corv {

namespace {

// Returns the text without the blanks at both ends; text made up only of blanks gives an empty
// string, because the first loop then runs to the end. The cast to unsigned char is needed because
// isspace has undefined behaviour for a negative char, such as a byte above 127 where char is
// signed.
std::string Trim(const std::string& text) {
    const auto space = [](unsigned char c) { return std::isspace(c) != 0; };
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && space(static_cast<unsigned char>(text[begin])))
        ++begin;
    while (end > begin && space(static_cast<unsigned char>(text[end - 1])))
        --end;
    return text.substr(begin, end - begin);
}

std::string Lower(std::string text) {
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// The integer at the start of the text (blanks and a sign allowed) as the C library reads it; false when the
// text starts with no digit or the number does not fit an int.
bool LeadingInt(const std::string& text, long long& value) {
    // `value` is written only on success, so a caller's variable keeps its old content when the
    // text is refused. Whatever follows the digits is ignored: "12abc" gives 12.
    std::size_t at = 0;
    while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at])))
        ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == '-' || text[at] == '+'))
        negative = text[at++] == '-';
    if (at >= text.size() || !std::isdigit(static_cast<unsigned char>(text[at])))
        return false;
    long long number = 0;
    for (; at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])); ++at) {
        number = number * 10 + (text[at] - '0');
        // Testing after each digit stops the loop long before a long long could overflow, however
        // many digits were typed. The sign is applied later, so the magnitude alone decides:
        // -2147483648 is refused although an int could hold it.
        if (number > std::numeric_limits<int>::max())
            return false;
    }
    value = negative ? -number : number;
    return true;
}

// A setting that reads -1 counts as not set and gives the fallback. Zero is a real value and is
// returned as it is, which the tempo word settings rely on.
int SettingOr(const IPropertiesOwner& settings, std::int32_t id, int fallback) {
    const std::int32_t value = settings.GetSettingInt(id);
    return value == -1 ? fallback : value;
}

}  // namespace

// Maps a stored value to one of five positions, 0 to 4. A value without a case of its own, 64
// among them, lands on the middle position 2.
int TArpeggioPropValues::ValueToPosition(int value) {
    switch (value) {
        case 0:
            return 0;
        case 32:
            return 1;
        case 96:
            return 3;
        case 128:
            return 4;
        default:
            return 2;
    }
}

// Fifteen list rows with the empty signature in the middle at row 7. Accidental 0x20 counts down
// from there and any other byte counts up: 3 accidentals give row 4 with 0x20 and row 10
// otherwise. The clamp keeps the result within 0 to 14.
int TKeySignaturePropValues::IndexOf(int count, std::uint8_t accidental) {
    count = std::clamp(count, 0, 7);
    return accidental == 0x20 ? 7 - count : 7 + count;
}

// A denominator of 0 marks the signatures written as a symbol, where only the numerator tells "C|"
// (2) from "C". ParseText produces the same pairs, so text and numbers convert both ways.
std::string TTimeSignaturePropValues::TextOf(int numerator, int denominator) {
    if (denominator != 0)
        return std::to_string(numerator) + "/" + std::to_string(denominator);
    return numerator == 2 ? "C|" : "C";
}

// Accepts "C", "C|" or two numbers around a slash. The outputs are assigned only once the text has
// been accepted, so a refused text leaves the caller's numbers alone.
bool TTimeSignaturePropValues::ParseText(const std::string& typed, int& numerator, int& denominator) {
    const std::string text = Trim(typed);
    if (text == "c" || text == "C") {
        numerator = 4;
        denominator = 0;
        return true;
    }
    if (text == "c|" || text == "C|") {
        numerator = 2;
        denominator = 0;
        return true;
    }
    const std::size_t slash = text.find('/');
    if (slash == std::string::npos || slash == 0)
        return false;
    long long n = 0;
    long long d = 0;
    // The first call reads the whole text and stops by itself at the slash, so "6/8" gives 6 there
    // and 8 from the rest. The signs are dropped afterwards, which makes "-3/4" read as 3/4.
    if (!LeadingInt(text, n) || !LeadingInt(text.substr(slash + 1), d))
        return false;
    n = n < 0 ? -n : n;
    d = d < 0 ? -d : d;
    // A stored signature holds at most 255 beats.
    if (n == 0 || n > 255)
        return false;
    // Only powers of two up to 128 pass. Zero is not in the list, so a typed "4/0" cannot be
    // mistaken for the "C" symbol, which is stored as 4 and 0.
    static constexpr long long kDenominators[] = {1, 2, 4, 8, 16, 32, 64, 128};
    if (std::find(std::begin(kDenominators), std::end(kDenominators), d) == std::end(kDenominators))
        return false;
    numerator = static_cast<int>(n);
    denominator = static_cast<int>(d);
    return true;
}

// Passes the members themselves as outputs, so after a false result numerator and denominator
// still hold the last accepted signature.
bool TTimeSignaturePropValues::TakeText() {
    return ParseText(text, numerator, denominator);
}

// The divisions by 2, 4 and 8 round up, so a level of 1 or more never gives a zero count. Level 3
// gives 12, 6, 4, 2 and 2: up(2) is (3 + 1) / 2 = 2, while up(4) and up(8) are both 1.
std::array<int, 5> TTrillPropValues::Examples(int level) {
    const auto up = [level](int by) { return (level + by - 1) / by; };
    return {4 * level, 2 * level, 2 * up(2), 2 * up(4), 2 * up(8)};
}

void TTupletPropValues::ClampNumbers() {
    division = std::max(division, 1);
    value = std::max(value, 1);
}

// With division 3 and value 2 the label is "3:2", or just "3" when hideNumber is set.
std::string TTupletPropValues::Label() const {
    return hideNumber != 0 ? std::to_string(division) : std::to_string(division) + ":" + std::to_string(value);
}

// The value dialog.

void CDynaChunkPropValues::MoveSlider(int slider, int position) {
    // The moved slider takes its position first; if that breaks the order rule in force, the other
    // slider is dragged along to the same position. With slider 2 kept at least at slider 1 and
    // the pair at 50 and 105, moving slider 1 to 110 makes both 110.
    if (slider == 1)
        slider1 = position;
    else
        slider2 = position;
    const bool broken = (slider2AtLeast1 && slider2 < slider1) || (slider1AtLeast2 && slider1 < slider2);
    if (!broken)
        return;
    if (slider == 2)
        slider1 = slider2;
    else
        slider2 = slider1;
}

// Brings the sliders to the current defaults, which are the stored settings or, after
// ResetDefaults, the factory values. The none flag changes only when its control is shown, since
// otherwise the user could not see or undo it.
void CDynaChunkPropValues::BackToDefault() {
    slider1 = default1;
    slider2 = default2;
    if (!hideNone)
        noneFlag = defaultNone ? 1 : 0;
}

// Replaces the defaults, not the sliders: BackToDefault has to run afterwards for the sliders to
// follow. Nothing is written here either; resetPressed makes StoreSettings put the factory values
// into the settings.
void CDynaChunkPropValues::ResetDefaults() {
    resetPressed = true;
    default1 = factory1;
    default2 = factory2;
    if (!hideNone)
        defaultNone = factoryNone;
}

void CDynaChunkPropValues::Ok() {
    customText = Trim(customText);
}

namespace {

// A velocity range from `start` to `end` between a soft and a loud end kept in the settings: kind 1 rises from the
// soft end to the loud one, kind 2 falls from loud to soft; other kinds keep no defaults.
void SetVelocityRange(CDynaChunkPropValues& v, int start, int end, std::int32_t softSetting, std::int32_t loudSetting,
                      const IPropertiesOwner& settings) {
    v.label1 = "Start:";
    v.label2 = "Ending:";
    v.minimum = 10;
    v.maximum = 127;
    // The settings are kept by loudness, not by slider, so kind 2 reads them crosswise: slider 1
    // defaults to the loud end and slider 2 to the soft one. The order flag set in each branch
    // makes MoveSlider keep the range rising for kind 1 and falling for kind 2.
    if (v.kind == 1) {
        v.factory1 = 50;
        v.factory2 = 105;
        v.default1 = SettingOr(settings, softSetting, 50);
        v.default2 = SettingOr(settings, loudSetting, 105);
        v.slider2AtLeast1 = true;
    } else if (v.kind == 2) {
        v.factory1 = 105;
        v.factory2 = 50;
        v.default1 = SettingOr(settings, loudSetting, 105);
        v.default2 = SettingOr(settings, softSetting, 50);
        v.slider1AtLeast2 = true;
    }
    // The sliders open on the mark's own velocities; the settings feed only the defaults.
    v.slider1 = start;
    v.slider2 = end;
}

}  // namespace

CDynaChunkPropValues CDynaChunkPropValues::ForHairpin(int kind, int start, int end, const IPropertiesOwner& settings) {
    CDynaChunkPropValues v;
    v.use = Use::Hairpin;
    v.kind = kind;
    v.caption = "Hairpin Properties";
    v.applyToAllText = "Apply this velocity range to all Hairpins?";
    SetVelocityRange(v, start, end, propsetting::kCrescendoSoft, propsetting::kCrescendoLoud, settings);
    return v;
}

CDynaChunkPropValues CDynaChunkPropValues::ForSlur(int extension, bool none, const IPropertiesOwner& settings) {
    CDynaChunkPropValues v;
    v.use = Use::Slur;
    v.caption = "Slur Properties";
    v.label2 = "Extend duration:\n (in %)";
    v.applyToAllText = "Apply extended duration (legato) to all slurs?";
    v.hideNone = false;
    v.hideSlider1 = true;
    v.minimum = 10;
    v.maximum = 50;
    v.applyToAll = 1;
    v.factory2 = 25;
    // One setting holds both the percentage and the none flag, which sits in bit 0x80. A stored
    // 153 (0x99) is split into 25 percent with the flag on.
    const int stored = SettingOr(settings, propsetting::kSlurExtension, 25);
    v.default2 = stored & ~0x80;
    v.defaultNone = (stored & 0x80) != 0;
    v.slider2 = extension;
    v.noneFlag = none ? 1 : 0;
    return v;
}

CDynaChunkPropValues CDynaChunkPropValues::ForCrescendoWords(int kind, int start, int end, std::string customName,
                                                             const IPropertiesOwner& settings) {
    CDynaChunkPropValues v;
    v.use = Use::CrescendoWords;
    v.kind = kind;
    v.showCustomText = true;
    v.customText = std::move(customName);
    if (kind == 1) {
        v.caption = "Crescendo Properties";
        v.applyToAllText = "Apply this velocity range to all crescendos?";
    } else if (kind == 2) {
        v.caption = "Decrescendo Properties";
        v.applyToAllText = "Apply this velocity range to all decrescendos?";
    }
    SetVelocityRange(v, start, end, propsetting::kCrescendoWordSoft, propsetting::kCrescendoWordLoud, settings);
    return v;
}

namespace {

// The limits, factory values and settings for one kind of gradual tempo change. The second
// slider's setting is the id right after `setting1`, so the ids of two rows must lie at least two
// apart.
struct TTempoSpanRow {
    int kind;
    const char* caption;
    int minimum;
    int maximum;
    int factory1;
    int factory2;
    std::int32_t setting1;
    bool slider2AtLeast1;
};

constexpr TTempoSpanRow kTempoSpanRows[] = {
    {3, "Accelerando Properties", 100, 400, 100, 150, 1047, true},
    {4, "Descelerando Properties", 15, 100, 100, 35, 1049, false},
    {9, "Ritenuto Properties", 15, 100, 100, 50, 1051, false},
};

// Null for a kind without a row; both callers test for it before using the result.
const TTempoSpanRow* FindTempoSpanRow(int kind) {
    for (const auto& row : kTempoSpanRows)
        if (row.kind == kind)
            return &row;
    return nullptr;
}

// Dynamic marks of kinds 0..15 keep their volume in the settings.
bool HasStoredVolume(int kind) {
    return kind >= 0 && kind < 16;
}

// The setting of a tempo word's stored tempo: kinds 1..8 their own, 9 ("a tempo") another; 0 for none.
std::int32_t TempoWordSetting(int kind) {
    if (kind >= 1 && kind <= 8)
        return propsetting::kFirstTempoWordTempo + kind;
    return kind == 9 ? propsetting::kATempoTempo : 0;
}

}  // namespace

CDynaChunkPropValues CDynaChunkPropValues::ForTempoSpan(int kind, int start, int end, std::string customName,
                                                        const IPropertiesOwner& settings) {
    CDynaChunkPropValues v;
    v.use = Use::TempoSpan;
    v.kind = kind;
    v.label1 = "Start (in %):";
    v.label2 = "Ending (in %):";
    v.applyToAllText = "Apply this tempo range to all tempo markings of this type? ";
    v.showCustomText = true;
    v.customText = std::move(customName);
    // A kind without a row keeps the caption, limits, defaults and order flags the structure
    // starts with. Its sliders are still set below from the mark's own values.
    if (const TTempoSpanRow* row = FindTempoSpanRow(kind)) {
        v.caption = row->caption;
        v.minimum = row->minimum;
        v.maximum = row->maximum;
        v.factory1 = row->factory1;
        v.factory2 = row->factory2;
        v.default1 = SettingOr(settings, row->setting1, row->factory1);
        v.default2 = SettingOr(settings, row->setting1 + 1, row->factory2);
        // Exactly one of the two order rules is on for a listed kind: kind 3 may only speed up,
        // while kinds 4 and 9 may only slow down.
        v.slider2AtLeast1 = row->slider2AtLeast1;
        v.slider1AtLeast2 = !row->slider2AtLeast1;
    }
    v.slider1 = start;
    v.slider2 = end;
    return v;
}

CDynaChunkPropValues CDynaChunkPropValues::ForDynamic(int kind, int volume, std::string customText,
                                                      const IPropertiesOwner& settings) {
    CDynaChunkPropValues v;
    v.use = Use::Dynamic;
    v.kind = kind;
    v.caption = "Dynamic Marking Properties";
    v.label2 = "Volume";
    v.applyToAllText = "Apply this volume to all dynamic markings of this type?";
    v.hideSlider1 = true;
    v.minimum = 10;
    v.maximum = 127;
    v.applyToAll = 1;
    v.showCustomText = true;
    v.customText = std::move(customText);
    v.slider2 = volume;
    static constexpr int kBuiltIn[16] = {0, 0, 0, 45, 55, 65, 75, 85, 95, 105, 115, 110, 110, 35, 125, 80};
    // A zero in the table means that the kind has no built-in volume, and 85 stands in: kind 3
    // gives 45, kind 0 gives 85. The range test comes first in the expression because it also
    // guards the index; a kind outside 0 to 15 must not reach the table.
    const int builtIn = HasStoredVolume(kind) && kBuiltIn[kind] != 0 ? kBuiltIn[kind] : 85;
    v.default2 = HasStoredVolume(kind) ? SettingOr(settings, propsetting::kFirstDynamicVolume + kind, builtIn) : 85;
    v.factory2 = builtIn;
    return v;
}

CDynaChunkPropValues CDynaChunkPropValues::ForTempoWord(int kind, int tempo, std::string customText,
                                                        int defaultQuarterTempo, const IPropertiesOwner& settings) {
    CDynaChunkPropValues v;
    v.use = Use::TempoWord;
    v.kind = kind;
    v.caption = "Tempo Marking Properties";
    v.label2 = "Tempo:";
    v.applyToAllText = "Apply this tempo setting to all tempo markings of this type? ";
    v.noneText = "Back to default";
    v.hideSlider1 = true;
    v.hideNone = false;
    v.minimum = 20;
    v.maximum = 400;
    v.applyToAll = 1;
    v.showCustomText = true;
    v.customText = std::move(customText);
    // A tempo of 0 means that the mark has none of its own. The slider then shows the default
    // quarter tempo and the "Back to default" box starts ticked.
    if (tempo != 0) {
        v.slider2 = tempo;
    } else {
        v.slider2 = defaultQuarterTempo;
        v.noneFlag = 1;
    }
    const std::int32_t setting = TempoWordSetting(kind);
    // A stored 0 says that this word follows the default tempo, unlike -1, which counts as not set
    // and gives 120. The zero is replaced by the real tempo below so that the slider has a usable
    // default, and defaultNone remembers the difference.
    v.default2 = setting != 0 ? SettingOr(settings, setting, 120) : 120;
    if (v.default2 == 0) {
        v.default2 = defaultQuarterTempo;
        v.defaultNone = true;
    }
    // Kinds 1 to 8 step by 30, so kind 4 gives 120 and kind 8 gives 240. Kind 9 gives 0, which the
    // next test turns into the default quarter tempo with factoryNone set.
    v.factory2 = kind >= 1 && kind <= 8 ? 30 * kind : kind == 9 ? 0 : 120;
    if (v.factory2 == 0) {
        v.factory2 = defaultQuarterTempo;
        v.factoryNone = true;
    }
    return v;
}

// Writes nothing unless the defaults were reset or futureFiles is set. Where both hold, the user's
// values win, because they are written after the factory values or replace them in default2 first.
void CDynaChunkPropValues::StoreSettings(IPropertiesOwner& settings) {
    // The softer and the louder end of a velocity range, whichever slider holds it.
    const auto storeRange = [&](std::int32_t soft, std::int32_t loud) {
        if (resetPressed) {
            settings.SetSettingInt(soft, 50);
            settings.SetSettingInt(loud, 105);
        }
        if (futureFiles == 0)
            return;
        // A falling range starts loud, so slider 2 holds its soft end. From 105 down to 50, 50
        // goes to the soft setting and 105 to the loud one, the layout SetVelocityRange reads
        // back.
        if (kind == 2) {
            settings.SetSettingInt(soft, slider2);
            settings.SetSettingInt(loud, slider1);
        } else {
            settings.SetSettingInt(soft, slider1);
            settings.SetSettingInt(loud, slider2);
        }
    };
    switch (use) {
        case Use::Hairpin:
            storeRange(propsetting::kCrescendoSoft, propsetting::kCrescendoLoud);
            break;
        case Use::CrescendoWords:
            storeRange(propsetting::kCrescendoWordSoft, propsetting::kCrescendoWordLoud);
            break;
        case Use::Slur: {
            const int percent = std::abs(slider2);
            if (resetPressed)
                settings.SetSettingInt(propsetting::kSlurExtension, 25);
            // The same packing ForSlur takes apart: 40 percent with the none flag becomes 40 |
            // 0x80 = 168. The sign is removed first, since a negative number would already have
            // bit 0x80 mixed into its own bits.
            if (futureFiles != 0)
                settings.SetSettingInt(propsetting::kSlurExtension, percent | (noneFlag != 0 ? 0x80 : 0));
            break;
        }
        case Use::TempoSpan: {
            const TTempoSpanRow* row = FindTempoSpanRow(kind);
            if (row == nullptr)
                break;
            if (resetPressed) {
                settings.SetSettingInt(row->setting1, row->factory1);
                settings.SetSettingInt(row->setting1 + 1, row->factory2);
            }
            if (futureFiles != 0) {
                default1 = slider1;
                default2 = slider2;
                settings.SetSettingInt(row->setting1, slider1);
                settings.SetSettingInt(row->setting1 + 1, slider2);
            }
            break;
        }
        case Use::Dynamic:
            if (futureFiles != 0)
                default2 = slider2;
            // One write serves both cases: default2 holds the slider's volume when futureFiles is
            // set, and otherwise the factory value ResetDefaults left there. The kind test keeps
            // marks without a stored volume from writing to a neighbouring setting.
            if ((futureFiles != 0 || resetPressed) && HasStoredVolume(kind))
                settings.SetSettingInt(propsetting::kFirstDynamicVolume + kind, default2 & 0xFF);
            break;
        case Use::TempoWord: {
            const std::int32_t setting = TempoWordSetting(kind);
            if (futureFiles != 0)
                default2 = TempoWordTempo();
            // TempoWordSetting gives 0 for kinds without a setting, and those must not be written.
            if ((futureFiles != 0 || resetPressed) && setting != 0)
                settings.SetSettingInt(setting, default2);
            break;
        }
    }
}

// The note and stem dialog.

namespace {

// `reset` is in the stored form, before the 100 is added: 30 for the tenuto stands for a value of
// 130. The offset lets values up to 200 fit the seven bits that remain beside the flag in bit
// 0x80.
struct TTabRow {
    int kind;
    int minimum;
    int maximum;
    std::int32_t setting;
    int reset;
    bool offset;  // the stored byte is the value less 100
};

constexpr TTabRow kTabRows[] = {
    {TArticulationTab::kStaccato, 25, 90, propsetting::kStaccato, 50, false},
    {TArticulationTab::kTenuto, 105, 150, propsetting::kTenuto, 30, true},
    {TArticulationTab::kFermata, 25, 90, propsetting::kFermata, 50, false},
    {TArticulationTab::kAccent, 110, 200, propsetting::kAccent, 25, true},
};

// An unknown kind falls back to the staccato row, so there is always a valid row to refer to.
const TTabRow& TabRow(int kind) {
    for (const auto& row : kTabRows)
        if (row.kind == kind)
            return row;
    return kTabRows[0];
}

}  // namespace

// Unpacks a stored byte. For a tenuto, 158 is 0x80 | 30, which gives the value 130 with dontUse
// set; for a staccato the low seven bits are the value itself. Byte packs it again the same way.
TArticulationTab TArticulationTab::Make(int kind, int stored, bool present) {
    const TTabRow& row = TabRow(kind);
    TArticulationTab tab;
    tab.kind = kind;
    tab.minimum = row.minimum;
    tab.maximum = row.maximum;
    tab.value = (stored & 0x7F) + (row.offset ? 100 : 0);
    tab.dontUse = (stored & 0x80) != 0 ? 1 : 0;
    tab.present = present;
    return tab;
}

// The mask keeps the value out of the flag bit. The limits in the rows leave at most 100 after the
// offset is taken off (an accent of 200), so nothing is lost within them.
int TArticulationTab::Byte() const {
    return ((value - (TabRow(kind).offset ? 100 : 0)) & 0x7F) | (dontUse != 0 ? 0x80 : 0);
}

std::int32_t TArticulationTab::Setting() const {
    return TabRow(kind).setting;
}

int TArticulationTab::ResetValue() const {
    return TabRow(kind).reset;
}

// The setting and the reset value are both in the packed form, so either one is unpacked as in
// Make. An accent without a stored setting gets 25 + 100 = 125 and is in use.
void TArticulationTab::BackToDefault(const IPropertiesOwner& settings) {
    const int stored = SettingOr(settings, Setting(), ResetValue());
    value = (stored & 0x7F) + (TabRow(kind).offset ? 100 : 0);
    dontUse = (stored & 0x80) != 0 ? 1 : 0;
}

// The list row for an accidental byte, 0 for any other byte. AccidentalByte is the reverse and has
// to keep the same three pairs.
int TStemPropValues::AccidentalIndex(std::uint8_t byte) {
    return byte == 0x80 ? 1 : byte == 0x20 ? 2 : byte == 0x08 ? 3 : 0;
}

std::uint8_t TStemPropValues::AccidentalByte(int index) {
    return index == 1 ? 0x80 : index == 2 ? 0x20 : index == 3 ? 0x08 : 0;
}

void TStemPropValues::AddTab(int kind, int stored, bool present) {
    tabs.push_back(TArticulationTab::Make(kind, stored, present));
}

// Meant to run after the tabs have been added, since it searches the list as it stands. It stays
// at 0 when no tab is present, so 0 alone does not prove that such a tab exists.
void TStemPropValues::ChooseFirstTab() {
    currentTab = 0;
    for (std::size_t i = 0; i < tabs.size(); ++i)
        if (tabs[i].present) {
            currentTab = static_cast<int>(i);
            return;
        }
}

// Points at the tab in the list itself, so changes through it reach StoreSettings. Null when the
// kind was not added.
TArticulationTab* TStemPropValues::FindTab(int kind) {
    for (auto& tab : tabs)
        if (tab.kind == kind)
            return &tab;
    return nullptr;
}

// Each tab decides for itself through its own futureFiles; the present flag plays no part.
void TStemPropValues::StoreSettings(IPropertiesOwner& settings) const {
    for (const auto& tab : tabs)
        if (tab.futureFiles != 0)
            settings.SetSettingInt(tab.Setting(), tab.Byte());
}

// The tempo dialog.

std::int64_t CTempoValues::UnitLength(int beatUnit, int dots) {
    return CTempoMarkChunk::BeatUnitLength(beatUnit, dots);
}

int CTempoValues::Clamp(int value) {
    return std::clamp(value, kMinimum, kMaximum);
}

// Returns 0 for text that holds no readable number; EditChanged and Ok then clamp it to the
// minimum. The cast loses nothing, since LeadingInt refuses numbers that do not fit an int.
int CTempoValues::ReadNumber(const std::string& text) {
    long long value = 0;
    if (!LeadingInt(text, value))
        return 0;
    return static_cast<int>(value);
}

void CTempoValues::Open() {
    // Row 1 stays selected when no row matches the mark's unit and dots. A row's data packs both,
    // with the dots above the low byte, so one dot on unit 4 would be 256 + 4 = 260.
    m_selected = 1;
    for (std::size_t i = 0; i < kBaseNotes.size(); ++i)
        if (kBaseNotes[i].data == dots * 256 + beatUnit)
            m_selected = static_cast<int>(i);
    m_edit.clear();
    if (ReadNumber(m_edit) != beatsPerMinute)
        EditChanged(std::to_string(beatsPerMinute));
}

// Keeps the text exactly as typed while the tempo is clamped, so the user can pass through
// unfinished numbers. The slider works in tens, rounded to the nearest: 124 gives 12 and 125 gives
// 13.
void CTempoValues::EditChanged(const std::string& text) {
    m_edit = text;
    beatsPerMinute = Clamp(ReadNumber(text));
    m_slider = (beatsPerMinute + 5) / 10;
}

void CTempoValues::SliderMoved(int position) {
    m_slider = position;
    EditChanged(std::to_string(position * 10));
    // EditChanged has just recomputed the slider from the clamped tempo. Setting it again keeps it
    // where the user put it, even at a position whose tempo lies outside the limits.
    m_slider = position;
}

void CTempoValues::SelectBaseNote(int row) {
    if (row < 0 || row >= static_cast<int>(kBaseNotes.size()))
        return;
    // The old unit has to be saved before the new row overwrites it, because the conversion below
    // needs both lengths. Changing the unit keeps the music's speed by changing the number of
    // beats: a unit twice as long turns 120 into 60.
    const int oldUnit = beatUnit;
    const int oldDots = dots;
    m_selected = row;
    dots = kBaseNotes[static_cast<std::size_t>(row)].data / 256;
    beatUnit = kBaseNotes[static_cast<std::size_t>(row)].data & 0xF;
    const std::int64_t newLength = UnitLength(beatUnit, dots);
    // Avoids dividing by zero. The new row and unit stay selected in that case, with the number of
    // beats unchanged.
    if (newLength <= 0)
        return;
    // Rounded as a multiply-then-divide of the Windows kind does.
    const std::int64_t product = static_cast<std::int64_t>(beatsPerMinute) * UnitLength(oldUnit, oldDots);
    // Adding half the divisor rounds to the nearest whole beat: 125 moved to a unit twice as long
    // is 62.5 and becomes 63.
    const std::int64_t scaled = (product + newLength / 2) / newLength;
    // The limit is applied while the number is still 64 bits wide, so the narrowing to int cannot
    // wrap; Clamp then brings kMaximum + 1 down to kMaximum.
    const int value = Clamp(static_cast<int>(std::min<std::int64_t>(scaled, kMaximum + 1)));
    EditChanged(std::to_string(value));
}

// Reads the result from the selected row and the text once more, so a number typed beyond the
// limits ends up clamped. m_selected is used as an index unchecked and must be a valid row; Open
// and SelectBaseNote set only such rows.
void CTempoValues::Ok() {
    dots = kBaseNotes[static_cast<std::size_t>(m_selected)].data / 256;
    beatUnit = kBaseNotes[static_cast<std::size_t>(m_selected)].data & 0xF;
    beatsPerMinute = Clamp(ReadNumber(m_edit));
}

// The expression dictionary.

void CExpressionDictionary::Read(std::istream& in) {
    // Replaces the earlier entries. The language is a running state: a line such as "@french"
    // switches it for the entries that follow, and entries ahead of the first such line count as
    // Italian.
    m_entries.clear();
    int language = kItalian;
    std::string raw;
    while (std::getline(in, raw)) {
        if (raw.size() > kMaxLine)
            raw.resize(kMaxLine);
        const std::string line = Trim(raw);
        // Tested after trimming, so blank lines and fragments of up to three characters are
        // dropped, whether header or entry.
        if (line.size() <= 3)
            continue;
        if (line.front() == '@') {
            const std::string name = Lower(line);
            if (name == "@english")
                language = kEnglish;
            else if (name == "@french")
                language = kFrench;
            else if (name == "@german")
                language = kGerman;
            else if (name == "@italian")
                language = kItalian;
            // A line starting with "@" never becomes an entry; with an unknown name it leaves the
            // language as it was.
            continue;
        }
        TEntry entry;
        entry.language = language;
        // Splits at the first bar, so later bars remain part of the meaning. A line without one
        // has only a meaning: its empty term keeps it out of Terms.
        const std::size_t bar = line.find('|');
        if (bar == std::string::npos) {
            entry.meaning = line;
        } else {
            entry.term = line.substr(0, bar);
            entry.meaning = line.substr(bar + 1);
        }
        m_entries.push_back(std::move(entry));
    }
}

bool CExpressionDictionary::Load(const std::string& path) {
    // Cleared before the file is opened, so after a failed load the dictionary is empty rather
    // than still holding the previous entries. In binary mode the carriage returns of Windows line
    // ends come through; Trim in Read removes them.
    m_entries.clear();
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    Read(in);
    return true;
}

std::vector<std::string> CExpressionDictionary::Terms(int language) const {
    std::vector<std::string> terms;
    for (const auto& entry : m_entries)
        if (entry.language == language && !entry.term.empty())
            terms.push_back(entry.term);
    // Sorts by the lower-case form so that capitals do not come first; the terms keep their
    // spelling, and duplicates stay in the list.
    std::sort(terms.begin(), terms.end(),
              [](const std::string& a, const std::string& b) { return Lower(a) < Lower(b); });
    return terms;
}

std::string CExpressionDictionary::Meaning(const std::string& text) const {
    // Needed because entries without a term would otherwise match an empty text and return an
    // unrelated meaning.
    if (text.empty())
        return {};
    const std::string wanted = Lower(text);
    // The search ignores case and runs over the languages together, so a term listed under two of
    // them gives the meaning that was read first.
    for (const auto& entry : m_entries)
        if (Lower(entry.term) == wanted)
            return entry.meaning;
    return {};
}

// Finds the first entry with this term, ignoring case, as Meaning does, so both answer from the
// same entry. An unknown term counts as Italian, the language Read starts with.
int CExpressionDictionary::LanguageOf(const std::string& text) const {
    const std::string wanted = Lower(text);
    for (const auto& entry : m_entries)
        if (Lower(entry.term) == wanted)
            return entry.language;
    return kItalian;
}

}  // namespace corv
