#include "puzzle/light.h"

CLight::CLight(int x, int y) {
  Score = 0;
  Charge = 0;
  Explosive = 0;
  Role = 0;
  SetSize(32.0f, 48.0f);
  HitRect = {0, 16, 32, 48};
  Radius = 0.0f;
  Texture = GameTexture(0);
  Kind = kKindEffect;
  Additive = 1;
  HP = 1;
  SetPos(static_cast<float>(x), static_cast<float>(y) - 16.0f);
  SetVel(0.0f, 0.0f);
  SetAcc(0.0f, 0.0f);
  Layer = 2;
  SetUV(256.0f, 144.0f);
  StateFlag = 0;
  // The glow fades out upward: the top corners are clear white.
  VertexColor[0] = SColor(0x00FFFFFFu);
  VertexColor[1] = SColor(0x00FFFFFFu);
}

CLight::~CLight() = default;
