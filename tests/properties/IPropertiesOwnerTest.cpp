/*
 * Exercises an owner of two property sets, preferences and settings, through typed getters and
 * setters, through an ini-backed settings store and through the byte block a document holds.
 * DeclareAllKinds fills both sets of an owner, Written turns it into bytes and ReadBlock feeds
 * bytes to another owner. An owner must be declared before it is read, because the block carries
 * values for ids and does not create items. Blocks are also built by hand with PutBE and PutText,
 * so that the layout is checked against fixed bytes and not only against the writer itself.
 */
#include "properties/IPropertiesOwner.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>

#include "base/CDizReadStream.h"
#include "base/CDizWriteStream.h"
#include "properties/CIniSettingsStore.h"
#include "support/DamageHarness.h"
#include "support/TempFolder.h"

namespace corv {
namespace {

using Bytes = std::vector<std::uint8_t>;

// These ids double as settings keys: an id is written in hexadecimal without a prefix, so 0x12 is
// kept under "12". Zero cannot serve as an item id because it ends a list in the block.
constexpr int kBoolId = 0x11;
constexpr int kIntId = 0x12;
constexpr int kDoubleId = 0x13;
constexpr int kStringId = 0x14;
constexpr int kDwordId = 0x15;
constexpr int kPathId = 0x16;
constexpr int kFontId = 0x17;
constexpr int kCommandId = 0x18;

// One item of every kind in both sets, with values that differ from their defaults.
void DeclareAllKinds(IPropertiesOwner& owner) {
    // Both sets get the same ids, which lets a test notice a call that reaches the wrong set. The
    // Add calls go to the set created last, so the New call has to come first in each pass.
    for (bool preferences : {true, false}) {
        if (preferences)
            owner.NewPreferenceSet(false);
        else
            owner.NewSettingsSet(false);
        owner.AddBool(kBoolId, false, true);
        owner.AddInt(kIntId, false, -7);
        owner.AddDouble(kDoubleId, false, 4.3);
        owner.AddString(kStringId, false, "Tempo");
        owner.AddDword(kDwordId, false, 0xCC0020);
        owner.AddCommand(kCommandId, 33212);
        CPropertySet* set = preferences ? owner.PreferenceSet() : owner.SettingsSet();
        // File path and font items are built here and handed to the set directly, which then owns
        // them. They go in last but one another's order matters too: the byte layout test expects
        // command, path and font records in id order.
        set->Add(std::make_unique<CPropertyItem_filepath>(kPathId, "/music/a.diz"));
        TLogFont font = DefaultLogFont();
        font.weight = 700;
        font.italic = 1;
        set->Add(std::make_unique<CPropertyItem_font>(kFontId, font));
    }
}

// Serialises both lists, preferences first, into a plain byte vector. Tests compare two owners
// through it, which covers every stored value at once without calling the getters.
Bytes Written(const IPropertiesOwner& owner) {
    CDizWriteStream out;
    owner.WriteStream(out);
    return Bytes(out.Bytes().begin(), out.Bytes().end());
}

// Reads a property block as a document of the given version would hold it.
bool ReadBlock(IPropertiesOwner& owner, Bytes bytes, int version = 585) {
    CDizReadStream in(std::move(bytes));
    in.SetVersion(static_cast<std::uint16_t>(version));
    // Success needs three things: the reader's own verdict, a stream without a damage mark, and no
    // bytes left over. The last one catches a reader that steps over a record by the wrong length
    // yet still meets a zero id. The order matters, since the stream's state means something only
    // after ReadStream has run.
    return owner.ReadStream(in) && !in.IsDamaged() && in.AtEnd();
}

void PutBE(Bytes& bytes, std::uint32_t value, int n) {
    // The highest byte goes first. For 700 with n = 4 the shifts 24, 16, 8 and 0 give 00 00 02 BC.
    // Bits above the n bytes are dropped, so the value must fit; a negative number is cast by the
    // caller, and -123456 becomes FF FE 1D C0.
    for (int i = n - 1; i >= 0; --i)
        bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

void PutText(Bytes& bytes, std::string_view text, bool withCode) {
    if (withCode)
        bytes.push_back(3);
    // The length counts bytes, not characters, in two bytes. "Tempo" with the code is 03 00 05 and
    // five letters, while "Caf\xC3\xA9" counts five bytes for four characters.
    PutBE(bytes, static_cast<std::uint32_t>(text.size()), 2);
    bytes.insert(bytes.end(), text.begin(), text.end());
}

TEST(IPropertiesOwnerTest, GettersFallBackForNoSetMissingIdAndOtherKind) {
    IPropertiesOwner empty;
    IPropertiesOwner owner;
    DeclareAllKinds(owner);
    using Get = std::function<std::string(const IPropertiesOwner&, int)>;
    // Streaming brings the differing return types to one string type for the table: true prints as
    // "1", 4.3 as "4.3", and 0xCC0020 in decimal as "13369376".
    auto text = [](auto value) {
        std::ostringstream out;
        out << value;
        return out.str();
    };
    const struct {
        const char* name;
        Get get;
        int rightId;
        // The three expected answers are for the right id, for an owner without sets, and for an
        // id that is not found. The last two differ for numbers and text: an int gives 0 without a
        // set but -1 for an unknown id, and a string gives an empty text or "error".
        std::string value, noSet, missing;
    } rows[] = {
        {"GetPrefBool", [&](auto& o, int id) { return text(o.GetPrefBool(id)); }, kBoolId, "1", "0", "0"},
        {"GetPrefInt", [&](auto& o, int id) { return text(o.GetPrefInt(id)); }, kIntId, "-7", "0", "-1"},
        {"GetPrefDouble", [&](auto& o, int id) { return text(o.GetPrefDouble(id)); }, kDoubleId, "4.3", "0", "-1"},
        {"GetPrefString", [&](auto& o, int id) { return o.GetPrefString(id); }, kStringId, "Tempo", "", "error"},
        {"GetPrefDword", [&](auto& o, int id) { return text(o.GetPrefDword(id)); }, kDwordId, "13369376", "0", "0"},
        {"GetSettingBool", [&](auto& o, int id) { return text(o.GetSettingBool(id)); }, kBoolId, "1", "0", "0"},
        {"GetSettingInt", [&](auto& o, int id) { return text(o.GetSettingInt(id)); }, kIntId, "-7", "0", "-1"},
        {"GetSettingString", [&](auto& o, int id) { return o.GetSettingString(id); }, kStringId, "Tempo", "", "error"},
        {"GetSettingDword", [&](auto& o, int id) { return text(o.GetSettingDword(id)); }, kDwordId, "13369376", "0",
         "0"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.get(owner, row.rightId), row.value);
        EXPECT_EQ(row.get(empty, row.rightId), row.noSet);
        EXPECT_EQ(row.get(owner, 0x999), row.missing);
        // Every other kind, file path and font and command included, answers like a missing id.
        for (int other : {kBoolId, kIntId, kDoubleId, kStringId, kDwordId, kPathId, kFontId, kCommandId}) {
            if (other != row.rightId) {
                EXPECT_EQ(row.get(owner, other), row.missing) << "id " << other;
            }
        }
    }
}

TEST(IPropertiesOwnerTest, SettersChangeOnlyTheirKindAndWriteOnlyWhenTheSetAutoSaves) {
    using Set = std::function<void(IPropertiesOwner&, int)>;
    using Get = std::function<std::string(const IPropertiesOwner&)>;
    const struct {
        const char* name;
        Set set;
        int id;
        Get get;
        std::string changed;
        std::string stored;  // as the settings file keeps it
    } rows[] = {
        {"SetPrefBool", [](auto& o, int id) { o.SetPrefBool(id, false); }, kBoolId,
         [](auto& o) { return std::to_string(o.GetPrefBool(kBoolId)); }, "0", "0"},
        {"SetPrefInt", [](auto& o, int id) { o.SetPrefInt(id, 42); }, kIntId,
         [](auto& o) { return std::to_string(o.GetPrefInt(kIntId)); }, "42", "42"},
        {"SetSettingBool", [](auto& o, int id) { o.SetSettingBool(id, false); }, kBoolId,
         [](auto& o) { return std::to_string(o.GetSettingBool(kBoolId)); }, "0", "0"},
        {"SetSettingInt", [](auto& o, int id) { o.SetSettingInt(id, -25); }, kIntId,
         [](auto& o) { return std::to_string(o.GetSettingInt(kIntId)); }, "-25", "-25"},
        {"SetSettingString", [](auto& o, int id) { o.SetSettingString(id, "Lento"); }, kStringId,
         [](auto& o) { return o.GetSettingString(kStringId); }, "Lento", "Lento"},
        {"SetSettingDword", [](auto& o, int id) { o.SetSettingDword(id, 406); }, kDwordId,
         [](auto& o) { return std::to_string(o.GetSettingDword(kDwordId)); }, "406", "406"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // A new folder per row keeps one row's settings file from being seen by the next, on which
        // the check that no file exists depends.
        test::CTempFolder folder;
        CIniSettingsStore store(folder / "s.ini");
        IPropertiesOwner empty(&store);
        // This owner shares the store with the document below, so a write made here would create
        // the file and fail the later check that it does not exist.
        row.set(empty, row.id);  // no set: nothing happens

        IPropertiesOwner document(&store);
        DeclareAllKinds(document);
        const std::string before = row.get(document);
        // Misdirected calls come before the right one: an unknown id, then the seven ids of other
        // kinds. Only afterwards is the value really changed, so the comparison with a fresh owner
        // still expects the declared values.
        row.set(document, 0x999);
        for (int other : {kBoolId, kIntId, kDoubleId, kStringId, kDwordId, kPathId, kFontId, kCommandId}) {
            if (other != row.id)
                row.set(document, other);
        }
        EXPECT_EQ(row.get(document), before);
        // Comparing whole blocks shows that no item in either set took a wrongly typed value, not
        // just the one the row's getter reads. The lambda runs on the spot to build the untouched
        // counterpart.
        EXPECT_EQ(Written(document), [&] {
            IPropertiesOwner fresh;
            DeclareAllKinds(fresh);
            return Written(fresh);
        }());
        row.set(document, row.id);
        EXPECT_EQ(row.get(document), row.changed);
        EXPECT_FALSE(std::filesystem::exists(store.GetPath())) << "a document's set never writes settings";

        // The application's sets auto-save: the one value is written at once under "%x" of its id.
        IPropertiesOwner app(&store);
        // The argument true makes a set auto-save, where the document's sets above were created
        // with false. Only the kinds that have a setter in the table are declared.
        for (bool preferences : {true, false}) {
            if (preferences)
                app.NewPreferenceSet(true);
            else
                app.NewSettingsSet(true);
            app.AddBool(kBoolId, true, true);
            app.AddInt(kIntId, true, -7);
            app.AddString(kStringId, true, "Tempo");
            app.AddDword(kDwordId, true, 0xCC0020);
        }
        row.set(app, row.id);
        EXPECT_EQ(store.ReadText("Settings", SettingsKeyOf(row.id)), row.stored);
        // The first store could answer from what it holds in memory. A second store opened on the
        // same path can see the value only if it has reached the file. Both kinds of set use the
        // same "Settings" section.
        CIniSettingsStore reread(folder / "s.ini");
        EXPECT_EQ(reread.ReadText("Settings", SettingsKeyOf(row.id)), row.stored);
    }
}

TEST(IPropertiesOwnerTest, SetterKeepsEditCopyAndDefault) {
    IPropertiesOwner owner;
    DeclareAllKinds(owner);
    owner.SetPrefInt(kIntId, 5);
    // The cast relies on kIntId having been declared with AddInt; Find returns the base item.
    const auto* item = static_cast<const CPropertyItem_int*>(owner.PreferenceSet()->Find(kIntId));
    EXPECT_EQ(item->GetValue(), 5);
    // An item keeps three values apart. SetPrefInt moves only the current one to 5, while the edit
    // copy and the default stay at -7, and that default is what ResetAllToDefaults brings back.
    EXPECT_EQ(item->GetEdit(), -7);
    EXPECT_EQ(item->GetDefault(), -7);
    owner.ResetAllToDefaults();
    EXPECT_EQ(owner.GetPrefInt(kIntId), -7);
}

TEST(IPropertiesOwnerTest, RegistryItemsStartFromTheStoredValueAndDoublesKeepHundredths) {
    test::CTempFolder folder;
    CIniSettingsStore store(folder / "s.ini");
    {
        // The inner block ends this owner but not the store, so the text read afterwards must have
        // been written by the setters and SaveAll, not by the store's destruction.
        IPropertiesOwner app(&store);
        app.NewPreferenceSet(true);
        app.AddBool(0x40, true, true);
        app.AddInt(0x2090, true, 0);
        app.AddDouble(0x31, true, 4.3);
        app.SetPrefBool(0x40, false);
        app.SetPrefInt(0x2090, 3);
        // Doubles have no setter; the dialog's Apply writes the whole set.
        auto* zoom = static_cast<CPropertyItem_double*>(app.PreferenceSet()->Find(0x31));
        // Storage is in whole hundredths and cuts instead of rounding: 2.999 times 100 is 299.9,
        // kept as 299, where rounding would give 300. After a restart the value therefore reads as
        // 2.99.
        zoom->SetValue(2.999);
        app.PreferenceSet()->SaveAll(store);
    }
    std::ifstream file(folder / "s.ini");
    std::stringstream text;
    text << file.rdbuf();
    EXPECT_THAT(text.str(), testing::HasSubstr("[Settings]\n40=0\n"));
    EXPECT_THAT(text.str(), testing::HasSubstr("\n2090=3\n"));
    EXPECT_THAT(text.str(), testing::HasSubstr("\n31=299\n"));

    // A new store and a new owner stand for a program restart. The declared defaults differ from
    // the stored values, true against 0 and 0 against 3, so a fallback to the default would show.
    CIniSettingsStore restarted(folder / "s.ini");
    IPropertiesOwner app(&restarted);
    app.NewPreferenceSet(true);
    app.AddBool(0x40, true, true);
    app.AddInt(0x2090, true, 0);
    app.AddDouble(0x31, true, 4.3);
    app.AddInt(0x32, false, 1);  // not from the registry: the default whatever is stored
    EXPECT_FALSE(app.GetPrefBool(0x40));
    EXPECT_EQ(app.GetPrefInt(0x2090), 3);
    EXPECT_DOUBLE_EQ(app.GetPrefDouble(0x31), 2.99);
    EXPECT_EQ(app.GetPrefInt(0x32), 1);

    // Written back, 2.99 stays 299: it does not drift down by a hundredth per save.
    app.PreferenceSet()->SaveAll(restarted);
    // A bare cut after multiplying can lose a step, because a product may fall just under a whole
    // number: in double arithmetic 0.29 times 100 is slightly less than 29. Saving a value that
    // was itself loaded must reproduce the same number.
    EXPECT_EQ(restarted.ReadNumber("Settings", "31"), 299u);
}

TEST(IPropertiesOwnerTest, DamagedSettingValuesFallBackToTheDefault) {
    test::CTempFolder folder;
    { std::ofstream(folder / "s.ini") << "[Settings]\n40=yes\n41=99999999999\n31=-\n93=\n17=0102\n"; }
    // The stream above is a temporary and closes at the end of its statement, so the text is on
    // disk before the store opens it.
    CIniSettingsStore store(folder / "s.ini");
    IPropertiesOwner app(&store);
    app.NewPreferenceSet(true);
    app.AddBool(0x40, true, true);
    app.AddInt(0x41, true, 12);
    app.AddDouble(0x31, true, 4.3);
    app.AddString(0x93, true, "names.txt");
    // The bad entries are a word for a bool, a number too large for 32 bits, and a sign without
    // digits. Each default differs from zero, so a parser that turned bad text into zero would
    // fail here.
    EXPECT_TRUE(app.GetPrefBool(0x40));
    EXPECT_EQ(app.GetPrefInt(0x41), 12);
    EXPECT_DOUBLE_EQ(app.GetPrefDouble(0x31), 4.3);
    EXPECT_EQ(app.GetPrefString(0x93), "");  // an empty text is a stored value, not damage

    // A font value shorter than the record only replaces what it reaches.
    CPropertyItem_font font(0x17, DefaultLogFont());
    font.LoadFromRegistry(store, false);
    // The stored digits are the bytes 01 and 02 in memory order, and they land in the two low
    // bytes of the height on a little-endian machine. The upper bytes stay zero from the default
    // height of 10, which gives 0x0201, or 513.
    EXPECT_EQ(font.GetValue().height, 0x0201);
    EXPECT_EQ(font.GetValue().Face(), "Times New Roman");
}

TEST(IPropertiesOwnerTest, DeclarationBuildsPagesGroupsAndControls) {
    IPropertiesOwner owner;
    owner.AddBool(1, false, true);  // no set yet: ignored
    owner.NewPreferenceSet(false);
    owner.SetPreferencesCaption("Document Preferences");
    owner.AddInt(0x90, false, 3);  // before any page: in the set, in no group
    owner.BeginPage(53002);
    // Groups are numbered through the whole set and not per page: this one gets key 0 and the one
    // on the next page key 1. Controls refer to their group by that key.
    owner.BeginGroup(53002, 0, 0, 500, 50);
    owner.AddInt(0x2030, false, 3);
    // The binding decides the control id. kBindNone gives 0, kBindMain gives the id of the item
    // declared last, here 0x2030, and kBindDisplay adds 0x4000, which makes 0x6030. Controls
    // attach to that last item, so the order of the calls matters.
    owner.AddLabelText("Show part names:", {0, 0, 175, 20}, kBindNone);
    owner.AddComboStrings({"a", "b"}, {180, 0, 480, 270}, kBindMain, false);
    owner.AddLabel(0, {0, 0, 1, 1}, kBindDisplay, true, 0xFF);
    owner.BeginPage(53001);
    owner.BeginGroup(53001, 0, 0, 250, 80);
    owner.AddInt(0x70, false, 2);
    // A radio button's id is the item's id plus the value it stands for, 0x70 + 2 = 0x72, which
    // gives the buttons of one item different ids.
    owner.AddRadioButton(0, {0, 0, 10, 10}, kBindMain, 2);
    owner.AddInt(0x70, false, 9);  // repeated id: the first declaration stays, its controls go nowhere
    owner.AddCheckBox(0, {0, 0, 10, 10}, kBindMain);

    const CPropertySet& set = *owner.PreferenceSet();
    EXPECT_EQ(set.GetCaption(), "Document Preferences");
    ASSERT_EQ(set.Categories().size(), 2u);
    EXPECT_EQ(set.Categories().at(1)->Groups().begin()->first, 1) << "group keys count across pages";
    EXPECT_EQ(set.Find(0x90)->GetOwnerGroup(), nullptr);
    EXPECT_EQ(owner.GetPrefInt(0x70), 2);

    const auto& controls = set.Find(0x2030)->Controls();
    ASSERT_EQ(controls.size(), 3u);
    EXPECT_EQ(controls[0].controlId, 0);
    EXPECT_EQ(controls[1].controlId, 0x2030);
    EXPECT_EQ(controls[2].controlId, 0x2030 + 0x4000);
    // The label comes first in the list but is not bound as the main control, so the type is taken
    // from the combo box.
    EXPECT_EQ(set.Find(0x2030)->GetMainControlType(), EPropertyControlType::ComboBox);
    EXPECT_EQ(controls[1].groupKey, 0);
    const auto& radio = set.Find(0x70)->Controls();
    ASSERT_EQ(radio.size(), 1u);
    EXPECT_EQ(radio[0].controlId, 0x72);
    EXPECT_EQ(radio[0].groupKey, 1);
}

TEST(IPropertiesOwnerTest, BlockRoundTripsByteExactlyForEveryKind) {
    IPropertiesOwner original;
    DeclareAllKinds(original);
    // Two values change in the preferences and two others in the settings. Swapped lists or a
    // value read into the wrong set would then show up in the getters below.
    original.SetPrefBool(kBoolId, false);
    original.SetPrefInt(kIntId, -123456);
    original.SetSettingString(kStringId, "Allegro \xC3\xA9");
    original.SetSettingDword(kDwordId, 0xFFFFFFFF);
    const Bytes bytes = Written(original);

    IPropertiesOwner copy;
    DeclareAllKinds(copy);
    ASSERT_TRUE(ReadBlock(copy, bytes));
    EXPECT_EQ(Written(copy), bytes);
    EXPECT_FALSE(copy.GetPrefBool(kBoolId));
    EXPECT_EQ(copy.GetPrefInt(kIntId), -123456);
    EXPECT_EQ(copy.GetSettingString(kStringId), "Allegro \xC3\xA9");
    EXPECT_EQ(copy.GetSettingDword(kDwordId), 0xFFFFFFFFu);

    // The record layout itself: id, kind letter, body; a command is its id alone; the list ends with zero.
    Bytes expected;
    // The expected bytes describe the preference list alone: the bool is 0 and the int -123456 as
    // set above, while the text is still "Tempo" because only the settings text was changed.
    PutBE(expected, kBoolId, 4), PutBE(expected, 'b', 1), PutBE(expected, 0, 1);
    PutBE(expected, kIntId, 4), PutBE(expected, 'i', 1), PutBE(expected, static_cast<std::uint32_t>(-123456), 4);
    // Doubles travel as whole hundredths in four bytes, so 4.3 is 430.
    PutBE(expected, kDoubleId, 4), PutBE(expected, 'd', 1), PutBE(expected, 430, 4);
    PutBE(expected, kStringId, 4), PutBE(expected, 's', 1), PutText(expected, "Tempo", true);
    PutBE(expected, kDwordId, 4), PutBE(expected, '2', 1), PutBE(expected, 0xCC0020, 4);
    PutBE(expected, kPathId, 4), PutBE(expected, 'p', 1), PutText(expected, "/music/a.diz", true);
    PutBE(expected, kFontId, 4), PutBE(expected, 'f', 1);
    // Five four-byte numbers open a font body, height 10 first and weight 700 last. Eight single
    // bytes follow, the first of them italic, and then the face name as a text.
    for (std::uint32_t n : {10u, 0u, 0u, 0u, 700u})
        PutBE(expected, n, 4);
    expected.insert(expected.end(), {1, 0, 0, 0, 0, 0, 0, 0});
    PutText(expected, "Times New Roman", true);
    PutBE(expected, kCommandId, 4);
    PutBE(expected, 0, 4);
    // Only the front of the block is compared, since the settings list comes after the preference
    // list's closing zero.
    EXPECT_THAT(Bytes(bytes.begin(), bytes.begin() + static_cast<long>(expected.size())),
                testing::ElementsAreArray(expected));

    IPropertiesOwner emptySets;
    emptySets.NewPreferenceSet(false);
    emptySets.NewSettingsSet(false);
    // An empty list is just its four-byte zero id, so two empty lists make eight zero bytes.
    EXPECT_THAT(Written(emptySets), testing::ElementsAre(0, 0, 0, 0, 0, 0, 0, 0));

    // A missing set, or a missing owner, still gives two lists, so the block reads back and what follows it
    // in a document stays in place.
    IPropertiesOwner noSettings;
    noSettings.NewPreferenceSet(false);
    EXPECT_THAT(Written(noSettings), testing::ElementsAre(0, 0, 0, 0, 0, 0, 0, 0));
    CDizWriteStream noOwner;
    IPropertiesOwner::WriteStream(noOwner, nullptr);
    EXPECT_EQ(noOwner.Size(), 8);
}

TEST(IPropertiesOwnerTest, OlderVersionsReadTheirOwnForms) {
    // Each block: bool, int 200, double 1.5 (hundredths 150), string, font; then an empty settings list.
    auto block = [](int version) {
        // Ints and doubles take four bytes from version 528 on and one byte before that. The
        // samples 200 and 150 are above 127 on purpose: read as signed bytes they would come out
        // as -56 and -106.
        const bool wide = version >= 528;
        // From 583 on, texts have a code byte and hold UTF-8. Earlier ones have only a length and
        // Windows-1252 letters, which the reader must convert: E9 becomes C3 A9.
        const bool coded = version >= 583;
        Bytes b;
        PutBE(b, kBoolId, 4), PutBE(b, 'b', 1), PutBE(b, 1, 1);
        PutBE(b, kIntId, 4), PutBE(b, 'i', 1), PutBE(b, 200, wide ? 4 : 1);
        PutBE(b, kDoubleId, 4), PutBE(b, 'd', 1), PutBE(b, 150, wide ? 4 : 1);
        PutBE(b, kStringId, 4), PutBE(b, 's', 1);
        if (coded)
            PutText(b, "Caf\xC3\xA9", true);
        else
            PutText(b, "Caf\xE9", false);  // Windows-1252, no code byte
        PutBE(b, kFontId, 4), PutBE(b, 'f', 1);
        if (version <= 525) {
            TLogFont font;
            font.height = -13;
            font.weight = 400;
            font.underline = 1;
            const char face[] = "Arial \xC9";  // Windows-1252 in the old record
            // sizeof includes the closing zero, so eight bytes are copied for the seven letters of
            // the face name.
            std::memcpy(font.faceName.data(), face, sizeof face);
            const auto record = font.ToBytes();
            // The old font body is a length followed by the raw record. The record is 60 bytes, so
            // 62 leaves AA and BB over; a reader that ignored the length would take them for the
            // start of the next id.
            PutBE(b, 62, 2);  // two bytes more than the record: stepped over
            b.insert(b.end(), record.begin(), record.end());
            b.insert(b.end(), {0xAA, 0xBB});
        } else {
            for (std::uint32_t n : {static_cast<std::uint32_t>(-13), 0u, 0u, 0u, 400u})
                PutBE(b, n, 4);
            b.insert(b.end(), {0, 1, 0, 0, 0, 0, 0, 0});
            PutText(b, coded ? "Arial \xC3\x89" : "Arial \xC9", coded);
        }
        PutBE(b, 0, 4);
        PutBE(b, 0, 4);
        return b;
    };
    // One version for each combination of forms: 525 has the raw font record, 527 separate font
    // fields with one-byte numbers, 582 four-byte numbers with uncoded texts, and 585 coded texts.
    for (int version : {525, 527, 582, 585}) {
        SCOPED_TRACE(version);
        IPropertiesOwner owner;
        DeclareAllKinds(owner);
        ASSERT_TRUE(ReadBlock(owner, block(version), version));
        EXPECT_TRUE(owner.GetPrefBool(kBoolId));
        EXPECT_EQ(owner.GetPrefInt(kIntId), 200);
        EXPECT_DOUBLE_EQ(owner.GetPrefDouble(kDoubleId), 1.5);
        EXPECT_EQ(owner.GetPrefString(kStringId), "Caf\xC3\xA9");
        const auto& font = static_cast<const CPropertyItem_font*>(owner.PreferenceSet()->Find(kFontId))->GetValue();
        EXPECT_EQ(font.height, -13);
        EXPECT_EQ(font.weight, 400);
        EXPECT_EQ(font.underline, 1);
        EXPECT_EQ(font.Face(), "Arial \xC3\x89");
    }
}

TEST(IPropertiesOwnerTest, UndeclaredIdsAndMismatchedKindsAreSteppedOver) {
    IPropertiesOwner writer;
    writer.NewPreferenceSet(false);
    writer.AddBool(0x20, false, true);
    writer.AddString(0x21, false, "gone");
    writer.AddDouble(0x22, false, 7.25);
    writer.AddDword(0x23, false, 5);
    writer.AddInt(0x30, false, 77);
    writer.NewSettingsSet(false);
    writer.AddInt(0x31, false, 88);
    Bytes bytes = Written(writer);

    IPropertiesOwner reader;
    reader.NewPreferenceSet(false);
    // The kind letter in the block, not the declared kind, must decide how many bytes are passed
    // over. Here that is seven for "gone": the code, two length bytes and four letters.
    reader.AddInt(0x21, false, 4);  // stored as a string: skipped, the declared value stays
    reader.AddInt(0x30, false, 0);
    reader.NewSettingsSet(false);
    reader.AddInt(0x31, false, 0);
    ASSERT_TRUE(ReadBlock(reader, bytes));
    EXPECT_EQ(reader.GetPrefInt(0x21), 4);
    // This value and the 88 in the second list come after the skipped records, so one wrong step
    // would lose them.
    EXPECT_EQ(reader.GetPrefInt(0x30), 77);
    EXPECT_EQ(reader.GetSettingInt(0x31), 88);

    // A kind letter nobody writes cannot be stepped over: the reader stops and says so.
    bytes[4] = 'x';
    IPropertiesOwner lost;
    lost.NewPreferenceSet(false);
    lost.NewSettingsSet(false);
    EXPECT_FALSE(ReadBlock(lost, bytes));
}

TEST(IPropertiesOwnerTest, DamagedBlocksNeverCrashAndDamagedValuesKeepTheirDefault) {
    IPropertiesOwner original;
    DeclareAllKinds(original);
    original.SetPrefInt(kIntId, 99);
    const Bytes valid = Written(original);
    const test::TReader read = [](std::span<const std::uint8_t> bytes) {
        IPropertiesOwner owner;
        DeclareAllKinds(owner);
        const bool ok = ReadBlock(owner, Bytes(bytes.begin(), bytes.end()));
        const std::string face(
            static_cast<const CPropertyItem_font*>(owner.PreferenceSet()->Find(kFontId))->GetValue().Face());
        // The face name must leave room for its closing zero in a 32-byte field. This is checked
        // for refused blocks too, since a failed read may already have changed items.
        EXPECT_LT(face.size(), 32u);
        return ok ? test::ReadVerdict::Loaded : test::ReadVerdict::Refused;
    };
    // A block of n bytes has n shorter beginnings, of lengths 0 to n - 1, and the count must
    // match. Even a cut exactly between two records has to be refused, because the closing zero id
    // is then absent.
    EXPECT_EQ(test::ExpectTruncationsRefused(valid, read), static_cast<int>(valid.size()));
    // No verdict is demanded here: a changed letter inside a text still makes a readable block.
    // What must hold is the face name limit checked in the reader above.
    test::RunSingleByteCorruptions(valid, read);

    // A bool byte other than 0 or 1 and a body cut short both leave the default.
    Bytes bad;
    PutBE(bad, kBoolId, 4), PutBE(bad, 'b', 1), PutBE(bad, 7, 1);
    PutBE(bad, kIntId, 4), PutBE(bad, 'i', 1), PutBE(bad, 5, 2);
    IPropertiesOwner owner;
    DeclareAllKinds(owner);
    // The value is moved off its default first. The expected -7 then shows that a failed body puts
    // the default back and does not merely leave the earlier 1 in place.
    owner.SetPrefInt(kIntId, 1);
    EXPECT_FALSE(ReadBlock(owner, bad));
    EXPECT_TRUE(owner.GetPrefBool(kBoolId));
    EXPECT_EQ(owner.GetPrefInt(kIntId), -7);
}

}  // namespace
}  // namespace corv
