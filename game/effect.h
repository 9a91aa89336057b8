// CEffect: a short-lived decorative sprite of kind 4 (a glow where something breaks or
// arrives, a streak, a cut-out piece flying off, a dark afterimage) that runs by itself
// until its Update removes it. It may wait hidden for a number of ticks first.
#pragma once

#include <cstdint>

#include "engine/task.h"
#include "game/mover.h"

class CEffect : public CMover {
 public:
  // Texture 3 grown and faded additively, centred on (x, y) and drawn at the position
  // minus the camera.
  CEffect(float x, float y, float vx, float vy, float cameraX, float cameraY, float scaleX,
          float scaleY, float angle, float r, float g, float b, float a);
  // The same, hidden until delay ticks have passed.
  CEffect(float x, float y, float vx, float vy, float cameraX, float cameraY, float scaleX,
          float scaleY, float angle, float r, float g, float b, float a, int delay);
  // A short bar centred on (x, y) whose long side points along (dx, dy).
  CEffect(float x, float y, float dx, float dy);
  // A bar along m's velocity, centred on m's anchor. camera is the action player's.
  CEffect(const CMover* m, const SVector3& camera);
  // A rectangle of texture textureIndex flying off from m's anchor moved by (dx, dy).
  CEffect(const CMover* m, const SVector3& camera, int textureIndex, int left, int top, int right,
          int bottom, float dx, float dy);
  // The same rectangle left as a dark afterimage under m, fading by itself.
  CEffect(const CMover* m, int textureIndex, int left, int top, int right, int bottom, float dx,
          float dy);

  bool Update(const SKeyState& keys) override;

  int32_t Life = 0;
  float Spin = 0.0f;
  int32_t Delay = 0;
  SVector2 StartScale;

 private:
  // The anchor of m: its hit box's left edge and middle row, moved by (dx, dy).
  static SVector2 Anchor(const CMover* m, float dx, float dy);
  void CutOut(const CMover* m, int textureIndex, int left, int top, int right, int bottom, float dx,
              float dy);
};
QM_TASK_FITS(CEffect);
