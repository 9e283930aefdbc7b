/*
 * Drives a score through saving, loading, refusal of bad files, pagination and part bookkeeping,
 * with small part and item classes in place of real music content. Saved and Load turn a score
 * into bytes and back, with TestFactory creating the objects the records name and LinkByKind
 * joining items to their part. BuildDocument and DocumentWithParts write bytes by hand for
 * versions and part lists that saving a score would not produce. Palette, preferences and the
 * percussion instrument belong to the document, so tests that check them pass one to Load.
 */
#include "model/CScore.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "base/CDizReadStream.h"
#include "base/CDizWriteStream.h"
#include "base/CPaletteState.h"
#include "base/IDizDocument.h"
#include "base/StringTable.h"
#include "doctables/CInstrumentList.h"
#include "doctables/CMidiInstrument.h"
#include "model/CChunk.h"
#include "model/CTiffPageReaderDouble.h"
#include "model/IScorePart.h"
#include "model/PageImageList.h"
#include "platform/CodePage.h"
#include "platform/FileIo.h"
#include "properties/DocumentPropertyDeclarations.h"
#include "properties/IPropertiesOwner.h"
#include "support/CDizFixtureWriter.h"
#include "support/CTestScoreDocument.h"
#include "support/DamageHarness.h"
#include "support/TempFolder.h"

namespace corv {
namespace {

using test::CDizFixtureWriter;
using testing::ElementsAre;

constexpr TKindCode kPart = MakeKind("part");
constexpr TKindCode kItem = MakeKind("titm");

constexpr std::int32_t kStartingBarNumber = 0x2032;

// A document whose page images come from the TIFF reader double.
class CTestDocument : public test::CTestScoreDocument {
public:
    // Set in the body, when m_reader already exists. m_reader is destroyed before the base class
    // that points to it, so the base destructor must not use the reader.
    CTestDocument() { m_pageImageReader = &m_reader; }
    test::CTiffPageReaderDouble m_reader;
};

// Declared ahead because a part lists its items while an item points back to its part; the part's
// destructor and Save are defined below CTestItem, where the type is complete and can be deleted
// and called.
class CTestItem;

// A part whose record holds its page-image list and whose content is a list of items, each a record of its own
// naming its part, as the staves and systems of a real part do.
class CTestPart : public CScoreObject, public IScorePart {
public:
    explicit CTestPart(TObjectId id) : CScoreObject(kPart, id) {}
    ~CTestPart() override;

    CScoreObject& GetPartObject() override { return *this; }
    void SetScore(CScore* score) override { m_score = score; }
    void AttachAfterLoad(CScore& score) override { m_score = &score; }
    void SetPartIndex(int index) override { m_index = index; }
    void Save(CDizWriteStream& out, bool selectionOnly) override;
    // Keeps the argument of each call in order, so a test can tell how often this part was
    // paginated and in which view.
    void Paginate(bool longView) override { m_paginations.push_back(longView); }
    PageImageList& GetPageImages() override { return m_pageImages; }
    void Load(CDizReadStream& in) override { m_pageImages.Read(in); }
    CScoreObject* GetOwner() const override { return m_score; }

