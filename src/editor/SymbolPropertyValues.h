#pragma once
// The values and rules of the symbol property dialogs, without any window: what each dialog shows for a symbol,
// how its controls move one another, and what its OK stores. The score editor fills them from the clicked
// symbol and applies them (CScoreEditorProperties.cpp); the dialog widgets only show them.

#include <array>
#include <cstdint>
#include <istream>
#include <string>
#include <vector>

namespace corv {

class IPropertiesOwner;

// Application settings the dialogs read and write.
namespace propsetting {
constexpr std::int32_t kCrescendoSoft = 1025;
constexpr std::int32_t kCrescendoLoud = 1026;
constexpr std::int32_t kSlurExtension = 1027;
constexpr std::int32_t kCrescendoWordSoft = 1028;
constexpr std::int32_t kCrescendoWordLoud = 1029;
constexpr std::int32_t kTrillLevel = 1030;
constexpr std::int32_t kFirstDynamicVolume = 1031;   // + dynamic kind 0..15
constexpr std::int32_t kFirstTempoWordTempo = 1052;  // + tempo word kind 1..8
constexpr std::int32_t kATempoTempo = 1067;
constexpr std::int32_t kArpeggio = 1062;
constexpr std::int32_t kTenuto = 1064;
constexpr std::int32_t kAccent = 1065;
constexpr std::int32_t kFermata = 1066;
constexpr std::int32_t kStaccato = 1068;
}  // namespace propsetting

// Arpeggio: a slider of five positions over the playback value in 1/128 of the chord's duration.
struct TArpeggioPropValues {
    int position = 0;  // 0..4, value 32 x position
    int applyToAll = 0;
    int futureFiles = 0;
    static int ValueToPosition(int value);
    int Value() const { return 32 * position; }
};

// Barline: playback, page layout, visibility, the split and the repeat count, with what the opener enables.
struct TBarlinePropValues {
    int playbackIndex = 0;    // 0 current time signature, 1 as written
    int pageLayoutIndex = 0;  // 0 default, 1 break page here, 2 never break the system here
    int invisible = 0;
    int splitSystems = 0;
    int repeatIndex = 0;  // repeat count - 2
    int splitEnabled = 1;
    int repeatEnabled = 0;
    int playbackEnabled = 1;
    // Only these barline kinds close a repeated section.
    static bool HasRepeatCount(int barlineKind) {
        return barlineKind == 4 || barlineKind == 6 || barlineKind == 7 || barlineKind == 8;
    }
};

// Key signature: 15 list rows from seven flats (0) over none (7) to seven sharps (14).
struct TKeySignaturePropValues {
    int hideCourtesy = 0;
    int signatureIndex = 7;
    static int IndexOf(int count, std::uint8_t accidental);
    // The count and accidental byte (0x20 flats, 0x80 sharps, also for no accidentals) of a row.
    static int CountOf(int index) { return index < 7 ? 7 - index : index - 7; }
    static std::uint8_t AccidentalOf(int index) { return index < 7 ? 0x20 : 0x80; }
};

// Time signature: the text of its combo box; a denominator 0 is a symbol (4/0 common time, 2/0 cut time).
struct TTimeSignaturePropValues {
    int numerator = 4;
    int denominator = 4;
    std::string text;
    int hideCourtesy = 0;
    // The text the box opens with.
    static std::string TextOf(int numerator, int denominator);
    // Reads the text as the dialog's OK does; a text that does not parse leaves both numbers and answers false.
    bool TakeText();
    static bool ParseText(const std::string& text, int& numerator, int& denominator);
};

// Trill: the permutation level and how many subnotes it makes of five note values.
struct TTrillPropValues {
    int level = 4;  // 1..32
    int futureFiles = 0;
    int applyToAll = 0;
    // Whole, half, quarter, eighth and sixteenth note.
    static std::array<int, 5> Examples(int level);
};

// Tuplet: its two numbers, the label with or without the second, and how far the hiding reaches.
struct TTupletPropValues {
    int division = 3;
    int value = 2;
    int hideNumber = 0;
    int hideSymbol = 0;
    int numberScope = 0;      // 0 only this tuplet, 1 every tuplet of the score
    int visibilityScope = 0;  // 0 only this tuplet, 1 the following tuplets of the staff
    // The label OK stores, after both numbers are held to at least 1.
    std::string Label() const;
    void ClampNumbers();
};

// The value dialog shared by hairpins, slurs, crescendo words, tempo-change spans, dynamic marks and tempo
// words: one or two sliders over a shared range, an optional "no value" box, a custom text, and the stored and
// built-in defaults its two default buttons use. The opener's use (Kind) sets it up and applies it.
class CDynaChunkPropValues {
public:
    enum class Use { Hairpin, Slur, CrescendoWords, TempoSpan, Dynamic, TempoWord };

