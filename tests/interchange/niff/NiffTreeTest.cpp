/*
 * Builds NIFF chunk trees, writes them to bytes and holds the sizes recorded in the tree against
 * those bytes. The sizes must be right while the tree still grows, because adding a child, a tag
 * or a string to one chunk changes the sizes of the lists above it. ExpectSizesExact checks this
 * from a chunk downwards, on random trees and on small ones with known numbers. Other tests pin
 * the length table, the field ranges and the rule that a refused value or a missing staff marks
 * the whole tree as failed.
 */
#include "interchange/niff/NiffTree.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>

namespace corv {
namespace {

using niff::FourCC;

std::vector<std::uint8_t> Written(const chunk& c) {
    CNiffFile file;
    c.Write(file);
    return file.Bytes();
}

std::uint32_t ReadLong(const std::vector<std::uint8_t>& b, std::size_t at) {
    return (std::uint32_t{b[at]} << 24) | (std::uint32_t{b[at + 1]} << 16) | (std::uint32_t{b[at + 2]} << 8) |
           b[at + 3];
}

// Every node's recorded size against the bytes it writes, pads included, down the whole tree.
void ExpectSizesExact(const chunk& c) {
    const std::vector<std::uint8_t> bytes = Written(c);
    // Size leaves out the 8 header bytes and the chunk's own pad, while DiskSize has both: a body
    // of 3 gives Size 3 and DiskSize 12. A failed ASSERT ends this call only, so a caller goes on
    // with its next child.
    ASSERT_EQ(bytes.size(), c.DiskSize()) << "chunk " << std::hex << c.Id();
    EXPECT_EQ(ReadLong(bytes, 4), c.Size());
    if (c.Size() & 1) {
        EXPECT_EQ(bytes.back(), 0);
    }
    if (const auto* list = dynamic_cast<const finlist*>(&c)) {
        // A list's body opens with its 4-byte type, and the children count with their pads.
        std::uint32_t sum = 4;
        for (const auto& child : list->Children()) {
            EXPECT_EQ(child->Parent(), &c);
            sum += child->DiskSize();
            ExpectSizesExact(*child);
        }
        EXPECT_EQ(sum, c.Size());
    }
}

using tag_ThreeBytes = fintag<99, 3>;

TEST(NiffTreeTest, RandomTreesRecordTheSizesTheyWrite) {
    for (unsigned seed = 1; seed <= 40; ++seed) {
        std::mt19937 random(seed);
        auto pick = [&random](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
        finscore root;
        // Made first and filled during the steps, so strings are added while later chunks already
        // follow the table, and the lists above it have to be corrected.
        chk_StringTbl* strings = root.NewStringTable();
        std::vector<finlist*> lists{root.SetupList(), root.DataList()};
        std::vector<chunk*> tagged;
        for (int step = 0; step < 200; ++step) {
            finlist* where = lists[pick(static_cast<int>(lists.size()))];
            switch (pick(8)) {
                case 0:
                    lists.push_back(root.NewGroupingList(where));
                    break;
                case 1:
                    tagged.push_back(root.New<chk_Clef>(where));  // odd fixed part
                    break;
                case 2:
                    tagged.push_back(root.New<chk_Stem>(where));  // no fixed part
                    break;
                case 3:
                    tagged.push_back(root.New<chk_lTempo>(where));
                    break;
                case 4: {
                    // Up to 5 repeats of one of three letters: empty and repeated strings come up
                    // often, which brings out both the padding and the reuse of strings.
                    std::string text(static_cast<std::size_t>(pick(6)), static_cast<char>('a' + pick(3)));
                    strings->AddString(text);
                    break;
                }
                case 5:
                    if (!tagged.empty()) {
                        chunk* c = tagged[pick(static_cast<int>(tagged.size()))];
                        switch (pick(3)) {
                            case 0:
                                root.NewTag<tag_Invisible>(c);
                                break;
                            case 1:
                                root.NewTag<tag_LogPlace>(c)->SetByte(1, 2);
                                break;
                            default:
                                root.NewTag<tag_AbsPlace>(c)->SetShort(2, -5);
                        }
                    }
                    break;
                case 6: {
                    auto* info = root.New<chk_ICOP>(where);
                    info->SetText(std::string(static_cast<std::size_t>(pick(5)), 'x'));
                    break;
                }
                default:
                    tagged.push_back(root.New<chk_Dynamic>(where));
            }
        }
        ASSERT_FALSE(root.Failed());
        ExpectSizesExact(root);
        // No pad is added for the root, as 4 bytes of type and children of even disk size make its
        // size even.
        EXPECT_EQ(root.WriteToMemory().Bytes().size(), 8u + root.Size());
    }
}

TEST(NiffTreeTest, StringTableCountsItsPadInTheParentOnlyWhileOdd) {
    finscore root;
    chk_StringTbl* table = root.NewStringTable();
    finlist* setup = root.SetupList();
    const std::uint32_t base = setup->Size();
    EXPECT_EQ(table->Size(), 0u);

    struct Case {
        const char* text;
        std::int32_t offset;
        std::uint32_t size;
        std::uint32_t padInParent;
    };
    // With their NULs the strings end at 3, 5 and 8. The second ab is found again at 0 and adds
    // nothing, while the empty string gets a NUL of its own at 8. The parent counts a pad at 3, 5
    // and 9 but none at 8, so a table that turns even must take one byte back.
    const Case cases[] = {{"ab", 0, 3, 1}, {"c", 3, 5, 1}, {"de", 5, 8, 0}, {"ab", 0, 8, 0}, {"", 8, 9, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(table->AddString(c.text), c.offset);
        EXPECT_EQ(table->Size(), c.size);
        EXPECT_EQ(setup->Size(), base + c.size + c.padInParent);
    }
    const std::vector<std::uint8_t> bytes = Written(*table);
    const std::vector<std::uint8_t> body(bytes.begin() + 8, bytes.end());
    EXPECT_EQ(body, (std::vector<std::uint8_t>{'a', 'b', 0, 'c', 0, 'd', 'e', 0, 0, 0}));  // "" then the pad
    ExpectSizesExact(root);
}

TEST(NiffTreeTest, EmptyStringTableListAndZeroTagHaveTheirMinimalSizes) {
    chk_StringTbl table;
    EXPECT_EQ(Written(table), (std::vector<std::uint8_t>{'s', 't', 'b', 'l', 0, 0, 0, 0}));

    finscore root;
    finlist* fonts = root.NewSetupList(niff::kListFonts);
    EXPECT_EQ(fonts->Size(), 4u);
    EXPECT_EQ(Written(*fonts), (std::vector<std::uint8_t>{'L', 'I', 'S', 'T', 0, 0, 0, 4, 'f', 'n', 't', 's'}));

    auto* stem = root.New<chk_Stem>(fonts);
    const std::uint32_t listBefore = fonts->Size();
    root.NewTag<tag_Invisible>(stem);
    EXPECT_EQ(stem->Size(), 2u);
    EXPECT_EQ(fonts->Size(), listBefore + 2);
    // Two bytes of id and size, 3 of data and a pad make 6, so 2 becomes 8. A tag's pad counts in
    // the chunk's own size, unlike the chunk's pad, which shows in the parent alone.
    root.NewTag<tag_ThreeBytes>(stem);
    EXPECT_EQ(stem->Size(), 8u);
    EXPECT_EQ(fonts->Size(), listBefore + 8);
    const std::vector<std::uint8_t> bytes = Written(*stem);
    EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin() + 8, bytes.end()),
              (std::vector<std::uint8_t>{19, 0, 99, 3, 0, 0, 0, 0}));
}

TEST(NiffTreeTest, LengthTableIsTheSixBColumn) {
    chk_lLengthTbl table;
    const std::vector<std::uint8_t> bytes = Written(table);
    ASSERT_EQ(bytes.size(), 8u + 328u);
    EXPECT_EQ(ReadLong(bytes, 4), 328u);
    struct Row {
        int index;
        const char id[5];
        std::int32_t length;
    };
    // A length of -1, as for clt and stbl, is part of the table, while -2 further down is the
    // answer for an id the table lacks.
    const Row rows[] = {{0, "acdl", 1},   {1, "altg", 5},   {7, "chrd", 4},  {9, "clt ", -1},  {12, "fntd", 11},
                        {22, "part", 14}, {24, "pren", 1},  {25, "pdlp", 1}, {29, "stbl", -1}, {31, "sthd", 0},
                        {32, "stfg", 5},  {38, "tmpo", 10}, {40, "tupl", 0}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.id);
        EXPECT_EQ(ReadLong(bytes, 8 + 8 * r.index), FourCC(r.id));
        EXPECT_EQ(static_cast<std::int32_t>(ReadLong(bytes, 12 + 8 * r.index)), r.length);
    }
    EXPECT_EQ(niff::FixedLength(niff::kIdPart, false), 10);
    EXPECT_EQ(niff::FixedLength(niff::kIdPart, true), 14);
    EXPECT_EQ(niff::FixedLength(FourCC("zzzz")), -2);
}

TEST(NiffTreeTest, InfoTextCountsItsPadInTheParent) {
    finscore root;
    finlist* info = root.NewSetupList(niff::kListInfo);
    auto* software = root.New<chk_ISFT>(info);
    software->SetText("abcd");  // five bytes with the NUL: one pad
    EXPECT_EQ(software->Size(), 5u);
    EXPECT_EQ(info->Size(), 4u + 8u + 6u);
    auto* name = root.New<chk_INAM>(info);
    name->SetText("abc");
    // INAM adds 8 header bytes and abc with its NUL, 4 bytes and no pad: 12. The first chunk
    // counts as 8 + 5 + 1 = 14.
    EXPECT_EQ(info->Size(), 4u + 14u + 12u);
    ExpectSizesExact(root);
}

TEST(NiffTreeTest, ValuesOutsideTheirFieldFailTheTree) {
    struct Case {
        const char* what;
        std::function<bool(finscore&, chunk*)> set;
        bool fits;
    };
    // Sets values at the edge of a field against the first one beyond. The rational fails on its
    // denominator, since 40000 is over the 32767 of a signed 16-bit number. The last case needs
    // bytes 2 and 3, and the clef's fixed part ends before that.
    const Case cases[] = {
        {"byte 255", [](finscore&, chunk* c) { return static_cast<chk_Clef*>(c)->SetByte(0, 255); }, true},
        {"byte 256", [](finscore&, chunk* c) { return static_cast<chk_Clef*>(c)->SetByte(0, 256); }, false},
        {"byte -1", [](finscore&, chunk* c) { return static_cast<chk_Clef*>(c)->SetByte(0, -1); }, false},
        {"signed byte -128", [](finscore&, chunk* c) { return static_cast<chk_Clef*>(c)->SetSignedByte(1, -128); },
         true},
        {"signed byte 128", [](finscore&, chunk* c) { return static_cast<chk_Clef*>(c)->SetSignedByte(1, 128); },
         false},
        {"short -32768", [](finscore& r, chunk* c) { return r.NewTag<tag_Width>(c)->SetShort(0, -32768); }, true},
        {"short 32768", [](finscore& r, chunk* c) { return r.NewTag<tag_Width>(c)->SetShort(0, 32768); }, false},
        {"rational 1/40000", [](finscore& r, chunk* c) { return r.NewTag<tag_GraceNote>(c)->SetRational(0, 1, 40000); },
         false},
        {"field past the end", [](finscore&, chunk* c) { return static_cast<chk_Clef*>(c)->SetShort(2, 1); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new tree for each case, because the failure mark belongs to the tree and would carry
        // over.
        finscore root;
        root.NewPage();
        root.NewSystem();
        root.NewStaff();
        chunk* clef = root.New<chk_Clef>();
        ASSERT_NE(clef, nullptr);
        EXPECT_EQ(c.set(root, clef), c.fits);
        EXPECT_EQ(root.Failed(), !c.fits);
    }
}

TEST(NiffTreeTest, PageStackSelectsWhereNewChunksGo) {
    finscore root;
    EXPECT_EQ(root.New<chk_Stem>(), nullptr);  // no staff yet
    EXPECT_TRUE(root.Failed());

    finscore tree;
    finlist* page = tree.NewPage();
    finlist* system = tree.NewSystem();
    finlist* first = tree.NewStaff();
    finlist* second = tree.NewStaff();
    EXPECT_EQ(tree.CurrentStaffList(), second);
    tree.New<chk_Stem>();
    EXPECT_EQ(second->Children().size(), 1u);
    // The indices of page and system choose where the staff goes, and the new staff becomes the
    // current one.
    finlist* third = tree.NewStaff(0, 0);
    EXPECT_EQ(third, tree.CurrentStaffList());
    EXPECT_EQ(system->Children().size(), 3u);
    EXPECT_EQ(page->Children().size(), 1u);
    EXPECT_TRUE(first->Children().empty());
    tree.NewPage();
    // A new page has no system yet, so the staff selection is dropped and NewStaff gives null.
    EXPECT_EQ(tree.CurrentStaffList(), nullptr);
    EXPECT_EQ(tree.PageCount(), 2);
    EXPECT_EQ(tree.NewStaff(), nullptr);
    ExpectSizesExact(tree);
}

}  // namespace
}  // namespace corv
