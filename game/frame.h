// The frame pipeline's own state and numbers, shared with whoever inspects a frame.
#pragma once

#include <cstdint>

// Render targets by index.
enum : int {
  kTargetWorld = 0,
  kTargetScreen = 1,
  kTargetTrailA = 2,
  kTargetTrailB = 3,
  kTargetWhite = 4,
};

// The game's quad vertex: pre-transformed position, diffuse colour, two texture
// coordinate sets (both the same).
struct SGameVertex {
  float x, y, z, rhw;
  uint32_t color;
  float u0, v0, u1, v1;
};
static_assert(sizeof(SGameVertex) == 36);

// The world image is inserted at the lowest layer that holds a world object, and never
// above this one.
constexpr int32_t kWorldLayerCeiling = 100;
// Rows of the play field that a ripple shifts, and how far at most.
constexpr int kRippleRows = 480;
constexpr float kRippleAmplitude = 32.0f;

// The seed of the next shake offset and the number of ripples drawn so far; both only
// grow.
extern int32_t g_shakeSeed;
extern int32_t g_wavePhase;

// Test hook. With false, every frame clears and draws each pass and quad whole, in the
// plain order, and the ripple draws its rows one by one: the picture must come out the
// same either way.
void UseFrameShortcuts(bool on);

// The C run time's seeded generator as the game's platform had it, so shake offsets
// follow the same sequence for every seed.
void SeedCrtRandom(uint32_t seed);
int CrtRandom();
