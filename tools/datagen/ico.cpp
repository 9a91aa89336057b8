/*
 * Packs canvases into the bytes of one Windows icon file, returned in memory. EncodeIco turns each
 * canvas into a bitmap with Dib first, because the directory at the front needs their sizes, then
 * writes header, directory and bitmaps in the same order. Put16 and Put32 write every multi-byte
 * field low byte first.
 */
#include "tools/datagen/ico.h"

#include <cstdio>

namespace datagen {

namespace {

void Put16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}

void Put32(std::vector<uint8_t>& out, uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

// One icon image as the classic format stores it: a 32-bit bottom-up DIB of twice
// the height (colour, then the 1-bit mask of transparent pixels).
std::vector<uint8_t> Dib(const Canvas& c) {
  int w = c.Width(), h = c.Height();
  std::vector<uint8_t> rgba = c.Bytes();
  // Mask rows are padded to 4 bytes: a width of 48 needs 6 bytes and takes 8.
  int maskRow = ((w + 31) / 32) * 4;
  std::vector<uint8_t> out;
  Put32(out, 40);
  Put32(out, static_cast<uint32_t>(w));
  Put32(out, static_cast<uint32_t>(2 * h));
  Put16(out, 1);
  Put16(out, 32);
  Put32(out, 0);
  // Size of colour plus mask: 1024 + 64 = 1088 for 16 x 16.
  Put32(out, static_cast<uint32_t>(w * h * 4 + maskRow * h));
  for (int i = 0; i < 4; ++i) Put32(out, 0);
  for (int y = h - 1; y >= 0; --y)
    for (int x = 0; x < w; ++x) {
      const uint8_t* p = &rgba[(static_cast<size_t>(y) * w + x) * 4];
      // The format wants blue first, so red and blue swap places.
      out.push_back(p[2]);
      out.push_back(p[1]);
      out.push_back(p[0]);
      out.push_back(p[3]);
    }
  for (int y = h - 1; y >= 0; --y) {
    std::vector<uint8_t> row(maskRow, 0);
    for (int x = 0; x < w; ++x)
      if (rgba[(static_cast<size_t>(y) * w + x) * 4 + 3] == 0) row[x / 8] |= 0x80 >> (x % 8);
    out.insert(out.end(), row.begin(), row.end());
  }
  return out;
}

}  // namespace

std::vector<uint8_t> EncodeIco(const std::vector<Canvas>& images) {
  std::vector<std::vector<uint8_t>> dibs;
  for (const Canvas& c : images) dibs.push_back(Dib(c));
  std::vector<uint8_t> out;
  Put16(out, 0);
  Put16(out, 1);
  Put16(out, static_cast<uint32_t>(images.size()));
  // The first bitmap follows the 6-byte header and 16 bytes per entry: 38 for two images.
  uint32_t offset = 6 + 16 * static_cast<uint32_t>(images.size());
  for (size_t i = 0; i < images.size(); ++i) {
    // One byte cannot hold 256, so the format writes it as 0.
    out.push_back(static_cast<uint8_t>(images[i].Width() >= 256 ? 0 : images[i].Width()));
    out.push_back(static_cast<uint8_t>(images[i].Height() >= 256 ? 0 : images[i].Height()));
    out.push_back(0);
    out.push_back(0);
    Put16(out, 1);
    Put16(out, 32);
    Put32(out, static_cast<uint32_t>(dibs[i].size()));
    Put32(out, offset);
    offset += static_cast<uint32_t>(dibs[i].size());
  }
  for (const auto& d : dibs) out.insert(out.end(), d.begin(), d.end());
  return out;
}

}  // namespace datagen
