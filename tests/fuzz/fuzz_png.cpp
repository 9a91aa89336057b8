// PNG pictures: a package entry made into a texture, as the game loads its images.
// Each input is tried as it is and again with the checksum of every chunk made right,
// so that mutations inside a chunk reach the decoder instead of its CRC check.
#include <cstdint>
#include <vector>

#include "engine/archiver.h"
#include "engine/graphics_device.h"
#include "engine/texture.h"
#include "game/act_game.h"
#include "tests/fuzz/fuzz_game.h"

namespace {

uint32_t Crc32(const unsigned char* p, size_t n) {
  uint32_t c = 0xFFFFFFFFu;
  for (size_t i = 0; i < n; ++i) {
    c ^= p[i];
    for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
  }
  return ~c;
}

uint32_t BigEndian(const unsigned char* p) {
  return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
}

// Chunks from the signature on: length, type, data, CRC over type and data.
void FixChunkCrcs(std::vector<unsigned char>& png) {
  size_t at = 8;
  while (at + 12 <= png.size()) {
    const uint32_t length = BigEndian(&png[at]);
    if (length > png.size() - at - 12) return;
    const uint32_t crc = Crc32(&png[at + 4], length + 4);
    unsigned char* out = &png[at + 8 + length];
    for (int i = 0; i < 4; ++i) out[i] = static_cast<unsigned char>(crc >> (24 - 8 * i));
    at += 12 + length;
  }
}

void LoadTexture(const unsigned char* data, size_t size) {
  CACTGame& game = fuzz::Game();
  ARCHIVE_ENTRY entry;
  entry.name = "fuzz.png";
  entry.size = static_cast<uint32_t>(size);
  entry.data = const_cast<unsigned char*>(data);
  CTexture texture(game.Graphics ? game.Graphics->GetDevice() : nullptr, &entry);
  // A texture that was made reports its picture and a surface that holds it.
  if (texture.GetImageWidth() > texture.GetWidth() ||
      texture.GetImageHeight() > texture.GetHeight())
    __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  LoadTexture(data, size);
  std::vector<unsigned char> fixed(data, data + size);
  FixChunkCrcs(fixed);
  LoadTexture(fixed.data(), fixed.size());
  return 0;
}
