// The notes a marking covers stay right through the edits of the notes under it: a slur and a hairpin list the
// chords, an accelerando the vertical events, between their anchors across a bar line and a line break, after
// an insertion, a move, a deletion and a paste made through the undo history, and after undoing each. Nobody
// rebuilds the markings by hand: the measures tell them.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <sstream>
#include <string>
#include <tuple>
#include <type_traits>
#include <vector>

#include "base/ScoreKinds.h"
#include "model/CLongChunkEnd.h"
#include "model/CMeasure.h"
#include "model/CPart.h"
#include "model/CPasteAssociations.h"
#include "model/CStaff.h"
#include "model/CSystemManager.h"
#include "spans/CAccelerandoChunkData.h"
#include "spans/CDynamicsChunkData.h"
#include "spans/CSlurChunkData.h"
#include "support/CTestEditDocument.h"
#include "support/ScoreGridInvariants.h"
#include "symbols/CNoteChunk.h"
#include "symbols/CStemChunk.h"
#include "symbols/CVerticalEventChunk.h"
#include "symbols/MeasureChunkInsertion.h"

namespace corv {
namespace {

constexpr std::int32_t kPitch = 0x88004;
// Undo names of the edits, as a command would give them.
constexpr std::int32_t kEditName = 1;

class CoveredNotesTest : public testing::Test {
protected:
    void SetUp() override {
        m_part = &test::AddGridPart(m_document, 2, 4);
        // Bars 0 and 1 lie in two systems: the markings cross a line break.
        for (int bar : {0, 1}) {
            for (std::int32_t position : {0x1000, 0x3000, 0x5000})
                Chord(Staff(0), bar, position);
        }
        m_slur = Span<CSlurChunkData>();
        m_hairpin = Span<CHairpinChunkData>();
        m_accelerando = Span<CAccelerandoChunkData>();
        Staff(0).RebuildSpanningMarkings();
    }

    CStaff& Staff(int index) { return *m_part->GetSystemManager()->GetStaff(index); }
    CMeasure& Bar(int staff, int bar) { return *Staff(staff).GetMeasure(bar); }
    COperationRecorder& Recorder() { return m_document.m_recorder; }

    CStemChunk* Chord(CStaff& staff, int bar, std::int32_t position) {
        auto* event = new CVerticalEventChunk(m_document.Next());
        event->SetPosition(position);
        event->AttachToMeasure(*staff.GetMeasure(bar));
        auto* chord = new CStemChunk(m_document.Next(), CDurationChunk::kEighth, 0);
        chord->AddNewNote(m_document.Next(), kPitch);
        int slot = 0;
        EXPECT_TRUE(event->AddDurationChunk(*chord, slot));
        return chord;
    }

    // From bar 0 at 0x2000 to bar 1 at 0x4000.
    template <typename T>
    T* Span() {
        auto* data = new T(m_document.Next());
        data->SetStaff(&Staff(0));
        for (const auto& [kind, bar, position] :
             {std::tuple{data->GetStartKind(), 0, 0x2000}, std::tuple{data->GetEndKind(), 1, 0x4000}}) {
            auto* anchor = new CLongChunkEnd(kind, m_document.Next());
            anchor->SetPosition(position);
            anchor->AttachToMeasure(Bar(0, bar));
            data->AttachAnchor(*anchor);
        }
        return data;
    }

    // "bar:position" of each chord or event, in the marking's order.
    template <typename T>
    static std::string Describe(const std::vector<T*>& chunks) {
        std::ostringstream text;
        for (const T* chunk : chunks) {
            const CVerticalEventChunk* event = nullptr;
            if constexpr (std::is_same_v<T, CStemChunk>)
                event = chunk->GetVerticalEvent();
            else
                event = chunk;
            const auto* measure = dynamic_cast<const CMeasure*>(&event->GetMeasure()->GetMeasureObject());
            text << (text.tellp() > 0 ? " " : "") << measure->GetIndex() << ':' << std::hex << event->GetPosition()
                 << std::dec;
        }
        return text.str();
    }

    // Every marking lists the expected chords (the accelerando their events, `events` when they differ), and the
    // chords and events list the markings over them.
    void ExpectCovered(const std::string& expected, const std::string& step, std::string events = {}) {
        EXPECT_EQ(Describe(m_slur->GetAssociatedStems()), expected) << "slur after " << step;
        EXPECT_EQ(Describe(m_hairpin->GetAssociatedStems()), expected) << "hairpin after " << step;
        EXPECT_EQ(Describe(m_accelerando->GetAssociatedEvents()), events.empty() ? expected : events)
            << "accelerando after " << step;
        for (CStemChunk* stem : m_slur->GetAssociatedStems()) {
            const auto& lines = stem->GetCoveringLines();
            EXPECT_NE(std::find(lines.begin(), lines.end(), m_hairpin), lines.end()) << step;
        }
        for (CVerticalEventChunk* event : m_accelerando->GetAssociatedEvents()) {
            const auto& spans = event->GetSpanData();
            EXPECT_NE(std::find(spans.begin(), spans.end(), m_accelerando), spans.end()) << step;
        }
    }

    CVerticalEventChunk* EventAt(int staff, int bar, std::int32_t position) {
        for (CMeasureChunk* chunk : Bar(staff, bar).GetChunks()) {
            if (chunk->GetPosition() == position) {
                if (auto* event = dynamic_cast<CVerticalEventChunk*>(chunk))
                    return event;
            }
        }
        return nullptr;
    }

