/*
 * Checks that instrument and drum names survive the trip through their INI-style text file. The
 * tests save names, look at the raw bytes, load them into a second object and compare; others load
 * handwritten, missing or damaged files. Names are UTF-8 in memory and Windows-1252 in the file. A
 * plain load that fails leaves the names alone, while the startup load falls back to the built-in
 * ones.
 */
#include "doctables/CCustomInstrumentNames.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>
#include <string>

#include "doctables/InstrumentNames.h"
#include "platform/FileIo.h"
#include "support/DamageHarness.h"
#include "support/TempFolder.h"

namespace corv {
namespace {

// Binary mode keeps the bytes as they are, since the tests compare characters outside ASCII.
std::string ReadText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(CCustomInstrumentNamesTest, SavedNamesLoadBackUnchanged) {
    test::CTempFolder temp;
    CCustomInstrumentNames names;
    names.SetCustomInstrumentName(0, "Fl\xC3\xBCgel");  // ü, a Windows-1252 character
    names.SetCustomDrumName(36, "Kick");
    ASSERT_TRUE(names.SaveCustomInstrumentNames(kSchemeCustomInstruments, kSchemeCustomDrums, temp / "my.CIF"));
    const std::string text = ReadText(temp / "my.CIF");
    // The two UTF-8 bytes C3 BC have become the single byte FC. Position 0 means that nothing
    // comes before the section.
    EXPECT_EQ(text.find("[InstrumentNames]\n0=Fl\xFCgel\n1=Bright Piano\n"), 0u);
    EXPECT_NE(text.find("[DrumNames]\n"), std::string::npos);
    EXPECT_NE(text.find("\n36=Kick\n"), std::string::npos);

    CCustomInstrumentNames read;
    // Reset first, so that names which match afterwards do not owe it to what the object held
    // before.
    read.ResetCustomInstrumentNames();
    ASSERT_TRUE(read.LoadCustomInstrumentNames(temp / "my.CIF"));
    for (int i = 0; i < CCustomInstrumentNames::kNameCount; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(read.GetInstrumentName(i), names.GetInstrumentName(i));
        EXPECT_EQ(read.GetDrumName(i), names.GetDrumName(i));
    }
    // The numbered names keep their blanks inside quotes, which INI readers take off.
    EXPECT_NE(text.find("\n0=\" - 1 - \"\n"), std::string::npos);
    EXPECT_EQ(read.GetDrumName(0), " - 1 - ");
}

TEST(CCustomInstrumentNamesTest, SavingASchemeWritesItsNames) {
    test::CTempFolder temp;
    const CCustomInstrumentNames names;
    // The names come from the numbered schemes given here, not from the object's custom names,
    // which were never set.
    ASSERT_TRUE(names.SaveCustomInstrumentNames(1, 4, temp / "mt32.CIF"));
    CCustomInstrumentNames read;
    ASSERT_TRUE(read.LoadCustomInstrumentNames(temp / "mt32.CIF"));
    EXPECT_EQ(read.GetInstrumentName(0), "Acou Piano 1");
    // Numbered names count from 1, so index 35 reads 36.
    EXPECT_EQ(read.GetDrumName(35), " - 36 - ") << "the quotes keep the blanks";
}

TEST(CCustomInstrumentNamesTest, ReadOnlyFilesLoadAndMissingKeysAreEmpty) {
    test::CTempFolder temp;
    const auto path = temp / "old.cif";
    // One file for several reading rules: section names match in any case, blanks around keys and
    // values are dropped, the first of two equal keys wins, and numbers out of range and unknown
    // sections are skipped.
    std::ofstream(path) << "; written by hand\r\n[instrumentnames]\r\n  0 =  Lead Voice  \r\n5=Pad\r\n5=Ignored\r\n"
                           "200=Out of range\r\n[Other]\r\n1=Nothing\r\n[DrumNames]\r\n35=Kick\r\n";
    // Without write permission, so loading must not need to open the file for writing.
    ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
    CCustomInstrumentNames names;
    ASSERT_TRUE(names.LoadCustomInstrumentNames(path));
    EXPECT_EQ(names.GetInstrumentName(0), "Lead Voice");
    EXPECT_EQ(names.GetInstrumentName(5), "Pad");
    // The 1= line stands under [Other], so it does not count, and a key missing from the file
    // gives an empty name, not the built-in one.
    EXPECT_EQ(names.GetInstrumentName(1), "");
    EXPECT_EQ(names.GetDrumName(35), "Kick");
    EXPECT_EQ(names.GetDrumName(36), "");

    CCustomInstrumentNames kept;
    kept.SetCustomInstrumentName(0, "Mine");
    EXPECT_FALSE(kept.LoadCustomInstrumentNames(temp / "missing.CIF"));
    EXPECT_EQ(kept.GetInstrumentName(0), "Mine");
    // Same missing file, other result: the startup load replaces "Mine" with the built-in name.
    kept.LoadStartupCustomInstrumentNames(temp / "missing.CIF");
    EXPECT_EQ(kept.GetInstrumentName(0), "Grand Piano");
    kept.LoadStartupCustomInstrumentNames(path);
    EXPECT_EQ(kept.GetInstrumentName(0), "Lead Voice");
}

TEST(CCustomInstrumentNamesTest, ANameEndsAtANulByteAndSavesAsRead) {
    // Found by fuzzing: an ASCII name kept the bytes after a NUL, and saving the names lost them.
    test::CTempFolder temp;
    const auto path = temp / "nul.CIF";
    using namespace std::string_literals;
    // The s suffix makes a std::string of the full length; as a plain literal the text would stop
    // at the first NUL.
    std::ofstream(path, std::ios::binary) << "[InstrumentNames]\n0=Ba\0I Drum\n1=Caf\xE9\0 x \n"s;
    CCustomInstrumentNames names;
    ASSERT_TRUE(names.LoadCustomInstrumentNames(path));
    EXPECT_EQ(names.GetInstrumentName(0), "Ba");
    // The name with a character outside ASCII is checked as well as the plain one, and both end at
    // the NUL.
    EXPECT_EQ(names.GetInstrumentName(1), "Caf\xC3\xA9");

    ASSERT_TRUE(names.SaveCustomInstrumentNames(kSchemeCustomInstruments, kSchemeCustomDrums, temp / "saved.CIF"));
    CCustomInstrumentNames again;
    ASSERT_TRUE(again.LoadCustomInstrumentNames(temp / "saved.CIF"));
    EXPECT_EQ(again.GetInstrumentName(0), "Ba");
    EXPECT_EQ(again.GetInstrumentName(1), "Caf\xC3\xA9");
}

TEST(CCustomInstrumentNamesTest, DamagedFilesNeverReadOutside) {
    test::CTempFolder temp;
    const CCustomInstrumentNames names;
    ASSERT_TRUE(names.SaveCustomInstrumentNames(0, 7, temp / "gm.CIF"));
    std::vector<std::uint8_t> valid;
    ASSERT_TRUE(ReadWholeFile(temp / "gm.CIF", valid));
    // Keep the runs short: the file is 3 kB, and the reader's only job here is not to crash.
    valid.resize(200);
    // Goes through a real file because the loader takes a path, and loads into a new object so
    // that no run inherits names from the one before.
    const test::TReader read = [&](std::span<const std::uint8_t> bytes) {
        EXPECT_TRUE(WriteFileAtomically(temp / "damaged.CIF", bytes));
        CCustomInstrumentNames loaded;
        return loaded.LoadCustomInstrumentNames(temp / "damaged.CIF") ? test::ReadVerdict::Loaded
                                                                      : test::ReadVerdict::Refused;
    };
    test::RunSingleByteCorruptions(valid, read);
}

}  // namespace
}  // namespace corv
