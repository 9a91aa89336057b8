/*
 * Turns code page 932 bytes into code points with iconv, and whole strings into UTF-8 one
 * character at a time. Both public functions go through Convert and share its one handle, so calls
 * have to come one at a time.
 */
#include "platform/cp932.h"

#include <iconv.h>

#include <cerrno>

#include "platform/log.h"

namespace qm {

namespace {

// The one conversion handle, opened on first use and kept for the run.
iconv_t Converter() {
  static iconv_t cd = [] {
    iconv_t h = iconv_open("UTF-32LE", "CP932");
    if (h == reinterpret_cast<iconv_t>(-1)) LogLine("text: no CP932 conversion; glyphs stay blank");
    return h;
  }();
  return cd;
}

// Converts bytes to code points; false when the bytes are not one whole run of
// characters.
bool Convert(const char* bytes, size_t size, char32_t* out, size_t capacity, size_t& count) {
  iconv_t cd = Converter();
  count = 0;
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  // Returns the shared handle to its initial state, so nothing from an earlier failed call carries
  // over.
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  char* in = const_cast<char*>(bytes);
  size_t inLeft = size;
  char* o = reinterpret_cast<char*>(out);
  size_t outLeft = capacity * sizeof(char32_t);
  size_t r = iconv(cd, &in, &inLeft, &o, &outLeft);
  // Set on failure too, from the bytes left over: of 8 bytes for two code points, 4 left means one
  // was written.
  count = (capacity * sizeof(char32_t) - outLeft) / sizeof(char32_t);
  return r != static_cast<size_t>(-1) && inLeft == 0;
}

void AppendUtf8(std::string& s, char32_t c) {
  if (c < 0x80) {
    s += static_cast<char>(c);
  } else if (c < 0x800) {
    s += static_cast<char>(0xC0 | (c >> 6));
    s += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    s += static_cast<char>(0xE0 | (c >> 12));
    s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    s += static_cast<char>(0xF0 | (c >> 18));
    s += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (c & 0x3F));
  }
}

}  // namespace

bool Cp932CodeToUnicode(unsigned code, char32_t& out) {
  char bytes[2];
  size_t size = 0;
  if (code > 0xFFFF) return false;
  // The lead byte goes first: 0x82A0 becomes 82 A0, which is U+3042.
  if (code > 0xFF) bytes[size++] = static_cast<char>(code >> 8);
  bytes[size++] = static_cast<char>(code & 0xFF);
  char32_t chars[2];
  size_t count = 0;
  // Room for two lets the count expose a code that is really two characters: 0x4142 converts to
  // "A" and "B" and is refused.
  if (!Convert(bytes, size, chars, 2, count) || count != 1) return false;
  out = chars[0];
  return true;
}

std::string Cp932ToUtf8(const std::string& text) {
  std::string out;
  // A double-byte character usually grows from two bytes to three; the string still grows if that
  // falls short.
  out.reserve(text.size() * 3 / 2);
  for (size_t i = 0; i < text.size();) {
    const size_t len = Cp932CharLength(text, i);
    char32_t c[2];
    size_t count = 0;
    if (Convert(text.data() + i, len, c, 2, count) && count == 1) {
      AppendUtf8(out, c[0]);
    } else {
      // A failed pair yields one replacement for both its bytes, since i moves on by the full
      // length.
      AppendUtf8(out, 0xFFFD);
    }
    i += len;
  }
  return out;
}

}  // namespace qm