    CScore* m_score = nullptr;
    int m_index = -1;
    std::vector<bool> m_paginations;
    PageImageList m_pageImages;
    // Owned through raw pointers and deleted in the destructor, so an item may stand in one part's
    // list only, and only once.
    std::vector<CTestItem*> m_items;
    std::unique_ptr<CChunk> m_symbol;
};

class CTestItem : public CScoreObject {
public:
    explicit CTestItem(TObjectId id) : CScoreObject(kItem, id) {}
    // Reads the fields in the order CTestItem::Save writes them: the part's id as four bytes, then
    // the text. The id goes into reference row 0, where LinkByKind looks for it.
    void Load(CDizReadStream& in) override {
        AddReference(0, in.ReadBE(4));
        m_text = in.ReadString(kTextCodeUtf8);
    }
    void LinkByKind(CScoreObject* object) override {
        // The kind test has to come before the static_cast. Requiring m_part to be unset keeps an
        // item that is offered the part again from entering m_items twice, which would delete it
        // twice.
        if (object->GetKind() == kPart && HasReference(0, object->GetId()) && !m_part) {
            m_part = static_cast<CTestPart*>(object);
            m_part->m_items.push_back(this);
        }
    }
    CScoreObject* GetOwner() const override { return m_part; }
    // Needs a linked item, since m_part is dereferenced without a test; AddTestPart sets it by
    // hand and LinkByKind sets it on loading.
    void Save(CDizWriteStream& out) const {
        out.BeginChunk(kItem, GetId());
        out.WriteBE(m_part->GetId(), 4);
        out.WriteString(m_text, kTextCodeUtf8);
        out.EndChunk();
    }
    CTestPart* m_part = nullptr;
    std::string m_text;
};

CTestPart::~CTestPart() {
    for (CTestItem* item : m_items)
        delete item;
}

// The part's chunk is closed before the items are written, so the items are records that follow
// the part's record rather than nest in it. The selection flag is ignored: a part that is saved at
// all writes all its items.
void CTestPart::Save(CDizWriteStream& out, bool) {
    out.BeginChunk(kPart, GetId());
    m_pageImages.Write(out);
    out.EndChunk();
    for (const CTestItem* item : m_items)
        item->Save(out);
}

const CKindFactory& TestFactory() {
    // Built once, on the first call, and shared by all loads. It knows the part and item kinds
    // only; there is no entry for "scor".
    static const CKindFactory factory = [] {
        CKindFactory f;
        f.Register(kPart, &CKindFactory::Make<CTestPart>);
        f.Register(kItem, &CKindFactory::Make<CTestItem>);
        return f;
    }();
    return factory;
}

CTestPart& AddTestPart(CScore& score, TObjectId id, std::vector<std::string> items = {}) {
    auto part = std::make_unique<CTestPart>(id);
    CTestPart& added = *part;
    for (std::size_t i = 0; i < items.size(); ++i) {
        // Item ids derive from the part's: part 11 with two items gets 1100 and 1101. They stay
        // distinct across parts while a part has at most 100 items. Both directions of the link
        // are set by hand, because LinkByKind does not run for objects made here.
        auto* item = new CTestItem(id * 100 + static_cast<TObjectId>(i));
        item->m_part = &added;
        item->m_text = items[i];
        added.m_items.push_back(item);
    }
    // The score takes ownership, yet the returned reference stays good because the part itself
    // does not move in memory. It dangles once the score removes the part or is destroyed.
    score.AddPart(std::move(part));
    return added;
}

std::vector<std::uint8_t> Saved(CScore& score, bool selectionOnly = false) {
    CDizWriteStream out;
    score.Save(out, selectionOnly);
    EXPECT_FALSE(out.Failed());
    // Copies the bytes, since the stream that holds them ends with this function.
    return {out.Bytes().begin(), out.Bytes().end()};
}

// Loads bytes as a document file would be; answers the load's error id.
int Load(CScore& score, std::vector<std::uint8_t> bytes, IDizDocument* document = nullptr) {
    CDizReadStream in(std::move(bytes), document);
    return static_cast<int>(score.LoadFromStream(document, in, TestFactory()));
}

CTestPart* TestPart(const CScore& score, int index) {
    return static_cast<CTestPart*>(score.GetPart(index));
}

TEST(CScoreTest, NewScoreDefaults) {
    CScore score;
    EXPECT_EQ(score.GetKind(), MakeKind("scor"));
    EXPECT_EQ(score.GetId(), 0u);
    EXPECT_EQ(score.GetDefaultTempo(), (CScore::TDefaultTempo{4, false, 120}));
    EXPECT_EQ(score.GetViewMode(), CScore::ViewMode::Vertical);
    EXPECT_EQ(score.GetChangeCounter(), 1);
    // Ports 0 and 31 are the two ends of the 32 ports whose volumes a header stores.
    EXPECT_EQ(score.GetPortVolumeLeft(0), 0xFFFFu);
    EXPECT_EQ(score.GetPortVolumeRight(31), 0xFFFFu);
    EXPECT_EQ(score.GetIdCounter(), nullptr);
    EXPECT_EQ(score.GetLayoutBoxPool().Capacity(), 1000);
    EXPECT_EQ(score.GetDragHandlePool().Capacity(), 1000);
}

TEST(CScoreTest, ScoreWithoutPartsSavesAsHeaderAndScoreRecordOnly) {
    CScore score;
    const std::vector<std::uint8_t> bytes = Saved(score);
    const std::filesystem::path golden = std::filesystem::path(CORV_TEST_DATA_DIR) / "model" / "empty_score.diz";
    // With CORV_UPDATE_GOLDEN set, the golden file is rewritten from the current output first, so
    // the comparison with it can't fail in that run; the checks of single bytes further down still
    // can.
    if (std::getenv("CORV_UPDATE_GOLDEN")) {
        ASSERT_TRUE(WriteFileAtomically(golden, bytes));
    }
    std::vector<std::uint8_t> expected;
    ASSERT_TRUE(ReadWholeFile(golden, expected));
    EXPECT_EQ(bytes, expected);

    // "DIZ ", 585, then one record that runs to the end of the file: "scor", its length, id 0, part count 0.
    ASSERT_GE(bytes.size(), 18u);
    EXPECT_THAT(std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + 6), ElementsAre('D', 'I', 'Z', ' ', 2, 73));
    EXPECT_THAT(std::vector<std::uint8_t>(bytes.begin() + 6, bytes.begin() + 10), ElementsAre('s', 'c', 'o', 'r'));
    // The length is stored high byte first and counts the whole record, including its kind, length
    // and id fields. Only the six bytes of magic and version in front are left out, so a file of
    // 100 bytes would hold 94 here.
    EXPECT_EQ((bytes[10] << 8 | bytes[11]), static_cast<int>(bytes.size()) - 6);
    EXPECT_THAT(std::vector<std::uint8_t>(bytes.begin() + 12, bytes.begin() + 18), ElementsAre(0, 0, 0, 0, 0, 0));
}

// The values a hand-built header carries; each version stores those its format has.
struct THeaderFixture {
    std::string title = "Sérénade";
    std::string composer = "Anon.";
    int beatUnit = 3;
    bool dotted = true;
    int beatsPerMinute = 66;
    // Equals the id of the one part record that BuildDocument writes, so the drum track finds its
    // part; 78 instead names no part.
    std::uint32_t drumTrackPartId = 77;
    std::uint8_t drumKeyMapFill = 42;
    std::uint32_t portLeft = 0x1234;
    std::uint32_t portRight = 0x0567;
    bool firstEdit = true;
    CPaletteState palette;
};

// Writes a complete document: a score record that lists one part with id 77, then that part's
// record. The order of the calls is the order of the fields in the file, and BESince and Has leave
// out fields the version lacks. A change to one of these version limits has to go with the
// matching expectation in EveryVersionLoadsTheHeaderFieldsItHas.
std::vector<std::uint8_t> BuildDocument(int version, std::uint32_t magic, const THeaderFixture& h) {
    CDizFixtureWriter fx(version, magic);
    fx.BeginRecord("scor", 0).BE(1, 2).BE(77, 4);
    fx.Text(h.title).Text(h.composer).BE(static_cast<std::uint32_t>(h.beatUnit), 2).BE(h.dotted, 1);
    fx.BE(static_cast<std::uint32_t>(h.beatsPerMinute), 2);
    // Instrument templates: one row (scheme 2; index 0 as a drum, "Kit", "Kt", program 25, -2, colour).
    fx.BE(1, 2).BE(2, 2).BE(0x8000, 2).Text("Kit").Text("Kt").BE(25, 2).BE(0xFFFE, 2).BE(0x00112233, 4);
    // Text styles: one style "Lyrics", height -40, weight 700, face "Serif", colour, flags.
    fx.BE(1, 4).Text("Lyrics").BE(0xFFFFFFD8, 4).BE(0, 4).BE(0, 4).BE(0, 4).BE(700, 4);
    fx.Bytes({1, 0, 0, 1, 0, 0, 0, 0}).Text("Serif").BE(0x0000FF, 4).BE(3, 4);
    fx.BE(0, 4).BE(0, 4);  // document properties: empty preference and settings lists
    if (fx.Has(581))
        h.palette.Write(fx.Stream());
    fx.BE(1, 2).BE(2, 4).BE(9, 4).Text("Bossa");  // drum track: "Bossa" over measures 2 to 9
    fx.BESince(513, h.drumTrackPartId, 4);
    if (fx.Has(0, 575))
        fx.Bytes(std::vector<std::uint8_t>(25, h.drumKeyMapFill));
    // The left volume rises by one per port, so port 5 holds 0x1234 + 5 = 0x1239 and a reader that
    // mixes up ports is noticed; the right volume is the same for all.
    for (int port = 0; port < 32; ++port)
        fx.BESince(528, h.portLeft + static_cast<std::uint32_t>(port), 2).BESince(528, h.portRight, 2);
    fx.BESince(525, 30, 4).BESince(525, 90, 4);
    fx.BESince(516, h.firstEdit, 1);
    fx.EndRecord();
    // The two zero bytes are the whole body, an empty page-image list, which is what
    // CTestPart::Load reads.
    fx.BeginRecord("part", 77).BE(0, 2).EndRecord();
    return fx.Result();
}

TEST(CScoreTest, EveryVersionLoadsTheHeaderFieldsItHas) {
    THeaderFixture h;
    // Marked valid before it is written, so that IsValid on the document's palette tells whether
    // the record of that version carried one.
    h.palette.SetValid(true);
    h.palette.SetEditMode(0x99);
    // For each version at which a field appears or goes away, the list holds that version and the
    // last one before it: 512 and 513, 515 and 516, 524 and 525, 527 and 528, 575 and 576, 580 and
    // 581. Version 585 runs under both magics.
    const struct {
        int version;
        std::uint32_t magic;
    } cases[] = {{512, kDizMagic}, {513, kDizMagic}, {515, kDizMagic}, {516, kDizMagic},   {524, kDizMagic},
                 {525, kDizMagic}, {527, kDizMagic}, {528, kDizMagic}, {575, kDizMagic},   {576, kDizMagic},
                 {580, kDizMagic}, {581, kDizMagic}, {585, kDizMagic}, {585, kDizMagicAlt}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.version << (c.magic == kDizMagicAlt ? " DIZX" : " DIZ "));
        // A new document for each case keeps a palette or percussion instrument loaded by one
        // version from passing the checks of the next. It is declared before the score so that it
        // is destroyed after it.
        CTestDocument document;
        CScore score;
        CDizReadStream in(BuildDocument(c.version, c.magic, h), &document);
        ASSERT_EQ(score.LoadFromStream(&document, in, TestFactory()), ScoreLoadStatus::Loaded);

        EXPECT_EQ(score.GetTitle(), h.title);
        EXPECT_EQ(score.GetComposer(), h.composer);
        EXPECT_EQ(score.GetDefaultTempo(), (CScore::TDefaultTempo{3, true, 66}));
        ASSERT_EQ(score.GetInstrumentTemplates().GetCount(), 1);
        EXPECT_STREQ(score.GetInstrumentTemplates().GetAt(0).abbreviation, "Kt");
        EXPECT_EQ(score.GetInstrumentTemplates().GetAt(0).transposition, -2);
        ASSERT_EQ(score.GetTextStyles().GetSize(), 1);
        EXPECT_STREQ(score.GetTextStyles().GetAt(0).lfFaceName, "Serif");
        EXPECT_EQ(score.GetTextStyles().GetAt(0).flags, 3);
        EXPECT_EQ(score.GetDrumTrack().CountNamed(), 1);
        const CMidiInstrument* percussion = document.m_instruments.GetExistingPercussionInstrument();
        // Null is the expected answer below 525, where the header has no pan and volume to store,
        // so the two values are compared only when the instrument exists.
        EXPECT_EQ(percussion != nullptr, c.version >= 525);
        if (percussion) {
            EXPECT_EQ(percussion->GetPan(), 30);
            EXPECT_EQ(percussion->GetVolume(), 90);
        }
        ASSERT_EQ(score.GetPartCount(), 1);
        EXPECT_EQ(score.GetPart(0)->GetPartObject().GetId(), static_cast<TObjectId>(document.m_counter))
            << "loaded objects take fresh ids from the document's counter";
        EXPECT_EQ(TestPart(score, 0)->m_index, 0);
        EXPECT_EQ(score.GetDrumTrackPart() != nullptr, c.version >= 513);
        EXPECT_EQ(score.GetParam(0), c.version >= 516);
        EXPECT_EQ(score.GetPortVolumeLeft(5), c.version >= 528 ? 0x1239u : 0xFFFFu);
        EXPECT_EQ(score.GetPortVolumeRight(31), c.version >= 528 ? 0x0567u : 0xFFFFu);
        EXPECT_EQ(document.m_palette.IsValid(), c.version >= 581);
        // The 25 fill bytes cover slots 0 to 24 of the map at index 4. Slot 24 is the last of
        // them, so a read that ends too early leaves it without the 42.
        EXPECT_EQ(in.DrumKeyMaps()[4 * kDrumMapSlots + 24] == 42, c.version <= 575);
        EXPECT_EQ(in.DrumKeyMaps()[3 * kDrumMapSlots + 24] == 42, false) << "only the fifth map is the header's";
    }
}

