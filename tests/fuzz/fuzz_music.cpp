// A music track as the game plays it: opened, given its volume and started by the
// sound front end, restarted by the tick each time it has played to its end, sought,
// paused and stopped. SDL_mixer decodes it on its own thread; the disk audio driver,
// writing to /dev/null without a pause, makes that thread decode as fast as it can.
#include <time.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "engine/music.h"
#include "game/act_game.h"
#include "tests/fuzz/fuzz_game.h"

namespace {

double Seconds() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + t.tv_nsec / 1e9;
}

void Nap() {
  const timespec t{0, 1000000};  // 1 ms
  nanosleep(&t, nullptr);
}

// Until the track has played to its end, or for a while at most: a long track is
// not played through.
void PlayOut(CMusic& music, double seconds) {
  const double until = Seconds() + seconds;
  while (!music.IsFinished() && Seconds() < until) {
    music.GetPosition();
    Nap();
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", "/dev/null", 1);
  setenv("SDL_DISKAUDIODELAY", "0", 1);
  fuzz::UseRealAudio();
  fuzz::Game();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CACTGame& game = fuzz::Game();
  fuzz::WriteGameFile("music/BGM0.mp3", data, size);
  game.PlayBGM(0);
  game.ApplyMusicVolume();
  CMusic& music = *game.Music;
  PlayOut(music, 0.2);
  // The tick starts it again from the beginning.
  fuzz::PlayTicks(2, 1);
  music.SetPosition(0.25f);
  PlayOut(music, 0.05);
  game.PauseBGM(true);
  music.GetPosition();
  game.PauseBGM(false);
  game.StopBGM();
  music.Play();
  game.StopBGM();
  music.Close();
  fuzz::Idle();
  return 0;
}
