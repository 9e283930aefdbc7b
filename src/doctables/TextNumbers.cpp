/*
 * Reads decimal numbers out of text in two ways: a lenient one that takes whatever number starts
 * the text and has no failure result, and a strict one that accepts a token only when the whole of
 * it is a number.
 */
#include "doctables/TextNumbers.h"

#include <charconv>
#include <climits>

namespace corv {
namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

}  // namespace

int LeadingInt(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && IsBlank(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    long long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        // Capping at INT_MAX + 1 after each digit keeps a long run of digits from overflowing, and
        // still lets "-2147483648" come out exactly.
        if (value > static_cast<long long>(INT_MAX) + 1)
            value = static_cast<long long>(INT_MAX) + 1;
    }
    if (negative)
        value = -value;
    if (value > INT_MAX)
        return INT_MAX;
    return static_cast<int>(value);
}

std::optional<int> ParseIntToken(std::string_view token) {
    // std::from_chars takes a leading minus but no plus, so the plus is dropped first.
    if (!token.empty() && token.front() == '+')
        token.remove_prefix(1);
    int value = 0;
    const auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), value);
    // Parsing "12a" succeeds but stops at the 'a'; comparing `end` with the token's end is what
    // rejects it.
    if (token.empty() || error != std::errc() || end != token.data() + token.size())
        return std::nullopt;
    return value;
}

}  // namespace corv
