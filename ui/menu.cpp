/*
 * Lays texts out in a column and runs a cursor over them. Update counts down the input delay,
 * recolours the items and only then reads the keys, so a cursor move shows on the next Update.
 * Once Decided is set, keys are ignored but the colouring goes on.
 */
#include "ui/menu.h"

#include <algorithm>

#include "engine/input.h"
#include "ui/text.h"

CMenu::CMenu(int x, int y, int itemHeight, int spacing, int layer, uint8_t dim) {
  SetPos(static_cast<float>(x), static_cast<float>(y));
  ItemHeight = itemHeight;
  Spacing = spacing;
  Layer = layer;
  Kind = kKindScreen;
  Scroll = 0;
  FreezeOnPause = 0;
  if (!dim) return;
  Dim = new CMover();
  if (!Dim) return;
  Dim->Texture = GameTexture(kMenuDimTexture);
  Dim->SetPos(0.0f, 0.0f);
  Dim->SetSize(640.0f, 480.0f);
  Dim->HitRect = SHitRect{0, 0, 640, 480};
  Dim->SetColor(SColor(kMenuDimColor));
  Dim->Kind = kKindScreen;
  Dim->Scroll = 0;
  Dim->FreezeOnPause = 0;
  Dim->Layer = layer;
}

void CMenu::AddItemList(uint8_t style, int fontKind, const std::vector<std::string>& texts) {
  for (const std::string& text : texts) {
    const int row = static_cast<int>(Items.size());
    // Rows count on from the items already there, so a second call adds below the first: at y 100,
    // height 20 and spacing 4, row 2 lands on 148.
    const int y = static_cast<int>(Pos.y + static_cast<float>(row * (ItemHeight + Spacing)));
    Items.push_back(
        new CText(static_cast<int>(Pos.x), y, ItemHeight, text, style, Layer + 1, fontKind));
  }
}

bool CMenu::IsDisabled(int index) const {
  return std::find(Disabled.begin(), Disabled.end(), index) != Disabled.end();
}

bool CMenu::IsLocked(int index) const {
  return std::find(Locked.begin(), Locked.end(), index) != Locked.end();
}

bool CMenu::IsLastSelected() const { return Cursor == static_cast<int>(Items.size()) - 1; }

// Each skip visits every item at most once, so a menu of disabled items only stops.
void CMenu::SkipDown() {
  const int count = static_cast<int>(Items.size());
  // With item 0 of three disabled, moving down from 2 gives 3, wraps to 0 and ends on 1.
  if (Cursor >= count) Cursor = 0;
  for (int tries = 0; tries < count && IsDisabled(Cursor); ++tries) {
    ++Cursor;
    if (Cursor >= count) Cursor = 0;
  }
}

void CMenu::SkipUp() {
  const int count = static_cast<int>(Items.size());
  if (Cursor < 0) Cursor = count - 1;
  for (int tries = 0; tries < count && IsDisabled(Cursor); ++tries) {
    --Cursor;
    if (Cursor < 0) Cursor = count - 1;
  }
}

bool CMenu::Update(const SKeyState& keys) {
  // Ready is raised only on the step from 1 to 0: a delay of 5 ignores keys for four updates and
  // reads them on the fifth.
  if (InputDelay > 0) {
    --InputDelay;
    if (InputDelay == 0) Ready = 1;
  }
  if (Colouring) {
    for (size_t i = 0; i < Items.size(); ++i) {
      if (!Items[i]) continue;
      // Repainting each time also overwrites "@c" highlights; clear Colouring to keep an item's
      // own colours.
      Items[i]->SetColor(IsDisabled(static_cast<int>(i)) ? kMenuDisabledColor : kMenuItemColor);
    }
    if (Cursor >= 0 && static_cast<size_t>(Cursor) < Items.size() && Items[Cursor]) {
      Items[Cursor]->SetColor(kMenuCursorColor);
    }
  }
  if (Decided) return true;
  if (Ready) {
    if (keys.State[KEY_Z] == KEYSTATE_PUSHED) {
      Decided = IsLocked(Cursor) ? 0 : 1;
    }
    if (keys.State[KEY_DOWN] == KEYSTATE_PUSHED) {
      ++Cursor;
      SkipDown();
    } else if (keys.State[KEY_UP] == KEYSTATE_PUSHED) {
      --Cursor;
      SkipUp();
    }
  }
  return true;
}

void CMenu::CenterItems(int first) {
  for (CText* item : Items) {
    if (item) item->CenterLines(first);
  }
}

// Each call shifts again from the current place: a text 100 wide moves from 320 to 270, then to
// 220.
void CMenu::RefreshItems() {
  for (CText* item : Items) {
    if (item) item->Recenter();
  }
}

void CMenu::Release() {
  delete Dim;
  Dim = nullptr;
  ReleaseItems();
}

// Cursor, Locked and Disabled keep their values, so they apply by index to items added afterwards.
void CMenu::ReleaseItems() {
  for (auto it = Items.rbegin(); it != Items.rend(); ++it) {
    if (*it) (*it)->Release();
  }
  Items.clear();
  if (Message) {
    Message->Release();
    Message = nullptr;
  }
}
