/*
 * Checks how a file name's extension decides the document template, the reader and the name used
 * for saving, and how the 1-based filter index of a file dialog maps to a save type. Everything
 * works on the path text alone, so the files named here need not exist.
 */
#include "app/shell/FileTypes.h"

#include <gtest/gtest.h>

namespace corv {
namespace {

// Letter case is ignored, and whatever matches no other template falls back to 0. The dot in
// "/m.d/noext" belongs to the folder and must not count as an extension.
TEST(FileTypesTest, TemplateForPath) {
    const struct {
        const char* path;
        int templateIndex;
    } cases[] = {
        {"/m/Song.DIZ", 0}, {"/m/Song.rmi", 1}, {"/m/Song.MID", 1}, {"/m/scan.pdf", 2}, {"/m/scan.TIFF", 2},
        {"/m/page.bmp", 2}, {"/m/x.nif", 0},    {"/m/x.xml", 0},    {"/m/noext", 0},    {"/m.d/noext", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(TemplateIndexForPath(c.path), c.templateIndex);
    }
    EXPECT_EQ(MatchExtensionList(".mid;.midi;.rmi", "a.MIDI"), EMatchConfidence::YesAttemptNative);
    // An empty extension list still accepts the file, but with the weaker confidence.
    EXPECT_EQ(MatchExtensionList("", "a.mid"), EMatchConfidence::YesAttemptForeign);
}

// Unlike the template choice there is no fallback here: a missing or unknown extension gives
// Unsupported. Only the last extension counts, so "archive.tar.gz" is judged by "gz".
TEST(FileTypesTest, ReaderByLowerCasedExtension) {
    const struct {
        const char* path;
        EOpenReader reader;
    } cases[] = {
        {"Song.MID", EOpenReader::Midi},
        {"Song.midi", EOpenReader::Midi},
        {"Song.rmi", EOpenReader::Midi},
        {"Song.nif", EOpenReader::Niff},
        {"Song.diz", EOpenReader::Diz},
        {"Song.xml", EOpenReader::MusicXml},
        {"archive.tar", EOpenReader::Unsupported},
        {"/home/u/noext", EOpenReader::Unsupported},
        {"archive.tar.gz", EOpenReader::Unsupported},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(ReaderForPath(c.path), c.reader);
    }
}

// The full list has five filters, and index 1 to 5 gives type 0 to 4. The short list lacks type 0,
// so its index 1 is already type 1 and the two numberings must not be mixed. An index past either
// list gives -1.
TEST(FileTypesTest, SaveTypesOfTheFilterIndexes) {
    for (int index = 1; index <= 5; ++index)
        EXPECT_EQ(SaveTypeForFilterIndex(true, index), index - 1);
    EXPECT_EQ(SaveTypeForFilterIndex(true, 6), -1);
    EXPECT_EQ(SaveTypeForFilterIndex(false, 1), 1);
    EXPECT_EQ(SaveTypeForFilterIndex(false, 2), 2);
    EXPECT_EQ(SaveTypeForFilterIndex(false, 3), -1);
    EXPECT_EQ(SaveFilters(false).size(), 2u);
    EXPECT_EQ(SaveFilters(true)[3].name, "Music XML (*.xml)");
    EXPECT_EQ(OpenFilters()[1].patterns, "*.rmi;*.mid");
}

// An extension already there is kept even when it does not fit the type, so "Song.txt" stays.
// "/music/" has no file name to extend.
TEST(FileTypesTest, SaveAsAddsTheChosenTypesExtensionOnlyToANameWithout) {
    const struct {
        const char* path;
        ESaveType type;
        const char* saved;
    } cases[] = {
        {"/music/Song", ESaveType::Diz, "/music/Song.diz"},
        {"/music/Song", ESaveType::MidiFormat1, "/music/Song.mid"},
        {"/music/Song", ESaveType::MusicXml, "/music/Song.xml"},
        {"/music/Song", ESaveType::Niff, "/music/Song.nif"},
        {"/music/Song.DIZ", ESaveType::Diz, "/music/Song.DIZ"},
        {"/music/Song.txt", ESaveType::Diz, "/music/Song.txt"},
        {"/music.d/Song", ESaveType::Diz, "/music.d/Song.diz"},
        {"/music/", ESaveType::Diz, "/music/"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(WithSaveTypeExtension(c.path, static_cast<int>(c.type)), c.saved);
    }
    // A number that is no save type leaves the name unchanged.
    EXPECT_EQ(WithSaveTypeExtension("Song", 9), "Song");
}

}  // namespace
}  // namespace corv
