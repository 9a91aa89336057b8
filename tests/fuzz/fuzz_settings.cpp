// The settings file "config.ini": every value the game reads, the settings it builds
// from them, and the edits the options and key-assignment screens make, each of which
// must read back as written and leave the rest of the file's values alone.
#include <cstdint>

#include "engine/input.h"
#include "game/act_game.h"
#include "game/config.h"
#include "tests/fuzz/fuzz_game.h"

namespace {

struct SEntry {
  const char* section;
  const char* key;
};
constexpr SEntry kEntries[] = {
    {"Screen", "Full"},         {"Font", "Use"},       {"Volume", "Music"}, {"Volume", "Sound"},
    {"Key", "Destruction"},     {"Key", "ZoomUp"},     {"Key", "ZoomOut"},  {"Key", "Menu"},
    {"Key", "DirectionChange"}, {"Key", "ModeChange"},
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CACTGame& game = fuzz::Game();
  fuzz::WriteGameFile("config.ini", data, size);
  int before[std::size(kEntries)];
  for (size_t i = 0; i < std::size(kEntries); ++i)
    before[i] = game.GetConfigInt(kEntries[i].section, kEntries[i].key);
  game.MusicVolume();
  game.SoundVolume();
  game.CConfig::UseSystemFont();
  game.LoadKeyConfig(true);
  game.ApplyMusicVolume();

  // The options screen writes a volume; the key-assignment screen all six keys.
  const int volume = static_cast<int>(size % 101);
  if (game.SetConfigInt("Volume", "Music", volume) &&
      game.GetConfigInt("Volume", "Music") != volume)
    __builtin_trap();
  game.LoadKeyConfig(false);
  game.SaveKeyConfig();
  for (size_t i = 0; i < std::size(kEntries); ++i) {
    if (i == 2) continue;  // the one written above
    if (game.GetConfigInt(kEntries[i].section, kEntries[i].key) != before[i]) __builtin_trap();
  }
  return 0;
}