TEST(CScoreTest, FilesOfOtherVersionsOrKindsAreRefused) {
    const struct {
        const char* name;
        int version;
        std::uint32_t magic;
        int error;
    } cases[] = {
        {"newer than this program", 586, kDizMagic, kStrIncorrectFileVersion},
        {"far newer", 0xFFFF, kDizMagic, kStrIncorrectFileVersion},
        // Older files go to the reader of the page layout, which finds no such layout in records.
        {"records labelled older than the record format", 511, kDizMagic, kStrFileDamaged},
        {"another magic", 585, MakeKind("RIFF"), kStrNotAScoreDocument},
        {"lower-case magic", 585, MakeKind("diz "), kStrNotAScoreDocument},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CScore score;
        // The score starts with a part, so the count of zero below shows that a refusal also
        // removes what was there before the load.
        AddTestPart(score, 5);
        EXPECT_EQ(Load(score, BuildDocument(c.version, c.magic, THeaderFixture())), c.error);
        EXPECT_EQ(score.GetPartCount(), 0) << "a refused file leaves the score empty";
    }
    EXPECT_EQ(GetString(kStrIncorrectFileVersion), "Incorrect file version");
    EXPECT_FALSE(GetString(kStrNotAScoreDocument).empty());
}

TEST(CScoreTest, SaveLoadSaveIsStable) {
    CTestDocument document;
    CScore score;
    score.SetDocument(&document);
    score.SetTitle("Étude № 3");
    score.SetComposer("Anon.");
    score.SetDefaultTempo({3, true, 72});
    score.SetParam(0, true);
    score.SetPortVolumes(7, 0x100, 0x200);
    document.m_palette.SetValid(true);
    document.m_palette.SetToolSelected(12, true);
    document.m_properties.SetPrefInt(kStartingBarNumber, 17);
    document.m_instruments.GetPercussionInstrument()->SetPan(20);
    score.GetInstrumentTemplates().AddTemplate();
    score.GetInstrumentTemplates().AddTemplate();
    score.GetInstrumentTemplates().GetAt(1).transposition = 7;
    score.GetTextStyles().AddRecognitionStyle(50, true);
    CDrumTrackList drumTrack;
    drumTrack.InsertRange("Swing", 1, 4);
    AddTestPart(score, 10, {"a", "b"});
    CTestPart& drums = AddTestPart(score, 11, {"ü"});
    // Filling slot 1 alone gives the list two slots, with slot 0 empty. The path doesn't exist, so
    // the entry must survive both round trips although its image can't be read.
    drums.m_pageImages.SetEntry(1, "/nowhere/scan.tif", 2, "", nullptr);
    score.SetDrumTrack(&drumTrack, &drums);

    const std::vector<std::uint8_t> first = Saved(score);
    CTestDocument secondDocument;
    CScore second;
    ASSERT_EQ(Load(second, first, &secondDocument), 0);
    // The first bytes carry the ids 10 and 11 chosen above, while a loaded score has ids from its
    // document's counter. The second and third scores each load into a new document, so their ids
    // start alike, and it is their saves that must match byte for byte.
    const std::vector<std::uint8_t> secondBytes = Saved(second);
    CTestDocument thirdDocument;
    CScore third;
    ASSERT_EQ(Load(third, secondBytes, &thirdDocument), 0);
    EXPECT_EQ(Saved(third), secondBytes);

    EXPECT_EQ(third.GetTitle(), "Étude № 3");
    EXPECT_EQ(third.GetPortVolumeLeft(7), 0x100u);
    // The file holds the drum track's part as an id; after loading it has to lead to the very
    // object at index 1, not just to an equal one.
    EXPECT_EQ(third.GetDrumTrackPart(), third.GetPart(1));
    EXPECT_TRUE(thirdDocument.m_palette.IsToolSelected(12));
    EXPECT_EQ(thirdDocument.m_properties.GetPrefInt(kStartingBarNumber), 17);
    EXPECT_EQ(thirdDocument.m_instruments.GetPercussionInstrument()->GetPan(), 20);
    EXPECT_EQ(third.GetInstrumentTemplates().GetCount(), 2);
    EXPECT_EQ(third.GetInstrumentTemplates().GetAt(1).transposition, 7);
    EXPECT_EQ(third.GetTextStyles().GetSize(), 6);
    EXPECT_EQ(third.GetDrumTrack().CountNamed(), 1);
    ASSERT_EQ(TestPart(third, 0)->m_items.size(), 2u);
    EXPECT_EQ(TestPart(third, 1)->m_items[0]->m_text, "ü");
    EXPECT_EQ(TestPart(third, 1)->m_pageImages.GetSlotCount(), 2);
    EXPECT_FALSE(third.AllPageImagesLoaded()) << "a missing scan is reported";
    EXPECT_TRUE(third.HasPageImages());
}

