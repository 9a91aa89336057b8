/*
 * Checks the game's sound calls by what reaches the audio layer. A headless game is built on a
 * scratch folder, with a recording player that lists events in order, so the tests compare whole
 * sequences of open, volume, run and stop. Only the load-order test uses the real mixer and reads
 * its log.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "engine/music.h"
#include "engine/sound.h"
#include "game/act_game.h"
#include "game_fixture.h"

namespace {

using ::testing::ElementsAre;
using ::testing::EndsWith;

// The level as it appears in the event list, computed by the same function the music uses.
std::string Level(float v) { return std::to_string(CMusic::VolumeLevel(v)); }

TEST(SoundFront, EachEffectMemberPlaysItsOwnFile) {
  HeadlessGame h;
  h.WriteEffects();
  CACTGame& g = h.Make();
  CSoundEffect* const members[16] = {g.SE0, g.SE1, g.SE2,  g.SE3,  g.SE4,  g.SE5,  g.SE6,  g.SE7,
                                     g.SE8, g.SE9, g.SE10, g.SE11, g.SE12, g.SE13, g.SE14, g.SE15};
  for (int n = 0; n < 16; ++n) {
    EXPECT_EQ(g.SoundEffect(n), members[n]);
    g.PlaySE(members[n]);
    // Stops the test here if nothing was played, since back() on an empty list is undefined.
    ASSERT_FALSE(h.audio.Played().empty());
    EXPECT_THAT(h.audio.Played().back(), EndsWith("/sound/SE" + std::to_string(n) + ".wav"));
  }
  EXPECT_EQ(g.SoundEffect(16), nullptr);
  g.PlaySE(nullptr);  // a missing effect is no error
  EXPECT_EQ(h.audio.Played().size(), 16u);
}

TEST(SoundFront, EffectsLoadInTheGamesOrder) {
  // The real mixer names every file it cannot load, in the order it is asked.
  HeadlessGame h;
  USE_REAL_AUDIO(h);
  std::string log;
  {
    qm::LogCapture capture;
    h.Make();
    log = capture.Text();
  }
  std::vector<int> order;
  const std::string mark = "/sound/SE";
  // Each search starts one character past the last hit. The number follows the mark directly, and
  // atoi stops at the dot of the extension.
  for (size_t at = log.find(mark); at != std::string::npos; at = log.find(mark, at + 1))
    order.push_back(std::atoi(log.c_str() + at + mark.size()));
  EXPECT_THAT(order, ElementsAre(3, 2, 1, 0, 4, 5, 8, 7, 6, 9, 10, 11, 12, 13, 14, 15));
  h.game.reset();
}

TEST(SoundFront, TracksStartAtFullVolumeUntilTheSettingsApply) {
  HeadlessGame h;
  h.Write("music/BGM1.mp3", "one");
  h.Write("music/BGM5.mp3", "five");
  // Written before the game is made, yet the track still opens at level 0; the 40 percent arrives
  // only with ApplyMusicVolume, as the last event below.
  CConfig(h.dir.path).SetConfigInt("Volume", "Music", 40);
  CACTGame& g = h.Make();
  EXPECT_FALSE(g.IsMusicPlaying());
  h.audio.Events.clear();

  g.SetBGMVolume(0.5f);  // nothing open yet: no effect
  g.PlayBGM(1);
  g.ApplyMusicVolume();
  EXPECT_TRUE(g.IsMusicPlaying());
  EXPECT_THAT(h.audio.Events,
              ElementsAre(EndsWith("/music/BGM1.mp3"), "music-balance 0", "music-volume 0",
                          "music-run", "music-volume " + Level(0.4f)));

  h.audio.Events.clear();
  g.PlayBGM(5);  // switches at once
  EXPECT_THAT(h.audio.Events, ElementsAre(EndsWith("/music/BGM5.mp3"), "music-balance 0",
                                          "music-volume 0", "music-run"));

  h.audio.Events.clear();
  g.PauseBGM(true);
  g.PauseBGM(false);
  g.StopBGM();
  EXPECT_THAT(h.audio.Events,
              ElementsAre("music-pause", "music-run", "music-stop", "music-position 0"));
  EXPECT_FALSE(g.IsMusicPlaying());

  // A track that cannot be opened plays nothing, yet counts as started.
  h.audio.Events.clear();
  g.PlayBGM(2);
  EXPECT_TRUE(g.IsMusicPlaying());
  EXPECT_TRUE(h.audio.Events.empty());
  // A track the game does not have changes nothing.
  g.StopBGM();
  // Stopped first, so that a track number out of range which wrongly counted as started would show
  // in the flag.
  g.PlayBGM(6);
  g.PlayBGM(-1);
  EXPECT_FALSE(g.IsMusicPlaying());
}

TEST(SoundFront, EffectVolumeGoesToThePlayer) {
  HeadlessGame h;
  CACTGame& g = h.Make();
  // The level is set while the game is being made, before any call from the test.
  EXPECT_EQ(h.audio.EffectsLevel, CSoundPlayer::VolumeLevel(1.0f));  // no config.ini: 100 %
  g.SetSEVolume(0.25f);
  EXPECT_EQ(h.audio.EffectsLevel, CSoundPlayer::VolumeLevel(0.25f));
}

}  // namespace
