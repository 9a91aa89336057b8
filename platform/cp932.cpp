#include "platform/cp932.h"

#include <iconv.h>

#include <cerrno>

#include "platform/log.h"

namespace qm {

std::string Cp932ToUtf8(const std::string& text) {
  // One handle for the whole run, opened on first use.
  static iconv_t handle = [] {
    iconv_t h = iconv_open("UTF-8", "CP932");
    if (h == reinterpret_cast<iconv_t>(-1)) LogLine("iconv has no CP932; text is passed through");
    return h;
  }();
  if (handle == reinterpret_cast<iconv_t>(-1)) return text;

  iconv(handle, nullptr, nullptr, nullptr, nullptr);
  std::string out;
  char buffer[256];
  char* in = const_cast<char*>(text.data());
  size_t inLeft = text.size();
  while (inLeft > 0) {
    char* o = buffer;
    size_t oLeft = sizeof buffer;
    size_t r = iconv(handle, &in, &inLeft, &o, &oLeft);
    out.append(buffer, static_cast<size_t>(o - buffer));
    if (r == static_cast<size_t>(-1) && errno != E2BIG) {
      // An invalid or cut-off sequence: mark it and go on with the next byte.
      out.push_back('?');
      ++in;
      --inLeft;
      iconv(handle, nullptr, nullptr, nullptr, nullptr);
    }
  }
  return out;
}

}  // namespace qm
