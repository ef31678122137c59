#pragma once

#include <cstddef>

namespace vexa {

// The well-formed UTF-8 character that starts at `bytes` (`size` of them at most; no overlong
// form, no surrogate, nothing past U+10FFFF): its length in bytes, with its code in `code`; 0 when
// the bytes end inside it; -1 when no character starts there. The one decoder of outside bytes.
int decodeUtf8(const unsigned char* bytes, std::size_t size, char32_t& code);

} // namespace vexa