TEST(CScoreTest, SavingTheSelectionWritesOnlyMarkedParts) {
    CScore score;
    AddTestPart(score, 10, {"a"});
    CTestPart& marked = AddTestPart(score, 11, {"b", "c"});
    AddTestPart(score, 12, {"d"});
    marked.SetMarked(true);
    EXPECT_EQ(score.GetFirstMarkedPart(), &marked);

    const std::vector<std::uint8_t> bytes = Saved(score, true);
    // Offset 16 lies behind magic (4), version (2), kind (4), length (2) and record id (4). There
    // stand the part count 1 in two bytes and the part id 11 in four, so the header lists the
    // marked part only.
    EXPECT_THAT(std::vector<std::uint8_t>(bytes.begin() + 16, bytes.begin() + 22), ElementsAre(0, 1, 0, 0, 0, 11));
    CScore loaded;
    ASSERT_EQ(Load(loaded, bytes), 0);
    ASSERT_EQ(loaded.GetPartCount(), 1);
    // Both items come back although only their part was marked, because CTestPart::Save does not
    // look at the flag it is given.
    EXPECT_EQ(TestPart(loaded, 0)->m_items.size(), 2u);
}

TEST(CScoreTest, DrumTrackPartIdThatNamesNoPartLeavesNone) {
    THeaderFixture h;
    h.drumTrackPartId = 78;
    CScore score;
    // Unlike a part list that the records don't fill, an unknown drum track part is no reason to
    // refuse the file: it loads, and the pointer stays null.
    ASSERT_EQ(Load(score, BuildDocument(585, kDizMagic, h)), 0);
    EXPECT_EQ(score.GetPartCount(), 1);
    EXPECT_EQ(score.GetDrumTrackPart(), nullptr);
}

