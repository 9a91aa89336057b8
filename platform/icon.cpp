/*
 * Finds the largest picture in an icon file and decodes it into an Image. The loader checks the
 * file's header, walks its directory to choose one entry by area, then tells PNG from bitmap by
 * the data's first bytes, not by the directory. Only the chosen entry is decoded, so if it fails
 * the load fails, with no second try at a smaller one.
 */
#include "platform/icon.h"

#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/file.h"
#include "platform/log.h"
#include "platform/png.h"

namespace qm {

namespace {

// Reads a little-endian number of up to 4 bytes, last byte first: 20 00 gives 0x0020, which is 32.
// The caller checks that the bytes exist.
uint32_t Le(const unsigned char* p, int bytes) {
  uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}

// A 32-bit bitmap entry: header, then rows from the bottom, then the mask we ignore.
bool DecodeBitmapEntry(const unsigned char* p, size_t size, Image& out) {
  if (size < 40) return false;
  uint32_t header = Le(p, 4);
  int32_t width = static_cast<int32_t>(Le(p + 4, 4));
  int32_t height = static_cast<int32_t>(Le(p + 8, 4)) / 2;  // colour and mask halves
  uint32_t bits = Le(p + 14, 2);
  // Rejecting a header longer than the entry keeps the subtraction below from wrapping, and the
  // 1024 limit caps the pixels at 4 MiB.
  if (header < 40 || header > size || bits != 32 || width <= 0 || height <= 0 || width > 1024 ||
      height > 1024)
    return false;
  size_t rowBytes = static_cast<size_t>(width) * 4;
  if (size - header < rowBytes * height) return false;
  out.width = width;
  out.height = height;
  out.pixels.resize(static_cast<size_t>(width) * height);
  for (int y = 0; y < height; ++y) {
    const unsigned char* row = p + header + rowBytes * (height - 1 - y);
    std::memcpy(&out.pixels[static_cast<size_t>(y) * width], row, rowBytes);
  }
  return true;
}

}  // namespace

bool LoadIconFile(const std::string& path, Image& out) {
  out = Image{};
  std::vector<unsigned char> file;
  if (!ReadWholeFile(path, file)) return false;
  if (file.size() < 6 || Le(&file[0], 2) != 0 || Le(&file[2], 2) != 1) {
    LogLine("not an icon file: " + path);
    return false;
  }
  size_t count = Le(&file[4], 2);
  const unsigned char* best = nullptr;
  size_t bestSize = 0;
  int bestArea = -1;
  for (size_t i = 0; i < count; ++i) {
    size_t at = 6 + i * 16;
    if (at + 16 > file.size()) break;
    // The directory has one byte per side, so 256 is stored as 0.
    int w = file[at] ? file[at] : 256;
    int h = file[at + 1] ? file[at + 1] : 256;
    uint32_t size = Le(&file[at + 8], 4);
    uint32_t offset = Le(&file[at + 12], 4);
    // The offset is tested first so that the subtraction cannot wrap; a bad entry is skipped and
    // the rest still count.
    if (offset > file.size() || size > file.size() - offset) continue;
    if (w * h > bestArea) {
      bestArea = w * h;
      best = &file[offset];
      bestSize = size;
    }
  }
  bool ok = false;
  if (best) {
    if (bestSize >= 8 && std::memcmp(best, "\x89PNG", 4) == 0) {
      ok = DecodePng(best, bestSize, out, path);
    } else {
      ok = DecodeBitmapEntry(best, bestSize, out);
    }
  }
  if (!ok) {
    out = Image{};
    LogLine("no usable picture in icon file: " + path);
  }
  return ok;
}

}  // namespace qm
