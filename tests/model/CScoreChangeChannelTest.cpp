/*
 * Checks which changes a score reports to its listeners, in which order, and when it stays silent.
 * A recording listener turns each call into a line of text, a short word followed by ids or
 * numbers, and the tests compare the whole list of lines, so a missing, extra or misplaced report
 * fails. Changes made before the listener joins the score's channel leave no line, which keeps a
 * test's own preparation out of the list. Ids of objects that are about to go are taken while the
 * objects are still there.
 */
#include "model/CScoreChangeChannel.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/CDizReadStream.h"
#include "base/CDizWriteStream.h"
#include "base/StringTable.h"
#include "doctables/CDrumData.h"
#include "doctables/CDrumTrackList.h"
#include "model/CMeasure.h"
#include "model/CMeasureChunk.h"
#include "model/CPart.h"
#include "model/CScore.h"
#include "model/CStaff.h"
#include "model/CSystem.h"
#include "model/CSystemManager.h"
#include "platform/CDataFolders.h"
#include "support/CTestScoreDocument.h"
#include "support/ScoreGridInvariants.h"
#include "support/TempFolder.h"

namespace corv {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

// Writes one line per change it is told of, naming the objects by their ids.
class CRecordingListener : public IScoreChangeListener {
public:
    std::vector<std::string> m_lines;