// A document whose score record lists `listed` and which holds part records with the ids `records`.
std::vector<std::uint8_t> DocumentWithParts(const std::vector<std::uint32_t>& listed,
                                            const std::vector<std::uint32_t>& records) {
    CScore score;
    std::vector<std::uint8_t> bytes = Saved(score);
    // Rebuild the score record with the listed ids in front of the empty score's header.
    CDizFixtureWriter fx(585);
    fx.BeginRecord("scor", 0).BE(static_cast<std::uint32_t>(listed.size()), 2);
    for (std::uint32_t id : listed)
        fx.BE(id, 4);
    // The first 18 bytes are the file header (6), the record's kind, length and id (10) and the
    // part count (2). What follows is the rest of an empty score's header, which fits only if the
    // fixture is given the version that Save writes.
    fx.Bytes(std::vector<std::uint8_t>(bytes.begin() + 18, bytes.end()));
    fx.EndRecord();
    for (std::uint32_t id : records)
        fx.BeginRecord("part", id).BE(0, 2).EndRecord();
    return fx.Result();
}

TEST(CScoreTest, PartListThatRecordsDoNotFillIsRefused) {
    // A list is filled when each listed id has exactly one part record and each part record is
    // listed. Order doesn't matter: 4, 5 listed with records 5, 4 loads.
    const struct {
        const char* name;
        std::vector<std::uint32_t> listed, records;
        int error;
    } cases[] = {
        {"every part present", {4, 5}, {5, 4}, 0},
        {"a listed part has no record", {4, 5}, {4}, kStrFileDamaged},
        {"a part record is not listed", {4}, {4, 5}, kStrFileDamaged},
        {"a part listed twice", {4, 4}, {4}, kStrFileDamaged},
        {"two records with one id", {4, 5}, {4, 4, 5}, kStrFileDamaged},
        // Ids far beyond the records' count are checked without a table indexed by id.
        {"every part present under far-flung ids", {0x70000000, 5}, {5, 0x70000000}, 0},
        {"two records with one far-flung id", {0x70000000, 5}, {0x70000000, 5, 0x70000000}, kStrFileDamaged},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CScore score;
        EXPECT_EQ(Load(score, DocumentWithParts(c.listed, c.records)), c.error);
        EXPECT_EQ(score.GetPartCount(), c.error == 0 ? static_cast<int>(c.listed.size()) : 0);
    }
}

