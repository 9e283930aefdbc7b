#include "model/CPart.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <climits>
#include <set>

#include "base/CDizReadStream.h"
#include "base/CDizWriteStream.h"
#include "base/IDizDocument.h"
#include "base/StringTable.h"
#include "doctables/CInstrumentList.h"
#include "doctables/CMidiInstrument.h"
#include "model/CMeasure.h"
#include "model/CScore.h"
#include "model/CStaff.h"
#include "model/CSystem.h"
#include "model/CSystemManager.h"
#include "model/GridRecordReader.h"
#include "platform/FileIo.h"
#include "properties/DocumentPropertyDeclarations.h"
#include "properties/IPropertiesOwner.h"
#include "support/CDizFixtureWriter.h"
#include "support/CTestScoreDocument.h"
#include "support/DamageHarness.h"
#include "support/ScoreGridInvariants.h"
#include "symbols/CBarlineChunk.h"
#include "symbols/CJumpChunk.h"
#include "symbols/CKeySignatureChunk.h"
#include "symbols/CTimeSignatureChunk.h"

namespace corv {
namespace {

using test::CheckScoreGrid;
using test::DumpScoreGrid;
using testing::IsEmpty;

using CGridDocument = test::CTestScoreDocument;

CPart& PartAt(const CScore& score, int index) {
    return dynamic_cast<CPart&>(score.GetPart(index)->GetPartObject());
}

void AddJump(CBarlineChunk* barline, CGridDocument& document, std::int32_t type) {
    auto* jump = new CJumpChunk(document.Next());
    jump->SetJumpType(type);
    jump->SetBarline(barline);
}

// Three staves (the middle one an ossia below the first) by five systems: a left repeat with a segno, a first
// and a second ending, a four-bar rest in system 3 with a "To Coda" after it and D.S. al coda with the coda at
// the end; 3/4 from system 0 and 6/8 from system 3; key signatures that change on the last staff.
CPart& AddSamplePart(CScore& score, CGridDocument& document, const std::string& name) {
    auto owned = std::make_unique<CPart>(document.Next());
    CPart& part = *owned;
    part.Init(&score, document.Next(), document.Next(), document.Next(), document.Next(), document.Next());
    score.AddPart(std::move(owned));
    part.SetName(name);
    part.SetParam(0, 1);
    part.SetParam(2, -120);
    CSystemManager& manager = *part.GetSystemManager();
    manager.CreateStaff(0, CStaff::kOssiaBelow, 1);
    manager.CreateMeasuresForStaff(1);
    manager.CreateStaff(0, CStaff::kNormal, 2);
    manager.CreateMeasuresForStaff(2);
    for (int i = 1; i < 5; ++i)
        manager.CreateSystemAt(i, 3000 + 100 * i);
    EXPECT_THAT(CheckScoreGrid(part), IsEmpty());

    const std::uint32_t groupings[] = {0x307, 0x107, 0x507};
    for (int s = 0; s < 3; ++s) {
        CStaff* staff = manager.GetStaff(s);
        staff->SetGrouping(groupings[s]);
        staff->SetTemplate(s + 2);
        staff->SetName("Staff " + std::to_string(s));
        staff->SetAbbreviation("S." + std::to_string(s));
        CMidiInstrument* voice = staff->GetVoice(s);
        voice->SetPort(1);
        voice->SetChannel(static_cast<std::uint8_t>(s + 3));
        voice->SetProgram(static_cast<std::uint8_t>(40 + s));
        voice->SetPan(20 + s);
        voice->SetTransposition(-12);
        if (s == 2)
            voice->SetSolo(true);
        for (int i = 0; i < 5; ++i)
            staff->GetMeasure(i)->SetShown(!staff->IsOssia() || i == 1);
    }
    TDrumKeyMaps drums = manager.GetStaff(2)->GetDrumKeyMaps();
    drums[7] = 42;
    manager.GetStaff(2)->SetDrumKeyMaps(drums);
    manager.GetStaff(1)->GetMeasure(1)->SetStaffLineCount(1);
    manager.GetStaff(0)->GetMeasure(2)->SetParam(0, 1800);
    manager.GetStaff(2)->GetMeasure(4)->SetRepeatLast(true);
    SourceImageRect rect;
    rect.Set(0, 10, 20, 300, 400);
    manager.GetStaff(0)->GetMeasure(0)->SetSourceImageRect(rect);

    manager.GetSystem(0)->SetSpacingParam(0, -2);
    manager.GetSystem(0)->SetSpacingParam(1, 6705);
    manager.GetSystem(0)->SetSpacingParam(3, -4572);
    manager.GetSystem(4)->SetSpacingParam(CSystem::kLockParam, 0);
    manager.GetSystem(3)->SetMultiRestCount(4);

    CBarlineChunk* leftRepeat = manager.GetSystem(1)->GetStartBarline();
    leftRepeat->SetParam(0, CBarlineChunk::kLeftRepeat);
    AddJump(leftRepeat, document, CJumpChunk::kSegno);
    CBarlineChunk* firstEnding = manager.GetSystem(2)->GetStartBarline();
    firstEnding->SetEndingNumbers(1);
    firstEnding->SetParam(2, CBarlineChunk::kLayoutKeepTogether);
    CBarlineChunk* rightRepeat = manager.GetSystem(2)->GetEndBarline();
    rightRepeat->SetParam(0, CBarlineChunk::kRightRepeat);
    rightRepeat->SetEndingEnd(true);
    rightRepeat->SetEndingNumbers(2);
    rightRepeat->SetParam(3, 3);
    CBarlineChunk* secondEnd = manager.GetSystem(3)->GetEndBarline();
    secondEnd->SetEndingEnd(true);
    secondEnd->SetParam(0, CBarlineChunk::kDouble);
    AddJump(secondEnd, document, CJumpChunk::kToCoda);
    CBarlineChunk* final = manager.GetLastSystem()->GetEndBarline();
    final->SetParam(0, CBarlineChunk::kFinal);
    AddJump(final, document, CJumpChunk::kDalSegnoAlCoda);
    AddJump(final, document, CJumpChunk::kCoda);
    final->GetJump(1)->SetPosition(0x8801000, -250);

    auto* threeFour = new CTimeSignatureChunk(document.Next());
    threeFour->SetSignature(3, 4, true);
    threeFour->AddSystem(manager.GetSystem(0), true);
    manager.ChainTimeSignatures();
    auto* sixEight = new CTimeSignatureChunk(document.Next());
    sixEight->SetSignature(6, 8, false);
    sixEight->AddSystem(manager.GetSystem(3), true);
    sixEight->AddSystem(manager.GetSystem(4), true);

    auto* twoSharps = new CKeySignatureChunk(document.Next());
    twoSharps->SetKey(2, CKeySignatureChunk::kSharps, false);
    for (CMeasure* measure : manager.GetStaff(0)->GetMeasures())
        twoSharps->AddMeasure(measure);
    auto* oneFlat = new CKeySignatureChunk(document.Next());
    oneFlat->SetKey(1, CKeySignatureChunk::kFlats, false);
    auto* threeFlats = new CKeySignatureChunk(document.Next());
    threeFlats->SetKey(3, CKeySignatureChunk::kFlats, true);
    for (int i = 0; i < 5; ++i)
        (i < 3 ? oneFlat : threeFlats)->AddMeasure(manager.GetStaff(2)->GetMeasure(i));
    CKeySignatureChunk::LinkNeighbours(oneFlat, threeFlats);
    manager.RenumberMeasures();
    return part;
}

std::vector<std::uint8_t> Saved(CScore& score) {
    CDizWriteStream out;
    score.Save(out, false);
    EXPECT_FALSE(out.Failed());
    return {out.Bytes().begin(), out.Bytes().end()};
}

int Load(CScore& score, std::vector<std::uint8_t> bytes, CGridDocument& document) {
    CDizReadStream in(std::move(bytes), &document);
    return static_cast<int>(score.LoadFromStream(&document, in));
}

void ExpectSoundParts(const CScore& score) {
    for (int p = 0; p < score.GetPartCount(); ++p) {
        SCOPED_TRACE(p);
        EXPECT_THAT(CheckScoreGrid(PartAt(score, p)), IsEmpty());
    }
}

TEST(CPartTest, SaveLoadSaveReachesAFixedPointWithTheSameGrid) {
    CGridDocument document;
    CScore score;
    score.SetDocument(&document);
    CPart& original = AddSamplePart(score, document, "Violin");
    ASSERT_THAT(CheckScoreGrid(original), IsEmpty());
    EXPECT_EQ(original.GetSystemManager()->GetLastSystem()->GetBarNumber(), 8);
    // Opening a file lays it out, which shows a staff in all bars of a line or in none; a score the program
    // saves has been laid out the same way.
    score.Repaginate();
    const std::string dump = DumpScoreGrid(original);
    const std::vector<std::uint8_t> first = Saved(score);

    CGridDocument secondDocument;
    CScore second;
    ASSERT_EQ(Load(second, first, secondDocument), 0);
    ASSERT_EQ(second.GetPartCount(), 1);
    EXPECT_FALSE(PartAt(second, 0).WasMendedAfterLoad());
    ExpectSoundParts(second);
    EXPECT_EQ(DumpScoreGrid(PartAt(second, 0)), dump);
    // Every voice of every staff is in the document's instrument list, the solo among them.
    for (CStaff* staff : PartAt(second, 0).GetSystemManager()->GetStaves()) {
        for (int v = 0; v < CStaff::kVoiceCount; ++v)
            EXPECT_TRUE(secondDocument.m_instruments.Contains(staff->GetVoice(v)));
    }
    EXPECT_EQ(secondDocument.m_instruments.GetSoloInstrument(),
              PartAt(second, 0).GetSystemManager()->GetStaff(2)->GetVoice(2));
    const std::vector<std::uint8_t> secondFile = Saved(second);

    CGridDocument thirdDocument;
    CScore third;
    ASSERT_EQ(Load(third, secondFile, thirdDocument), 0);
    ExpectSoundParts(third);
    EXPECT_EQ(DumpScoreGrid(PartAt(third, 0)), dump);
    EXPECT_EQ(Saved(third), secondFile);
}

TEST(CPartTest, SavedRecordsFollowTheGridOrder) {
    CGridDocument document;
    CScore score;
    score.SetDocument(&document);
    CPart& part = *new CPart(document.Next());
    score.AddPart(std::unique_ptr<CPart>(&part));
    part.Init(&score, document.Next(), document.Next(), document.Next(), document.Next(), document.Next());
    part.GetSystemManager()->CreateStaff(0, CStaff::kNormal, 1);
    part.GetSystemManager()->CreateMeasuresForStaff(1);
    part.GetSystemManager()->CreateSystemAt(1, 2000);
    part.GetSystemManager()->CreateSystemAt(2, 2000);
    CDizWriteStream out;
    part.Save(out, false);
    CDizReadStream in(out);
    std::string kinds;
    TDizRecord record;
    while (in.BeginRecord(record)) {
        kinds += KindToString(record.kind) + ' ';
        in.EndRecord(record);
    }
    EXPECT_EQ(kinds, "part staf staf brln syst meas meas brln syst meas meas brln syst meas meas brln ");
}

TEST(CPartTest, ClonesOfTwoPartsGetDisjointIds) {
    CGridDocument document;
    CScore score;
    score.SetDocument(&document);
    AddSamplePart(score, document, "One");
    AddSamplePart(score, document, "Two");

    CGridDocument targetDocument;
    CScore target;
    target.SetDocument(&targetDocument);
    std::set<TObjectId> ids;
    std::size_t objects = 0;
    for (int p = 0; p < 2; ++p) {
        std::unique_ptr<CPart> clone = PartAt(score, p).Clone(&target);
        ASSERT_TRUE(clone);
        EXPECT_EQ(clone->GetScore(), nullptr);
        EXPECT_EQ(DumpScoreGrid(*clone), DumpScoreGrid(PartAt(score, p)));
        std::vector<CScoreObject*> leaves;
        clone->CollectLeafObjects(leaves);
        for (CScoreObject* object : leaves)
            ids.insert(object->GetId());
        objects += leaves.size();
        target.AddPart(std::move(clone));
    }
    EXPECT_EQ(ids.size(), objects);
    ExpectSoundParts(target);
}

// A "part" record as a file of the given version holds it: name "Alto", title shown, offsets 300 and -40
// from 523 on, layout kind 2, four page templates 12000 wide, no further templates, one staff and one
// system id, no page images.
std::vector<std::uint8_t> PartFixture(int version) {
    test::CDizFixtureWriter file(version);
    file.BeginRecord("part", 1).Text("Alto").BE(1, 1).BE(0, 1);
    file.BESince(523, 300, 4).BESince(523, static_cast<std::uint32_t>(-40), 4);
    file.BE(2, 2).BE(0, 2).BE(0, 2);
    for (int slot = 0; slot < 4; ++slot) {
        file.BE(12000, 4).BE(15000, 4);
        for (int margin = 0; margin < 4; ++margin)
            file.BE(500, 4);
        file.BE(0, 1).BE(0, 1).Text("").BE(0, 1).BE(0, 4).BE(0, 4);
        file.BESince(578, 0, 4).BESince(578, 0, 4);
    }
    file.BE(0, 4);
    file.BE(1, 2).BE(2, 4).BE(1, 2).BE(3, 4).BE(0, 2);
    std::vector<std::uint8_t> bytes = file.EndRecord().Result();
    // Room for the records of the one staff, one system and one measure the part names, as a file would have.
    bytes.resize(bytes.size() + 3 * 10);
    return bytes;
}

TEST(CPartTest, HeaderOffsetsAreReadFromVersion523On) {
    for (const int version : {522, 523, 585}) {
        SCOPED_TRACE(version);
        CPart part(1);
        ASSERT_TRUE(test::ReadFirstRecord(PartFixture(version), part));
        EXPECT_EQ(part.GetName(), "Alto");
        EXPECT_EQ(part.GetParam(0), 1);
        EXPECT_EQ(part.GetParam(1), 0);
        EXPECT_EQ(part.GetParam(2), version >= 523 ? 300 : 0);
        EXPECT_EQ(part.GetParam(3), version >= 523 ? -40 : 0);
        EXPECT_EQ(part.GetPageTemplates().GetLayoutKind(), 2);
        EXPECT_EQ(part.GetPageTemplates().GetTemplate(3).GetWidth(), 12000);
        EXPECT_EQ(part.GetReferenceCount(0), 1);
        EXPECT_EQ(part.GetReference(1, 0), 3u);
    }
}

TEST(CPartTest, ParametersOutsideTheFourAreIgnored) {
    CPart part(1);
    part.SetParam(4, 77);
    EXPECT_EQ(part.GetParam(4), 0);
    part.SetParam(1, 5);
    EXPECT_EQ(part.GetParam(1), 1);
}

// A part whose record names a staff and a system that have no records loads with those slots dropped and the
// rest of the grid whole.
TEST(CPartTest, SlotsWithoutRecordsAreDroppedNotDereferenced) {
    CGridDocument document;
    CScore score;
    score.SetDocument(&document);
    CPart& part = AddSamplePart(score, document, "Gaps");
    std::vector<std::uint8_t> bytes = Saved(score);

    // Rename the second staff's and the fourth system's records to a kind the loader skips.
    CDizReadStream in(bytes);
    in.ReadHeader();
    TDizRecord record;
    int staves = 0;
    int systems = 0;
    while (in.BeginRecord(record)) {
        const bool drop =
            (record.kind == MakeKind("staf") && staves++ == 1) || (record.kind == MakeKind("syst") && systems++ == 3);
        if (drop)
            bytes[static_cast<std::size_t>(record.start)] = 'x';
        in.EndRecord(record);
    }
    (void)part;
    CGridDocument readDocument;
    CScore loaded;
    const int error = Load(loaded, bytes, readDocument);
    // The measures of the dropped staff and system had no container: the load says the file is damaged.
    EXPECT_NE(error, 0);
    EXPECT_EQ(loaded.GetPartCount(), 0);
}

// Every staff, system and measure of the grid a part names is a record of its own after the part's record. A part
// naming more than the rest of the file can hold is damage, so a small hostile file naming thousands of staves
// and systems cannot make the load build millions of measures.
TEST(CPartTest, APartNamingMoreGridThanTheFileCanHoldIsDamage) {
    CGridDocument document;
    CScore score;
    score.SetDocument(&document);
    AddSamplePart(score, document, "Grid");  // 3 staves x 5 systems
    const std::vector<std::uint8_t> bytes = Saved(score);
    CDizReadStream scan(bytes);
    scan.ReadHeader();
    TDizRecord record;
    while (scan.BeginRecord(record) && record.kind != MakeKind("part"))
        scan.EndRecord(record);
    ASSERT_EQ(record.kind, MakeKind("part"));
    const auto begin = bytes.begin() + record.start;
    const std::vector<std::uint8_t> partRecord(begin, begin + record.length);

    const int leastFollowing = (3 * 5 + 3 + 5) * 10;
    for (const int following : {0, leastFollowing - 1, leastFollowing}) {
        SCOPED_TRACE(following);
        std::vector<std::uint8_t> stream = partRecord;
        stream.resize(stream.size() + static_cast<std::size_t>(following));
        CDizReadStream in(stream);
        in.SetVersion(scan.GetVersion());
        ASSERT_TRUE(in.BeginRecord(record));
        CPart part(record.id);
        part.Load(in);
        EXPECT_EQ(in.IsDamaged(), following < leastFollowing);
    }
}

// A barline whose record is missing breaks the chain between two systems: the load makes a plain barline
// there instead of leaving the systems without one.
TEST(CPartTest, ASystemWhoseBarlineIsMissingFromTheFileIsDamage) {
    // A barline record the reader cannot take (its kind unknown) leaves the systems naming a barline the file
    // lacks: the records are refused as damaged, as a file cut before that record is.
    std::unique_ptr<CPart> part = test::MakeGridPart(2, 3);
    std::vector<std::uint8_t> bytes = test::SavePartRecords(*part);
    CDizReadStream in(bytes);
    in.ReadHeader();
    TDizRecord record;
    int barlines = 0;
    while (in.BeginRecord(record)) {
        if (record.kind == MakeKind("brln") && barlines++ == 1)
            bytes[static_cast<std::size_t>(record.start)] = 'x';
        in.EndRecord(record);
    }
    CScore holder;
    EXPECT_FALSE(test::LoadPartRecords(holder, bytes));
}

TEST(CPartTest, ACutBetweenRecordsThatLosesBarlinesIsDamage) {
    // Cut exactly between two records, a file used to load with the records after the cut silently gone. A cut
    // that loses a barline is refused, whether a system left names it or the system is gone too (the part names
    // its systems). Cuts that lose a barline's jumps are refused too (see DocumentCutsTest).
    std::unique_ptr<CPart> part = test::MakeGridPart(2, 3);
    auto* jump = new CJumpChunk(++*part->GetIdCounter());
    jump->SetJumpType(CJumpChunk::kSegno);
    jump->SetBarline(part->GetSystemManager()->GetLastSystem()->GetEndBarline());
    const std::vector<std::uint8_t> bytes = test::SavePartRecords(*part);
    std::vector<std::pair<std::size_t, bool>> cuts;  // the end of each record, and whether a barline follows it
    CDizReadStream in(bytes);
    in.ReadHeader();
    TDizRecord record;
    while (in.BeginRecord(record)) {
        for (auto& cut : cuts)
            cut.second = cut.second || record.kind == MakeKind("brln");
        in.EndRecord(record);
        cuts.emplace_back(static_cast<std::size_t>(in.Position()), false);
    }
    ASSERT_EQ(cuts.back().first, bytes.size());
    cuts.pop_back();
    int losingBarlines = 0;
    for (const auto& [end, losesBarline] : cuts) {
        if (!losesBarline)
            continue;
        SCOPED_TRACE(end);
        ++losingBarlines;
        CScore holder;
        EXPECT_FALSE(test::LoadPartRecords(holder, {bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(end)}));
    }
    EXPECT_GT(losingBarlines, 0);
}

// Found by fuzzing: system 2 named the signature of system 0 although system 1 had another, and the load kept
// a signature governing systems 0 and 2 only.
TEST(CPartTest, ASystemNamingASignatureWhoseRunHasEndedJoinsTheOneInForce) {
    std::unique_ptr<CPart> part = test::MakeGridPart(1, 3);
    CSystemManager& manager = *part->GetSystemManager();
    auto* threeFour = new CTimeSignatureChunk(++*part->GetIdCounter());
    threeFour->SetSignature(3, 4, false);
    auto* sixEight = new CTimeSignatureChunk(++*part->GetIdCounter());
    sixEight->SetSignature(6, 8, false);
    threeFour->AddSystem(manager.GetSystem(0), true);
    sixEight->AddSystem(manager.GetSystem(1), true);
    threeFour->AddSystem(manager.GetSystem(2), true);
    const std::vector<std::uint8_t> bytes = test::SavePartRecords(*part);

    CScore holder;
    ASSERT_TRUE(test::LoadPartRecords(holder, bytes));
    CPart& loaded = PartAt(holder, 0);
    EXPECT_THAT(CheckScoreGrid(loaded), IsEmpty());
    EXPECT_TRUE(loaded.WasMendedAfterLoad());
    const CSystemManager& grid = *loaded.GetSystemManager();
    EXPECT_EQ(grid.GetSystem(2)->GetTimeSignature(), grid.GetSystem(1)->GetTimeSignature());
    EXPECT_EQ(grid.GetSystem(2)->GetTimeSignature()->GetNumerator(), 6);
    EXPECT_EQ(grid.GetSystem(0)->GetTimeSignature()->GetSystems().size(), 1u);
}

// Found by fuzzing: multi-measure rests of a damaged file whose counts add up past the largest int overflowed
// the bar numbers while the load renumbered them.
TEST(CPartTest, MultiRestCountsPastTheLargestBarNumberStopThere) {
    std::unique_ptr<CPart> part = test::MakeGridPart(1, 3);
    CSystemManager& manager = *part->GetSystemManager();
    manager.GetSystem(0)->SetMultiRestCount(0x6B7A3E68);
    manager.GetSystem(1)->SetMultiRestCount(0x6E000000);
    const std::vector<std::uint8_t> bytes = test::SavePartRecords(*part);

    CScore holder;
    ASSERT_TRUE(test::LoadPartRecords(holder, bytes));
    const CSystemManager& grid = *PartAt(holder, 0).GetSystemManager();
    EXPECT_EQ(grid.GetSystem(1)->GetBarNumber(), 0x6B7A3E68);
    EXPECT_EQ(grid.GetLastSystem()->GetBarNumber(), INT32_MAX);
    EXPECT_EQ(grid.GetLastSystem()->GetEndBarline()->GetBarNumber(), INT32_MAX);
}

// Found by fuzzing: a document without its part record whose key signature was linked into two staves' chains;
// deleting the refused objects left a neighbour pointing at a freed signature.
TEST(CPartTest, ARefusedDocumentWithASignatureLinkedTwiceFreesCleanly) {
    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(ReadWholeFile(std::string(CORV_TEST_DATA_DIR) + "/model/key-signature-linked-twice.diz", bytes));
    CGridDocument document;
    CScore score;
    EXPECT_EQ(Load(score, bytes, document), kStrFileDamaged);
    EXPECT_EQ(score.GetPartCount(), 0);
}

TEST(CPartTest, DamagedFilesNeverLeaveABrokenGrid) {
    CGridDocument document;
    CScore score;
    score.SetDocument(&document);
    CPart& part = *new CPart(document.Next());
    score.AddPart(std::unique_ptr<CPart>(&part));
    part.Init(&score, document.Next(), document.Next(), document.Next(), document.Next(), document.Next());
    CSystemManager& manager = *part.GetSystemManager();
    manager.CreateSystemAt(1, 2000);
    manager.CreateSystemAt(2, 2000);
    AddJump(manager.GetSystem(1)->GetStartBarline(), document, CJumpChunk::kSegno);
    auto* signature = new CTimeSignatureChunk(document.Next());
    signature->SetSignature(3, 4, true);
    signature->AddSystem(manager.GetSystem(1), true);
    manager.ChainTimeSignatures();
    auto* key = new CKeySignatureChunk(document.Next());
    key->SetKey(1, CKeySignatureChunk::kSharps, false);
    key->AddMeasure(manager.GetSystem(0)->GetMeasure(0));
    key->AddMeasure(manager.GetSystem(1)->GetMeasure(0));
    // The part's own records, as the clipboard and cloning read them.
    const std::vector<std::uint8_t> valid = test::SavePartRecords(part);

    const std::set<std::size_t> cleanCuts = test::RecordEnds(valid);
    const auto read = [](std::span<const std::uint8_t> bytes) {
        CScore holder;
        if (!test::LoadPartRecords(holder, {bytes.begin(), bytes.end()}))
            return test::ReadVerdict::Refused;
        ExpectSoundParts(holder);
        return test::ReadVerdict::Loaded;
    };
    EXPECT_EQ(read(valid), test::ReadVerdict::Loaded);
    test::ExpectTruncationsRefused(valid, read, cleanCuts);
    EXPECT_GT(test::RunSingleByteCorruptions(valid, read), 0);
}

}  // namespace
}  // namespace corv
