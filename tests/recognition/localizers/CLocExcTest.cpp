// The recognition exceptions: the text each member gives, and which handler catches which member (a handler for
// candidate failures never catches an index error).

#include "recognition/driver/CLocExc.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace corv {
namespace {

// Builds exception objects directly and compares their texts, then throws others through a pair of
// nested handlers to see which one takes them. A text is the class name, followed for the members
// with arguments by those arguments in parentheses, separated by commas without spaces. The second
// test rests on the class hierarchy: the inner handler takes CLocExc and whatever derives from it,
// and the outer one takes a CLocExc_BadNum that got past the inner.
TEST(CLocExcTest, TextsOfTheMembers) {
    const struct {
        std::string text;
        std::string expected;
    } cases[] = {
        {CLocExc().GetText(), "CLocExc - unknown"},
        {CLocExc_NoEmptyStem().GetText(), "CLocExc_NoEmptyStem"},
        {CLocExc_NoStemsInBeam().GetText(), "CLocExc_NoStemsInBeam"},
        {CLocExc_NoMemory().GetText(), "CLocExc_NoMemory"},
        {CLocExc_NoEmptyNote().GetText(), "CLocExc_NoEmptyNote"},
        {CLocExc_NoTakenNote().GetText(), "CLocExc_NoTakenNote"},
        {CLocExc_NoEmptyNoteTry().GetText(), "CLocExc_NoEmptyNoteTry"},
        {CLocExc_NotRecognizedBeam().GetText(), "CLocExc_NotRecognizedBeam"},
        {CLocExc_BadRect(10, 20, 10, 40).GetText(), "CLocExc_BadRect(10,20,10,40)"},
        {CLocExc_BadNum(-1).GetText(), "CLocExc_BadNum(-1)"},
        {CLocExc_BadNumStem(256).GetText(), "CLocExc_BadNumStem(256)"},
        {CLocExc_BadNumStave(64).GetText(), "CLocExc_BadNumStave(64)"},
        {CLocExc_BadNumNote(16).GetText(), "CLocExc_BadNumNote(16)"},
        {CLocExc_BadStaveParamsTrBufNum(11).GetText(), "CLocExc_BadStaveParamsTrBufNum(11)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.text, c.expected);
}

enum class Caught { Candidate, Index, Nothing };

// An exception of neither family leaves this function and fails the test. Nothing comes back when
// `raise` returns normally, so a row that throws nothing fails as well.
Caught CatchAsACandidateLoopWould(const std::function<void()>& raise) {
    try {
        try {
            raise();
        } catch (const CLocExc&) {
            return Caught::Candidate;
        }
    } catch (const CLocExc_BadNum&) {
        // Were CLocExc_BadNum derived from CLocExc, the inner handler would return Candidate
        // before this point and the three index rows would fail.
        return Caught::Index;
    }
    return Caught::Nothing;
}

TEST(CLocExcTest, CandidateHandlersCatchEveryCandidateFailureAndNoIndexError) {
    const struct {
        const char* name;
        std::function<void()> raise;
        Caught expected;
    } cases[] = {
        {"base", [] { throw CLocExc(); }, Caught::Candidate},
        {"no memory for a stem table", [] { throw CLocExc_NoMemory(); }, Caught::Candidate},
        {"empty stem rectangle", [] { throw CLocExc_BadRect(1, 2, 1, 4); }, Caught::Candidate},
        {"full stem table", [] { throw CLocExc_NoEmptyStem(); }, Caught::Candidate},
        {"stem index", [] { throw CLocExc_BadNumStem(300); }, Caught::Index},
        {"stave index", [] { throw CLocExc_BadNumStave(64); }, Caught::Index},
        {"record index", [] { throw CLocExc_BadNum(5); }, Caught::Index},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CatchAsACandidateLoopWould(c.raise), c.expected);
    }
}

}  // namespace
}  // namespace corv
