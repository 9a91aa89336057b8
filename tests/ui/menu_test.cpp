// Choice menus: items and dim layer, cursor moves over disabled items, the input
// delay, decisions and locked items, colours and release.
#include "ui/menu.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "text_fixture.h"
#include "ui/text.h"

namespace {

using text_test::Keys;
using text_test::Tasks;
using text_test::TextTest;

class MenuTest : public TextTest {
 protected:
  // Five items, ready for input.
  CMenu* FiveItems() {
    auto* menu = new CMenu(100, 50, 24, 6, 9, 0);
    menu->AddItems(1, 0, 5, "あ", "い", "う", "え", "お");
    menu->InputDelay = 0;
    menu->Ready = 1;
    return menu;
  }
};

TEST_F(MenuTest, ItemsStandInRowsOverTheDimLayer) {
  auto* menu = new CMenu(100, 50, 24, 6, 9, 1);
  menu->AddItems(1, 2, 3, "はい", "いいえ", "ほか");
  EXPECT_EQ(menu->Kind, kKindScreen);
  EXPECT_EQ(menu->Scroll, 0);
  EXPECT_EQ(menu->FreezeOnPause, 0) << "menus run while their stage is paused";
  EXPECT_EQ(menu->Cursor, 0);
  EXPECT_EQ(menu->InputDelay, 5);
  ASSERT_EQ(menu->Items.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    const CText* item = menu->Items[static_cast<size_t>(i)];
    EXPECT_EQ(item->Pos.x, 100.0f);
    EXPECT_EQ(item->Pos.y, 50.0f + 30.0f * i);
    EXPECT_EQ(item->CharSize, 24);
    EXPECT_EQ(item->Layer, 10);
    EXPECT_EQ(item->Glyphs[0]->Style, 1);
  }
  const CMover* dim = menu->Dim;
  ASSERT_NE(dim, nullptr);
  EXPECT_EQ(dim->Texture, GameTexture(kMenuDimTexture));
  EXPECT_EQ(dim->Size.x, 640.0f);
  EXPECT_EQ(dim->Size.y, 480.0f);
  EXPECT_EQ(dim->HitRect.right, 640);
  EXPECT_EQ(dim->HitRect.bottom, 480);
  EXPECT_EQ(dim->Color.ToARGB(), kMenuDimColor);
  EXPECT_EQ(dim->Kind, kKindScreen);
  EXPECT_EQ(dim->Scroll, 0);
  EXPECT_EQ(dim->FreezeOnPause, 0);
  EXPECT_EQ(dim->Layer, 9);
  // Only the count given is taken.
  menu->AddItems(0, 0, 1, "い", "ろ");
  EXPECT_EQ(menu->Items.size(), 4u);
}

TEST_F(MenuTest, TheCursorWrapsAndSkipsDisabledItems) {
  struct Case {
    int start;
    std::vector<int> keys;  // one press per update
    int end;
  } cases[] = {
      {0, {KEY_DOWN}, 3},
      {0, {KEY_UP}, 4},
      {3, {KEY_UP}, 0},
      {4, {KEY_DOWN}, 0},
      {3, {KEY_DOWN, KEY_DOWN}, 0},
      // Only a move skips: a cursor put on a disabled item stays there.
      {1, {}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.start);
    CMenu* menu = FiveItems();
    menu->DisableItems(2, 1, 2);
    menu->SetCursor(c.start);
    for (int key : c.keys) menu->Update(Keys({key}));
    menu->Update(Keys());
    EXPECT_EQ(menu->GetCursor(), c.end);
    menu->Release();
    delete menu;
  }

  // Holding a button does not repeat; down and up together move down only.
  CMenu* menu = FiveItems();
  menu->Update(Keys({}, {KEY_DOWN}));
  EXPECT_EQ(menu->Cursor, 0);
  menu->Update(Keys({KEY_DOWN, KEY_UP}));
  EXPECT_EQ(menu->Cursor, 1);
  EXPECT_FALSE(menu->IsLastSelected());
  menu->SetCursor(4);
  EXPECT_TRUE(menu->IsLastSelected());
}

TEST_F(MenuTest, AMenuOfDisabledItemsStillStops) {
  // Each move tries every item once and rests on the one after the step.
  CMenu* menu = FiveItems();
  menu->DisableItems(5, 0, 1, 2, 3, 4);
  menu->Update(Keys({KEY_DOWN}));
  EXPECT_EQ(menu->Cursor, 1);
  menu->Update(Keys({KEY_UP}));
  EXPECT_EQ(menu->Cursor, 0);
  // With no items the cursor rests on no item; a decision there is the owner's to read.
  auto* empty = new CMenu(0, 0, 24, 0, 1, 0);
  empty->InputDelay = 0;
  empty->Ready = 1;
  empty->Update(Keys({KEY_DOWN}));
  EXPECT_EQ(empty->Cursor, 0);
  empty->Update(Keys({KEY_UP}));
  EXPECT_EQ(empty->Cursor, -1);
  empty->Update(Keys({KEY_Z}));
  EXPECT_EQ(empty->Decided, 1);
}

TEST_F(MenuTest, InputWaitsForTheDelayAndADecisionIsFinal) {
  auto* menu = new CMenu(0, 0, 24, 0, 1, 0);
  menu->AddItems(0, 0, 3, "あ", "い", "う");
  for (int i = 1; i <= 4; ++i) {
    menu->Update(Keys({KEY_DOWN, KEY_Z}));
    EXPECT_EQ(menu->Cursor, 0) << "update " << i;
    EXPECT_EQ(menu->Decided, 0);
  }
  EXPECT_EQ(menu->Ready, 0);
  // The fifth update takes input: button 4 decides and then the cursor still moves.
  menu->Update(Keys({KEY_DOWN, KEY_Z}));
  EXPECT_EQ(menu->Ready, 1);
  EXPECT_EQ(menu->Decided, 1);
  EXPECT_EQ(menu->Cursor, 1);
  menu->Update(Keys({KEY_DOWN}));
  EXPECT_EQ(menu->Cursor, 1) << "a decided menu takes no input";
}

TEST_F(MenuTest, ALockedItemRefusesTheDecisionButNotTheCursor) {
  CMenu* menu = FiveItems();
  menu->Lock(2, 0, 2);
  menu->Update(Keys({KEY_Z}));
  EXPECT_EQ(menu->Decided, 0);
  menu->Update(Keys({KEY_DOWN}));
  EXPECT_EQ(menu->Cursor, 1);
  menu->Update(Keys({KEY_Z}));
  EXPECT_EQ(menu->Decided, 1);
}

TEST_F(MenuTest, ItemsAreColouredEveryTick) {
  CMenu* menu = FiveItems();
  menu->DisableItems(1, 3);
  // A highlight inside an item does not survive the menu's colouring.
  menu->AddItems(0, 0, 1, "か@cき");
  menu->SetCursor(1);
  menu->Update(Keys());
  auto colour = [&](size_t item, int glyph) {
    return menu->Items[item]->Glyphs[glyph]->VertexColor[0].ToARGB();
  };
  EXPECT_EQ(colour(0, 0), kMenuItemColor);
  EXPECT_EQ(colour(1, 0), kMenuCursorColor);
  EXPECT_EQ(colour(3, 0), kMenuDisabledColor);
  EXPECT_EQ(colour(5, 1), kMenuItemColor);
  // Without colouring the items keep what they have; no cursor item shows no white.
  menu->Colouring = 0;
  menu->Items[0]->SetColor(0xFF00FF00);
  menu->Update(Keys());
  EXPECT_EQ(colour(0, 0), 0xFF00FF00u);
  menu->Colouring = 1;
  menu->SetCursor(-1);
  menu->Update(Keys());
  EXPECT_EQ(colour(1, 0), kMenuItemColor);
  // A cursor set outside the list makes no item white and reaches past none.
  menu->SetCursor(40);
  menu->Update(Keys());
  EXPECT_EQ(menu->Cursor, 40);
  for (size_t i = 0; i < menu->Items.size(); ++i)
    EXPECT_EQ(colour(i, 0), i == 3 ? kMenuDisabledColor : kMenuItemColor) << i;
}

TEST_F(MenuTest, ReleaseTakesItemsMessageAndDimButLeavesTheMenu) {
  auto* menu = new CMenu(320, 304, 24, 16, 10, 1);
  menu->AddItems(1, 2, 2, "はい", "いいえ");
  menu->Message = new CText(32, 128, 24, "タイトルに戻ります@nよろしいですか？", 0, 10, 2);
  menu->RefreshItems();
  EXPECT_EQ(menu->Items[0]->Glyphs[0]->Pos.x, 320.0f - 24.0f);
  menu->Release();
  EXPECT_EQ(menu->Dim, nullptr);
  EXPECT_EQ(menu->Message, nullptr);
  EXPECT_TRUE(menu->Items.empty());
  ASSERT_EQ(Tasks().size(), 1u);
  EXPECT_EQ(Tasks()[0], menu);
  EXPECT_TRUE(g_game->FontTexGroups.empty());
  delete menu;
  EXPECT_TRUE(Tasks().empty());
}

TEST_F(MenuTest, AFullPoolLeavesAnItemOut) {
  std::vector<CMover*> filler;
  while (g_game->Tasks->GetNumFreeTask() > 1) filler.push_back(new CMover());
  auto* menu = new CMenu(0, 0, 24, 0, 1, 1);
  EXPECT_EQ(menu->Dim, nullptr);
  menu->AddItems(0, 0, 2, "あ", "い");
  ASSERT_EQ(menu->Items.size(), 2u);
  EXPECT_EQ(menu->Items[0], nullptr);
  menu->InputDelay = 0;
  menu->Ready = 1;
  menu->Update(Keys({KEY_DOWN}));
  menu->CenterItems(0);
  menu->RefreshItems();
  menu->Release();
  delete menu;
  for (CMover* m : filler) delete m;
}

}  // namespace
