// CAnimation: steps a mover through a run of sprite-sheet cells, each shown for its
// own number of ticks. The object that animates owns it and applies it to itself once
// per tick.
#pragma once

#include <array>
#include <cstdint>
#include <type_traits>

class CMover;

class CAnimation {
 public:
  static constexpr int kMaxFrames = 19;

  // durations[i] ticks for frame i; a list longer than kMaxFrames is cut, and frames
  // without a duration last 0 ticks.
  CAnimation(int textureIndex, int first, bool loop, bool spin, int count, const int* durations,
             int durationCount);
  // The game's form: the frame count, then one duration per frame.
  template <class... Durations>
  requires(std::is_integral_v<Durations>&&...)
      CAnimation(int textureIndex, int first, bool loop, bool spin, int count,
                 Durations... durations)
      : CAnimation(
            textureIndex, first, loop, spin, count,
            static_cast<const int*>(
                std::array<int, sizeof...(Durations) + 1>{static_cast<int>(durations)...}.data()),
            static_cast<int>(sizeof...(Durations))) {}

  // One tick on m: its texture, the cell of the frame that starts now, and true once the
  // run has ended.
  bool Apply(CMover* m);
  // 2 plays twice as fast. 0, below 0 or not a number holds the animation on its frame.
  void SetSpeed(float speed) { Speed = speed; }

  int32_t End[kMaxFrames + 1] = {};
  int32_t First = 0;
  uint8_t Loop = 0;
  int32_t Tick = 0;
  int32_t TextureIndex = 0;
  int32_t Count = 0;
  float Speed = 1.0f;
  uint8_t Spin = 0;

 private:
  // Start tick of frame i at the current speed.
  int32_t Boundary(int i) const;
};
