#include "game/mover.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "render_fixture.h"

namespace {

using render_test::GameRig;
using render_test::RecordingGraphicsSystem;
using render_test::SDraw;

class MoverTest : public ::testing::Test {
 protected:
  RecordingGraphicsSystem graphics;
  GameRig rig{&graphics};
  render_test::RecordingDevice& device() { return *graphics.last; }

  CMover* Box(float x, float y, SHitRect box, float radius = 5.0f) {
    CMover* m = new CMover();
    m->SetPos(x, y);
    m->HitRect = box;
    m->Radius = radius;
    return m;
  }
  const SDraw& DrawOnce(CMover* m) {
    device().Forget();
    m->Draw();
    EXPECT_EQ(device().draws.size(), 1u);
    return device().draws.back();
  }
};

TEST_F(MoverTest, DefaultsAndPlaceInTheGamesList) {
  int before = rig.game->Tasks->GetNumActiveTask();
  CMover* m = new CMover();
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(rig.game->Tasks->GetNumActiveTask(), before + 1);
  EXPECT_EQ(m->GetTaskList(), rig.game->Tasks);
  EXPECT_FLOAT_EQ(m->Scale.x, 1.0f);
  EXPECT_FLOAT_EQ(m->Radius, 5.0f);
  EXPECT_EQ(m->FreezeOnPause, 1);
  EXPECT_EQ(m->Scroll, 1);
  EXPECT_FLOAT_EQ(m->Parallax, 1.0f);
  EXPECT_EQ(m->Texture, nullptr);
  for (const SColor& c : m->VertexColor) EXPECT_EQ(c.ToARGB(), 0xFFFFFFFFu);
  delete m;
  EXPECT_EQ(rig.game->Tasks->GetNumActiveTask(), before);
}

// A mover whose constructor counts, to show a full pool runs none.
int g_built = 0;
class CCounted : public CMover {
 public:
  CCounted() { ++g_built; }
};
QM_TASK_FITS(CCounted);

TEST_F(MoverTest, AFullPoolGivesNoObjectAndRunsNoConstructor) {
  std::vector<CMover*> all;
  while (CMover* m = new CCounted()) all.push_back(m);
  EXPECT_EQ(static_cast<int>(all.size()), kTaskSlotCount);
  EXPECT_EQ(g_built, kTaskSlotCount);
  EXPECT_EQ(new CCounted(), nullptr);
  EXPECT_EQ(g_built, kTaskSlotCount);
  delete all.back();
  EXPECT_NE(new CCounted(), nullptr);
  g_built = 0;
}

TEST_F(MoverTest, CollisionTable) {
  // Radii 5 + 5 at distance 10 touch; a box from -3 to 0 has its centre at -1.
  CMover* a = Box(0, 0, {0, 0, 0, 0});
  CMover* touching = Box(10, 0, {0, 0, 0, 0});
  CMover* apart = Box(10.01f, 0, {0, 0, 0, 0});
  EXPECT_TRUE(a->HitCircle(touching));
  EXPECT_FALSE(a->HitCircle(apart));
  EXPECT_TRUE(a->HitCircleRadius(apart, 10.01f));
  EXPECT_FALSE(a->HitCircleRadius(apart, 10.0f));
  CMover* odd = Box(0, 0, {-3, -3, 0, 0});
  EXPECT_FLOAT_EQ(odd->CenterX(), -1.0f);
  EXPECT_FLOAT_EQ(odd->CenterY(), -1.0f);
  EXPECT_FALSE(a->HitCircle(nullptr));

  struct Case {
    float x, y;
    bool hit;
  } boxes[] = {
      {32, 0, false},   // right edge on left edge
      {31, 0, true},    // one pixel of overlap
      {0, 32, false},   // bottom edge on top edge
      {-32, 0, false},  // left
      {31, 31, true},   // corner overlap
      {32, 32, false},  // corners touch
  };
  CMover* tile = Box(0, 0, {0, 0, 32, 32});
  for (const Case& c : boxes) {
    CMover* other = Box(c.x, c.y, {0, 0, 32, 32});
    EXPECT_EQ(tile->HitRectWith(other), c.hit) << c.x << "," << c.y;
    EXPECT_EQ(other->HitRectWith(tile), c.hit) << c.x << "," << c.y;
  }

  // Reaching 17 pixels along an axis is exact: a neighbour touching at the side stays
  // a miss when the reach goes up or down.
  CMover* at0 = Box(0, 0, {0, 0, 32, 32});
  CMover* right = Box(40, 0, {0, 0, 32, 32});
  CMover* above = Box(32, -40, {0, 0, 32, 32});
  CMover* aboveLeft = Box(-32, -40, {0, 0, 32, 32});
  const float pi = 3.14159265f;
  EXPECT_FALSE(at0->HitRectWith(right));
  EXPECT_TRUE(at0->HitRectMoved(right, 17, 0));
  EXPECT_FALSE(at0->HitRectMoved(right, 8, 0));
  EXPECT_FALSE(at0->HitRectMoved(above, 17, -pi / 2));  // only touches at x = 32
  EXPECT_FALSE(at0->HitRectMoved(above, 17, 3 * pi / 2));
  EXPECT_FALSE(at0->HitRectMoved(aboveLeft, 17, -pi / 2));
  EXPECT_FALSE(at0->HitRectMoved(aboveLeft, 17, 3 * pi / 2));
  CMover* up = Box(0, -40, {0, 0, 32, 32});
  EXPECT_TRUE(at0->HitRectMoved(up, 17, -pi / 2));
  EXPECT_FALSE(at0->HitRectWith(up));  // the objects themselves did not move
}

TEST_F(MoverTest, FootPointOnTheQuadCountsEdgesAndCorners) {
  CMover* slope = new CMover();
  const SVector3 quad[4] = {{0, 32, 0}, {32, 0, 0}, {32, 32, 0}, {0, 32, 0}};
  // A triangle as a quad with a repeated point, the way a slope piece comes.
  for (int i = 0; i < 4; ++i) slope->Corner[i] = quad[i];
  struct Case {
    float x, y;
    int on;
  } feet[] = {
      {20, 20, 1},   // inside
      {16, 16, 1},   // on the slanted edge
      {32, 0, 1},    // on a corner
      {32, 20, 1},   // on the right edge
      {5, 5, -1},    // above the slope
      {40, 20, -1},  // right of it
  };
  for (const Case& c : feet) {
    CMover* walker = new CMover();
    walker->HitRect = {-4, -10, 4, 0};  // foot at (Pos.x, Pos.y)
    walker->SetPos(c.x, c.y);
    EXPECT_EQ(walker->OnQuad(slope), c.on) << c.x << "," << c.y;
  }
  // Both winding directions.
  const SVector3 square[4] = {{0, 0, 0}, {0, 10, 0}, {10, 10, 0}, {10, 0, 0}};
  EXPECT_TRUE(PointInQuad(SVector3{10, 5, 0}, square));
  EXPECT_FALSE(PointInQuad(SVector3{10.5f, 5, 0}, square));
}

TEST_F(MoverTest, SettersAlphaAndAdvance) {
  CMover* m = new CMover();
  m->SetColor(SColor(1.0f, 0.5f, 0.25f, 1.0f));
  m->VertexColor[2] = SColor(0xFF00FF00);
  m->SetAlpha(128);
  // Red, green and blue are truncated to whole steps; every corner takes the result.
  for (const SColor& c : m->VertexColor) EXPECT_EQ(c.ToARGB(), 0x80FF7F3Fu);
  m->SetAlpha(256);  // only the low 8 bits count
  EXPECT_EQ(m->Color.ToARGB() >> 24, 0u);

  m->SetPos(SVector3{3, 4, 9});
  EXPECT_FLOAT_EQ(m->DrawPos.x, 3);
  EXPECT_FLOAT_EQ(m->DrawPos.y, 4);
  m->SetVel(1, 2);
  m->SetAcc(1, 0);
  m->Advance(0.5f);  // the velocity steps whole, only the position is scaled
  EXPECT_FLOAT_EQ(m->Vel.x, 2);
  EXPECT_FLOAT_EQ(m->Pos.x, 4);
  EXPECT_FLOAT_EQ(m->Pos.y, 5);
  EXPECT_FLOAT_EQ(m->DrawPos.x, 4);
}

TEST_F(MoverTest, DrawScalesAboutTheCentreAndTakesTheCell) {
  CTexture* sheet = rig.MakeTexture(128, 64);
  CMover* m = rig.Sprite(sheet, 10, 20, 32, 16, 0, 0);
  m->SetUV(32, 16);
  const SDraw& plain = DrawOnce(m);
  // Corners moved by -0.5 for the device's pixel centres.
  EXPECT_FLOAT_EQ(plain.x[0], 9.5f);
  EXPECT_FLOAT_EQ(plain.y[0], 19.5f);
  EXPECT_FLOAT_EQ(plain.x[3], 41.5f);
  EXPECT_FLOAT_EQ(plain.y[3], 35.5f);
  EXPECT_FLOAT_EQ(plain.u[0], 0.25f);
  EXPECT_FLOAT_EQ(plain.v[0], 0.25f);
  EXPECT_FLOAT_EQ(plain.u[3], 0.5f);
  EXPECT_FLOAT_EQ(plain.v[3], 0.5f);

  m->Scale = SVector2{2, 2};
  const SDraw& grown = DrawOnce(m);
  EXPECT_FLOAT_EQ(grown.x[0], 10 - 16 - 0.5f);
  EXPECT_FLOAT_EQ(grown.y[0], 20 - 8 - 0.5f);
  EXPECT_FLOAT_EQ(grown.x[3], 42 + 16 - 0.5f);
}

TEST_F(MoverTest, MirrorTurnsTheOtherWayAndFlipsTheCell) {
  CTexture* sheet = rig.MakeTexture(64, 64);
  CMover* m = rig.Sprite(sheet, 0, 0, 32, 32, 0, 0);
  m->Angle = 0.5f;
  SDraw turned = DrawOnce(m);
  m->Mirror = 1;
  SDraw mirrored = DrawOnce(m);
  // The centre is (16, 16); the top-left corner goes round the other way.
  float cx = 16 - 0.5f;
  EXPECT_NEAR(turned.y[0] - cx, -(16 * std::sin(0.5f)) - 16 * std::cos(0.5f), 1e-4);
  EXPECT_NEAR(mirrored.y[0] - cx, (16 * std::sin(0.5f)) - 16 * std::cos(0.5f), 1e-4);
  EXPECT_FLOAT_EQ(mirrored.u[0], 0.5f);
  EXPECT_FLOAT_EQ(mirrored.u[1], 0.0f);
  EXPECT_FLOAT_EQ(turned.u[0], 0.0f);
}

TEST_F(MoverTest, ShearCornerColoursAndAdditiveBlending) {
  CTexture* sheet = rig.MakeTexture(32, 32);
  CMover* m = rig.Sprite(sheet, 0, 0, 32, 32, 0, 0);
  m->Shear = 5;
  const uint32_t corners[4] = {0xFF0000FF, 0x80FF0000, 0x4000FF00, 0x00FFFFFF};
  for (int i = 0; i < 4; ++i) m->VertexColor[i] = SColor(corners[i]);
  m->Additive = 1;
  SDraw additive = DrawOnce(m);
  EXPECT_FLOAT_EQ(additive.x[0], 4.5f);
  EXPECT_FLOAT_EQ(additive.x[1], 36.5f);
  EXPECT_FLOAT_EQ(additive.x[2], -0.5f);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(additive.color[static_cast<size_t>(i)], corners[i]);
  EXPECT_EQ(additive.src, qm::kBlendSrcAlpha);
  EXPECT_EQ(additive.dest, qm::kBlendOne);

  // The next ordinary object blends normally again.
  CMover* next = rig.Sprite(sheet, 0, 0, 32, 32, 0, 0);
  SDraw normal = DrawOnce(next);
  EXPECT_EQ(normal.src, qm::kBlendSrcAlpha);
  EXPECT_EQ(normal.dest, qm::kBlendInvSrcAlpha);
}

TEST_F(MoverTest, NoTextureOrNoPictureDrawsNothing) {
  CMover* bare = rig.Sprite(nullptr, 0, 0, 32, 32, 0, 0);
  CMover* empty = rig.Sprite(rig.game->Textures[3], 0, 0, 32, 32, 0, 0);  // no package
  ASSERT_EQ(rig.game->Textures[3]->GetImageWidth(), 0);
  device().Forget();
  bare->Draw();
  empty->Draw();
  EXPECT_TRUE(device().draws.empty());
}

}  // namespace