// A refused document leaves no trace of itself or of what the score held before: the score saves like a new
// one of the same document, whatever it had (parts, header tables, drum track, volumes).
TEST(CScoreTest, ARefusedDocumentLeavesTheScoreAsNew) {
    CTestDocument document;
    CScore source;
    source.SetDocument(&document);
    source.SetTitle("Source");
    AddTestPart(source, 10, {"a"});
    std::vector<std::uint8_t> damaged = Saved(source);
    // The missing byte belongs to the record of item "a", the last one in the file, so the damage
    // lies behind an intact header and part record.
    damaged.pop_back();

    CScore score;
    score.SetDocument(&document);
    score.SetTitle("Mine");
    score.SetDefaultTempo({3, true, 72});
    score.SetParam(0, true);
    score.SetPortVolumes(3, 0x10, 0x20);
    score.GetInstrumentTemplates().AddTemplate();
    score.GetTextStyles().AddRecognitionStyle(40, false);
    CDrumTrackList drumTrack;
    drumTrack.InsertRange("Swing", 1, 4);
    score.SetDrumTrack(&drumTrack, &AddTestPart(score, 20, {"b", "c"}));
    ASSERT_EQ(Load(score, damaged, &document), kStrFileDamaged);

    CScore fresh;
    // Both scores share the document because a save also writes values the document holds, such as
    // the palette. Any difference between the two saves then comes from the scores themselves.
    fresh.SetDocument(&document);
    EXPECT_EQ(score.GetPartCount(), 0);
    EXPECT_EQ(score.GetDrumTrackPart(), nullptr);
    EXPECT_EQ(Saved(score), Saved(fresh));
}

