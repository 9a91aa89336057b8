// CMover: the base of every object the game shows. Each mover is a task of the game's
// one task list and lives in one slot of its pool; the tick moves and updates it and
// the frame draws it by layer.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/task.h"
#include "game/color.h"
#include "game/vector2.h"
#include "game/vector3.h"

struct SKeyState;
struct SQuadCorner;
class CTexture;

// Hit box relative to the mover's position, in whole pixels.
struct SHitRect {
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;
};

// Top-left corner of a sprite's cell, in pixels of the texture's source image.
struct STexel {
  float u = 0.0f;
  float v = 0.0f;
};

// Kind codes shared by both game modes.
enum : int32_t {
  kKindPlayer = 1,
  kKindEnemy = 2,
  kKindBoss = 3,
  kKindEffect = 4,
  kKindPlayerShot = 5,
  kKindEnemyShot = 6,
  kKindScorePoint = 7,
  kKindItem = 8,
  kKindWall = 9,
  kKindShadow1 = 10,
  kKindShadow2 = 11,
  kKindFloor = 12,
  kKindScreen = 13,
  kKindGlyph = 14,
  kKindArrow = 15,
  kKindWarp = 16,
  kKindSwitch = 17,
  kKindBlock = 19,
  kKindHole = 20,
};

// Screen sprites and text glyphs are drawn at screen coordinates; everything else
// belongs to the world image.
inline bool IsScreenKind(int32_t kind) { return kind == kKindScreen || kind == kKindGlyph; }

class CMover : public CTask {
 public:
  // A slot of the game's pool; null when the pool is full, and then no constructor runs.
  static void* operator new(size_t size) noexcept;
  static void operator delete(void* p) noexcept;

  // Appended at the tail of the game's task list, every field at its default.
  CMover();
  ~CMover() override;

  // Per tick, after Move; false removes the object.
  virtual bool Update(const SKeyState& keys);
  virtual void Move(const SKeyState& keys);
  // The action stage's start, for its map chips.
  virtual void Reset();
  // A player drawing near passes itself.
  virtual void Attract(CMover* mover);
  virtual void Draw();

  void SetPos(float x, float y);
  void SetPos(const SVector3& pos);
  void SetVel(float x, float y);
  void SetAcc(float x, float y);
  void SetUV(float u, float v);
  void SetSize(float w, float h);
  // Base colour and all four corners.
  void SetColor(const SColor& color);
  // alpha 0..255 with the base colour's red, green and blue; every corner takes it.
  void SetAlpha(int alpha);
  // Vel += Acc, Pos += Vel * dt, and the draw position follows.
  void Advance(float dt);
  void CopyPose(const CMover& other);

  // The default Draw's quad: corners top-left, top-right, bottom-left, bottom-right.
  // False when it would draw nothing (no texture, or one without a picture).
  bool SpriteQuad(SQuadCorner corners[4]) const;
  // Whether this object's Draw is the default one, so its quad may be drawn together
  // with its neighbours'.
  bool UsesDefaultDraw() const;

  // Hit-box centre: Pos plus the halved sums of the box's edges (integer halving).
  float CenterX() const;
  float CenterY() const;

  // Collision tests; neither object changes, and a null other never hits.
  // Circles that only touch hit.
  bool HitCircle(const CMover* other) const;
  bool HitCircleRadius(const CMover* other, float radius) const;
  // Boxes overlap strictly: edges that only touch do not hit.
  bool HitRectWith(const CMover* other) const;
  // As HitRectWith with this box shifted by distance along angle (radians).
  bool HitRectMoved(const CMover* other, float distance, float angle) const;
  // 1 when this mover's foot point lies on other's Corner quad (edges included), else -1.
  int OnQuad(const CMover* other) const;

  SVector3 Pos;
  SVector3 Vel;
  SVector3 Acc;
  SVector2 Size;
  SVector2 DrawPos;
  uint8_t OnSlope = 0;
  SVector3 Corner[4];
  SHitRect HitRect;
  SVector2 Scale{1.0f, 1.0f};
  float Angle = 0.0f;
  STexel UV;
  float Radius = 5.0f;
  int32_t Kind = 0;
  uint8_t FreezeOnPause = 1;
  int32_t Layer = 0;
  CTexture* Texture = nullptr;  // not owned
  SColor Color;
  SColor VertexColor[4];  // top-left, top-right, bottom-left, bottom-right
  float Shear = 0.0f;
  uint8_t Mirror = 0;
  int32_t HP = 0;
  int32_t Score = 0;
  int32_t Charge = 0;
  int32_t Explosive = 0;
  int32_t Role = 0;
  uint8_t Glow = 0;
  uint8_t Additive = 0;
  uint8_t Scroll = 1;
  uint16_t TextGroup = 0;
  float Parallax = 1.0f;
  uint8_t IsItem = 0;
  uint8_t StateFlag = 0;
  uint8_t Wave = 0;
  uint8_t Animated = 0;
};
QM_TASK_FITS(CMover);

// The game's texture at index; null outside the list or before the game has one.
CTexture* GameTexture(int index);

// Whether point p lies in the convex quad of the four corners, taken in order around
// it in either direction; a point on an edge or a corner is inside.
bool PointInQuad(const SVector3& p, const SVector3 corners[4]);
