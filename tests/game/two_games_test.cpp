// Two game objects alive in one process: each reads the keyboard and plays the sounds
// of its own set-up, so a test that makes a second game while the first lives drives
// the one it means.
#include <gtest/gtest.h>

#include <vector>

#include "engine/input.h"
#include "game/act_game.h"
#include "game_fixture.h"

namespace {

TEST(TwoGames, EachReadsItsOwnKeysAndPlaysItsOwnSounds) {
  HeadlessGame first;
  HeadlessGame second;
  first.WriteEffects();
  second.WriteEffects();
  first.Make();
  second.Make();
  // What each stage was handed for Z and X, tick by tick.
  std::vector<std::pair<int32_t, int32_t>> seenFirst, seenSecond;
  first.RunScriptedStage("first")->onMove = [&](const SKeyState& keys) {
    seenFirst.push_back({keys.State[KEY_Z], keys.State[KEY_X]});
    return true;
  };
  second.RunScriptedStage("second")->onMove = [&](const SKeyState& keys) {
    seenSecond.push_back({keys.State[KEY_Z], keys.State[KEY_X]});
    return true;
  };

  first.TickButtons({KEY_Z});
  second.TickButtons({KEY_X});
  first.TickButtons({KEY_Z});
  second.TickButtons({KEY_Z, KEY_X});
  using P = std::pair<int32_t, int32_t>;
  EXPECT_EQ(seenFirst,
            (std::vector<P>{{KEYSTATE_PUSHED, KEYSTATE_UP}, {KEYSTATE_HELD, KEYSTATE_UP}}));
  EXPECT_EQ(seenSecond,
            (std::vector<P>{{KEYSTATE_UP, KEYSTATE_PUSHED}, {KEYSTATE_PUSHED, KEYSTATE_HELD}}));
  EXPECT_EQ(first.input.KeyboardReads, 2);
  EXPECT_EQ(second.input.KeyboardReads, 2);

  first.audio.Events.clear();
  second.audio.Events.clear();
  second.game->PlaySE(second.game->SoundEffect(4));
  EXPECT_EQ(first.Plays(4), 0);
  EXPECT_EQ(second.Plays(4), 1);
  first.game->PlaySE(first.game->SoundEffect(7));
  EXPECT_EQ(first.Plays(7), 1);
  EXPECT_EQ(second.Plays(7), 0);
}

}  // namespace
