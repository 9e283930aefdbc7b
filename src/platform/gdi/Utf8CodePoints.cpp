/*
 * Converts UTF-8 text to code points by hand, with a replacement character for each byte that
 * starts no valid sequence, and encodes single code points through AppendUtf8.
 */
#include "platform/gdi/Utf8CodePoints.h"

#include "platform/Utf8Encoding.h"

namespace corv {

std::u32string DecodeUtf8(std::string_view text) {
    std::u32string result;
    for (std::size_t i = 0; i < text.size();) {
        const auto byte = static_cast<unsigned char>(text[i]);
        const std::size_t length = byte < 0x80             ? 1
                                   : (byte & 0xE0) == 0xC0 ? 2
                                   : (byte & 0xF0) == 0xE0 ? 3
                                   : (byte & 0xF8) == 0xF0 ? 4
                                                           : 0;
        bool valid = length > 0 && i + length <= text.size();
        // Drops the length bits of the lead byte: C3 A9 keeps 0xC3 & 0x1F = 3, and the loop makes
        // (3 << 6) | 0x29 = 0xE9.
        char32_t code = length == 1 ? byte : byte & (0x7F >> length);
        for (std::size_t k = 1; valid && k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            valid = (next & 0xC0) == 0x80;
            code = (code << 6) | (next & 0x3F);
        }
        result += valid ? code : U'\uFFFD';
        // Skipping one byte after a failure lets a valid character right behind it still be found.
        i += valid ? length : 1;
    }
    return result;
}

std::string EncodeUtf8(char32_t code) {
    std::string text;
    AppendUtf8(text, code);
    return text;
}

}  // namespace corv