TEST(CScoreTest, DamagedDocumentsAreReportedNeverLoadedInPart) {
    CTestDocument document;
    CScore score;
    score.SetDocument(&document);
    score.SetTitle("T");
    document.m_palette.SetValid(true);
    AddTestPart(score, 10, {"a", "b"}).m_pageImages.SetEntry(0, "/nowhere/a.tif", 0, "", nullptr);
    AddTestPart(score, 11, {"c"});
    const std::vector<std::uint8_t> valid = Saved(score);

    // Cuts after a whole part or item record can't be told from a document without the items that follow.
    std::set<std::size_t> cleanCuts;
    {
        CDizReadStream in(valid);
        // The file header has to be read before the first record, or BeginRecord would start at
        // the magic.
        in.ReadHeader();
        TDizRecord record;
        while (in.BeginRecord(record)) {
            in.EndRecord(record);
            // The end of the score record is not a clean cut: a file that ends there lists parts
            // 10 and 11 without holding their records, which the load has to refuse.
            if (record.kind == kItem || record.kind == kPart)
                cleanCuts.insert(static_cast<std::size_t>(in.Position()));
        }
    }
    const auto read = [](std::span<const std::uint8_t> bytes) {
        // Each damaged input gets its own document and score, so one attempt can't influence the
        // verdict on the next.
        CTestDocument readDocument;
        CScore loaded;
        const int error = Load(loaded, std::vector<std::uint8_t>(bytes.begin(), bytes.end()), &readDocument);
        if (error != 0) {
            EXPECT_EQ(loaded.GetPartCount(), 0);
            return test::ReadVerdict::Refused;
        }
        return test::ReadVerdict::Loaded;
    };
    EXPECT_GT(test::ExpectTruncationsRefused(valid, read, cleanCuts), 0);
    test::RunSingleByteCorruptions(valid, read);
}

TEST(CScoreTest, ChangeCounterRisesWithEveryPaginationAndSkipsZero) {
    // Adding one to -1 would give 0, which is skipped, so the result is 1. At the top of the range
    // the count wraps to the smallest value instead of overflowing.
    EXPECT_EQ(CScore::NextChangeCount(-1), 1);
    EXPECT_EQ(CScore::NextChangeCount(1), 2);
    EXPECT_EQ(CScore::NextChangeCount(INT32_MAX), INT32_MIN);

    CScore score;
    CTestPart& a = AddTestPart(score, 1);
    CTestPart& b = AddTestPart(score, 2);
    score.Repaginate(&b);
    score.SetViewMode(CScore::ViewMode::LongView);
    // A new score starts at 1; Repaginate raises it to 2 and the change of view mode to 3.
    // Repaginate(&b) reaches part b alone, in the vertical view, whereas the change of mode
    // paginates both parts, which is why b has two entries and a has one.
    EXPECT_EQ(score.GetChangeCounter(), 3);
    EXPECT_THAT(a.m_paginations, ElementsAre(true));
    EXPECT_THAT(b.m_paginations, ElementsAre(false, true));
}

