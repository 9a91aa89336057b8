// A sound effect file as the game loads it at start-up (checked, then decoded whole by
// SDL_mixer), played as the screens play their decision sound: twice at once and
// through a visit of the title screen, on the real mixer under SDL's dummy audio
// driver. The same bytes also as an effect from memory.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "engine/sound.h"
#include "game/act_game.h"
#include "platform/audio.h"
#include "tests/fuzz/fuzz_game.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  fuzz::UseRealAudio();
  fuzz::Game();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CACTGame& game = fuzz::Game();
  fuzz::WriteGameFile("sound/SE6.wav", data, size);
  // The same bytes as an effect taken from memory, as from a package entry.
  if (qm::AudioDevice* device = game.Audio()) device->LoadSample(data, size);
  CSoundEffect* const demo = game.SE6;
  game.SE6 = game.LoadSE("6.wav");
  game.SetSEVolume(static_cast<float>(size % 101) / 100.0f);
  game.PlaySE(game.SE6);
  game.PlaySE(game.SE6);
  fuzz::PlayStage(game.FirstTitle, 40, fuzz::InputSeed(data, size));
  delete game.SE6;  // stops what still plays of it
  game.SE6 = demo;
  return 0;
}
