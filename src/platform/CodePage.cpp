/*
 * Converts text between code pages by way of UTF-8: the source is decoded by ToUtf8 and the result
 * encoded by FromUtf8, while the functions that take text codes first map the code to a page.
 * Windows-1252 goes through a table and code page 932 through iconv. NextUtf8 decodes UTF-8 for
 * the cleaning pass, for the Windows-1252 encoder and for measuring characters that iconv rejects.
 */
#include "platform/CodePage.h"

#include "platform/Utf8Encoding.h"

#include <iconv.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>

namespace corv {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Windows-1252 bytes 0x80..0x9F. The five bytes the code page leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D)
// map to the C1 control of the same value, as Windows does, so every byte round-trips.
constexpr std::array<char16_t, 32> kCp1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Decodes one UTF-8 sequence at text[i]; advances i. Malformed, overlong and surrogate sequences give
// U+FFFD and consume one byte, so decoding always makes progress.
char32_t NextUtf8(std::string_view text, size_t& i) {
    const auto lead = static_cast<std::uint8_t>(text[i]);
    int length = 0;
    char32_t c = 0;
    if (lead < 0x80) {
        ++i;
        return lead;
    } else if ((lead & 0xE0) == 0xC0) {
        length = 2;
        c = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        c = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        c = lead & 0x07;
    } else {
        ++i;
        return kReplacement;
    }
    // A sequence cut off by the end of the text loses only its lead byte here; the next call looks
    // at the byte after it afresh.
    if (i + length > text.size()) {
        ++i;
        return kReplacement;
    }
    for (int k = 1; k < length; ++k) {
        const auto b = static_cast<std::uint8_t>(text[i + k]);
        if ((b & 0xC0) != 0x80) {
            ++i;
            return kReplacement;
        }
        // Each continuation byte adds six bits: E2 82 AC gives 0x2, then 0x82, then 0x20AC.
        c = (c << 6) | (b & 0x3F);
    }
    // Indexed by sequence length, the smallest code point that needs that many bytes. C0 80
    // decodes to 0, below 0x80, and is rejected as overlong.
    constexpr char32_t kMinimum[] = {0, 0, 0x80, 0x800, 0x10000};
    if (c < kMinimum[length] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
        ++i;
        return kReplacement;
    }
    i += length;
    return c;
}

std::string Utf8Sanitised(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();)
        AppendUtf8(out, NextUtf8(text, i));
    return out;
}

std::string Cp1252ToUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size() + text.size() / 4);
    for (char ch : text) {
        const auto b = static_cast<std::uint8_t>(ch);
        // Outside 0x80..0x9F a byte equals its code point, so 0xE9 is U+00E9, while 0x80 is looked
        // up and becomes U+20AC.
        AppendUtf8(out, (b >= 0x80 && b < 0xA0) ? char32_t{kCp1252High[b - 0x80]} : char32_t{b});
    }
    return out;
}

char Cp1252FromCodePoint(char32_t c) {
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return static_cast<char>(c);
    // The index found is the byte's distance from 0x80: U+0192 is entry 3 and gives 0x83. U+0080
    // is not in the table and ends as '?'.
    for (size_t k = 0; k < kCp1252High.size(); ++k) {
        if (kCp1252High[k] == c)
            return static_cast<char>(0x80 + k);
    }
    return '?';
}

std::string Utf8ToCp1252(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();)
        out += Cp1252FromCodePoint(NextUtf8(text, i));
    return out;
}

// Runs iconv over `text`; at a sequence the converter rejects, appends `replacement` and skips
// `skipOnError(text, offset)` bytes of input, so the conversion always finishes.
template <typename Skip>
std::string IconvLenient(const char* to, const char* from, std::string_view text, std::string_view replacement,
                         Skip skipOnError) {
    std::string out;
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1))
        return out;
    out.reserve(text.size() * 2);
    char* in = const_cast<char*>(text.data());
    size_t inLeft = text.size();
    std::array<char, 1024> buffer;
    while (inLeft > 0) {
        // The buffer is used afresh each round, so output of any length leaves in pieces of at
        // most 1024 bytes.
        char* outPtr = buffer.data();
        size_t outLeft = buffer.size();
        const size_t rc = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
        // Appended before the result is checked, because iconv may have converted good text ahead
        // of the sequence it stopped at, and has already moved the input past that text.
        out.append(buffer.data(), buffer.size() - outLeft);
        if (rc != static_cast<size_t>(-1))
            break;
        // Only the buffer was full, so no input is skipped and the next round carries on from the
        // same place.
        if (errno == E2BIG)
            continue;
        // EILSEQ or EINVAL (a sequence cut off at the end): replace and go on after it.
        out += replacement;
        // The offset passed is that of the rejected sequence, and the limit keeps inLeft from
        // wrapping below zero.
        const size_t skip = std::min(inLeft, skipOnError(text, text.size() - inLeft));
        in += skip;
        inLeft -= skip;
        // Puts the converter back in its initial state, so the text after the skipped bytes is
        // decoded from a fresh start.
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    iconv_close(cd);
    return out;
}

