/*
 * Pins the ids, kinds and default values that the program declares for its preferences and
 * settings, using tables written out by hand apart from the declaring code. The declaration tests
 * fill a fresh owner, with or without an INI store behind it, and read the items back by id. Both
 * tables are compared for size as well as content, so an item added, dropped or given another
 * default has to be changed here too. Further tests cover stored values replacing defaults, later
 * changes reaching the file, the controls attached to items, and the velocity fallback.
 */
#include "properties/AppPropertyDeclarations.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "properties/CIniSettingsStore.h"
#include "properties/CPropertyItem.h"
#include "properties/DeclarationTable.h"
#include "properties/IPropertiesOwner.h"
#include "support/TempFolder.h"

namespace corv {
namespace {

using test::Rgb;
using test::TDeclared;

// Gives the same decimal text that DescribeValue makes for int and dword items, so the rows can be
// compared as strings.
std::string N(std::int64_t value) {
    return std::to_string(value);
}

// Fixed values for what the declarations take from outside, so the expected rows don't depend on
// the folders, fonts or plug-ins of the machine running the test. The documents folder and plug-in
// path come back as defaults in SettingRows.
TAppDeclarationInputs Inputs() {
    TAppDeclarationInputs inputs;
    inputs.pdfDriverDefault = 2;
    inputs.documentsFolder = "/home/ann/Documents/";
    inputs.vstPluginPath = "/usr/lib/vst/synth.so";
    inputs.instrumentTemplateNames = {"Piano", "Violin"};
    inputs.fontFaces = {"Liberation Serif"};
    // Each note gets its own value, 0x1000 to 0x107F, so a key declared for the wrong note shows
    // up. Note 60, for instance, must come back under id 0x515 + 60 = 0x551 as 0x1000 + 60 = 4156.
    for (int note = 0; note < 128; ++note)
        inputs.noteKeys[static_cast<std::size_t>(note)] = 0x1000u + static_cast<std::uint32_t>(note);
    return inputs;
}

// The shared document default pages, declared into the program's preferences too.
std::vector<TDeclared> DocumentDefaultRows() {
    return {
        {0x2030, 'i', "3"},
        {0x2031, 'b', "1"},
        {0x2032, 'i', "1"},
        {0x2033, 'i', "2"},
        {0x203E, 'i', "0"},
        {0x2037, 'i', "0"},
        {0x2038, 'i', "0"},
        {0x203B, 'b', "1"},
        {0x203C, 'b', "1"},
        {0x203D, 'b', "1"},
        {0x2010, 'i', "0"},
        {0x2011, 'b', "0"},
        {0x2015, 's', "Times New Roman"},
        {0x2016, 'i', "100"},
        {0x2021, 'b', "1"},
        {0x2020, 'i', "0"},
        {0x2034, 'i', "2"},
        {0x2035, 'i', "2"},
        {0x2036, 'i', "1"},
        {0x206C, 'i', "1"},
    };
}

// The order of rows is free, because ExpectRows looks them up by id. An id must not be listed
// twice, though: the declared side is a map, so the sizes would no longer agree.
std::vector<TDeclared> PreferenceRows() {
    std::vector<TDeclared> rows = {
        {0x40, 'b', "1"},       {0x44, 'b', "1"},       {0x41, 'b', "1"},   {0x42, 'b', "0"},   {0x43, 'b', "1"},
        {0x2039, 'b', "1"},     {0x203a, 'b', "1"},     {0x212, 'b', "1"},  {0x32, 'i', "0"},   {0x33, 'i', "0"},
        {0x34, 'b', "1"},       {0x30, 'i', "0"},       {0x31, 'd', "4.3"}, {0x48, 'b', "1"},   {0x46, 'i', "4"},
        {0x603, 'b', "0"},      {0x750, 'i', "9"},      {0x751, 'i', "0"},  {0x752, 'i', "1"},  {0x753, 'i', "21"},
        {0x754, 'i', "0"},      {0x755, 'i', "1"},      {0x756, 'i', "66"}, {0x757, 'i', "67"}, {0x758, 'i', "0"},
        {0x759, 'i', "1"},      {0x70, 'i', "2"},       {0x74, 'i', "10"},  {0x76, 'i', "30"},  {0x301, 'i', "0"},
        {0x302, 'b', "1"},      {0x50, 'b', "1"},       {0x425, 'b', "1"},  {0x427, 'b', "1"},  {0x5a2, 'i', "1"},
        {0x5a3, 'b', "1"},      {0x51, 'b', "1"},       {0x2090, 'i', "2"}, {0x2091, 's', ""},  {0x2093, 'c', "33221"},
        {0x2094, 'c', "33222"}, {0x2095, 'c', "33223"}, {0x49, 'b', "0"},
    };
    // Kept apart from the other rows because they all share the kind '2'. Rgb puts red in the
    // lowest byte, so Rgb(204, 0, 0) is expected as 204 and Rgb(0, 0, 204) as 204 * 65536 =
    // 13369344.
    const std::pair<std::int32_t, std::uint32_t> colours[] = {
        {0x610, Rgb(0, 0, 0)},       {0x611, Rgb(255, 170, 255)}, {0x612, Rgb(0, 0, 0)},
        {0x613, Rgb(204, 0, 0)},     {0x614, Rgb(0, 204, 0)},     {0x615, Rgb(0, 0, 204)},
        {0x616, Rgb(153, 153, 153)}, {0x621, Rgb(128, 128, 128)}, {0x617, Rgb(153, 153, 153)},
        {0x618, Rgb(255, 153, 153)}, {0x61a, Rgb(153, 255, 153)}, {0x61b, Rgb(153, 153, 255)},
        {0x61c, Rgb(128, 128, 64)},  {0x620, Rgb(215, 237, 249)}, {0x61d, Rgb(255, 255, 0)},
        {0x61f, Rgb(57, 214, 255)},  {0x61e, Rgb(255, 255, 255)}, {0x619, Rgb(255, 255, 192)},
        {0x504, Rgb(0, 0, 0)},       {0x505, Rgb(255, 0, 0)},     {0x506, Rgb(0, 255, 0)},
        {0x507, Rgb(0, 0, 255)},     {0x508, Rgb(0, 255, 255)},   {0x509, Rgb(255, 0, 255)},
        {0x50a, Rgb(255, 255, 0)},   {0x50b, Rgb(255, 128, 0)},   {0x50c, Rgb(128, 128, 128)},
        {0x50d, Rgb(128, 0, 0)},     {0x50e, Rgb(0, 128, 0)},     {0x50f, Rgb(0, 0, 128)},
        {0x510, Rgb(0, 128, 128)},   {0x511, Rgb(128, 0, 128)},   {0x512, Rgb(128, 128, 0)},
        {0x513, Rgb(192, 192, 192)},
    };
    for (const auto& [id, rgb] : colours)
        rows.push_back({id, '2', N(rgb)});
    for (const auto& row : DocumentDefaultRows())
        rows.push_back(row);
    return rows;
}

// Written out in full apart from three runs of consecutive ids, which the loops at the end add.
// The same rules as in PreferenceRows hold: free order, no id twice.
std::vector<TDeclared> SettingRows() {
    std::vector<TDeclared> rows = {
        {0x90, 'i', "0"},
        {0x91, 'i', "0"},
        {0x92, 'i', "0"},
        {0x93, 's', ""},
        {0xa0, '2', "0"},
        {0xb0, '2', N(0x400100)},
        {0xb1, 'i', "0"},
        {0xb2, '2', "0"},
        {0x60, 'b', "1"},
        {0xe0, 'i', "0"},
        {0xe1, 'i', "2"},
        {0xe2, 'i', "3"},
        {0xe6, 'i', "4"},
        {0xe3, 'i', "317"},
        {0xe4, 'i', "400"},
        {0xe5, 'i', "50"},
        {0xc1, 'i', "0"},
        {0xc2, 'i', "1"},
        {0xc3, 'i', "1"},
        {0xc5, '2', "0"},
        {0xc4, '2', N(0xCC0020)},
        {0xd0, '2', "406"},
        {0xd1, 'i', "350"},
        {0xd2, 'i', "-25"},
        {0xd5, 'i', "0"},
        {0xd6, 'b', "1"},
        {0xd7, 'b', "1"},
        {0xd8, 'i', "8"},
        {0x201, 'i', "0"},
        {0x20d, 'i', "1"},
        {0x203, 'b', "0"},
        {0x205, 'b', "1"},
        {0x215, 'b', "1"},
        {0x20a, 'b', "1"},
        {0x207, 'b', "0"},
        {0x208, 'b', "0"},
        {0x209, 'b', "0"},
        {0x20b, 'b', "0"},
        {0x20c, 'i', "0"},
        {0x211, 'b', "0"},
        {0x401, 'i', "50"},
        {0x402, 'i', "105"},
        {0x403, 'i', "25"},
        {0x404, 'i', "50"},
        {0x405, 'i', "105"},
        {0x417, 'i', "100"},
        {0x418, 'i', "150"},
        {0x419, 'i', "100"},
        {0x41a, 'i', "35"},
        {0x406, 'i', "5"},
        {0x41b, 'i', "100"},
        {0x41c, 'i', "50"},
        {0x42b, 'i', "0"},
        {0x426, 'i', "32"},
        {0x42c, 'i', "50"},
        {0x428, 'i', "30"},
        {0x429, 'i', "25"},
        {0x42a, 'i', "50"},
        {0x500, 'i', "100"},
        {0x501, 'i', "100"},
        {0x502, 'i', "0"},
        {0x503, 'i', "1"},
        {0x595, 'b', "1"},
        {0x596, 'b', "0"},
        {0x597, 'b', "1"},
        {0x598, 'b', "1"},
        {0x599, 'b', "1"},
        {0x59a, 'i', "42"},
        {0x59b, 'i', "42"},
        {0x59c, 'i', "120"},
        {0x59d, 'i', "90"},
        {0x59e, 'i', "0"},
        {0x59f, 'i', "9"},
        {0x5a0, 'b', "0"},
        {0x5a1, 'i', "2"},
        {0x5a4, 'b', "0"},
        {0x310, 'i', "6"},
        {0x311, 'i', "1"},
        {0x312, 'i', "2"},
        {0x313, 'i', "0"},
        {0x314, 'i', "0"},
        {0x315, 'i', "1"},
        {0x600, 'i', "0"},
        {0x601, 'i', "0"},
        {0x109, 's', ""},
        {0x10a, 's', "/home/ann/Documents/"},
        {0x10b, 's', "/home/ann/Documents/"},
        {0x10c, 's', "/home/ann/Documents/"},
        {0x10d, 's', "/home/ann/Documents/Corvanelle Sample Files"},
        {0x711, 'b', "1"},
        {0x720, 's', "/usr/lib/vst/synth.so"},
        {0x721, 'b', "0"},
    };
    // ppp 45, pp 55, p 65, mp 75, mf 85, f 95, ff 105, fff 115, sf 110, sfz 110, pppp 35, ffff 125, fp 80.
    const int velocities[] = {0, 0, 0, 45, 55, 65, 75, 85, 95, 105, 115, 110, 110, 35, 125, 80};
    // Kind n has id 0x407 + n, so kind 7 is 0x40e with 85. The sixteen ids end at 0x416, right
    // below 0x417 in the table; a further kind would collide with it.
    for (int kind = 0; kind < 16; ++kind)
        rows.push_back({0x407 + kind, 'i', N(velocities[kind])});
    // Ids 0x41d to 0x424 hold multiples of 30, from 30 up to 30 * 8 = 240.
    for (int word = 0; word < 8; ++word)
        rows.push_back({0x41d + word, 'i', N(30 * (word + 1))});
    // The 128 ids end at 0x515 + 127 = 0x594, right below 0x595 in the table. The values are the
    // ones Inputs handed in.
    for (int note = 0; note < 128; ++note)
        rows.push_back({0x515 + note, '2', N(0x1000 + note)});
    return rows;
}

// Compares both ways: the sizes catch items that are declared but not expected, the look-up
// catches expected ones that are missing.
void ExpectRows(const CPropertySet& set, const std::vector<TDeclared>& expected) {
    const auto declared = test::Declared(set);
    // Not an ASSERT, so that on a mismatch the loop below still runs and can name the missing id.
    EXPECT_EQ(declared.size(), expected.size());
    for (const auto& row : expected) {
        SCOPED_TRACE(testing::Message() << "id 0x" << std::hex << row.id);
        const auto it = declared.find(row.id);
        // Guards the dereference below. A failure leaves only this function: the rows after it go
        // unchecked, but the calling test continues.
        ASSERT_NE(it, declared.end());
        EXPECT_EQ(it->second, row);
    }
}

TEST(AppPropertyDeclarationsTest, AFreshProfileGetsEveryDeclaredDefaultAndWritesNothing) {
    test::CTempFolder folder;
    CIniSettingsStore store(folder / "Corvanelle.ini");
    IPropertiesOwner app(&store);
    DeclarePreferencesPages(app, Inputs());
    DeclareAppProperties(app, Inputs());

    ASSERT_NE(app.PreferenceSet(), nullptr);
    ASSERT_NE(app.SettingsSet(), nullptr);
    EXPECT_TRUE(app.PreferenceSet()->IsAutoSave());
    EXPECT_TRUE(app.SettingsSet()->IsAutoSave());
    EXPECT_EQ(app.PreferenceSet()->GetCaption(), "Program Preferences");
    ExpectRows(*app.PreferenceSet(), PreferenceRows());
    ExpectRows(*app.SettingsSet(), SettingRows());
    // Declaring must not write defaults out. Stored values win over declared ones, so a default
    // saved on the first run would hide any later change of that default.
    EXPECT_FALSE(std::filesystem::exists(store.GetPath()));

    std::vector<int> pages;
    for (const auto& [index, category] : app.PreferenceSet()->Categories())
        pages.push_back(category->GetCaptionId());
    // ElementsAre checks the order as well. The last three pages, 53002, 53001 and 54019, are the
    // ones a document declares too.
    EXPECT_THAT(pages, testing::ElementsAre(90700, 90701, 90702, 90703, 90704, 90705, 90706, 90707, 90708, 53002, 53001,
                                            54019));
}

TEST(AppPropertyDeclarationsTest, StoredValuesOverrideDefaultsExceptForTheRunSwitches) {
    test::CTempFolder folder;
    const auto path = folder / "Corvanelle.ini";
    {
        // This store is gone before the next one opens the file, so the values checked below come
        // from disk, as after a restart.
        CIniSettingsStore store(path);
        // Keys are the item ids in lower-case hex without a prefix. Preferences and settings share
        // the one section, so an id must not be used in both.
        store.WriteNumber("Settings", "40", 0);
        // Doubles are stored as whole hundredths: 512 reads back as 5.12, in place of the default
        // 4.3.
        store.WriteNumber("Settings", "31", 512);
        store.WriteNumber("Settings", "d2", 7);
        store.WriteText("Settings", "10a", "/srv/scores/");
        store.WriteNumber("Settings", "2030", 5);
        // A run switch: its stored value has to be ignored when the item is declared.
        store.WriteNumber("Settings", "208", 1);
    }
    CIniSettingsStore store(path);
    IPropertiesOwner app(&store);
    DeclarePreferencesPages(app, Inputs());
    DeclareAppProperties(app, Inputs());
    EXPECT_FALSE(app.GetPrefBool(0x40));
    EXPECT_DOUBLE_EQ(app.GetPrefDouble(0x31), 5.12);
    EXPECT_EQ(app.GetSettingInt(0xd2), 7);
    EXPECT_EQ(app.GetSettingString(0x10a), "/srv/scores/");
    EXPECT_EQ(app.GetPrefInt(0x2030), 5);
    // The declared default, false, stands although the file holds 1.
    EXPECT_FALSE(app.GetSettingBool(0x208));

    // A change is written at once, except for the run switches.
    app.SetSettingBool(0x208, true);
    // The file had no entry for 0x209, so its absence afterwards shows that the change was not
    // written. 0x92 is the ordinary setting to compare it with.
    app.SetSettingBool(0x209, true);
    app.SetSettingInt(0x92, 1000);
    // Opened while the owner and its store are still alive, so the change must already be in the
    // file and can't depend on a destructor.
    CIniSettingsStore reread(path);
    EXPECT_EQ(reread.ReadNumber("Settings", "208"), 1u) << "the old stored value stays untouched";
    EXPECT_FALSE(reread.ReadNumber("Settings", "209"));
    EXPECT_EQ(reread.ReadNumber("Settings", "92"), 1000u);
}

TEST(AppPropertyDeclarationsTest, ControlsCarryTheirItemsIds) {
    // Without a store the items are still declared and keep their defaults.
    IPropertiesOwner app;
    DeclarePreferencesPages(app, Inputs());
    const CPropertySet& set = *app.PreferenceSet();
    // The four controls use ids 0x70 to 0x73. The next item in the table is 0x74, so a fifth
    // control would run into it.
    const auto& autosave = set.Find(0x70)->Controls();
    ASSERT_EQ(autosave.size(), 4u);
    for (int value = 0; value < 4; ++value)
        EXPECT_EQ(autosave[static_cast<std::size_t>(value)].controlId, 0x70 + value);
    const auto& colour = set.Find(0x613)->Controls();
    ASSERT_EQ(colour.size(), 3u);
    EXPECT_EQ(colour[1].strings.at(0), "Change");
    // The offset keeps this control clear of the item ids: 0x613 becomes 0x4613.
    EXPECT_EQ(colour[2].controlId, 0x613 + 0x4000);
    // The sixteen channel colours have ids 0x504 to 0x513, so the channel number is the id less
    // 0x503. Captions pad it to two places, hence the two spaces in the one for channel 1.
    EXPECT_EQ(set.Find(0x513)->Controls().at(0).strings.at(0), "Channel 16");
    EXPECT_EQ(set.Find(0x504)->Controls().at(0).strings.at(0), "Channel  1");
    // The names passed in through the inputs must arrive complete and in the same order.
    EXPECT_THAT(set.Find(0x759)->Controls().back().strings, testing::ElementsAre("Piano", "Violin"));
    EXPECT_EQ(set.Find(0x2090)->GetMainControlType(), EPropertyControlType::ComboBox);
}

TEST(AppPropertyDeclarationsTest, DynamicsGetTheirDefaultVelocitiesAndAnythingElseMezzoForte) {
    // Tests one step past either end as well: -1 and 16 fall outside kinds 0 to 15 and get 85, the
    // value of kind 7. Kinds 0 to 2 are valid and really have velocity 0, so 0 must not be taken
    // for a missing entry.
    const std::pair<int, std::int32_t> cases[] = {
        {-1, 85}, {0, 0},   {1, 0},    {2, 0},    {3, 45},   {4, 55},  {5, 65},   {6, 75},  {7, 85},
        {8, 95},  {9, 105}, {10, 115}, {11, 110}, {12, 110}, {13, 35}, {14, 125}, {15, 80}, {16, 85},
    };
    for (const auto& [kind, velocity] : cases)
        EXPECT_EQ(DefaultDynamicVelocity(kind), velocity) << "dynamic kind " << kind;
}

}  // namespace
}  // namespace corv