    void StaffAdded(CStaff& staff) override { Add("staff+", staff.GetId()); }
    void StaffRemoved(CStaff& staff) override { Add("staff-", staff.GetId()); }
    void SystemAdded(CSystem& system) override { Add("system+", system.GetId()); }
    void SystemRemoved(CSystem& system) override { Add("system-", system.GetId()); }
    void MeasureAttached(CMeasure& measure) override { Add("measure", measure.GetId()); }
    void MeasuresSwapped(CMeasure& first, CMeasure& second) override { Add("swap", first.GetId(), second.GetId()); }
    void ChunkAttached(CMeasureChunk& chunk, IChunkMeasure& measure) override {
        Add("chunk+", chunk.GetId(), measure.GetMeasureObject().GetId());
    }
    void ChunkDetached(CMeasureChunk& chunk, IChunkMeasure& measure) override {
        Add("chunk-", chunk.GetId(), measure.GetMeasureObject().GetId());
    }
    void PartAdded(IScorePart& part) override { Add("part+", part.GetPartObject().GetId()); }
    void PartRemoved(IScorePart& part) override { Add("part-", part.GetPartObject().GetId()); }
    // No part is written as 0, so a drum track that plays nowhere still leaves a line.
    void DrumTrackPartChanged(IScorePart* part) override { Add("drums", part ? part->GetPartObject().GetId() : 0); }
    void PortVolumesChanged(int port, std::uint32_t left, std::uint32_t right) override {
        Add("volumes", static_cast<std::uint32_t>(port), left, right);
    }

private:
    // The fold appends the numbers from left to right, each after a space: Add("volumes", 5, 256,
    // 512) gives "volumes 5 256 512".
    template <typename... TNumbers>
    void Add(const char* what, TNumbers... numbers) {
        std::string line = what;
        ((line += ' ' + std::to_string(numbers)), ...);
        m_lines.push_back(line);
    }
};

// Gives an id in the same decimal form as Add, so expected and recorded lines can be compared as
// text.
std::string Id(const CScoreObject* object) {
    return std::to_string(object->GetId());
}

TEST(CScoreChangeChannelTest, PartsDrumTrackAndVolumesAreReported) {
    CScore score;
    CRecordingListener listener;
    score.GetChangeChannel().AddListener(listener);

    auto first = test::MakeGridPart(1, 1);
    auto second = test::MakeGridPart(1, 1);
    // Moving a part into the score empties its unique_ptr, so the two id strings and the plain
    // pointer are taken beforehand.
    const std::string firstId = Id(first.get());
    const std::string secondId = Id(second.get());
    CPart* secondPart = second.get();
    score.AddPart(std::move(first));
    score.AddPart(std::move(second));
    CDrumTrackList drums;
    score.SetDrumTrack(&drums, secondPart);
    score.SetPortVolumes(5, 0x100, 0x200);
    // Index 1 is the part given to the drum track, so its removal leaves two lines: first the
    // part, then a drum track on no part.
    score.RemovePartAt(1);

    // A drum track without a style plays on no part.
    EXPECT_THAT(listener.m_lines, ElementsAre("part+ " + firstId, "part+ " + secondId, "drums 0", "volumes 5 256 512",
                                              "part- " + secondId, "drums 0"));
}

// The drum-track part is kept whatever the list holds; the MIDI side is told to play the drum track on it only
// when the list holds a style that could be loaded, and on no part otherwise.
TEST(CScoreChangeChannelTest, TheDrumTrackIsPlayedOnItsPartOnlyWhenItHoldsAStyle) {
    test::CTempFolder folder;
    const CDataFolders folders(folder.Path(), folder.Path());
    CDrumData style;
    style.SetName("Beat");
    style.SetBeatsPerMeasure(4);
    CDrumEvent hit;
    hit.key = 36;
    hit.length = 500;
    hit.velocity = 100;
    style.AddEvent(hit);
    // The style has to be on disk under its name, since the loadable list is given only that name
    // and the folders to look in.
    ASSERT_TRUE(style.Save(folders));
    CDrumTrackList loadable(&folders);
    loadable.InsertFrom("Beat", 1);
    CDrumTrackList unfound;  // the style's file cannot be looked for
    unfound.InsertFrom("Beat", 1);
    const CDrumTrackList silent;

    // withPart decides what the score keeps, played what the listener hears. The two differ in
    // three cases: an unloadable style, a silent list and no list each keep the part and report 0.
    const struct {
        const char* name;
        const CDrumTrackList* list;
        bool withPart;
        bool played;
    } cases[] = {
        {"a loadable style on a part", &loadable, true, true},
        {"a loadable style on no part", &loadable, false, false},
        {"a style that cannot be loaded", &unfound, true, false},
        {"a silent list", &silent, true, false},
        {"no list", nullptr, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CScore score;
        score.AddPart(test::MakeGridPart(1, 1));
        CRecordingListener listener;
        score.GetChangeChannel().AddListener(listener);
        IScorePart* part = c.withPart ? score.GetPart(0) : nullptr;
        score.SetDrumTrack(c.list, part);
        EXPECT_EQ(score.GetDrumTrackPart(), part);
        // ElementsAre with one element also proves that each call reports exactly once, even with
        // a null list.
        EXPECT_THAT(listener.m_lines,
                    ElementsAre("drums " + (c.played ? Id(&score.GetPart(0)->GetPartObject()) : std::string("0"))));
    }
}

TEST(CScoreChangeChannelTest, GridOperationsAreReportedInTheOrderTheyHappen) {
    CScore score;
    score.AddPart(test::MakeGridPart(2, 2));
    auto* part = static_cast<CPart*>(score.GetPart(0));
    CSystemManager& manager = *part->GetSystemManager();
    CRecordingListener listener;
    score.GetChangeChannel().AddListener(listener);

    CStaff* staff = manager.CreateStaff(0, CStaff::kNormal, 99);
    // Creating the staff reports the staff alone; its measures follow in a step of their own, one
    // line for each of the two systems.
    manager.CreateMeasuresForStaff(staff->GetIndex());
    EXPECT_THAT(listener.m_lines, ElementsAre("staff+ " + Id(staff), "measure " + Id(staff->GetMeasure(0)),
                                              "measure " + Id(staff->GetMeasure(1))));
    listener.m_lines.clear();

    // A new system comes with its measures and is reported once.
    CSystem* system = manager.CreateSystemAt(1, 10000);
    EXPECT_THAT(listener.m_lines, ElementsAre("system+ " + Id(system)));
    listener.m_lines.clear();

    // Read before the swap, since afterwards these places hold each other's measure. Index 2
    // exists because the new system brought their number to three.
    CMeasure* a = manager.GetStaff(0)->GetMeasure(0);
    CMeasure* b = manager.GetStaff(1)->GetMeasure(2);
    manager.SwapMeasures(manager.GetStaff(0), 0, manager.GetStaff(1), 2);
    manager.RemoveSystem(system, true, nullptr);
    // The removed system is still alive and is left for the test to delete, so its id is read
    // before that. The staff's id is read before RemoveStaff, after which the pointer is not used
    // again.
    const std::string systemId = Id(system);
    delete system;
    const std::string staffId = Id(staff);
    manager.RemoveStaff(staff);
    EXPECT_THAT(listener.m_lines,
                ElementsAre("swap " + Id(a) + " " + Id(b), "system- " + systemId, "staff- " + staffId));
    EXPECT_THAT(test::CheckScoreGrid(*part), IsEmpty());
}

TEST(CScoreChangeChannelTest, ChunksAttachingAndDetachingAreReported) {
    CScore score;
    score.AddPart(test::MakeGridPart(1, 1));
    auto* part = static_cast<CPart*>(score.GetPart(0));
    CMeasure& measure = *part->GetSystemManager()->GetStaff(0)->GetMeasure(0);
    CRecordingListener listener;
    score.GetChangeChannel().AddListener(listener);

    auto* kept = new CMeasureChunk(MakeKind("text"), 9001);
    auto* dropped = new CMeasureChunk(MakeKind("text"), 9002);
    measure.AddChunk(*kept);
    measure.AddChunk(*dropped);
    // The detach line names the measure the chunk has just left.
    measure.RemoveChunk(*dropped, true, nullptr);
    const std::string measureId = Id(&measure);
    EXPECT_THAT(listener.m_lines,
                ElementsAre("chunk+ 9001 " + measureId, "chunk+ 9002 " + measureId, "chunk- 9002 " + measureId));
}

TEST(CScoreChangeChannelTest, ListenersLeaveAndAMutedChannelTellsNobody) {
    CScore score;
    CRecordingListener staying;
    CRecordingListener leaving;
    score.GetChangeChannel().AddListener(staying);
    score.GetChangeChannel().AddListener(leaving);
    score.GetChangeChannel().AddListener(staying);  // once is enough
    score.SetPortVolumes(0, 1, 2);
    score.GetChangeChannel().RemoveListener(leaving);
    score.SetPortVolumes(1, 3, 4);
    {
        // The mute lasts as long as this object, hence the braces: volumes set inside them reach
        // nobody, and those set after them are reported again. It needs a name, as an unnamed one
        // would be gone before the next line.
        const CScoreChangeMute mute(score.GetChangeChannel());
        score.SetPortVolumes(2, 5, 6);
    }
    score.SetPortVolumes(3, 7, 8);
    EXPECT_THAT(staying.m_lines, ElementsAre("volumes 0 1 2", "volumes 1 3 4", "volumes 3 7 8"));
    EXPECT_THAT(leaving.m_lines, ElementsAre("volumes 0 1 2"));
}

// A load reports nothing, neither when it is refused nor when it succeeds: listeners rebuild from the
// loaded score. The score it replaced is cleared without a word too.
TEST(CScoreChangeChannelTest, ALoadReportsNothing) {
    test::CTestScoreDocument document;
    CScore source;
    source.SetDocument(&document);
    source.AddPart(test::MakeGridPart(2, 3));
    CDizWriteStream out;
    source.Save(out, false);
    // Kept apart from the stream so that one save can be read twice, once cut short and once
    // whole.
    const std::vector<std::uint8_t> bytes(out.Bytes().begin(), out.Bytes().end());

    CScore score;
    score.SetDocument(&document);
    score.AddPart(test::MakeGridPart(1, 1));
    CRecordingListener listener;
    score.GetChangeChannel().AddListener(listener);

    std::vector<std::uint8_t> damaged = bytes;
    // One byte less is enough for the load to be refused as damaged.
    damaged.pop_back();
    CDizReadStream refused(damaged, &document);
    ASSERT_EQ(score.LoadFromStream(&document, refused), ScoreLoadStatus::FileDamaged);
    CDizReadStream loaded(bytes, &document);
    ASSERT_EQ(score.LoadFromStream(&document, loaded), ScoreLoadStatus::Loaded);
    // The loaded part takes the place of the one added above instead of joining it.
    ASSERT_EQ(score.GetPartCount(), 1);
    EXPECT_THAT(listener.m_lines, IsEmpty());

    // The loaded score reports again.
    auto* part = static_cast<CPart*>(score.GetPart(0));
    // Reporting comes back by itself once the load is over; the same listener is still on the
    // channel.
    CStaff* staff = part->GetSystemManager()->CreateStaff(0, CStaff::kNormal, 99);
    EXPECT_THAT(listener.m_lines, ElementsAre("staff+ " + Id(staff)));
}

}  // namespace
}  // namespace corv
