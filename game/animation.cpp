/*
 * Turns frame durations into cumulative end ticks and uses them to pick the sprite-sheet cell a
 * mover shows. The constructor fills End, Boundary scales an entry by the current speed, and Apply
 * compares Tick with those boundaries, changes the mover when a frame starts, then advances Tick.
 */
#include "game/animation.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <string>

#include "engine/texture.h"
#include "game/mover.h"
#include "platform/log.h"
#include "platform/numbers.h"

CAnimation::CAnimation(int textureIndex, int first, bool loop, bool spin, int count,
                       const int* durations, int durationCount)
    : First(first), Loop(loop ? 1 : 0), TextureIndex(textureIndex), Spin(spin ? 1 : 0) {
  if (count > kMaxFrames) {
    qm::LogLine("animation of " + std::to_string(count) + " frames cut to " +
                std::to_string(kMaxFrames));
  }
  Count = std::clamp(count, 0, kMaxFrames);
  int64_t at = 0;
  End[0] = 0;
  for (int i = 0; i < Count; ++i) {
    int duration = i < durationCount && durations ? durations[i] : 0;
    // Durations 5 and 3 give End 0, 5, 8, so frame 1 starts at tick 5 and the run ends at 8.
    at = std::clamp<int64_t>(at + duration, INT32_MIN, INT32_MAX);
    End[i + 1] = static_cast<int32_t>(at);
  }
  if (!GameTexture(TextureIndex)) {
    qm::LogLine("animation names texture " + std::to_string(TextureIndex) +
                ", which the game does not have");
  }
}

int32_t CAnimation::Boundary(int i) const {
  // An end of 5 at speed 2 gives 2.5, cut to tick 2. Apply rules out zero, negative and NaN speeds
  // before calling this.
  return qm::TruncSaturating<int32_t>(static_cast<double>(End[i]) / Speed);
}

bool CAnimation::Apply(CMover* m) {
  if (!m) return false;
  CTexture* texture = GameTexture(TextureIndex);
  m->Texture = texture;
  if (!(Speed > 0.0f)) return false;  // held, and never at its end

  bool ended = false;
  // A looping run restarts and shows frame 0 in this same call; any other keeps returning true on
  // later calls.
  if (Count >= 1 && Tick >= Boundary(Count)) {
    ended = true;
    if (Loop) Tick = 0;
  }
  for (int i = 0; i < Count; ++i) {
    // Only the exact start tick changes the cell. When a frame of 0 ticks shares its start with
    // the next, the earlier one wins through the break.
    if (Boundary(i) != Tick) continue;
    // Sizes and cells come from the tables: nothing here may overflow.
    const int cellWidth = qm::TruncSaturating(m->Size.x);
    const int columns = texture && cellWidth > 0 ? texture->GetImageWidth() / cellWidth : 0;
    const int64_t cell = static_cast<int64_t>(First) + (Spin ? 0 : i);
    // Without a whole column there is no cell to take; the sprite keeps the one it shows.
    if (columns >= 1) {
      // With 4 columns, cell 6 lies in column 2 of row 1.
      m->UV.u = static_cast<float>(cell % columns) * m->Size.x;
      m->UV.v = static_cast<float>(cell / columns) * m->Size.y;
    }
    if (Spin) m->Angle += 1.0f / static_cast<float>(Count);
    break;
  }
  if (Tick < INT32_MAX) ++Tick;
  return ended;
}