TEST(CScoreTest, PartsKeepTheirIndexesAndLookups) {
    CScore score;
    CTestPart& a = AddTestPart(score, 1);
    CTestPart& b = AddTestPart(score, 2);
    CTestPart& c = AddTestPart(score, 3);
    score.SetDrumTrackPart(&b);
    EXPECT_EQ(a.m_score, &score);
    EXPECT_EQ(score.FindPartById(3), &c);
    EXPECT_EQ(score.FindPartById(4), nullptr);

    // This destroys b, so the reference must not be used from here on. The score has to drop its
    // drum track pointer to that part and renumber c from 2 to 1.
    score.RemovePartAt(1);
    EXPECT_EQ(score.GetDrumTrackPart(), nullptr);
    EXPECT_EQ(score.GetPartIndex(&c), 1);
    EXPECT_EQ(c.m_index, 1);
    EXPECT_EQ(score.GetPartIndex(nullptr), -1);
    // Only Select is called, not SetMarked, so the two lookups below must take the selection into
    // account.
    c.Select();
    EXPECT_EQ(score.CountMarkedParts(), 1);
    EXPECT_EQ(score.GetFirstMarkedPart(), &c);
}

TEST(CScoreTest, PageImagesAreSetOnThePartsPageSlots) {
    test::CTempFolder folder;
    ASSERT_TRUE(WriteFileAtomically(folder / "scan.tif", test::MakeTestTiff({{20, 20, 300}, {30, 30, 300}})));
    CTestDocument document;
    CScore score;
    score.SetDocument(&document);
    CTestPart& part = AddTestPart(score, 1);
    EXPECT_FALSE(score.HasPageImages());

    // The arguments are part, slot, path and page, with pages counted from 1. Page 2 is kept as 1
    // in the entry, and its bitmap is 30 wide, the width of the second page written above.
    EXPECT_TRUE(score.SetPageImage(0, 1, (folder / "scan.tif").string(), 2));
    EXPECT_FALSE(score.SetPageImage(1, 0, (folder / "scan.tif").string(), 1)) << "no second part";
    EXPECT_TRUE(score.HasPageImages());
    EXPECT_TRUE(score.AllPageImagesLoaded());
    ASSERT_NE(part.m_pageImages.GetEntry(1), nullptr);
    EXPECT_EQ(part.m_pageImages.GetEntry(1)->GetPage(), 1);
    EXPECT_EQ(part.m_pageImages.GetEntry(1)->GetBitmap().width, 30);

    EXPECT_FALSE(score.SetPageImage(0, 0, (folder / "scan.tif").string(), 3)) << "the file has two pages";
    // The failed call is not without effect: slot 0 now counts as a page whose image is not
    // loaded, where the same question was answered with true before.
    EXPECT_FALSE(score.AllPageImagesLoaded());
}

TEST(CScoreTest, SymbolsOfItsPartsDieBeforeThePoolsTheirBoxesLiveIn) {
    auto score = std::make_unique<CScore>();
    CTestPart& part = AddTestPart(*score, 1);
    part.m_symbol = std::make_unique<CChunk>(MakeKind("tchk"), 2);
    // Alloc answers an index, and the box is reached through the pool each time. Box and handle
    // both name the symbol, which ties it to the two pools when the score is destroyed.
    const int box = score->GetLayoutBoxPool().Alloc();
    score->GetLayoutBoxPool()[box].SetOwner(part.m_symbol.get());
    const int handle = score->GetDragHandlePool().Alloc();
    score->GetDragHandlePool()[handle].Set(0, 0, 0, part.m_symbol.get(), 1);
    score.reset();  // the sanitizer run catches a box given back to a pool already gone
}

TEST(CScoreTest, OnlyParamZeroIsTheFirstEditFlag) {
    CScore score;
    // Setting any other parameter is ignored: it can't be read back under its own index, and it
    // must not spill over into parameter 0 either.
    score.SetParam(1, true);
    EXPECT_FALSE(score.GetParam(1));
    EXPECT_FALSE(score.GetParam(0));
    score.SetParam(0, true);
    EXPECT_TRUE(score.GetParam(0));
}

}  // namespace
}  // namespace corv