std::string ShiftJisToUtf8(std::string_view text) {
    // Skipping a single byte lets the byte after a bad lead byte be tried as a character of its
    // own.
    return IconvLenient("UTF-8", "CP932", text, "\xEF\xBF\xBD", [](std::string_view, size_t) { return size_t{1}; });
}

std::string Utf8ToShiftJis(std::string_view text) {
    // The input is sanitised UTF-8, so a rejected sequence is one whole character the target lacks.
    return IconvLenient("CP932", "UTF-8", Utf8Sanitised(text), "?", [](std::string_view t, size_t offset) {
        // NextUtf8 is called only for how far it moves: a rejected three-byte character gives 3,
        // so it becomes one '?' and not three.
        size_t next = offset;
        NextUtf8(t, next);
        return next - offset;
    });
}

std::string ToUtf8(std::string_view text, int codePage) {
    switch (codePage) {
        case kCodePageUtf8:
            return Utf8Sanitised(text);
        case kCodePageShiftJis:
            return ShiftJisToUtf8(text);
        default:
            return Cp1252ToUtf8(text);
    }
}

std::string FromUtf8(std::string_view utf8, int codePage) {
    switch (codePage) {
        case kCodePageUtf8:
            return Utf8Sanitised(utf8);
        case kCodePageShiftJis:
            return Utf8ToShiftJis(utf8);
        default:
            return Utf8ToCp1252(utf8);
    }
}

int CodePageOfTextCode(int code) {
    switch (code) {
        case kTextCodeWindows1252:
            return kCodePageWindows1252;
        case kTextCodeShiftJis:
            return kCodePageShiftJis;
        case kTextCodeUtf8:
            return kCodePageUtf8;
        default:
            // Not a code page: the callers test for 0 and then leave their output alone.
            return 0;
    }
}

}  // namespace

std::string ConvertCodePage(std::string_view text, int fromCodePage, int toCodePage) {
    std::string out = FromUtf8(ToUtf8(text, fromCodePage), toCodePage);
    // The cut is made on the finished result, since the converters treat NUL as an ordinary
    // character: "ab", NUL, "cd" comes back as "ab".
    if (const auto nul = out.find('\0'); nul != std::string::npos)
        out.resize(nul);
    return out;
}

void ConvertToUtf8(std::string_view text, int code, std::string& out) {
    // UTF-8 input is copied byte for byte, with neither the cleaning nor the cut at NUL that
    // ConvertCodePage applies.
    if (code == kTextCodeUtf8)
        out.assign(text);
    else if (const int codePage = CodePageOfTextCode(code))
        out = ConvertCodePage(text, codePage, kCodePageUtf8);
}

void ConvertFromUtf8(std::string_view text, int code, std::string& out) {
    if (code == kTextCodeUtf8)
        out.assign(text);
    else if (const int codePage = CodePageOfTextCode(code))
        out = ConvertCodePage(text, kCodePageUtf8, codePage);
}

void ConvertStringCode(std::string_view text, int fromCode, std::string& out, int toCode) {
    // Tested first, so UTF-8 to UTF-8 also comes this way and ends as a plain copy.
    if (fromCode == kTextCodeUtf8) {
        ConvertFromUtf8(text, toCode, out);
    } else if (toCode == kTextCodeUtf8) {
        ConvertToUtf8(text, fromCode, out);
    } else {
        // Code 1 to code 2 runs from Windows-1252 to UTF-8 and from there to code page 932.
        std::string utf8;
        ConvertToUtf8(text, fromCode, utf8);
        ConvertFromUtf8(utf8, toCode, out);
    }
}

}  // namespace corv
