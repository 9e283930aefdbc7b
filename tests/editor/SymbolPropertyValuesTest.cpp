// The symbol property dialogs' rules without windows: the time-signature text, the arpeggio's positions, the
// key list, the trill's examples, the tuplet's label, the value dialog's ordering, defaults and settings, the
// note dialog's articulation bytes, the tempo dialog's conversions and the expression dictionary.

#include <gtest/gtest.h>

#include "editor/SymbolPropertyValues.h"
#include "properties/IPropertiesOwner.h"

#include <fstream>
#include <sstream>

namespace corv::test {
namespace {

class CSettings : public IPropertiesOwner {
public:
    CSettings() {
        NewSettingsSet(false);
        const std::pair<int, int> defaults[] = {{1025, 50}, {1026, 105}, {1027, 25},  {1028, 50},  {1029, 105},
                                                {1030, 5},  {1062, 32},  {1064, 30},  {1065, 25},  {1066, 50},
                                                {1067, 0},  {1068, 50},  {1047, 100}, {1048, 150}, {1049, 100},
                                                {1050, 35}, {1051, 100}, {1052, 50}};
        for (const auto& [id, value] : defaults)
            AddInt(id, false, value);
        for (int word = 1; word <= 8; ++word)
            AddInt(1052 + word, false, 30 * word);
        for (int kind = 0; kind < 16; ++kind)
            AddInt(1031 + kind, false, 85);
    }
};

TEST(SymbolPropertyValues, TimeSignatureTexts) {
    struct TCase {
        const char* text;
        bool taken;
        int numerator;
        int denominator;
    };
    const TCase cases[] = {
        {"  c  ", true, 4, 0},
        {"C|", true, 2, 0},
        {"3/4", true, 3, 4},
        {"5/6", false, 0, 0},
        {"0/4", false, 0, 0},
        {"4", false, 0, 0},
        {"/4", false, 0, 0},
        {"-3/8", true, 3, 8},
        {"7/128", true, 7, 128},
        {"7/256", false, 0, 0},
        {"99999999999/4", false, 0, 0},
        {"3/99999999999", false, 0, 0},
        {"", false, 0, 0},
    };
    for (const TCase& c : cases) {
        TTimeSignaturePropValues values;
        values.numerator = 6;
        values.denominator = 8;
        values.text = c.text;
        EXPECT_EQ(values.TakeText(), c.taken) << c.text;
        // A refused text keeps the old signature.
        EXPECT_EQ(values.numerator, c.taken ? c.numerator : 6) << c.text;
        EXPECT_EQ(values.denominator, c.taken ? c.denominator : 8) << c.text;
    }
    EXPECT_EQ(TTimeSignaturePropValues::TextOf(3, 4), "3/4");
    EXPECT_EQ(TTimeSignaturePropValues::TextOf(2, 0), "C|");
    EXPECT_EQ(TTimeSignaturePropValues::TextOf(4, 0), "C");
}

TEST(SymbolPropertyValues, ArpeggioKeyTrillAndTuplet) {
    // An arpeggio value off the five positions opens in the middle; OK writes 64.
    TArpeggioPropValues arpeggio;
    arpeggio.position = TArpeggioPropValues::ValueToPosition(50);
    EXPECT_EQ(arpeggio.position, 2);
    EXPECT_EQ(arpeggio.Value(), 64);
    EXPECT_EQ(TArpeggioPropValues::ValueToPosition(96), 3);

    // Row 7 of the key list is no accidentals, stored with the sharp byte.
    EXPECT_EQ(TKeySignaturePropValues::CountOf(7), 0);
    EXPECT_EQ(TKeySignaturePropValues::AccidentalOf(7), 0x80);
    EXPECT_EQ(TKeySignaturePropValues::IndexOf(3, 0x20), 4);
    EXPECT_EQ(TKeySignaturePropValues::CountOf(4), 3);
    EXPECT_EQ(TKeySignaturePropValues::AccidentalOf(4), 0x20);
    EXPECT_EQ(TKeySignaturePropValues::IndexOf(2, 0x80), 9);

    EXPECT_EQ(TTrillPropValues::Examples(5), (std::array<int, 5>{20, 10, 6, 4, 2}));
    EXPECT_EQ(TTrillPropValues::Examples(1), (std::array<int, 5>{4, 2, 2, 2, 2}));

    TTupletPropValues tuplet;
    tuplet.division = 0;
    tuplet.value = 2;
    tuplet.ClampNumbers();
    EXPECT_EQ(tuplet.division, 1);
    EXPECT_EQ(tuplet.Label(), "1:2");
    tuplet.hideNumber = 1;
    EXPECT_EQ(tuplet.Label(), "1");

    EXPECT_TRUE(TBarlinePropValues::HasRepeatCount(4));
    EXPECT_TRUE(TBarlinePropValues::HasRepeatCount(8));
    EXPECT_FALSE(TBarlinePropValues::HasRepeatCount(5));
    EXPECT_FALSE(TBarlinePropValues::HasRepeatCount(1));
}

TEST(SymbolPropertyValues, CrescendoSlidersDragEachOther) {
    CSettings settings;
    CDynaChunkPropValues v = CDynaChunkPropValues::ForHairpin(1, 60, 100, settings);
    v.MoveSlider(2, 40);
    EXPECT_EQ(v.slider1, 40);
    EXPECT_EQ(v.slider2, 40);
    v.MoveSlider(1, 90);
    EXPECT_EQ(v.slider1, 90);
    EXPECT_EQ(v.slider2, 90);
    // A diminuendo keeps its start at or above its end.
    CDynaChunkPropValues d = CDynaChunkPropValues::ForHairpin(2, 100, 60, settings);
    d.MoveSlider(2, 110);
    EXPECT_EQ(d.slider1, 110);
    // Another kind has no rule.
    CDynaChunkPropValues other = CDynaChunkPropValues::ForHairpin(5, 100, 60, settings);
    other.MoveSlider(2, 110);
    EXPECT_EQ(other.slider1, 100);
}

TEST(SymbolPropertyValues, ADiminuendosFutureFilesRangeIsProposedToTheNextCrescendo) {
    CSettings settings;
    settings.SetSettingInt(1025, 70);
    settings.SetSettingInt(1026, 90);
    CDynaChunkPropValues d = CDynaChunkPropValues::ForHairpin(2, 105, 50, settings);
    d.futureFiles = 1;
    d.StoreSettings(settings);
    EXPECT_EQ(settings.GetSettingInt(1025), 50);
    EXPECT_EQ(settings.GetSettingInt(1026), 105);
    CDynaChunkPropValues next = CDynaChunkPropValues::ForHairpin(1, 80, 80, settings);
    next.BackToDefault();
    EXPECT_EQ(next.slider1, 50);
    EXPECT_EQ(next.slider2, 105);
}

TEST(SymbolPropertyValues, SlurNoneAndFutureFilesStoresTheExtensionWithItsFlag) {
    CSettings settings;
    CDynaChunkPropValues v = CDynaChunkPropValues::ForSlur(30, false, settings);
    EXPECT_TRUE(v.Slider2Enabled());
    v.noneFlag = 1;
    EXPECT_FALSE(v.Slider2Enabled());
    v.futureFiles = 1;
    v.StoreSettings(settings);
    EXPECT_EQ(settings.GetSettingInt(1027), 30 | 0x80);
    // The next slur's "Back to default" sets the none-flag again.
    CDynaChunkPropValues next = CDynaChunkPropValues::ForSlur(20, false, settings);
    next.BackToDefault();
    EXPECT_EQ(next.noneFlag, 1);
    EXPECT_EQ(next.slider2, 30);
}

TEST(SymbolPropertyValues, TempoWordWithoutTempoOpensAtTheScoresTempoAndStoresZero) {
    CSettings settings;
    CDynaChunkPropValues v = CDynaChunkPropValues::ForTempoWord(3, 0, "", 96, settings);
    EXPECT_EQ(v.slider2, 96);
    EXPECT_EQ(v.noneFlag, 1);
    EXPECT_EQ(v.TempoWordTempo(), 0);
    v.noneFlag = 0;
    EXPECT_EQ(v.TempoWordTempo(), 96);
    // "a tempo" stores nothing by default: its default is the score's tempo with the none-flag.
    CDynaChunkPropValues aTempo = CDynaChunkPropValues::ForTempoWord(9, 0, "", 96, settings);
    EXPECT_TRUE(aTempo.defaultNone);
    EXPECT_EQ(aTempo.default2, 96);
}

TEST(SymbolPropertyValues, ResetDefaultsReachesTheSettingsOnlyThroughOk) {
    CSettings settings;
    settings.SetSettingInt(1051, 90);
    settings.SetSettingInt(1052, 40);
    // Reset then Cancel: the opener never stores, nothing changes.
    CDynaChunkPropValues cancelled = CDynaChunkPropValues::ForTempoSpan(9, 90, 40, "", settings);
    cancelled.ResetDefaults();
    EXPECT_EQ(settings.GetSettingInt(1051), 90);
    EXPECT_EQ(settings.GetSettingInt(1052), 40);
    // Reset then OK stores the ritenuto's built-in 100 and 50.
    CDynaChunkPropValues v = CDynaChunkPropValues::ForTempoSpan(9, 90, 40, "", settings);
    v.ResetDefaults();
    v.StoreSettings(settings);
    EXPECT_EQ(settings.GetSettingInt(1051), 100);
    EXPECT_EQ(settings.GetSettingInt(1052), 50);
    // Reset, Back to default, OK: the built-in values are also what the symbol gets.
    CDynaChunkPropValues a = CDynaChunkPropValues::ForTempoSpan(3, 200, 300, "", settings);
    a.ResetDefaults();
    a.BackToDefault();
    EXPECT_EQ(a.slider1, 100);
    EXPECT_EQ(a.slider2, 150);
}

TEST(SymbolPropertyValues, ArticulationTabs) {
    // Tenuto 130 with don't-use stores 30 | 0x80.
    TArticulationTab tenuto = TArticulationTab::Make(TArticulationTab::kTenuto, 30, true);
    EXPECT_EQ(tenuto.value, 130);
    tenuto.dontUse = 1;
    EXPECT_EQ(tenuto.Byte(), 158);
    // The fermata's slider runs the other way: its ends show 90 and 25.
    const TArticulationTab fermata = TArticulationTab::Make(TArticulationTab::kFermata, 50, true);
    EXPECT_EQ(fermata.ValueFromSlider(fermata.minimum), 90);
    EXPECT_EQ(fermata.ValueFromSlider(fermata.maximum), 25);
    // Accent 150 stores 50.
    TArticulationTab accent = TArticulationTab::Make(TArticulationTab::kAccent, 25, false);
    accent.value = 150;
    EXPECT_EQ(accent.Byte(), 50);

    // A rest has only the fermata tab; a stem with none present opens on the first tab.
    TStemPropValues rest;
    rest.AddTab(TArticulationTab::kFermata, 50, false);
    rest.ChooseFirstTab();
    EXPECT_EQ(rest.tabs.size(), 1U);
    TStemPropValues chord;
    for (const int kind : {TArticulationTab::kStaccato, TArticulationTab::kTenuto, TArticulationTab::kAccent,
                           TArticulationTab::kFermata})
        chord.AddTab(kind, 50, kind == TArticulationTab::kAccent);
    chord.ChooseFirstTab();
    EXPECT_EQ(chord.currentTab, 2);

    // Future files writes the tab's byte; a tab without it writes nothing.
    CSettings settings;
    chord.tabs[2].value = 140;
    chord.tabs[2].futureFiles = 1;
    chord.StoreSettings(settings);
    EXPECT_EQ(settings.GetSettingInt(1065), 40);
    EXPECT_EQ(settings.GetSettingInt(1068), 50);
}

TEST(SymbolPropertyValues, TempoDialog) {
    struct TSwitch {
        int row;
        int beats;
    };
    // From a quarter at 120: an eighth gives 240 held to 200, a half 60, a dotted quarter 80.
    for (const TSwitch& c : {TSwitch{0, 200}, TSwitch{3, 60}, TSwitch{2, 80}}) {
        CTempoValues v;
        v.Open();
        v.SelectBaseNote(c.row);
        v.Ok();
        EXPECT_EQ(v.beatsPerMinute, c.beats) << c.row;
    }
    CTempoValues eighth;
    eighth.Open();
    eighth.SelectBaseNote(0);
    eighth.Ok();
    EXPECT_EQ(eighth.beatUnit, 5);
    EXPECT_EQ(eighth.dots, 0);

    // Two dots on a quarter match no row: "quarter" shows and OK returns no dots.
    CTempoValues dotted;
    dotted.dots = 2;
    dotted.Open();
    EXPECT_EQ(dotted.Selected(), 1);
    dotted.Ok();
    EXPECT_EQ(dotted.dots, 0);
    EXPECT_EQ(dotted.beatUnit, 4);

    struct TTyped {
        const char* text;
        int beats;
        int slider;
    };
    for (const TTyped& c :
         {TTyped{"25", 30, 3}, TTyped{"250", 200, 20}, TTyped{"", 30, 3}, TTyped{"74", 74, 7}, TTyped{"75", 75, 8}}) {
        CTempoValues v;
        v.Open();
        v.EditChanged(c.text);
        EXPECT_EQ(v.SliderPosition(), c.slider) << c.text;
        v.Ok();
        EXPECT_EQ(v.beatsPerMinute, c.beats) << c.text;
    }
    for (const TSwitch& c : {TSwitch{3, 30}, TSwitch{20, 200}, TSwitch{7, 70}}) {
        CTempoValues v;
        v.Open();
        v.SliderMoved(c.row);
        EXPECT_EQ(v.EditText(), std::to_string(c.beats));
    }
}

TEST(SymbolPropertyValues, ExpressionDictionary) {
    std::istringstream file(
        "allegro vivace|lively and fast\n"
        "  @ENGLISH  \n"
        "slowly|lento\n"
        "@spanish\n"
        "briskly|quick\n"
        "@German\n"
        "langsam|slow\n"
        "Ausdruck|expression\n"
        "x|y\n"
        "@French\n"
        "doux|soft\n"
        "@italian\n"
        "forte|loud\n"
        "a meaning without a term\n" +
        std::string(5000, 'w') + "|long\n" + "adagio|at ease");
    CExpressionDictionary dictionary;
    dictionary.Read(file);
    // Before any language line: Italian; @ENGLISH selects English, @spanish keeps it; short lines are skipped.
    EXPECT_EQ(dictionary.LanguageOf("allegro vivace"), CExpressionDictionary::kItalian);
    EXPECT_EQ(dictionary.LanguageOf("SLOWLY"), CExpressionDictionary::kEnglish);
    EXPECT_EQ(dictionary.LanguageOf("briskly"), CExpressionDictionary::kEnglish);
    EXPECT_EQ(dictionary.LanguageOf("langsam"), CExpressionDictionary::kGerman);
    EXPECT_EQ(dictionary.LanguageOf("doux"), CExpressionDictionary::kFrench);
    EXPECT_EQ(dictionary.LanguageOf("nowhere"), CExpressionDictionary::kItalian);
    EXPECT_EQ(dictionary.Meaning("x"), "");
    // The lookup ignores case and language.
    EXPECT_EQ(dictionary.Meaning("FORTE"), "loud");
    EXPECT_EQ(dictionary.Meaning("ausdruck"), "expression");
    // Sorted whatever the file's order; a line without a bar is a meaning without a term.
    EXPECT_EQ(dictionary.Terms(CExpressionDictionary::kGerman), (std::vector<std::string>{"Ausdruck", "langsam"}));
    EXPECT_EQ(dictionary.Terms(CExpressionDictionary::kItalian),
              (std::vector<std::string>{"adagio", "allegro vivace", "forte"}));
    // A 5000-character line is cut at 1023 characters: no bar is left in it, and reading goes on after it.
    bool cut = false;
    for (const auto& entry : dictionary.Entries())
        if (entry.meaning.size() == CExpressionDictionary::kMaxLine && entry.term.empty())
            cut = true;
    EXPECT_TRUE(cut);
    EXPECT_EQ(dictionary.Meaning("adagio"), "at ease");
    // Lines without a term never answer an empty text.
    EXPECT_EQ(dictionary.Meaning(""), "");
    // A missing file leaves the dictionary empty.
    EXPECT_FALSE(dictionary.Load("/nonexistent/expressions.dat"));
    EXPECT_TRUE(dictionary.Entries().empty());
}

TEST(SymbolPropertyValues, TheShippedDictionaryHasTermsInAllFourLanguages) {
    CExpressionDictionary dictionary;
    ASSERT_TRUE(dictionary.Load(std::string(CORV_TEST_DATA_DIR) + "/../../data/expressions.dat"));
    for (const int language : {CExpressionDictionary::kItalian, CExpressionDictionary::kGerman,
                               CExpressionDictionary::kFrench, CExpressionDictionary::kEnglish})
        EXPECT_GE(dictionary.Terms(language).size(), 10U) << language;
    EXPECT_EQ(dictionary.Meaning("Allegro"), "fast, lively");
    EXPECT_EQ(dictionary.LanguageOf("langsam"), CExpressionDictionary::kGerman);
    for (const auto& entry : dictionary.Entries())
        EXPECT_FALSE(entry.term.empty()) << entry.meaning;
}

}  // namespace
}  // namespace corv::test
