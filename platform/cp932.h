// Shift-JIS as the game stores its text (Windows code page 932, whose extra
// characters plain SHIFT_JIS rejects), converted only where text leaves the game:
// glyph lookup, and text handed to the operating system.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace qm {

// The character of one Shift-JIS code: a byte value below 0x100, or lead byte × 256
// + trail byte. False when the code is no character of the code page.
bool Cp932CodeToUnicode(unsigned code, char32_t& out);

// Shift-JIS bytes as UTF-8; a byte sequence that is no character becomes U+FFFD.
std::string Cp932ToUtf8(const std::string& text);

// Whether byte opens a double-byte character (0x81..0x9F, 0xE0..0xFC).
inline bool IsCp932LeadByte(unsigned char byte) {
  return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

// Bytes of the character that starts at text[at] (at inside text): 2 for a lead byte
// with a byte after it, else 1. A trail byte may be any byte, "@" and "_" among them.
inline size_t Cp932CharLength(std::string_view text, size_t at) {
  return IsCp932LeadByte(static_cast<unsigned char>(text[at])) && at + 1 < text.size() ? 2 : 1;
}

}  // namespace qm
