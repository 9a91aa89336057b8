// The data package: opened, listed and every entry read, as the game's start-up does.
// Each input is tried twice: as the file on disk, and as the plain layout that the
// tool's writer seals (checksum, then scrambling), so that mutations get past the
// checksum to the entry table.
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/archiver.h"
#include "tests/fuzz/fuzz_game.h"

namespace {

class CSealer : public CArchiver {
 public:
  explicit CSealer(const std::string& key) { SetKey(key); }
  void Seal(std::vector<unsigned char>& image) {
    if (image.size() < 4) return;
    const uint32_t sum = Checksum(image.data(), image.size());
    for (int i = 0; i < 4; ++i) image[i] = static_cast<unsigned char>(sum >> (8 * i));
    Scramble(image.data(), image.size());
  }
};

void OpenAndReadAll(const std::string& path) {
  CArchiveReader reader;
  reader.SetKey(PackageKeySetting());
  reader.Open(path);
  volatile uint32_t sum = 0;
  for (const ARCHIVE_ENTRY& entry : reader.GetEntries()) {
    const ARCHIVE_ENTRY* found = reader.Find(entry.name);
    if (!found) __builtin_trap();  // every listed name must be found again
    for (uint32_t i = 0; i < found->size; ++i) sum = sum + found->data[i];
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = fuzz::GameDir() + "data/fuzz.bin";
  fuzz::WriteGameFile("data/fuzz.bin", data, size);
  OpenAndReadAll(path);
  std::vector<unsigned char> image(data, data + size);
  CSealer(PackageKeySetting()).Seal(image);
  fuzz::WriteGameFile("data/fuzz.bin", image.data(), image.size());
  OpenAndReadAll(path);
  return 0;
}
