// A colour as four floats 0..1, with the packed ARGB form the device takes.
#pragma once

#include <cstdint>

struct SColor {
  float r = 0.0f;
  float g = 0.0f;
  float b = 0.0f;
  float a = 0.0f;

  constexpr SColor() = default;
  constexpr SColor(float red, float green, float blue, float alpha)
      : r(red), g(green), b(blue), a(alpha) {}
  // Each channel of the packed value divided by 255.
  explicit constexpr SColor(uint32_t argb)
      : r(((argb >> 16) & 0xFF) / 255.0f),
        g(((argb >> 8) & 0xFF) / 255.0f),
        b((argb & 0xFF) / 255.0f),
        a((argb >> 24) / 255.0f) {}

  // Channels are clamped to 0..1 and rounded to the nearest step; a faded-out alpha
  // below 0 packs as 0.
  uint32_t ToARGB() const;
};

inline constexpr uint32_t kOpaqueWhite = 0xFFFFFFFF;
inline constexpr uint32_t kOpaqueBlack = 0xFF000000;
