/*
 * Checks how a measure turns its events and their durations into start times, lengths, rhythm
 * errors and positions. A test calls Build first, then attaches events at horizontal positions,
 * fills their voice slots with chords or rests, and runs RecalcEventTimes before it reads results.
 * Times are in ticks, positions run up to 0x8000 at the end of the bar, and the two are
 * independent until the recalculation links them. Staves of one system influence each other's
 * error flag, so tests with two staves recalculate both before checking.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "model/CMeasure.h"
#include "model/CPart.h"
#include "model/CScore.h"
#include "model/CStaff.h"
#include "model/CSystem.h"
#include "model/CSystemManager.h"
#include "support/CTestScoreDocument.h"
#include "support/ScoreGridInvariants.h"
#include "support/TestScoreSymbols.h"
#include "symbols/CRestChunk.h"
#include "symbols/CTimeSignatureChunk.h"
#include "symbols/CVerticalEventChunk.h"

namespace corv {
namespace {

using test::CTestChord;

// 0xA800 is 43008 ticks, which divides evenly by 3 as well as by powers of two, so triplets and
// graces come out without remainder. Duration codes halve it step by step: 2 is a whole, 3 a half,
// 4 a quarter, 5 an eighth (0x5400) and 6 a sixteenth (0x2A00).
constexpr std::int32_t kQuarter = 0xA800;
constexpr std::int32_t kWhole = 0x2A000;
constexpr std::int32_t kSoundGraceNotes = 8320;

// One system of `staves` staves with a time signature of numerator/denominator; with a document (one staff)
// the document's settings apply, without one graces are placed before the beat first.
class MeasureTimes : public testing::Test {
protected:
    // Call this before the other helpers, since they reach everything through m_part. A numerator
    // of 0 or less leaves the bar without a time signature.
    void Build(int staves, std::int32_t numerator, std::int32_t denominator, bool withDocument = true) {
        if (withDocument) {
            m_score.SetDocument(&m_document);
            m_part = new CPart(m_document.Next());
            // The score takes ownership here, and m_part stays behind as a plain pointer to the
            // part.
            m_score.AddPart(std::unique_ptr<CPart>(m_part));
            m_part->Init(&m_score, m_document.Next(), m_document.Next(), m_document.Next(), m_document.Next(),
                         m_document.Next());
            // A fatal assertion in a helper leaves only the helper, so the test body would still
            // run on after it.
            ASSERT_EQ(staves, 1);
            for (CSystem* system : m_part->GetSystemManager()->GetSystems()) {
                for (CMeasure* measure : system->GetMeasures())
                    measure->SetShown(true);
            }
        } else {
            // The fixture owns this part itself, and m_score stays empty. A test that builds again
            // in a loop resets m_ownPart first and must not keep pointers into the old part.
            m_ownPart = test::MakeGridPart(staves, 1);
            m_part = m_ownPart.get();
        }
        if (numerator > 0) {
            auto* signature = new CTimeSignatureChunk(NextId());
            signature->SetSignature(numerator, denominator, false);
            signature->AddSystem(System(), true);
        }
    }
    TObjectId NextId() { return m_part->GetSystemManager()->NewId(); }
    CSystem* System() { return m_part->GetSystemManager()->GetSystem(0); }
    CMeasure& Measure(int staff = 0) { return *m_part->GetSystemManager()->GetStaff(staff)->GetMeasure(0); }

    CVerticalEventChunk* Event(std::int32_t position, bool grace = false, int staff = 0) {
        auto* event = new CVerticalEventChunk(NextId());
        event->SetPosition(position);
        event->SetGrace(grace);
        event->AttachToMeasure(Measure(staff));
        return event;
    }
    CTestChord* Chord(CVerticalEventChunk& event, int code, int slot = 0, int dots = 0) {
        auto chord = std::make_unique<CTestChord>(NextId(), code, dots);
        // The chord carries its own grace flag, which has to agree with the event's, so it is
        // copied before the chord is added.
        chord->m_grace = event.IsGrace();
        EXPECT_TRUE(event.AddDurationChunk(*chord, slot));
        // The event holds the chord from here on; the returned pointer is for checks only.
        return chord.release();
    }
    CRestChunk* Rest(CVerticalEventChunk& event, int code, int slot = 0) {
        auto rest = std::make_unique<CRestChunk>(NextId(), code, 0);
        EXPECT_TRUE(event.AddDurationChunk(*rest, slot));
        return rest.release();
    }
    // One event per code in voice 0, spaced evenly.
    std::vector<CVerticalEventChunk*> Chords(std::initializer_list<int> codes, int staff = 0) {
        std::vector<CVerticalEventChunk*> events;
        // Events land at 1000, 5000, 9000 and so on. Tests that add more events by hand choose
        // their positions to fit between or after these.
        std::int32_t position = 1000;
        for (const int code : codes) {
            events.push_back(Event(position, false, staff));
            Chord(*events.back(), code);
            position += 4000;
        }
        return events;
    }
    static std::vector<std::int32_t> Times(const std::vector<CVerticalEventChunk*>& events) {
        std::vector<std::int32_t> times;
        for (const CVerticalEventChunk* event : events)
            times.push_back(event->GetTime());
        return times;
    }

    // Members are destroyed in reverse order, so the score goes before the document it points to.
    test::CTestScoreDocument m_document;
    CScore m_score;
    std::unique_ptr<CPart> m_ownPart;
    CPart* m_part = nullptr;
};

TEST_F(MeasureTimes, FourQuartersFillAFourFourBar) {
    Build(1, 4, 4);
    const auto events = Chords({4, 4, 4, 4});
    Measure().RecalcEventTimes(false);
    EXPECT_EQ(Times(events), (std::vector<std::int32_t>{0, 0xA800, 0x15000, 0x1F800}));
    EXPECT_EQ(Measure().GetActualLength(), 0x2A000);
    EXPECT_EQ(System()->GetSystemLength(), 0x2A000);
    EXPECT_FALSE(Measure().IsRhythmError());
    EXPECT_EQ(Measure().GetVerticalEventTime(*events[2]), 0x15000);
}

TEST_F(MeasureTimes, SixEightLastsSixEighths) {
    Build(1, 6, 8);
    // Six eighths of 0x5400 ticks make 0x1F800, the same length as three quarters.
    Chords({5, 5, 5, 5, 5, 5});
    Measure().RecalcEventTimes(false);
    EXPECT_EQ(Measure().GetActualLength(), 0x1F800);
    EXPECT_FALSE(Measure().IsRhythmError());
}

TEST_F(MeasureTimes, AWholeRestBesideQuartersCountsAtMostOneBar) {
    // In 3/4 a whole rest taken literally would last 0x2A000 and outrun the quarters; it is held
    // to the bar's 0x1F800 instead. In 4/4 both lengths agree.
    const struct {
        std::int32_t numerator;
        std::int32_t voiceOneEnd;
    } cases[] = {{4, kWhole}, {3, 0x1F800}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.numerator);
        m_ownPart.reset();
        Build(1, c.numerator, 4, false);
        auto* first = Event(1000);
        Chord(*first, 4, 0);
        Rest(*first, 2, 1);
        std::vector<CVerticalEventChunk*> events{first};
        for (int i = 1; i < c.numerator; ++i) {
            events.push_back(Event(1000 + 4000 * i));
            Chord(*events.back(), 4);
        }
        Measure().RecalcEventTimes(false);
        EXPECT_EQ(first->GetTime(), 0);
        EXPECT_EQ(events.back()->GetTime(), (c.numerator - 1) * kQuarter);
        // Voice 1 ends at one bar: the measure is as long as its quarters.
        EXPECT_EQ(Measure().GetActualLength(), c.voiceOneEnd);
        if (c.numerator == 4) {
            EXPECT_FALSE(Measure().IsRhythmError());
        }
    }
}

TEST_F(MeasureTimes, AVoiceEnteringInAChordStartsAtItsFirstEnd) {
    Build(1, 4, 4);
    auto* chord = Event(1000);
    Chord(*chord, 3, 0);  // half
    Chord(*chord, 4, 1);  // quarter
    // Voice 2 has no earlier chord to follow. The first event's chords end at 0xA800 and 0x15000,
    // and the new voice starts at the earlier of the two.
    auto* entering = Event(5000);
    Chord(*entering, 4, 2);
    Measure().RecalcEventTimes(true);
    EXPECT_EQ(entering->GetTime(), kQuarter);
}

TEST_F(MeasureTimes, ATripletOfEighthsTakesOneQuarter) {
    Build(1, 4, 4);
    test::CTestSpanData triplet(NextId());
    // Three in the time of two: each eighth shrinks from 0x5400 to 0x3800 ticks, so the members
    // start at 0, 0x3800 and 0x7000 and the next event falls exactly on the second quarter.
    triplet.SetRatio(3, 2);
    std::vector<CVerticalEventChunk*> events;
    for (int i = 0; i < 3; ++i) {
        events.push_back(Event(1000 + 3000 * i));
        triplet.AddMember(*Chord(*events.back(), 5));
    }
    auto* after = Event(12000);
    Chord(*after, 4);
    Measure().RecalcEventTimes(false);
    EXPECT_EQ(Times(events), (std::vector<std::int32_t>{0, 0x3800, 0x7000}));
    EXPECT_EQ(after->GetTime(), kQuarter);
}

TEST_F(MeasureTimes, GracesOnTheBeatFollowOneAnotherFromTheBeat) {
    Build(1, 4, 4);
    // Preference value 0 puts graces on the beat: they take their time from the main note that
    // follows.
    m_document.m_properties.SetPrefInt(kSoundGraceNotes, 0);
    Chords({4, 4});
    auto* first = Event(9000, true);
    Chord(*first, 5);
    auto* second = Event(9500, true);
    Chord(*second, 6);
    auto* main = Event(10000);
    Chord(*main, 4);
    Measure().RecalcEventTimes(false);
    const std::int32_t g1 = first->GetLongestDuration(true);
    const std::int32_t g2 = second->GetLongestDuration(true);
    EXPECT_EQ(g1, 0x1C00);  // a grace counts a third of its written length
    EXPECT_EQ(first->GetTime(), 0x15000);
    EXPECT_EQ(second->GetTime(), 0x15000 + g1);
    // The graces last 0x1C00 and 0xE00 ticks, so the main note starts 0x2A00 late, at 0x17A00. It
    // is shortened by the same amount to 0x7E00, which keeps its end on the next beat.
    EXPECT_EQ(main->GetTime(), 0x15000 + g1 + g2);
    EXPECT_EQ(main->GetGraceLeadIn(), g1 + g2);
    EXPECT_EQ(main->GetVoiceChunk(0)->GetDuration(false), kQuarter - g1 - g2);
}

TEST_F(MeasureTimes, GracesBeforeTheBeatShortenTheNoteBefore) {
    Build(1, 4, 4);
    // Value 1 takes the time from the note before instead. With a grace of 0x1C00 ticks the grace
    // starts at 0x8C00, the first quarter is cut by 0x1C00, and the main note stays on its beat
    // with no lead-in.
    m_document.m_properties.SetPrefInt(kSoundGraceNotes, 1);
    auto* before = Event(1000);
    CTestChord* shortened = Chord(*before, 4);
    auto* grace = Event(3000, true);
    Chord(*grace, 5);
    auto* main = Event(5000);
    Chord(*main, 4);
    Measure().RecalcEventTimes(false);
    const std::int32_t g = grace->GetLongestDuration(true);
    EXPECT_EQ(grace->GetTime(), kQuarter - g);
    EXPECT_EQ(shortened->GetTimeCut(), g);
    EXPECT_EQ(main->GetTime(), kQuarter);
    EXPECT_EQ(main->GetGraceLeadIn(), 0);
}

TEST_F(MeasureTimes, AGraceAtTheStartIsPlacedOnTheBeatInBothModes) {
    Build(1, 4, 4);
    auto* grace = Event(500, true);
    Chord(*grace, 5);
    auto* main = Event(2000);
    Chord(*main, 4);
    // No note precedes the grace, so there is nothing to shorten in mode 1 and the main note gives
    // way in either mode.
    for (const std::int32_t mode : {0, 1}) {
        SCOPED_TRACE(mode);
        m_document.m_properties.SetPrefInt(kSoundGraceNotes, mode);
        Measure().RecalcEventTimes(false);
        EXPECT_EQ(grace->GetTime(), 0);
        EXPECT_EQ(main->GetTime(), grace->GetLongestDuration(true));
        // Recomputing starts again from the reset: nothing accumulates.
        Measure().RecalcEventTimes(false);
        EXPECT_EQ(main->GetTime(), grace->GetLongestDuration(true));
    }
}

TEST_F(MeasureTimes, VoicesMayMissTheBarByFourTicks) {
    Build(1, 4, 4, false);
    // Locking compares the voices with the signature's length; unlocked, a bar that is merely
    // short or long could pass.
    System()->SetSpacingParam(CSystem::kLockParam, 1);
    auto* first = Event(1000);
    CTestChord* chord = Chord(*first, 3);
    Chord(*Event(6000), 3);
    // The half lasts 0x15000 ticks, and that is also the ratio's first number, so the scaled
    // length is exactly the second number. A case can thus miss the bar by a chosen count of
    // ticks: 0x15000 + 4 ends the bar at 0x2A004, which is still allowed, while five ticks either
    // way is not.
    test::CTestSpanData stretch(NextId());
    const struct {
        std::int32_t actual;
        std::int32_t normal;
        bool error;
    } cases[] = {
        {0x15000, 0x15000 + 3, false},  // the first half lasts 3 ticks longer
        {0x15000, 0x15000 + 4, false},
        {0x15000, 0x15000 + 5, true},
        {0x15000, 0x15000 - 5, true},
    };
    for (const auto& c : cases) {
        stretch.SetRatio(c.actual, c.normal);
        stretch.AddMember(*chord);
        Measure().RecalcEventTimes(false);
        EXPECT_EQ(Measure().IsRhythmError(), c.error) << c.normal - c.actual;
        // The chord must leave the span before the next ratio is set, so that each case starts
        // from one membership.
        stretch.RemoveMember(*chord);
    }
}

TEST_F(MeasureTimes, APickupBarIsWrongOnlyWhenLockedToTheSignature) {
    for (const bool locked : {false, true}) {
        SCOPED_TRACE(locked);
        m_ownPart.reset();
        Build(2, 4, 4, false);
        System()->SetSpacingParam(CSystem::kLockParam, locked ? 1 : 0);
        Chords({4}, 0);
        Chords({4}, 1);
        for (int staff = 0; staff < 2; ++staff)
            Measure(staff).RecalcEventTimes(false);
        // Both staves end after one quarter, so the system itself is a quarter long. Unlocked, the
        // voices agree with that length; locked, they fall short of the signature's 0x2A000.
        EXPECT_EQ(System()->GetSystemLength(), kQuarter);
        for (int staff = 0; staff < 2; ++staff)
            EXPECT_EQ(Measure(staff).IsRhythmError(), locked) << staff;
    }
}

TEST_F(MeasureTimes, AShortVoiceBesideAFullOneFlagsTheSystem) {
    Build(2, 4, 4, false);
    System()->SetSpacingParam(CSystem::kLockParam, 0);
    Chords({4, 4, 4, 4}, 0);
    Chords({4, 4}, 1);
    Measure(0).RecalcEventTimes(false);
    Measure(1).RecalcEventTimes(false);
    // Staff 0 fills its bar, yet it is flagged too: staff 1 stops at 0x15000, and the disagreement
    // counts against the whole system.
    EXPECT_TRUE(Measure(0).IsRhythmError());
    EXPECT_TRUE(Measure(1).IsRhythmError());
}

TEST_F(MeasureTimes, AGapInAVoiceIsAnError) {
    Build(1, 4, 4, false);
    auto* first = Event(1000);
    Chord(*first, 4, 0);
    Chord(*first, 3, 1);
    // The second event waits for voice 1's half, which leaves a gap after voice 0's quarter.
    auto* second = Event(5000);
    // Voice 0 ends at 0xA800 but this event starts at 0x15000, so a quarter's worth of time in
    // voice 0 is filled by nothing.
    Chord(*second, 4, 1);
    Chord(*second, 4, 0);
    Measure().RecalcEventTimes(false);
    EXPECT_TRUE(Measure().IsRhythmError());
}

TEST_F(MeasureTimes, PositionsFollowTheEventsOnEitherSide) {
    Build(1, 4, 4, false);
    const auto events = Chords({4, 4, 4, 4});  // positions 1000, 5000, 9000, 13000
    Measure().RecalcEventTimes(false);
    // Between two events the position is interpolated by time: an eighth after the second quarter
    // is half way from 5000 to 9000. After the last event the end of the bar, 0x8000 at 0x2A000
    // ticks, serves as the right-hand neighbour, which gives 22884 for the middle. The two methods
    // differ only at time 0 here, where PositionAtTime prefers the event and PositionFromTime the
    // start of the bar.
    const struct {
        std::int32_t ticks;
        std::int32_t from;
        std::int32_t at;
    } cases[] = {
        {0, 0, 1000},  // FromTime: the first event and the start of the bar share time 0
        {0xA800, 5000, 5000},
        {0xA800 + 0x5400, 7000, 7000},
        {0x1F800, 13000, 13000},
        {0x1F800 + 0x5400, 13000 + (0x8000 - 13000) / 2, 13000 + (0x8000 - 13000) / 2},
        {kWhole, 0x8000, 0x8000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ticks);
        EXPECT_EQ(Measure().PositionAtTime(c.ticks), c.at);
        EXPECT_EQ(Measure().PositionFromTime(c.ticks), c.from);
    }
}

TEST_F(MeasureTimes, PositionsOfALongBarDoNotOverflow) {
    Build(1, 255, 1, false);
    auto* only = Event(100);
    Chord(*only, 2);
    Measure().RecalcEventTimes(true);
    const std::int32_t length = Measure().GetMeasureLength();
    // Makes sure the case is long enough to matter: 255 wholes are 43868160 ticks, and multiplied
    // by 0x8000 that no longer fits 32 bits.
    ASSERT_GT(static_cast<std::int64_t>(length) * 0x8000, INT32_MAX);
    const std::int32_t middle = Measure().PositionFromTime(length / 2);
    EXPECT_GT(middle, 100);
    EXPECT_LT(middle, 0x8000);
    // The chord lasts a single whole, but interpolation runs from its start to the end of the bar,
    // so half the time lies near 16434. The tolerance of 2 allows for rounding.
    EXPECT_NEAR(middle, 100 + (0x8000 - 100) / 2, 2);
}

TEST_F(MeasureTimes, DivisionsCoverEveryVoice) {
    Build(1, 4, 4, false);
    // An empty bar still needs one division, so callers never get 0.
    EXPECT_EQ(Measure().GetDivisionsNeeded(), 1);
    Chords({4, 5, 6});
    // The shortest value decides: a sixteenth is a quarter of a quarter note, hence 4.
    EXPECT_EQ(Measure().GetDivisionsNeeded(), 4);
}

}  // namespace
}  // namespace corv
