/*
 * Checks how a CBackGround takes its definition and how it wraps around the screen. Position,
 * parallax, layer and a texture index come from text, from values or from defaults, and the index
 * picks a slot in the fixture game's texture table. ExpectSprite covers the state right after
 * construction. The wrap test instead writes DrawPos by hand, since Update decides on that
 * position but answers by changing Pos.
 */
#include "ui/background.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/puzzle/puzzle_fixture.h"

namespace {

using ::testing::HasSubstr;

// The hit box is relative to the sprite, so it starts at 0 whatever the position and ends at the
// size cut to whole pixels.
void ExpectSprite(const CMover& m, float x, float y, float w, float h, int layer) {
  EXPECT_FLOAT_EQ(m.Pos.x, x);
  EXPECT_FLOAT_EQ(m.Pos.y, y);
  EXPECT_FLOAT_EQ(m.DrawPos.x, x);
  EXPECT_FLOAT_EQ(m.DrawPos.y, y);
  EXPECT_FLOAT_EQ(m.Size.x, w);
  EXPECT_FLOAT_EQ(m.Size.y, h);
  EXPECT_EQ(m.HitRect.left, 0);
  EXPECT_EQ(m.HitRect.top, 0);
  EXPECT_EQ(m.HitRect.right, static_cast<int>(w));
  EXPECT_EQ(m.HitRect.bottom, static_cast<int>(h));
  EXPECT_EQ(m.Layer, layer);
  EXPECT_EQ(m.Kind, kKindScreen);
  EXPECT_EQ(m.Scroll, 0);
}

class BackGround : public ::testing::Test {
 protected:
  PuzzleGame p{0, 0};
};

TEST_F(BackGround, ThreeWaysToMakeOne) {
  auto* fromText = new CBackGround(std::string("0,0,1,0,4"));
  ExpectSprite(*fromText, 0, 0, 640, 480, 0);
  EXPECT_EQ(fromText->Texture, p.G().Textures[4]);
  EXPECT_FLOAT_EQ(fromText->Parallax, 1.0f);

  auto* fromValues = new CBackGround(-20, 30, 2.5f, 7, 16);
  ExpectSprite(*fromValues, -20, 30, 512, 64, 7);
  EXPECT_EQ(fromValues->Texture, p.G().Textures[16]);
  EXPECT_FLOAT_EQ(fromValues->Parallax, 2.5f);

  auto* plain = new CBackGround();
  ExpectSprite(*plain, 0, 0, 640, 480, 0);
  EXPECT_EQ(plain->Texture, p.G().Textures[4]);
  EXPECT_FLOAT_EQ(plain->Parallax, 1.0f);
}

TEST_F(BackGround, SizeIsThePicturesNotTheSurfaces) {
  // The slot is a raw pointer, so the old texture is deleted before it is overwritten, or it would
  // leak.
  delete p.G().Textures[10];
  p.G().Textures[10] = MakePictureTexture(600, 400);
  ASSERT_EQ(p.G().Textures[10]->GetWidth(), 1024) << "the surface is rounded up";
  auto* bg = new CBackGround(std::string("5,6,1,2,10"));
  ExpectSprite(*bg, 5, 6, 600, 400, 2);
}

TEST_F(BackGround, BadDefinitionsShowNothingOrReadZeros) {
  qm::LogCapture log;
  auto* outside = new CBackGround(std::string("0,0,1,0,54"));
  EXPECT_EQ(outside->Texture, nullptr);
  ExpectSprite(*outside, 0, 0, 0, 0, 0);
  EXPECT_THAT(log.Text(), HasSubstr("no texture 54"));

  // Only x and y are given here; parallax, layer and texture index all read as 0.
  auto* shortOne = new CBackGround(std::string("40,50"));
  EXPECT_THAT(log.Text(), HasSubstr("2 of its 5 values"));
  EXPECT_EQ(shortOne->Texture, p.G().Textures[0]) << "a missing texture value reads as 0";
  EXPECT_FLOAT_EQ(shortOne->Pos.x, 40.0f);
  EXPECT_FLOAT_EQ(shortOne->Parallax, 0.0f);
}

TEST_F(BackGround, WrapsOnceAWholeScreenOffToTheLeft) {
  auto* bg = new CBackGround(std::string("0,0,2,0,4"));
  const SKeyState keys{};
  bg->DrawPos.x = -639.0f;
  EXPECT_TRUE(bg->Update(keys));
  EXPECT_FLOAT_EQ(bg->Pos.x, 0.0f);
  bg->DrawPos.x = -640.0f;
  EXPECT_TRUE(bg->Update(keys));
  // The jump equals the 640-pixel screen width times the parallax of 2; at -639, one pixel
  // earlier, Pos stays put.
  EXPECT_FLOAT_EQ(bg->Pos.x, 1280.0f);
  EXPECT_FLOAT_EQ(bg->DrawPos.x, -640.0f) << "the draw position waits for the scroll";

  // Standing still in the puzzle game: nothing moves it over many ticks.
  p.G().ChangeStage(p.G().FirstCredit);
  auto* still = new CBackGround(std::string("0,0,1,0,4"));
  for (int i = 0; i < 100; ++i) p.G().Move();
  EXPECT_FLOAT_EQ(still->Pos.x, 0.0f);
  EXPECT_FLOAT_EQ(still->DrawPos.x, 0.0f);
}

}  // namespace
