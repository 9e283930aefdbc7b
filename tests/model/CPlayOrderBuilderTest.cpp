// The play order of hand-written barline tables: repeats, endings, counts and jumps, and tables no score should
// hold (huge counts, every ending bit) that must still give a short, finite order.

#include "model/CPlayOrderBuilder.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace corv {
namespace {

// A part written as text: capital letters are systems, every other word sets the barline before the next system
// (after the last system: its end barline). "|:" opens a repeat, ":|" closes one, ":|:" does both, "x3" sets the
// repeat count, "[1,2" the ending numbers, "]" the ending end flag; the rest are jump names.
std::vector<TPlayOrderBarline> Parse(const std::string& text) {
    static const std::map<std::string, int> kJumps = {
        {"DCalCoda", 1}, {"DSalCoda", 2}, {"DCalFine", 3}, {"DCalSegno", 4}, {"Fine", 5}, {"Segno", 6},
        {"DSalFine", 7}, {"Coda", 8},     {"ToCoda", 9},   {"DC", 11},       {"DS", 12},
    };
    std::vector<TPlayOrderBarline> barlines(1);
    std::istringstream words(text);
    std::string word;
    while (words >> word) {
        TPlayOrderBarline& barline = barlines.back();
        if (word.size() == 1 && word[0] >= 'A' && word[0] <= 'Z') {
            barlines.emplace_back();
        } else if (word == "|:") {
            barline.kind = 4;
        } else if (word == ":|") {
            barline.kind = 5;
        } else if (word == ":|:") {
            barline.kind = 6;
        } else if (word[0] == 'x') {
            barline.repeatCount = std::stoi(word.substr(1));
        } else if (word[0] == '[') {
            std::istringstream numbers(word.substr(1));
            for (std::string number; std::getline(numbers, number, ',');)
                barline.endingNumbers |= 1u << (std::stoi(number) - 1);
        } else if (word == "]") {
            barline.endingEnd = true;
        } else {
            barline.jumps |= 1u << kJumps.at(word);
        }
    }
    return barlines;
}

std::string Letters(const std::vector<TPlayStep>& steps) {
    std::string letters;
    for (const TPlayStep& step : steps)
        letters += static_cast<char>('A' + step.system);
    return letters;
}

std::string PlayNumbers(const std::vector<TPlayStep>& steps) {
    std::string numbers;
    for (const TPlayStep& step : steps)
        numbers += static_cast<char>('0' + step.playNumber);
    return numbers;
}

TEST(CPlayOrderBuilderTest, RepeatsEndingsAndJumpsGiveTheirOrder) {
    const struct {
        const char* name;
        const char* part;
        const char* order;
    } cases[] = {
        {"plain", "A B C", "ABC"},
        {"repeat", "|: A B :| C", "ABABC"},
        {"endings", "|: A B [1 C :| [2 D ] E", "ABCABDE"},
        {"end repeat without a start", "A B :| C", "ABABC"},
        {"count 3", "|: x3 A B :| C", "ABABABC"},
        {"ending 3 raises the passes", "|: A [1,2 B :| [3 C ] D", "ABABACD"},
        {"count 0 leaves the section out", "|: x0 A B :| C", "C"},
        {"D.C. replays and ends", "A B C DC D", "ABCABC"},
        {"D.C. al Fine", "A B Fine C DCalFine D", "ABCAB"},
        {"D.C. al Coda with To Coda", "A B ToCoda Coda C D DCalCoda E F", "ABCDABEF"},
        {"D.S.", "A Segno B C DS D", "ABCBCD"},
        {"D.S. al Fine", "A Segno B Fine C DSalFine D", "ABCB"},
        {"D.C. inside a repeat waits for the last pass", "|: A B DC :| C", "ABABABC"},
        // A replaying jump inside a repeat holds back the D.C. after it until that system's second play,
        // which never comes.
        {"jumps inside repeats hold back the others", "|: A Segno B DCalSegno :| C DC D", "ABABAACD"},
        {"To Coda inside a repeat", "|: A ToCoda B :| Coda C", "AC"},
        {"no systems", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CPlayOrderBuilder builder(Parse(c.part));
        EXPECT_EQ(Letters(builder.Build()), c.order);
    }
}

TEST(CPlayOrderBuilderTest, PlayNumbersCountEarlierPlays) {
    CPlayOrderBuilder builder(Parse("|: A B :| C"));
    const auto steps = builder.Build();
    EXPECT_EQ(Letters(steps), "ABABC");
    EXPECT_EQ(PlayNumbers(steps), "00110");
}

TEST(CPlayOrderBuilderTest, HugeCountsAndMasksStayBounded) {
    const struct {
        const char* name;
        std::vector<TPlayOrderBarline> barlines;
        std::size_t length;
    } cases[] = {
        {"count past the mask", {{4, 0, false, 0x7FFFFFFF, 0}, {5, 0, false, 2, 0}}, 32},
        {"negative count", {{4, 0, false, -5, 0}, {5, 0, false, 2, 0}}, 0},
        {"every ending", {{4, 0xFFFFFFFFu, false, 2, 0}, {5, 0, false, 2, 0}}, 32},
        {"nested repeat with a huge count",
         {{4, 0, false, 32, 0}, {4, 0xFFFFFFFFu, false, 0x7FFFFFFF, 0}, {5, 0, false, 2, 0}},
         64},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CPlayOrderBuilder builder(c.barlines);
        EXPECT_LE(builder.Build().size(), c.length);
    }
}

// Any table, however odd, ends, and every system's play numbers run 0, 1, 2, ... in play order.
TEST(CPlayOrderBuilderTest, RandomTablesGiveFiniteConsistentOrders) {
    std::mt19937 random(20261213);
    for (int round = 0; round < 2000; ++round) {
        const int systems = static_cast<int>(random() % 9);
        std::vector<TPlayOrderBarline> barlines(static_cast<std::size_t>(systems) + 1);
        for (TPlayOrderBarline& barline : barlines) {
            barline.kind = static_cast<std::int32_t>(random() % 9);
            barline.endingNumbers = random() % 3 == 0 ? static_cast<std::uint32_t>(random()) : 0;
            barline.endingEnd = random() % 4 == 0;
            barline.repeatCount = random() % 8 == 0 ? static_cast<std::int32_t>(random()) : 2;
            barline.jumps = random() % 3 == 0 ? static_cast<std::uint32_t>(random()) & 0x1FFEu : 0;
        }
        CPlayOrderBuilder builder(barlines);
        const auto steps = builder.Build();
        std::vector<int> seen(static_cast<std::size_t>(systems), 0);
        for (const TPlayStep& step : steps) {
            ASSERT_GE(step.system, 0);
            ASSERT_LT(step.system, systems);
            ASSERT_EQ(step.playNumber, seen[static_cast<std::size_t>(step.system)]++);
        }
    }
}

}  // namespace
}  // namespace corv