    test::CTestEditDocument m_document;
    CPart* m_part = nullptr;
    CSlurChunkData* m_slur = nullptr;
    CHairpinChunkData* m_hairpin = nullptr;
    CAccelerandoChunkData* m_accelerando = nullptr;
};

TEST_F(CoveredNotesTest, MarkingsListTheNotesBetweenTheirAnchorsThroughEveryEditAndItsUndo) {
    const std::string initial = "0:3000 0:5000 1:1000 1:3000";
    ExpectCovered(initial, "creation");
    EXPECT_EQ(m_slur->CountStemGroups(), 4);
    EXPECT_TRUE(m_slur->StartsAtEvent(*EventAt(0, 0, 0x3000)));
    EXPECT_TRUE(m_hairpin->EndsAtEvent(*EventAt(0, 1, 0x3000)));
    EXPECT_EQ(m_accelerando->GetFirstAssociated(), EventAt(0, 0, 0x3000));

    struct TStep {
        const char* name;
        std::function<bool()> edit;
        std::string covered;
        std::string events;  // when they differ from the chords' events
    };
    const std::vector<TStep> steps = {
        {"inserting a chord into a new event late in the first bar",
         [&] {
             auto* event = dynamic_cast<CVerticalEventChunk*>(
                 InsertMeasureChunk(&Recorder(), Bar(0, 0), kVerticalEventKind, Recorder().NewObjectId(), 0x6000, {}));
             return event && event->InsertDurationChunkWithUndo(&Recorder(), kStemKind, 1, CDurationChunk::kQuarter);
         },
         "0:3000 0:5000 0:6000 1:1000 1:3000",
         {}},
        {"moving the first event of the second bar past the end anchor",
         [&] { return EventAt(0, 1, 0x1000)->SetPositionWithUndo(&Recorder(), 0x5800); },
         "0:3000 0:5000 1:3000",
         {}},
        {"deleting the event in the middle of the first bar",
         [&] {
             return Bar(0, 0).DeleteChunksWithUndo(&Recorder(), kVerticalEventKind, 0x5000, 0x5000, false, false) == 1;
         },
         "0:3000 1:1000 1:3000",
         {}},
        {"pasting a bar whose chord joins the second bar's event at 0x3000",
         [&] {
             CPasteAssociations associations;
             return Bar(1, 0).PasteFrom(Bar(0, 1), &Recorder(), associations, 0);
         },
         "0:3000 0:5000 1:1000 1:3000 1:3000", initial},
    };
    Chord(Staff(1), 0, 0x2800);
    for (const TStep& step : steps) {
        Recorder().Begin(kEditName);
        const bool done = step.edit();
        ASSERT_TRUE(Recorder().End() && done) << step.name;
        ExpectCovered(step.covered, step.name, step.events);
        ASSERT_TRUE(m_document.m_history.Undo()) << step.name;
        ExpectCovered(initial, std::string("undoing ") + step.name);
        ASSERT_TRUE(m_document.m_history.Redo()) << step.name;
        ExpectCovered(step.covered, std::string("redoing ") + step.name, step.events);
        ASSERT_TRUE(m_document.m_history.Undo()) << step.name;
    }
}

// A chord deleted without an undo history (its event taken out of the bar directly) leaves every marking, and a
// marking that goes first leaves no chord or event pointing at it.
TEST_F(CoveredNotesTest, ChordsAndMarkingsForgetEachOtherWhenEitherGoes) {
    CVerticalEventChunk* event = EventAt(0, 1, 0x1000);
    CStemChunk* chord = m_slur->GetAssociatedStems()[2];
    ASSERT_EQ(chord->GetVerticalEvent(), event);
    event->DetachFromMeasure(*event->GetMeasure(), true, nullptr);
    ExpectCovered("0:3000 0:5000 1:3000", "deleting an event directly");

    CStemChunk* last = m_hairpin->GetLastStem();
    m_hairpin->DeleteMarking();
    m_slur->DeleteMarking();
    EXPECT_TRUE(last->GetCoveringLines().empty());
    const std::vector<CVerticalEventChunk*> events = m_accelerando->GetAssociatedEvents();
    m_accelerando->DeleteMarking();
    for (CVerticalEventChunk* covered : events)
        EXPECT_TRUE(covered->GetSpanData().empty());
}

// A hairpin without its end anchor covers nothing; a slur and an accelerando then run to the end of the staff.
TEST_F(CoveredNotesTest, AMissingEndAnchorEndsTheHairpinButNotTheSlurOrTheAccelerando) {
    for (CAnchoredSpanData* data : std::initializer_list<CAnchoredSpanData*>{m_slur, m_hairpin, m_accelerando}) {
        CLongChunkEnd* end = data->GetEndAnchor();
        data->DetachAnchor(*end);
        end->SetData(nullptr);
        end->DetachFromMeasure(*end->GetMeasure(), true, nullptr);
    }
    Staff(0).RebuildSpanningMarkings();
    EXPECT_TRUE(m_hairpin->GetAssociatedStems().empty());
    const std::string toTheEnd = "0:3000 0:5000 1:1000 1:3000 1:5000";
    EXPECT_EQ(Describe(m_slur->GetAssociatedStems()), toTheEnd);
    EXPECT_EQ(Describe(m_accelerando->GetAssociatedEvents()), toTheEnd);
    // No MIDI system: no ticks.
    EXPECT_EQ(m_accelerando->GetStartTick(), 0);
    EXPECT_EQ(m_accelerando->GetEndTick(), 0);
}

}  // namespace
}  // namespace corv
