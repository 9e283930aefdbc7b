/*
 * Tests the list that lays drum styles over measure ranges. Ranges() reduces a list to name, first
 * and last triples, so a whole layout is compared at once, while Body() and OldBody() build the
 * stream bytes of the current and the older layout by hand. After the edits and reads compared
 * here, the entries run from measure 0 to kEnd without a gap, and a stretch without a style is an
 * entry with an empty name. The remaining tests cover damaged input, the lookup of style files by
 * name, the seek-and-step walk over the entries and edits through the selection.
 */
#include "doctables/CDrumTrackList.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/CDizReadStream.h"
#include "base/CDizWriteStream.h"
#include "doctables/TableTestSupport.h"
#include "platform/CDataFolders.h"
#include "platform/CodePage.h"
#include "platform/FileIo.h"
#include "support/TempFolder.h"

namespace corv {
namespace {

constexpr std::int32_t kEnd = CDrumData::kToTheEnd;

// One list entry as plain values; both measures are inclusive, so 0..4 is followed by 5. The
// defaulted comparison is what lets EXPECT_EQ compare whole vectors of ranges.
struct TRange {
    std::string name;
    std::int32_t first;
    std::int32_t last;
    bool operator==(const TRange&) const = default;
};

// GoogleTest finds this operator by argument-dependent lookup, so it has to stay in the namespace
// of TRange; a failed comparison then prints entries like "Pop" 5..9.
std::ostream& operator<<(std::ostream& os, const TRange& r) {
    return os << '"' << r.name << "\" " << r.first << ".." << r.last;
}

std::vector<TRange> Ranges(const CDrumTrackList& list) {
    std::vector<TRange> ranges;
    for (const CDrumData& e : list.Entries())
        ranges.push_back({e.GetName(), e.GetFirstMeasure(), e.GetLastMeasure()});
    return ranges;
}

// Builds a current-version body: a two-byte count, then for each entry two four-byte measures and
// the coded name. A negative measure is cast to unsigned, so -1 goes out as FF FF FF FF.
std::vector<std::uint8_t> Body(std::initializer_list<TRange> entries) {
    CDizWriteStream out;
    out.WriteBE(static_cast<std::uint32_t>(entries.size()), 2);
    for (const TRange& e : entries) {
        out.WriteBE(static_cast<std::uint32_t>(e.first), 4);
        out.WriteBE(static_cast<std::uint32_t>(e.last), 4);
        out.WriteString(e.name, kTextCodeUtf8);
    }
    return test::BytesOf(out);
}

TEST(CDrumTrackListTest, ReadingNoEntriesGivesOneSilentEntry) {
    CDrumTrackList list;
    ASSERT_EQ(test::ReadBody(list, Body({})), test::ReadVerdict::Loaded);
    // A count of zero still gives full coverage: the list holds one nameless entry from 0 to the
    // end instead of being empty.
    EXPECT_EQ(Ranges(list), (std::vector<TRange>{{"", 0, kEnd}}));
}

TEST(CDrumTrackListTest, TouchingEntriesOfOneStyleMerge) {
    CDrumTrackList list;
    // Rock 4..7 and Rock 8..kEnd adjoin and share a name, so they become one entry. Measures 0..3
    // are not in the stream and come back as silence.
    ASSERT_EQ(test::ReadBody(list, Body({{"Rock", 4, 7}, {"Rock", 8, kEnd}})), test::ReadVerdict::Loaded);
    EXPECT_EQ(Ranges(list), (std::vector<TRange>{{"", 0, 3}, {"Rock", 4, kEnd}}));
}

TEST(CDrumTrackListTest, InsertingSplitsAndReplaces) {
    CDrumTrackList list;
    list.Clear();
    list.InsertFrom("Pop", 5);
    EXPECT_EQ(Ranges(list), (std::vector<TRange>{{"", 0, 4}, {"Pop", 5, kEnd}}));
    // Pop ran to the end until now; the new start at 10 cuts it to 5..9.
    list.InsertFrom("Jazz", 10);
    EXPECT_EQ(Ranges(list), (std::vector<TRange>{{"", 0, 4}, {"Pop", 5, 9}, {"Jazz", 10, kEnd}}));
    // A style that starts where an entry starts takes its place.
    list.InsertFrom("Latin", 5);
    EXPECT_EQ(Ranges(list), (std::vector<TRange>{{"", 0, 4}, {"Latin", 5, 9}, {"Jazz", 10, kEnd}}));
    // A bounded insert cuts Jazz to 10..19, but Jazz does not resume after measure 29: the rest,
    // from 30 on, becomes silent.
    list.InsertRange("Waltz", 20, 29);
    EXPECT_EQ(Ranges(list),
              (std::vector<TRange>{{"", 0, 4}, {"Latin", 5, 9}, {"Jazz", 10, 19}, {"Waltz", 20, 29}, {"", 30, kEnd}}));
    // Latin, Jazz and Waltz count; the two silent entries do not.
    EXPECT_EQ(list.CountNamed(), 3);
}

TEST(CDrumTrackListTest, BodyHoldsTheNamedEntriesOnlyAndRoundTrips) {
    CDrumTrackList silent;
    silent.Clear();
    EXPECT_EQ(test::BodyOf(silent), (std::vector<std::uint8_t>{0, 0}));

    CDrumTrackList list;
    list.Clear();
    list.InsertFrom("B\xC3\xB6hm", 2);  // names are UTF-8 in memory and in the stream
    list.InsertRange("Rock", 6, 9);
    const auto body = test::BodyOf(list);
    // Inserting Rock at 6 cut the first style to 2..5. The silent stretches 0..1 and 10..kEnd are
    // left out of the body, and reading fills them in again.
    EXPECT_EQ(body, Body({{"B\xC3\xB6hm", 2, 5}, {"Rock", 6, 9}}));
    // The code byte of the first name follows the count (2 bytes) and the two measures (4 bytes
    // each), hence offset 10.
    EXPECT_EQ(body[10], kTextCodeUtf8);

    CDizWriteStream out;
    list.Write(out);
    // A marker behind the list: it reads back correctly only if Read() consumes exactly the bytes
    // that Write() produced.
    out.WriteBE(0x1234, 2);
    CDizReadStream in(test::BytesOf(out));
    // The layout depends on the stream version, so the version must be set before Read().
    in.SetVersion(kDizVersion);
    CDrumTrackList read;
    ASSERT_TRUE(read.Read(in));
    EXPECT_EQ(in.ReadBE(2), 0x1234u);
    EXPECT_EQ(Ranges(read), Ranges(list));
    EXPECT_EQ(test::BodyOf(read), body);
}

// Streams of version 295 and older hold one style name, without a code byte (Windows-1252).
std::vector<std::uint8_t> OldBody(const std::string& name) {
    // The length takes two bytes with the high one fixed at 0, so this helper suits names of up to
    // 255 bytes. "Swing" gives 0, 5 and then its five letters.
    std::vector<std::uint8_t> body = {0, static_cast<std::uint8_t>(name.size())};
    body.insert(body.end(), name.begin(), name.end());
    return body;
}

TEST(CDrumTrackListTest, OldStreamsHoldOneStyleThatStartsAtTheSecondMeasure) {
    CDrumTrackList list;
    // The newest version that still uses the single-name layout, so this pins the boundary.
    // Measure 0 stays silent and the style begins at 1.
    ASSERT_EQ(test::ReadBody(list, OldBody("Swing"), CDrumTrackList::kLastSingleStyleVersion),
              test::ReadVerdict::Loaded);
    EXPECT_EQ(Ranges(list), (std::vector<TRange>{{"", 0, 0}, {"Swing", 1, kEnd}}));

    // The list still holds Swing from the read above; an empty old name must replace it with
    // silence.
    ASSERT_EQ(test::ReadBody(list, OldBody(""), 292), test::ReadVerdict::Loaded);
    EXPECT_EQ(Ranges(list), (std::vector<TRange>{{"", 0, kEnd}}));
}

TEST(CDrumTrackListTest, MeasuresBeyondIntMaxAndDamagedBodiesAreRefused) {
    CDrumTrackList list;
    list.Clear();
    list.InsertFrom("Mine", 3);
    const auto before = Ranges(list);
    // The first measure is stored as 0xFFFFFFFF, which exceeds the largest signed 32-bit value, so
    // the body is refused.
    EXPECT_EQ(test::ReadBody(list, Body({{"Rock", -1, 5}})), test::ReadVerdict::Refused);
    // A refused read must leave the earlier entries as they were.
    EXPECT_EQ(Ranges(list), before);

    CDrumTrackList valid;
    valid.Clear();
    valid.InsertRange("Rock", 4, 7);
    valid.InsertFrom("Pop", 12);
    test::RunDamageHarnessOverBody(test::BodyOf(valid), [] { return CDrumTrackList(); });
}

// The style files of a document's list are looked up by name; a name must never reach a file outside the
// "Style" folder.
TEST(CDrumTrackListTest, StyleNamesFromADocumentStayInTheStyleFolder) {
    test::CTempFolder temp;
    const CDataFolders folders(temp / "user", temp / "program");
    CDrumData pattern;
    pattern.SetName("Rock");
    CDrumEvent hit;
    hit.key = 36;
    hit.velocity = 100;
    pattern.AddEvent(hit);
    // Rock is the counterexample: it must load below, which shows that the lookup works and that
    // the other names fail because of what they contain.
    ASSERT_TRUE(pattern.Save(folders));
    // The same pattern where a hostile name would find it.
    const auto bytes = pattern.ToBytes();
    // Each file sits where one of the names would lead from user/Style: "../evil" to
    // user/evil.cvd, "sub/evil" to the subfolder, and the backslash form two levels up. Without
    // them a failed load would prove nothing.
    for (const char* outside : {"user/evil.cvd", "user/Style/sub/evil.cvd", "evil.cvd"}) {
        std::filesystem::create_directories((temp / outside).parent_path());
        ASSERT_TRUE(WriteFileAtomically(temp / outside, bytes));
    }

    // The list needs the folders before the read, because the style files are looked up while the
    // body is loaded.
    CDrumTrackList list(&folders);
    ASSERT_EQ(
        test::ReadBody(
            list,
            Body({{"Rock", 0, 3}, {"../evil", 4, 5}, {"sub/evil", 6, 7}, {"..\\..\\evil", 8, 9}, {"..", 10, kEnd}})),
        test::ReadVerdict::Loaded);
    ASSERT_EQ(list.GetCount(), 5);
    EXPECT_TRUE(list.GetAt(0).IsLoaded());
    for (int i = 1; i < 5; ++i) {
        SCOPED_TRACE(list.GetAt(i).GetName());
        EXPECT_FALSE(list.GetAt(i).IsLoaded());
        // These names do not even yield a path, so the check does not depend on whether a file
        // exists.
        EXPECT_FALSE(list.GetAt(i).GetFilePath(folders, true, false).has_value());
    }
    EXPECT_TRUE(list.HasStyles());
    // The names themselves survive a save.
    EXPECT_EQ(test::BodyOf(list),
              Body({{"Rock", 0, 3}, {"../evil", 4, 5}, {"sub/evil", 6, 7}, {"..\\..\\evil", 8, 9}, {"..", 10, kEnd}}));
}

TEST(CDrumTrackListTest, GeneratorFindsTheEntryOfAMeasure) {
    CDrumTrackList list;
    list.Clear();
    list.InsertRange("Rock", 4, 7);
    // Measure 5 lies inside Rock 4..7, so the walk starts with that entry and not with the one
    // after it.
    list.SeekMeasure(5);
    const CDrumData* entry = list.Next();
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->GetName(), "Rock");
    // The second step gives the silent entry 8..kEnd, and the third finds the end of the list.
    ASSERT_NE(list.Next(), nullptr);
    EXPECT_EQ(list.Next(), nullptr);
    // No entry covers a negative measure, so the walk has nothing to return from the start.
    list.SeekMeasure(-3);
    EXPECT_EQ(list.Next(), nullptr);
}

TEST(CDrumTrackListTest, SelectionEditsKeepTheListCovered) {
    CDrumTrackList list;
    list.Clear();
    list.InsertFrom("Pop", 5);
    list.InsertFrom("Jazz", 10);  // silent 0..4, Pop 5..9, Jazz 10..end
    list.Select(1);
    // The entry before Pop is silent, so the answer is 0. With Jazz selected below it is 6, one
    // past the first measure of Pop.
    EXPECT_EQ(list.GetPreviousNamedStart(), 0);
    EXPECT_EQ(list.GetNextLimit(), 998);
    list.Select(2);
    EXPECT_TRUE(list.IsSelectionLast());
    EXPECT_EQ(list.GetPreviousNamedStart(), 6);

    list.Select(1);
    // The styles change places while the boundaries stay: 5..9 and 10..kEnd remain, with the names
    // exchanged. The selection moves along with Pop to index 2, where no next entry is left to
    // swap with.
    ASSERT_TRUE(list.SwapWithNext());
    EXPECT_EQ(Ranges(list), (std::vector<TRange>{{"", 0, 4}, {"Jazz", 5, 9}, {"Pop", 10, kEnd}}));
    EXPECT_EQ(list.GetSelection(), 2);
    EXPECT_FALSE(list.SwapWithNext());

    // Deleting a named entry leaves silence; deleting the silence at the end lets the entry before it play on.
    list.DeleteSelection();
    EXPECT_EQ(Ranges(list), (std::vector<TRange>{{"", 0, 4}, {"Jazz", 5, 9}, {"", 10, kEnd}}));
    list.Select(2);
    list.DeleteSelection();
    EXPECT_EQ(Ranges(list), (std::vector<TRange>{{"", 0, 4}, {"Jazz", 5, kEnd}}));
    // Deleting Jazz leaves silence next to silence, and the two stretches join into one entry.
    list.Select(1);
    list.DeleteSelection();
    EXPECT_EQ(Ranges(list), (std::vector<TRange>{{"", 0, kEnd}}));
}

}  // namespace
}  // namespace corv
