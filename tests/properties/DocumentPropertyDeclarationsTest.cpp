/*
 * Checks what a document declares as its own preferences and settings and where the values come
 * from: built-in defaults, the program's stored values for the shared pages, or a saved document
 * stream. Neither set is saved automatically, so changing a document leaves the settings file
 * alone. When a document is loaded, its items are declared first, which may take values from the
 * store, and the stream then replaces those values.
 */
#include "properties/DocumentPropertyDeclarations.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "base/CDizReadStream.h"
#include "base/CDizWriteStream.h"
#include "properties/CIniSettingsStore.h"
#include "properties/DeclarationTable.h"
#include "properties/IPropertiesOwner.h"
#include "support/TempFolder.h"

namespace corv {
namespace {

using test::TDeclared;

// From 0x2030 on, the first table repeats the shared pages that the program's preferences declare
// as well, so a new default there has to be entered in both tests.
std::vector<TDeclared> DocumentRows() {
    std::vector<TDeclared> rows = {
        {0x2064, 'c', "33212"}, {0x2080, 'i', "1"}, {0x2081, 'i', "0"},  {0x2082, 'b', "0"},
        {0x2083, 'b', "0"},     {0x2084, 'i', "5"}, {0x2086, 'i', "15"}, {0x2030, 'i', "3"},
        {0x2031, 'b', "1"},     {0x2032, 'i', "1"}, {0x2033, 'i', "2"},  {0x203E, 'i', "0"},
        {0x2037, 'i', "0"},     {0x2038, 'i', "0"}, {0x203B, 'b', "1"},  {0x203C, 'b', "1"},
        {0x203D, 'b', "1"},     {0x2010, 'i', "0"}, {0x2011, 'b', "0"},  {0x2015, 's', "Times New Roman"},
        {0x2016, 'i', "100"},   {0x2021, 'b', "1"}, {0x2020, 'i', "0"},  {0x2034, 'i', "2"},
        {0x2035, 'i', "2"},     {0x2036, 'i', "1"}, {0x206C, 'i', "1"},
    };
    // Text kinds: face, bold, italic, underline, size.
    const struct {
        std::int32_t faceId;
        const char* face;
        const char* bold;
        const char* italic;
    } textRows[] = {
        {0x2040, "Times New Roman", "1", "1"}, {0x2046, "Times New Roman", "1", "1"},
        {0x204C, "Times New Roman", "1", "1"}, {0x2052, "Times New Roman", "1", "1"},
        {0x2058, "Times New Roman", "1", "1"}, {0x205E, "Times New Roman", "0", "1"},
        {0x2065, "Arial", "0", "0"},
    };
    // Each text kind takes five consecutive ids from its face id: 0x2065 is the face and 0x2065 +
    // 4 = 0x2069 the size. Underline is off and the size 100 for all of them.
    for (const auto& row : textRows) {
        rows.push_back({row.faceId, 's', row.face});
        rows.push_back({row.faceId + 1, 'b', row.bold});
        rows.push_back({row.faceId + 2, 'b', row.italic});
        rows.push_back({row.faceId + 3, 'b', "0"});
        rows.push_back({row.faceId + 4, 'i', "100"});
    }
    return rows;
}

TEST(DocumentPropertyDeclarationsTest, DocumentStartsFromDefaultsAndTheStoredSharedPages) {
    test::CTempFolder folder;
    CIniSettingsStore store(folder / "Corvanelle.ini");
    store.WriteNumber("Settings", "2030", 5);      // shared page: taken
    store.WriteText("Settings", "2040", "Arial");  // text symbols: document items, not taken
    IPropertiesOwner document(&store);
    DeclareDocumentPreferences(document, {"Liberation Serif", "Liberation Sans"});
    DeclareDocumentSettings(document);

    EXPECT_FALSE(document.PreferenceSet()->IsAutoSave());
    EXPECT_FALSE(document.SettingsSet()->IsAutoSave());
    EXPECT_EQ(document.PreferenceSet()->GetCaption(), "Document Preferences");
    // Only 0x2030 differs from the defaults. 0x2040 stays Times New Roman although the store says
    // Arial, because the text kinds don't take stored values.
    auto expected = DocumentRows();
    for (auto& row : expected) {
        if (row.id == 0x2030)
            row.value = "5";
    }
    const auto declared = test::Declared(*document.PreferenceSet());
    EXPECT_EQ(declared.size(), expected.size());
    for (const auto& row : expected) {
        SCOPED_TRACE(testing::Message() << "id 0x" << std::hex << row.id);
        // Must stop the test here, as at() would throw for a missing id.
        ASSERT_EQ(declared.count(row.id), 1u);
        EXPECT_EQ(declared.at(row.id), row);
    }
    // Compares the whole set, so a second document setting would fail here.
    EXPECT_THAT(test::Declared(*document.SettingsSet()),
                testing::ElementsAre(testing::Pair(0x206B, TDeclared{0x206B, 'i', "2"})));

    std::vector<int> pages;
    for (const auto& [index, category] : document.PreferenceSet()->Categories())
        pages.push_back(category->GetCaptionId());
    // The three middle pages are the shared ones; the first and the last belong to documents
    // alone.
    EXPECT_THAT(pages, testing::ElementsAre(54005, 53002, 53001, 54019, 53017));

    // Changing a document value never touches the settings file.
    document.SetPrefInt(0x2030, 1);
    // Reads the file again from disk, where the 5 must have survived the change to 1.
    CIniSettingsStore reread(store.GetPath());
    EXPECT_EQ(reread.ReadNumber("Settings", "2030"), 5u);
}

TEST(DocumentPropertyDeclarationsTest, ADocumentReadFromAFileTakesEveryValueFromIt) {
    IPropertiesOwner saved;
    // An empty list of fonts is enough, as no check here looks at the face choices.
    DeclareDocumentPreferences(saved, {});
    DeclareDocumentSettings(saved);
    // All three values differ from their defaults of 3, false and 2, so one lost on the way would
    // show.
    saved.SetPrefInt(0x2030, 4);
    saved.SetPrefBool(0x2082, true);
    saved.SetSettingInt(0x206B, 1);
    CDizWriteStream out;
    saved.WriteStream(out);

    test::CTempFolder folder;
    CIniSettingsStore store(folder / "Corvanelle.ini");
    // Neither the default 3 nor the saved 4, so reading 4 below proves that the stream wins over
    // the store.
    store.WriteNumber("Settings", "2030", 0);
    IPropertiesOwner loaded(&store);
    DeclareDocumentPreferences(loaded, {});
    DeclareDocumentSettings(loaded);
    CDizReadStream in(out);
    ASSERT_TRUE(loaded.ReadStream(in));
    EXPECT_EQ(loaded.GetPrefInt(0x2030), 4);
    EXPECT_TRUE(loaded.GetPrefBool(0x2082));
    EXPECT_EQ(loaded.GetSettingInt(0x206B), 1);
    // The size item of the text kind whose face is 0x2065. Its controls come from the declaration
    // and must still be there after the stream has been read.
    const auto& sizeControls = loaded.PreferenceSet()->Find(0x2069)->Controls();
    ASSERT_EQ(sizeControls.size(), 1u);
    EXPECT_EQ(sizeControls[0].auxKind, EPropertyAuxKind::Spin);
    EXPECT_EQ(sizeControls[0].rangeMaximum, 300);
}

}  // namespace
}  // namespace corv
