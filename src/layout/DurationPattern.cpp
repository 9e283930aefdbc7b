/*
 * Works on pattern texts two characters at a time, so the code with index i starts at byte 2 * i
 * and an odd byte at the end is ignored. AppendDurationCode builds the texts, and the counting
 * functions and DescribeDurationPattern read them back with the same letter arithmetic.
 * DescribeDurationPattern groups equal codes in a map ordered by DurationPatternLess, which fixes
 * the order of the words.
 */
#include "layout/DurationPattern.h"

#include <map>

#include "base/StringTable.h"

namespace corv {
namespace {

constexpr int kStrValueWords = 25100;  // + value code 1..9: "double" .. "128th"
constexpr int kStrDotted = 25110;
constexpr int kStrNote = 25111;
constexpr int kStrNotes = 25112;
constexpr int kStrRest = 25113;
constexpr int kStrRests = 25114;
constexpr int kStrAnd = 25129;
constexpr int kLastValueCode = 9;

bool IsRestCode(char first) {
    return first >= 'a' && first <= 'z';
}

// Codes are whole character pairs; an odd last character is no code.
int CodeCount(std::string_view text) {
    return static_cast<int>(text.size() / 2);
}

}  // namespace

void AppendDurationCode(std::string& text, bool isRest, int valueCode, int dots) {
    // No range check is made: the caller keeps valueCode at 1 or more and dots between 0 and 9, or
    // the characters are no longer a letter and a digit.
    text += static_cast<char>((isRest ? 'a' : 'A') + valueCode - 1);
    text += static_cast<char>('0' + dots);
}

int CountLeadingRestCodes(std::string_view text) {
    int count = 0;
    while (count < CodeCount(text) && IsRestCode(text[static_cast<std::size_t>(2 * count)]))
        ++count;
    return count;
}

int CountTrailingRestCodes(std::string_view text) {
    const int codes = CodeCount(text);
    int count = 0;
    // Index of the count-th code from the end: with 3 codes and count 0 it reads byte 4.
    while (count < codes && IsRestCode(text[static_cast<std::size_t>(2 * (codes - 1 - count))]))
        ++count;
    return count;
}

bool DurationPatternLess(std::string_view a, std::string_view b) {
    return a.compare(b) < 0;
}

std::string DescribeDurationPattern(std::string_view text) {
    // The keys are views into `text`, so no code is copied and the map must not outlive it.
    std::map<std::string_view, int, decltype(&DurationPatternLess)> counts(&DurationPatternLess);
    for (int i = 0; i < CodeCount(text); ++i)
        ++counts[text.substr(static_cast<std::size_t>(2 * i), 2)];

    std::string words;
    std::size_t done = 0;
    for (const auto& [code, count] : counts) {
        if (done > 0 && done + 1 == counts.size()) {
            words += ' ';
            words += GetString(kStrAnd);
            words += ' ';
        } else if (done > 0) {
            words += ", ";
        }
        ++done;
        const bool rest = IsRestCode(code[0]);
        const int valueCode = code[0] - (rest ? 'a' : 'A') + 1;
        // A letter outside the nine value codes adds no value word, but its note or rest word
        // still follows.
        if (valueCode >= 1 && valueCode <= kLastValueCode) {
            words += GetString(kStrValueWords + valueCode);
            words += ' ';
        }
        // One, two or more dots all give the same single word.
        if (code[1] > '0') {
            words += GetString(kStrDotted);
            words += ' ';
        }
        words += GetString(rest ? (count == 1 ? kStrRest : kStrRests) : (count == 1 ? kStrNote : kStrNotes));
    }
    return words;
}

}  // namespace corv