    Use use = Use::Hairpin;
    int kind = 0;  // the symbol's kind within its use (crescendo 1, diminuendo 2, ritenuto 9 ...)
    std::string caption;
    std::string label1;
    std::string label2;
    std::string applyToAllText;
    std::string noneText = "None";
    int minimum = 0;
    int maximum = 0;
    int slider1 = 0;
    int slider2 = 0;
    int applyToAll = 0;
    int futureFiles = 0;
    int noneFlag = 0;
    std::string customText;
    int default1 = 0;
    int default2 = 0;
    bool defaultNone = false;
    int factory1 = 0;
    int factory2 = 0;
    bool factoryNone = false;
    bool resetPressed = false;
    bool slider1AtLeast2 = false;  // slider 1 stays at or above slider 2
    bool slider2AtLeast1 = false;  // slider 2 stays at or above slider 1
    bool hideSlider1 = false;
    bool hideSlider2 = false;
    bool hideNone = true;
    bool showCustomText = false;
    bool showApplyToAll = true;
    bool showFutureFiles = true;
    bool showReset = true;

    // A slider moved to `position` (1 or 2): the other follows when an ordering rule would break.
    void MoveSlider(int slider, int position);
    void BackToDefault();
    void ResetDefaults();
    // Slider 2 can be moved: the "no value" box is hidden or clear.
    bool Slider2Enabled() const { return hideNone || noneFlag == 0; }
    // OK: the custom text trimmed at both ends.
    void Ok();

    // The six uses: the opener's set-up from the symbol's values and the settings, and what OK writes to the
    // settings (the symbol itself is changed by the editor).
    static CDynaChunkPropValues ForHairpin(int kind, int start, int end, const IPropertiesOwner& settings);
    static CDynaChunkPropValues ForSlur(int extension, bool none, const IPropertiesOwner& settings);
    static CDynaChunkPropValues ForCrescendoWords(int kind, int start, int end, std::string customName,
                                                  const IPropertiesOwner& settings);
    static CDynaChunkPropValues ForTempoSpan(int kind, int start, int end, std::string customName,
                                             const IPropertiesOwner& settings);
    static CDynaChunkPropValues ForDynamic(int kind, int volume, std::string customText,
                                           const IPropertiesOwner& settings);
    static CDynaChunkPropValues ForTempoWord(int kind, int tempo, std::string customText, int defaultQuarterTempo,
                                             const IPropertiesOwner& settings);
    // After OK: the defaults the use keeps in the settings.
    void StoreSettings(IPropertiesOwner& settings);
    // The tempo a tempo word stores: 0 for "no value".
    int TempoWordTempo() const { return noneFlag != 0 ? 0 : slider2; }
};

// The note and stem dialog's articulation tab: one of staccato, tenuto, fermata, accent.
struct TArticulationTab {
    static constexpr int kStaccato = 0;
    static constexpr int kTenuto = 1;
    static constexpr int kFermata = 2;
    static constexpr int kAccent = 3;
    int kind = 0;
    int value = 0;
    int minimum = 0;
    int maximum = 0;
    int dontUse = 0;
    int applyToAll = 0;
    int futureFiles = 0;
    bool present = false;

