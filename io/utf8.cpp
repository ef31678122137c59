/*
 * Decodes one UTF-8 character from its lead byte, which fixes the length and the top bits. For
 * some leads the second byte's range is narrowed to shut out overlong forms, surrogates and code
 * points past U+10FFFF. Each continuation byte then adds six bits.
 */
#include "io/utf8.h"

namespace vexa {

int decodeUtf8(const unsigned char* s, std::size_t size, char32_t& code) {
    if (size == 0)
        return 0;
    const unsigned char lead = s[0];
    if (lead < 0x80) {
        code = lead;
        return 1;
    }
    int length;
    unsigned char low = 0x80, high = 0xBF; // the second byte's range, narrower after some leads
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code = lead & 0x0F;
        low = lead == 0xE0 ? 0xA0 : 0x80;  // no overlong form
        high = lead == 0xED ? 0x9F : 0xBF; // no surrogate
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code = lead & 0x07;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF; // nothing past U+10FFFF
    } else {
        return -1;
    }
    for (int i = 1; i < length; ++i) {
        if (std::size_t(i) >= size)
            return 0;
        const unsigned char c = s[i];
        if (c < (i == 1 ? low : 0x80) || c > (i == 1 ? high : 0xBF))
            return -1;
        // For example, E2 82 AC: the lead gives 0x2, then 0x02 and 0x2C are shifted in, giving
        // U+20AC in three bytes.
        code = (code << 6) | (c & 0x3F);
    }
    return length;
}

} // namespace vexa