    static TArticulationTab Make(int kind, int stored, bool present);
    // The stored byte: the value (less 100 for tenuto and accent), bit 0x80 for "don't use".
    int Byte() const;
    // The slider's position for the value and back; the fermata's slider runs the other way.
    int SliderFromValue(int shown) const { return kind == kFermata ? minimum + maximum - shown : shown; }
    int ValueFromSlider(int position) const { return kind == kFermata ? minimum + maximum - position : position; }
    std::int32_t Setting() const;
    int ResetValue() const;
    // "Back to default": value and "don't use" from the tab's setting.
    void BackToDefault(const IPropertiesOwner& settings);
};

// The note and stem dialog: note value, dots, head type, half-beam direction, ornament accidentals and the
// articulation tabs, as a rest, a note with or without a head choice, or a chord with ornaments shows them.
struct TStemPropValues {
    bool hasDuration = false;
    bool hasStem = false;
    bool hasHead = false;
    int noteValueIndex = 3;  // code - 1
    int dotsIndex = 0;
    int halfBeamIndex = 0;
    bool halfBeamShown = false;
    bool halfBeamEnabled = false;
    int headTypeIndex = 0;
    int applyToSimilar = 0;
    int applyToSelected = 0;
    bool applyToSelectedEnabled = false;
    // Ornament group: 0 none, 1 a mordent with its accidental above, 2 below, 3 a turn.
    int ornament = 0;
    int upperIndex = 0;
    int lowerIndex = 0;
    std::vector<TArticulationTab> tabs;
    int currentTab = 0;

    bool ShowsUpper() const { return ornament == 1 || ornament == 3; }
    bool ShowsLower() const { return ornament == 2 || ornament == 3; }
    static int AccidentalIndex(std::uint8_t byte);
    static std::uint8_t AccidentalByte(int index);
    // Tabs in the order staccato, tenuto, accents (a stem) and fermata (a duration chunk); the first present
    // one becomes current.
    void AddTab(int kind, int stored, bool present);
    void ChooseFirstTab();
    TArticulationTab* FindTab(int kind);
    // OK: every tab with future-files set stores its byte in its setting.
    void StoreSettings(IPropertiesOwner& settings) const;
};

// The tempo dialog: a beat unit of four, dotted or not, and 30 to 200 beats per minute, with a slider of tens.
class CTempoValues {
public:
    static constexpr int kMinimum = 30;
    static constexpr int kMaximum = 200;
    struct TBaseNote {
        const char* text;
        int data;  // dots x 256 + beat unit (a note-value code)
    };
    static constexpr std::array<TBaseNote, 4> kBaseNotes{
        {{"eighth", 5}, {"quarter", 4}, {"dotted quarter", 0x104}, {"half", 3}}};

    int beatUnit = 4;
    int dots = 0;
    int beatsPerMinute = 120;

    // Opening: the row of the caller's unit and dots, "quarter" when none matches (the members stay).
    void Open();
    int Selected() const { return m_selected; }
    // The text of the edit and the slider's position.
    const std::string& EditText() const { return m_edit; }
    int SliderPosition() const { return m_slider; }
    // The user typed; the beats follow, clamped, and the slider moves to the nearest ten.
    void EditChanged(const std::string& text);
    // The slider moved: the edit shows position x 10.
    void SliderMoved(int position);
    // Another base note: the beats change so that the speed stays, held to the range.
    void SelectBaseNote(int row);
    // OK: the unit and dots of the row, the edit's value clamped.
    void Ok();
    // Ticks of a beat unit with dots.
    static std::int64_t UnitLength(int beatUnit, int dots);

private:
    static int Clamp(int value);
    static int ReadNumber(const std::string& text);
    int m_selected = 1;
    std::string m_edit;
    int m_slider = 12;
};

// The dictionary of musical terms behind the expression dialog, read from "expressions.dat": language lines
// (@italian, @german, @french, @english) and "term|meaning" lines.
class CExpressionDictionary {
public:
    static constexpr int kItalian = 0;
    static constexpr int kGerman = 1;
    static constexpr int kFrench = 2;
    static constexpr int kEnglish = 3;
    static constexpr std::size_t kMaxLine = 1023;

    struct TEntry {
        int language = kItalian;
        std::string term;
        std::string meaning;
    };

    // Reads every line; a line longer than kMaxLine is cut there.
    void Read(std::istream& in);
    // A missing or unreadable file leaves the dictionary empty.
    bool Load(const std::string& path);
    const std::vector<TEntry>& Entries() const { return m_entries; }
    // The terms of a language, sorted.
    std::vector<std::string> Terms(int language) const;
    // The meaning of the first entry of any language whose term equals the text, ignoring case; empty for none.
    std::string Meaning(const std::string& text) const;
    // The language of the first entry whose term equals the text, ignoring case; Italian for none.
    int LanguageOf(const std::string& text) const;

private:
    std::vector<TEntry> m_entries;
};

// The expression dialog's values: the text and the language whose terms the list shows (kept for the whole
// program run).
struct TExpressionValues {
    std::string text;
    int language = CExpressionDictionary::kItalian;
};

}  // namespace corv
